#include "batch/report/OpticonOpt.h"

#include <algorithm>

namespace pendrel::batch {

namespace {

bool breaksFields(const QString& value) {
    return value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('\r')) ||
           value.contains(QLatin1Char('\n'));
}

} // namespace

QByteArray opticonOpt(const QString& volume, const QList<OpticonDocument>& documents,
                      QStringList* unlisted) {
    QString shownVolume = volume;
    for (QChar& c : shownVolume)
        if (breaksFields(QString(c)))
            c = QLatin1Char(' ');
    QString text;
    for (const OpticonDocument& document : documents) {
        if (breaksFields(document.path) ||
            std::any_of(document.pageKeys.begin(), document.pageKeys.end(), breaksFields)) {
            unlisted->append(document.path);
            continue;
        }
        for (qsizetype page = 0; page < document.pageKeys.size(); ++page) {
            const bool first = page == 0;
            text += QStringList{document.pageKeys[page],
                                shownVolume,
                                document.path,
                                first ? QStringLiteral("Y") : QString(),
                                {},
                                {},
                                first ? QString::number(document.pageKeys.size()) : QString()}
                        .join(QLatin1Char(',')) +
                    QStringLiteral("\r\n");
        }
    }
    return text.toUtf8();
}

} // namespace pendrel::batch

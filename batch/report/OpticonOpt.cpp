#include "batch/report/OpticonOpt.h"

namespace pendrel::batch {

namespace {

// The format has no quoting: a comma or a line break in a value would move
// every field after it, so each becomes a space.
QString optValue(QString value) {
    for (QChar& c : value)
        if (c == QLatin1Char(',') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return value;
}

} // namespace

QByteArray opticonOpt(const QString& volume, const QList<OpticonDocument>& documents) {
    QString text;
    const QString shownVolume = optValue(volume);
    for (const OpticonDocument& document : documents) {
        const QString path = optValue(document.path);
        for (qsizetype page = 0; page < document.pageKeys.size(); ++page) {
            const bool first = page == 0;
            text += QStringList{optValue(document.pageKeys[page]),
                                shownVolume,
                                path,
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

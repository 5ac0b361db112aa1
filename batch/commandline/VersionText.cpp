// GMime (through glib) names a member "signals", which Qt defines as a word of its
// own: GMime comes before any Qt header.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "batch/commandline/VersionText.h"

#include <QStringList>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <qpdf/QPDF.hh>

// libpff's header needs a header Debian does not ship with it (see
// outlook/store/compat); the one function needed here is declared as the
// library exports it.
extern "C" const char* libpff_get_version(void);

namespace pendrel::batch {

QString versionText(const QString& program) {
    const QStringList lines = {
        program + QStringLiteral(" " PENDREL_VERSION),
        QStringLiteral("libpff ") + QString::fromLatin1(libpff_get_version()),
        QStringLiteral("GMime %1.%2.%3")
            .arg(gmime_major_version)
            .arg(gmime_minor_version)
            .arg(gmime_micro_version),
        QStringLiteral("qpdf ") + QString::fromStdString(QPDF::QPDFVersion()),
        QStringLiteral("Qt ") + QString::fromLatin1(qVersion()),
        QStringLiteral("Qt WebEngine %1 (Chromium %2)")
            .arg(QString::fromLatin1(qWebEngineVersion()),
                 QString::fromLatin1(qWebEngineChromiumVersion())),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace pendrel::batch

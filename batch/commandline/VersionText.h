#pragma once
// What --version prints: the program's version and those of the libraries that
// read the mail and make the PDFs, as this process has them loaded, so a report
// of a fault names exactly what ran.
#include <QString>

namespace pendrel::batch {

// program: "pendrel-export", "pendrel".
QString versionText(const QString& program = QStringLiteral("pendrel-export"));

} // namespace pendrel::batch

/*
 * Builds the text of a failed step's report and shows it in a warning box with one OK button; show
 * simply wraps errorReportText in the box under the fixed title.
 */
#include "core/ErrorReport.h"

#include "core/Contact.h"

namespace pendrel::core {

QString errorReportText(const QString& description, const ErrorLocation& where, int line) {
    // The two wordings differ only in the closing sentence, and both end with the support address
    // appended after it.
    const QString closing = where.closing == Closing::Plain
                                ? QStringLiteral("Please email ")
                                : QStringLiteral("Please email screenshot of this message to ");
    return description + QStringLiteral("\r\n") + QStringLiteral("in Quorvex11/7/2013.") +
           where.object + QLatin1Char('.') + where.procedure + QLatin1Char(' ') +
           QStringLiteral("at line ") + QString::number(line) + QStringLiteral("\r\r") + closing +
           kSupportAddress;
}

void ErrorReport::show(const QString& description, const ErrorLocation& where, int line) {
    ui_.messageBox({errorReportText(description, where, line), kTitle,
                    platform::MessageIcon::Warning, platform::MessageButtons::Ok});
}

} // namespace pendrel::core

#pragma once
// The warning box a trapped procedure shows when one of its steps fails: the
// failure's description, where it happened, and whom to tell.
#include "platform/UserInterface.h"

#include <QString>

namespace pendrel::core {

// The two wordings of the report's closing line.
enum class Closing { Plain, Screenshot };

struct ErrorLocation {
    QString object;    // "Form2"
    QString procedure; // "PushButton3_Click"
    Closing closing = Closing::Screenshot;
};

// The box's text, byte for byte.
QString errorReportText(const QString& description, const ErrorLocation& where, int line);

class ErrorReport {
public:
    static inline const QString kTitle = QStringLiteral("Application Error");

    explicit ErrorReport(platform::UserInterface& ui) : ui_(ui) {}
    // Shows the box and returns when the user has closed it.
    void show(const QString& description, const ErrorLocation& where, int line);

private:
    platform::UserInterface& ui_;
};

} // namespace pendrel::core

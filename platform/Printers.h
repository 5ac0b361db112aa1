#pragma once
// The printers of this machine as the program sees them: the bundled PDF writer,
// the printers of the local CUPS server, and the user's default printer, which is
// kept where Windows keeps it (the "Device" value of the current user's
// Software\Microsoft\Windows NT\CurrentVersion\Windows key, "name,winspool,Ne00:").
#include "platform/Registry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace pendrel::platform {

// The name under which the PDF writer is installed.
inline const QString kPdfWriterName = QStringLiteral("Tarnwick PDF Writer");

// One print job: a rendered PDF document and its title.
struct PrintJob {
    QString title;
    QByteArray pdf;
};

// Where jobs for a printer go.
class PrintTarget {
public:
    virtual ~PrintTarget() = default;
    // Hands the job over; raises a Failure when the printer cannot take it.
    virtual void print(const PrintJob& job) = 0;
};

// The printers of a print system other than the PDF writer (CUPS on this machine).
class PrinterSystem {
public:
    virtual ~PrinterSystem() = default;
    virtual QStringList names() = 0;
    // The system's own default printer, if it names one.
    virtual std::optional<QString> defaultName() = 0;
    // Sends the job to the named printer; raises a Failure when it cannot.
    virtual void print(const QString& printer, const PrintJob& job) = 0;
};

// The local CUPS server through libcups. A server that does not answer has no
// printers.
class CupsPrinterSystem final : public PrinterSystem {
public:
    QStringList names() override;
    std::optional<QString> defaultName() override;
    void print(const QString& printer, const PrintJob& job) override;
};

class Printers {
public:
    // Error numbers of the failures below (those of the original platform).
    static constexpr long NoDefaultPrinterError = 482;    // "Printer error"
    static constexpr long InvalidPrinterNameError = 1801; // "The printer name is invalid."

    Printers(Registry& registry, PrintTarget& pdfWriter, PrinterSystem& system);

    // Whether the PDF writer is installed (it always is with this program; a test
    // may take it away to see how an export copes without it).
    void setPdfWriterInstalled(bool installed) { pdfWriterInstalled_ = installed; }

    // The PDF writer first, then the print system's printers.
    QStringList installed();
    // Compared without regard to case, as printer names are.
    bool isInstalled(const QString& name);

    // The default printer's name: the user's setting, else the print system's
    // default, else the PDF writer (as Windows makes an installed printer the
    // default when none is chosen). Raises a Failure (NoDefaultPrinterError) when
    // the user's setting cannot be read, or when no printer is installed at all.
    QString defaultPrinter();
    // Makes the named printer the default. An empty name or a printer that is not
    // installed raises a Failure and leaves the default as it was.
    void setDefaultPrinter(const QString& name);
    // Whether the user's setting names a printer (the print system's default
    // and the PDF writer serve only without one). Throws like defaultPrinter().
    bool hasChosenDefault() { return storedDefault().has_value(); }
    // Removes the user's setting, so the print system's default serves again.
    void forgetDefaultPrinter();

    // Sends a job to the named printer: to the PDF writer, or to the print system.
    void print(const QString& printer, const PrintJob& job);
    // Sends a job to the default printer.
    void printOnDefault(const PrintJob& job) { print(defaultPrinter(), job); }

private:
    std::optional<QString> storedDefault();

    Registry& registry_;
    PrintTarget& pdfWriter_;
    PrinterSystem& system_;
    bool pdfWriterInstalled_ = true;
};

// The scripting object that sets the default printer.
class ScriptNetwork {
public:
    explicit ScriptNetwork(Printers& printers) : printers_(printers) {}
    void SetDefaultPrinter(const QString& name) { printers_.setDefaultPrinter(name); }

private:
    Printers& printers_;
};

} // namespace pendrel::platform

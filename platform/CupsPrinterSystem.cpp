/*
 * Lists the printers of the local CUPS server and spools print jobs to them. Each query builds a
 * fresh Destinations object, which fetches the destination list from the default connection and
 * frees it when the query returns. Printing writes the job's PDF bytes to a temporary file and
 * hands that file to CUPS.
 */
#include "platform/Failure.h"
#include "platform/Printers.h"

#include <QTemporaryFile>
#include <cups/cups.h>

namespace pendrel::platform {

namespace {

// The destinations of the local server, freed with the object.
class Destinations {
public:
    // dests_ is declared before count_, so its nullptr default is set before cupsGetDests2 fills
    // it.
    Destinations() : count_(cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_)) {}
    ~Destinations() { cupsFreeDests(count_, dests_); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;

    int count() const { return count_; }
    const cups_dest_t& operator[](int i) const { return dests_[i]; }

private:
    cups_dest_t* dests_ = nullptr;
    int count_ = 0;
};

} // namespace

QStringList CupsPrinterSystem::names() {
    Destinations dests;
    QStringList names;
    for (int i = 0; i < dests.count(); ++i)
        if (dests[i].instance == nullptr)
            names << QString::fromUtf8(dests[i].name);
    return names;
}

std::optional<QString> CupsPrinterSystem::defaultName() {
    Destinations dests;
    for (int i = 0; i < dests.count(); ++i)
        if (dests[i].is_default && dests[i].instance == nullptr)
            return QString::fromUtf8(dests[i].name);
    return std::nullopt;
}

void CupsPrinterSystem::print(const QString& printer, const PrintJob& job) {
    QTemporaryFile file;
    // Every byte must be written and flushed before CUPS reads the file by name; the file is
    // removed when it goes out of scope at return.
    if (!file.open() || file.write(job.pdf) != job.pdf.size() || !file.flush())
        throw Failure(QStringLiteral("The print job cannot be spooled: ") + file.errorString());
    const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(),
                                  file.fileName().toLocal8Bit().constData(),
                                  job.title.toUtf8().constData(), 0, nullptr);
    // cupsPrintFile2 gives job id 0 when the job was not accepted, and cupsLastErrorString then
    // holds the reason.
    if (id == 0)
        throw Failure(QStringLiteral("The printer %1 did not take the job: %2")
                          .arg(printer, QString::fromUtf8(cupsLastErrorString())));
}

} // namespace pendrel::platform

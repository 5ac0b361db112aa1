#pragma once
// Test double of the print system: printers by name, a default, and every job
// each printer received.
#include "platform/Printers.h"

#include <map>
#include <vector>

namespace pendrel::platform::testing {

class FakePrinterSystem final : public PrinterSystem {
public:
    QStringList printers;
    std::optional<QString> systemDefault;
    std::map<QString, std::vector<PrintJob>> received;

    QStringList names() override { return printers; }
    std::optional<QString> defaultName() override { return systemDefault; }
    void print(const QString& printer, const PrintJob& job) override {
        received[printer].push_back(job);
    }
};

// Records the jobs meant for the PDF writer instead of writing files.
class RecordingPrintTarget final : public PrintTarget {
public:
    std::vector<PrintJob> jobs;
    void print(const PrintJob& job) override { jobs.push_back(job); }
};

} // namespace pendrel::platform::testing

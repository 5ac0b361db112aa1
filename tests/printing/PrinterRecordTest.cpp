// The user's printer recorded while the PDF writer is the default, and given
// back at the next start when the run that recorded it never ended.
#include "export/PrinterRecord.h"

#include "export/PdfWriterControl.h"
#include "platform/PdfWriterDriver.h"
#include "support/AppHarness.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace pendrel;
using pdfexport::PdfWriterControl;
using platform::kPdfWriterName;

namespace {

class PrinterRecordTest : public ::testing::Test {
protected:
    test::AppHarness h;
    PdfWriterControl control{h.ctx};

    void SetUp() override {
        h.printerSystem.printers = {"Office", "Label"};
        h.printers.setDefaultPrinter("Office");
        h.processes.running = {{QCoreApplication::applicationPid(), "pendrel"}};
    }

    QString recorded(const QString& name) {
        platform::RegistryValue value;
        if (h.registry.readValue(platform::HKEY_CURRENT_USER, platform::PdfWriterDriver::kKey, name,
                                 &value) != 0)
            return "<absent>";
        return value.toText().value_or("<not text>");
    }

    void leaveRecord(const QString& printer, const QString& process) {
        platform::HKEY key = 0;
        h.registry.createKey(platform::HKEY_CURRENT_USER, platform::PdfWriterDriver::kKey, &key);
        h.registry.setString(key, pdfexport::kSavedPrinterValue, printer);
        h.registry.setString(key, pdfexport::kSavedByProcessValue, process);
        h.registry.closeKey(key);
        h.printers.setDefaultPrinter(kPdfWriterName);
    }
};

TEST_F(PrinterRecordTest, TheReplacedPrinterIsRecordedForTheLengthOfTheRun) {
    control.SetDefaultPrinter(kPdfWriterName);
    EXPECT_EQ(recorded(pdfexport::kSavedPrinterValue), "Office");
    EXPECT_EQ(recorded(pdfexport::kSavedByProcessValue),
              QString::number(QCoreApplication::applicationPid()) + " pendrel");
    // Making the writer the default again (a second run) keeps the user's printer.
    control.SetDefaultPrinter(kPdfWriterName);
    EXPECT_EQ(recorded(pdfexport::kSavedPrinterValue), "Office");

    control.RestoreDefaultPrinter("Office");
    EXPECT_EQ(recorded(pdfexport::kSavedPrinterValue), "<absent>");
    EXPECT_EQ(recorded(pdfexport::kSavedByProcessValue), "<absent>");
    EXPECT_FALSE(pdfexport::restorePrinterOfUnfinishedRun(h.ctx));
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
}

TEST_F(PrinterRecordTest, ARecordOfAGoneProcessGivesThePrinterBackOnce) {
    leaveRecord("Label", "999999 pendrel");
    EXPECT_TRUE(pdfexport::restorePrinterOfUnfinishedRun(h.ctx));
    EXPECT_EQ(h.printers.defaultPrinter(), "Label");
    EXPECT_EQ(recorded(pdfexport::kSavedPrinterValue), "<absent>");
    EXPECT_FALSE(pdfexport::restorePrinterOfUnfinishedRun(h.ctx));

    // The same process number now used by another program counts as gone.
    h.processes.running.push_back({424242, "editor"});
    leaveRecord("Office", "424242 pendrel");
    EXPECT_TRUE(pdfexport::restorePrinterOfUnfinishedRun(h.ctx));
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
}

TEST_F(PrinterRecordTest, ARunStillGoingInAnotherInstanceIsLeftAlone) {
    h.processes.running.push_back({4242, "pendrel"});
    leaveRecord("Label", "4242 pendrel");
    EXPECT_FALSE(pdfexport::restorePrinterOfUnfinishedRun(h.ctx));
    EXPECT_EQ(h.printers.defaultPrinter(), kPdfWriterName);
    EXPECT_EQ(recorded(pdfexport::kSavedPrinterValue), "Label");
    // When the processes cannot be listed, nothing is taken from a live run either.
    h.processes.snapshotFails = true;
    h.processes.running.clear();
    EXPECT_FALSE(pdfexport::restorePrinterOfUnfinishedRun(h.ctx));
    EXPECT_EQ(recorded(pdfexport::kSavedPrinterValue), "Label");
}

TEST_F(PrinterRecordTest, APrinterRemovedSinceIsNotForcedAndItsRecordGoes) {
    leaveRecord("Gone Printer", "999999 pendrel");
    EXPECT_FALSE(pdfexport::restorePrinterOfUnfinishedRun(h.ctx));
    EXPECT_EQ(h.printers.defaultPrinter(), kPdfWriterName);
    EXPECT_EQ(recorded(pdfexport::kSavedPrinterValue), "<absent>");
    EXPECT_TRUE(h.ui.boxes().empty());
}

} // namespace

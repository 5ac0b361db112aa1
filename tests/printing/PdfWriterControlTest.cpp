// The printer protocol of an export run: the default printer read with its own
// message, the PDF writer made the default, and the next file named in the
// driver's key.
#include "export/PdfWriterControl.h"

#include "SamplePdf.h"
#include "platform/Failure.h"
#include "support/AppHarness.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pendrel;
using pdfexport::PdfWriterControl;
using platform::PdfWriterDriver;

namespace {

class PdfWriterControlTest : public ::testing::Test {
protected:
    test::AppHarness h;
    PdfWriterControl control{h.ctx};

    QString driverValue(const QString& name, platform::DWORD* type = nullptr) {
        platform::RegistryValue value;
        if (h.registry.readValue(platform::HKEY_CURRENT_USER, PdfWriterDriver::kKey, name,
                                 &value) != 0)
            return "<absent>";
        if (type)
            *type = value.type;
        return value.toText().value_or("<not text>");
    }
};

TEST_F(PdfWriterControlTest, FirstOutputFileCreatesTheKeyAndAJobLandsThere) {
    ASSERT_EQ(driverValue("OutputFile"), "<absent>");
    const QString out = h.root.file("out");
    QDir().mkpath(out);
    control.SetPdfOutputFile(out + "/Hello_1.pdf");
    platform::DWORD type = 0;
    EXPECT_EQ(driverValue("OutputFile", &type), out + "/Hello_1.pdf");
    EXPECT_EQ(type, platform::REG_SZ);
    EXPECT_EQ(driverValue("BypassSaveAs", &type), "1");
    EXPECT_EQ(type, platform::REG_SZ);

    h.printerSystem.printers = {"Office"};
    control.SetDefaultPrinter(platform::kPdfWriterName);
    h.printers.printOnDefault({"Hello", test::samplePdf("Hello from the writer")});
    ASSERT_TRUE(QFile::exists(out + "/Hello_1.pdf"));
    if (test::havePdfToText()) {
        EXPECT_TRUE(test::pdfText(out + "/Hello_1.pdf").contains("Hello from the writer"));
    }
    EXPECT_TRUE(h.printerSystem.received.empty());
}

TEST_F(PdfWriterControlTest, NonAsciiPathsAreStoredWhole) {
    const QString path = QString::fromUtf8("/tmp/Relatório Ação — 東京_1.pdf");
    control.SetPdfOutputFile(path);
    EXPECT_EQ(driverValue("OutputFile"), path);
}

TEST_F(PdfWriterControlTest, ValuesStayAfterTheRun) {
    control.SetPdfOutputFile("/out/a_1.pdf");
    control.SetPdfOutputFile("/out/b_2.pdf");
    EXPECT_EQ(driverValue("OutputFile"), "/out/b_2.pdf");
    EXPECT_EQ(driverValue("BypassSaveAs"), "1");
}

TEST_F(PdfWriterControlTest, AFailingDefaultPrinterShowsItsMessageOnceAndGivesEmpty) {
    // The user's printer setting cannot be read: a folder stands where its hive goes.
    const QString hive = h.registry.hiveFile(platform::HKEY_CURRENT_USER);
    QFile::remove(hive);
    ASSERT_TRUE(QDir().mkpath(hive));
    EXPECT_EQ(control.GetDefaultPrinter(), "");
    ASSERT_EQ(h.ui.boxes().size(), 1u);
    const auto& box = h.ui.boxes()[0];
    EXPECT_TRUE(box.request.text.startsWith("Error No: 482\r\nNo default printer is set"))
        << box.request.text.toStdString();
    EXPECT_TRUE(box.request.text.endsWith("\r\nHas occured in modPrinters.GetDefaultPrinter\r\n"
                                          "Please contact Technical Support"));
    EXPECT_EQ(box.request.icon, platform::MessageIcon::Critical);
    EXPECT_EQ(box.shownTitle, "Pendrel");

    // The end of such a run skips the empty name: no failure, nothing changed.
    EXPECT_NO_THROW(control.RestoreDefaultPrinter(""));
}

TEST_F(PdfWriterControlTest, OnAMachineWithoutAnyDefaultThePdfWriterIsTheDefault) {
    h.printerSystem.printers = {"Office"}; // installed, but nobody chose a default
    EXPECT_EQ(control.GetDefaultPrinter(), platform::kPdfWriterName);
    EXPECT_TRUE(h.ui.boxes().empty());
    h.printerSystem.systemDefault = "Office";
    EXPECT_EQ(control.GetDefaultPrinter(), "Office");
    // Without the writer and without any default, the message stays.
    h.printerSystem.systemDefault.reset();
    h.printers.setPdfWriterInstalled(false);
    EXPECT_EQ(control.GetDefaultPrinter(), "");
    EXPECT_EQ(h.ui.boxes().size(), 1u);
}

TEST_F(PdfWriterControlTest, AnEmptySavedNameNeverLeavesTheWriterAsTheChosenPrinter) {
    h.printerSystem.printers = {"Office"};
    h.printerSystem.systemDefault = "Office";
    control.SetDefaultPrinter(platform::kPdfWriterName);
    EXPECT_EQ(h.printers.defaultPrinter(), platform::kPdfWriterName);
    control.RestoreDefaultPrinter("");
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
    EXPECT_TRUE(h.ui.boxes().empty());
}

// A user who chose no printer has none chosen after a run, whichever printer
// served as the default meanwhile (the writer, or the print system's default),
// and the writer's key keeps no printer to give back.
TEST_F(PdfWriterControlTest, ARunLeavesAUserWhoChoseNoPrinterWithNoneChosen) {
    for (const std::optional<QString>& systemDefault :
         {std::optional<QString>{}, std::optional<QString>{"Office"}}) {
        h.printerSystem.printers = {"Office"};
        h.printerSystem.systemDefault = systemDefault;
        const QStringList before = h.printerSettings();
        ASSERT_FALSE(before.isEmpty());
        ASSERT_EQ(before[0], "Device absent");
        PdfWriterControl run{h.ctx};
        const QString saved = run.GetDefaultPrinter();
        run.SetDefaultPrinter(platform::kPdfWriterName);
        EXPECT_EQ(h.printers.defaultPrinter(), platform::kPdfWriterName);
        run.RestoreDefaultPrinter(saved);
        EXPECT_EQ(h.printerSettings(), before);
        EXPECT_EQ(h.printers.defaultPrinter(), systemDefault.value_or(platform::kPdfWriterName));
    }
}

TEST_F(PdfWriterControlTest, TheSavedPrinterComesBackAndAMissingOneFailsWithoutChange) {
    h.printerSystem.printers = {"Office"};
    h.printerSystem.systemDefault = "Office";
    const QString saved = control.GetDefaultPrinter();
    EXPECT_EQ(saved, "Office");
    control.SetDefaultPrinter(platform::kPdfWriterName);
    EXPECT_EQ(h.printers.defaultPrinter(), platform::kPdfWriterName);
    control.SetDefaultPrinter(saved);
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");

    EXPECT_THROW(control.SetDefaultPrinter("Gone"), Failure);
    EXPECT_THROW(control.SetDefaultPrinter(""), Failure);
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
}

TEST_F(PdfWriterControlTest, ARegistryThatCannotBeWrittenIsNotAFailureOfTheRun) {
    // The user's hive cannot be read or written: a folder stands where its file goes.
    const QString hive = h.registry.hiveFile(platform::HKEY_CURRENT_USER);
    QFile::remove(hive);
    ASSERT_TRUE(QDir().mkpath(hive));
    EXPECT_NO_THROW(control.SetPdfOutputFile("/out/second_2.pdf"));
    EXPECT_EQ(driverValue("OutputFile"), "<absent>");
    EXPECT_TRUE(h.ui.boxes().empty());
}

} // namespace

// An export run killed while the PDF writer is the default printer: the next
// start gives the user's printer back.
#include "export/PrinterRecord.h"
#include "platform/PdfWriterDriver.h"
#include "platform/Processes.h"
#include "support/AppHarness.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <signal.h>

using namespace pendrel;

namespace {

TEST(KilledRunTest, TheUsersPrinterComesBackAtTheNextStart) {
    test::AppHarness h;
    h.printerSystem.printers = {"Office"};
    h.printers.setDefaultPrinter("Office");
    platform::ProcFsProcesses processes;
    core::AppContext start{h.ui,
                           h.clock,
                           h.events,
                           h.random,
                           h.shell,
                           processes,
                           h.starter,
                           h.registry,
                           h.printers,
                           *h.settings,
                           h.errors,
                           h.ctx.programFolder,
                           h.ctx.workFolder};

    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(PENDREL_EXPORT_RUN_PROBE, {h.root.file("registry"), h.root.file("program")});
    ASSERT_TRUE(run.waitForStarted(30000));
    QByteArray said;
    while (!said.contains("printed") && run.waitForReadyRead(60000))
        said += run.readAllStandardOutput();
    ASSERT_TRUE(said.contains("printed")) << said.toStdString();

    // Mid-run: the writer is the default, the user's printer is on record, and a
    // start of the program now takes nothing from the live run.
    EXPECT_EQ(h.printers.defaultPrinter(), platform::kPdfWriterName);
    platform::RegistryValue value;
    h.registry.readValue(platform::HKEY_CURRENT_USER, platform::PdfWriterDriver::kKey,
                         pdfexport::kSavedPrinterValue, &value);
    EXPECT_EQ(value.toText().value_or(""), "Office");
    EXPECT_FALSE(pdfexport::restorePrinterOfUnfinishedRun(start));
    EXPECT_EQ(h.printers.defaultPrinter(), platform::kPdfWriterName);

    ::kill(static_cast<pid_t>(run.processId()), SIGKILL);
    ASSERT_TRUE(run.waitForFinished(30000));

    EXPECT_TRUE(pdfexport::restorePrinterOfUnfinishedRun(start));
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
    EXPECT_NE(h.registry.readValue(platform::HKEY_CURRENT_USER, platform::PdfWriterDriver::kKey,
                                   pdfexport::kSavedPrinterValue, &value),
              0);
    EXPECT_TRUE(h.ui.boxes().empty());
}

} // namespace

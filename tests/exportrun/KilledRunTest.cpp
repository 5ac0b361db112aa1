// An export run killed while the PDF writer is the default printer: the next
// start gives the user's printer back. And a start while another instance runs
// takes nothing of that instance's, whatever its records say of it.
#include "export/PrinterRecord.h"
#include "express/MessageCopies.h"
#include "platform/PdfWriterDriver.h"
#include "platform/Processes.h"
#include "support/AppHarness.h"

#include <QFile>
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

// Records that give the owner's process number and no program name (the name
// could not be read when they were made): while that process runs, a start
// leaves its printer and its message copies alone; once it has ended, the next
// start takes both back.
TEST(KilledRunTest, ARecordWithoutAProgramNameStillKeepsItsLiveOwnersPrinterAndCopies) {
    test::AppHarness h;
    h.printerSystem.printers = {"Office"};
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
    QProcess owner;
    owner.start("sleep", {"600"});
    ASSERT_TRUE(owner.waitForStarted(30000));
    const QString pid = QString::number(owner.processId());

    platform::HKEY key = 0;
    h.registry.createKey(platform::HKEY_CURRENT_USER, platform::PdfWriterDriver::kKey, &key);
    h.registry.setString(key, pdfexport::kSavedPrinterValue, "Office");
    h.registry.setString(key, pdfexport::kSavedByProcessValue, pid + " ");
    h.registry.closeKey(key);
    h.printers.setDefaultPrinter(platform::kPdfWriterName);
    const QString copy = h.root.write("program/Inbox_1.eml", "From: ann@example.org\n\nHi\n");
    h.root.write("program/.pendrel-message-copies", pid.toUtf8());
    const QStringList whileRunning = h.printerSettings();

    EXPECT_FALSE(pdfexport::restorePrinterOfUnfinishedRun(start));
    EXPECT_FALSE(express::deleteCopiesOfEndedRun(start));
    EXPECT_EQ(h.printerSettings(), whileRunning);
    EXPECT_EQ(h.printers.defaultPrinter(), platform::kPdfWriterName);
    EXPECT_TRUE(QFile::exists(copy));

    owner.kill();
    ASSERT_TRUE(owner.waitForFinished(30000));
    EXPECT_TRUE(pdfexport::restorePrinterOfUnfinishedRun(start));
    EXPECT_TRUE(express::deleteCopiesOfEndedRun(start));
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(h.ui.boxes().empty());
}

} // namespace

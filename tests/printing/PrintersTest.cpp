// The printers as the program sees them: which are installed, which is the
// default and where a job goes.
#include "platform/Failure.h"
#include "support/AppHarness.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pendrel;
using platform::kPdfWriterName;

namespace {

class PrintersTest : public ::testing::Test {
protected:
    test::AppHarness h;
    const QString windowsKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";

    QString storedDevice() {
        platform::RegistryValue value;
        h.registry.readValue(platform::HKEY_CURRENT_USER, windowsKey, "Device", &value);
        return value.toText().value_or("");
    }
};

TEST_F(PrintersTest, ThePdfWriterIsAlwaysInstalledBesideThePrintSystemsPrinters) {
    h.printerSystem.printers = {"Office", "Label"};
    EXPECT_EQ(h.printers.installed(), (QStringList{kPdfWriterName, "Office", "Label"}));
    EXPECT_TRUE(h.printers.isInstalled("tarnwick pdf writer"));
    EXPECT_FALSE(h.printers.isInstalled("Nowhere"));
}

TEST_F(PrintersTest, TheDefaultIsKeptWhereWindowsKeepsIt) {
    h.printerSystem.printers = {"Office"};
    h.printers.setDefaultPrinter("office");
    EXPECT_EQ(storedDevice(), "Office,winspool,Ne00:");
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
    h.printers.setDefaultPrinter(kPdfWriterName);
    EXPECT_EQ(h.printers.defaultPrinter(), kPdfWriterName);
}

TEST_F(PrintersTest, WithoutAStoredDefaultThePrintSystemsDefaultThenThePdfWriterServes) {
    h.printerSystem.printers = {"Office"};
    h.printerSystem.systemDefault = "Office";
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
    h.printerSystem.systemDefault.reset();
    EXPECT_EQ(h.printers.defaultPrinter(), kPdfWriterName);
    EXPECT_FALSE(h.printers.hasChosenDefault());
    // With no printer installed at all there is no default.
    h.printers.setPdfWriterInstalled(false);
    try {
        h.printers.defaultPrinter();
        FAIL() << "no default printer must fail";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), platform::Printers::NoDefaultPrinterError);
    }
}

TEST_F(PrintersTest, AnUnreadableSettingIsNoDefaultRatherThanAGuess) {
    h.printerSystem.printers = {"Office"};
    h.printerSystem.systemDefault = "Office";
    const QString hive = h.registry.hiveFile(platform::HKEY_CURRENT_USER);
    QFile::remove(hive);
    ASSERT_TRUE(QDir().mkpath(hive));
    try {
        h.printers.defaultPrinter();
        FAIL() << "an unreadable setting must fail";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), platform::Printers::NoDefaultPrinterError);
    }
}

TEST_F(PrintersTest, ForgettingTheChosenPrinterLetsThePrintSystemsDefaultServe) {
    h.printerSystem.printers = {"Office", "Label"};
    h.printerSystem.systemDefault = "Label";
    h.printers.setDefaultPrinter("Office");
    EXPECT_TRUE(h.printers.hasChosenDefault());
    h.printers.forgetDefaultPrinter();
    EXPECT_EQ(storedDevice(), "");
    EXPECT_EQ(h.printers.defaultPrinter(), "Label");
}

TEST_F(PrintersTest, SettingAMissingOrEmptyPrinterFailsAndKeepsTheDefault) {
    h.printerSystem.printers = {"Office"};
    h.printers.setDefaultPrinter("Office");
    EXPECT_THROW(h.printers.setDefaultPrinter("Nowhere"), Failure);
    EXPECT_THROW(h.printers.setDefaultPrinter(""), Failure);
    EXPECT_THROW(h.printers.setDefaultPrinter("   "), Failure);
    EXPECT_EQ(h.printers.defaultPrinter(), "Office");
    EXPECT_EQ(storedDevice(), "Office,winspool,Ne00:");
}

TEST_F(PrintersTest, JobsGoToTheNamedPrinter) {
    h.printerSystem.printers = {"Office"};
    h.printers.print("Office", {"one", "%PDF-1.4 a"});
    ASSERT_EQ(h.printerSystem.received["Office"].size(), 1u);
    EXPECT_EQ(h.printerSystem.received["Office"][0].title, "one");
    EXPECT_THROW(h.printers.print("Nowhere", {"two", "%PDF"}), Failure);
}

} // namespace

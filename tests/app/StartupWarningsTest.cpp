// At start the user hears of every hive file the registry could not read whole.
#include "app/StartupWarnings.h"

#include "platform/testing/FakeUserInterface.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace pendrel;

TEST(StartupWarningsTest, ABrokenHiveIsShownInOneWarningBoxAndOnlyOnce) {
    test::TempFolder folder;
    folder.write("HKCU.reg", "Windows Registry Editor Version 5.00\n\n[\\Identities]\n"
                             "\"Default User ID\"=\"{A1}\"\n");
    folder.write("HKLM.reg", "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"v\"=dword:x\n");
    platform::Registry registry(folder.path());
    platform::testing::FakeUserInterface ui;

    // Both broken files go into a single Warning box titled with kApplicationTitle; each file name
    // is followed by a quote, then the line number and the text of the bad line.
    app::showRegistryWarnings(registry, ui);
    ASSERT_EQ(ui.boxes().size(), 1u);
    const platform::MessageBoxRequest& box = ui.boxes()[0].request;
    EXPECT_EQ(box.icon, platform::MessageIcon::Warning);
    EXPECT_EQ(ui.boxes()[0].shownTitle, platform::kApplicationTitle);
    for (const QString& part : {folder.file("HKCU.reg") + "\"", QString("line 3: \"\\Identities\""),
                                folder.file("HKLM.reg") + "\"", QString("line 4: dword:")})
        EXPECT_TRUE(box.text.contains(part))
            << part.toStdString() << " in " << box.text.toStdString();

    // A second call adds no box, so the warnings for a registry are shown only once.
    app::showRegistryWarnings(registry, ui);
    EXPECT_EQ(ui.boxes().size(), 1u);
}

// A registry in an empty folder, with one value written to it, produces no box.
TEST(StartupWarningsTest, AGoodRegistryShowsNoBox) {
    test::TempFolder folder;
    platform::Registry registry(folder.path());
    platform::testing::FakeUserInterface ui;
    registry.setString(platform::HKEY_CURRENT_USER, "a", "b");
    app::showRegistryWarnings(registry, ui);
    EXPECT_TRUE(ui.boxes().empty());
}

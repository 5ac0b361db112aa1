#include "core/SettingsStore.h"

#include "support/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pendrel::core;
using pendrel::test::TempFolder;

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    TempFolder folder;
    QString file = folder.file("settings.ini");
    SettingsStore store{file};
};

} // namespace

TEST_F(SettingsStoreTest, ReadGivesTheDefaultAsTextAndNeverCreatesTheKey) {
    EXPECT_EQ(store.read("Location", "/home/u/Desktop/"), "/home/u/Desktop/");
    EXPECT_EQ(store.read("Option3", 1), "1");
    EXPECT_EQ(store.read("Option4", 0), "0");
    EXPECT_EQ(store.read("ShowAgain", 2.5), "2.5");
    EXPECT_FALSE(store.contains("Location"));
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(SettingsStoreTest, WrittenValuesReplaceEachOtherAndSurviveANewStore) {
    store.write("Location", "/out/");
    for (const QString value :
         {"/out/a, b; c/", "  padded  ", "@Variant(odd)", "/home/jürgen/Schreibtisch/", ""}) {
        store.write("PST File", value);
        EXPECT_EQ(store.read("PST File", "default"), value);
        EXPECT_EQ(SettingsStore(file).read("PST File", "default"), value) << value.toStdString();
    }
    EXPECT_TRUE(SettingsStore(file).contains("PST File")); // an empty value is still a value
    EXPECT_EQ(SettingsStore(file).read("Location", ""), "/out/");
}

TEST_F(SettingsStoreTest, TruthValuesAcceptWordsInAnyCaseAndNumbersElseTheDefault) {
    const std::vector<std::pair<QString, bool>> cases{
        {"True", true}, {"false", false}, {"TRUE", true}, {"0", false},
        {"1", true},    {"-1", true},     {"2.5", true},  {" False ", false}};
    for (const auto& [text, expected] : cases) {
        store.write("Option3", text);
        EXPECT_EQ(store.readBool("Option3", 0), expected) << text.toStdString();
        EXPECT_EQ(store.readBool("Option3", 1), expected) << text.toStdString();
    }
    EXPECT_TRUE(store.readBool("Missing", 1));
    EXPECT_FALSE(store.readBool("Missing", 0));
    for (const QString garbage : {"yes", "", "0x1", "Truely"}) {
        store.write("Option4", garbage);
        EXPECT_TRUE(store.readBool("Option4", 1)) << garbage.toStdString();
        EXPECT_FALSE(store.readBool("Option4", 0)) << garbage.toStdString();
    }
}

TEST_F(SettingsStoreTest, ShowAgainIsReadAsANumber) {
    EXPECT_EQ(store.readNumber("ShowAgain", 0), 0);
    for (const auto& [text, expected] : {std::pair{"1", 1.0}, {"0", 0.0}, {"-2.5", -2.5}}) {
        store.write("ShowAgain", text);
        EXPECT_EQ(store.readNumber("ShowAgain", 7), expected) << text;
    }
    store.write("ShowAgain", "ticked");
    EXPECT_EQ(store.readNumber("ShowAgain", 0), 0);
}

TEST(UserSettingsStoreTest, LivesInTheConfigurationFolderOfTheTestHome) {
    const QString home = qEnvironmentVariable("HOME");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_TRUE(home.contains("pendrel-test-") && config.startsWith(home + "/"));
    SettingsStore store;
    EXPECT_TRUE(QFileInfo(store.fileName()).absoluteFilePath().startsWith(config + "/"))
        << store.fileName().toStdString();
    store.write("ShowAgain", "1");
    EXPECT_EQ(SettingsStore().read("ShowAgain", 0), "1");
}

// Renders both windows offscreen with the program's own files; under
// `tools/dev docs` it saves the pictures the README shows (form1.png, form2.png).
#include "app/Form1.h"
#include "app/Form2.h"
#include "outlook/testing/FakeOutlook.h"
#include "support/AppHarness.h"
#include "support/DocsPictures.h"

#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

// The test fails only if a grab gives a null picture or a save fails; the pictures themselves are
// not compared.
TEST(ScreenshotTest, BothWindowsRenderAndAreSavedForTheReadme) {
    test::AppHarness h;
    // The program's own files are installed; WindowLookTest shows that x/o.cjs turns on the
    // skinned look, so the pictures show that look.
    h.installProgramFile("HAND-M.CUR");
    h.installProgramFile("x/o.cjs");
    // "1" hides the splash, so Form_Load does not sit out the splash's four-second wait.
    h.settings->write("ShowAgain", "1");
    h.settings->write("Location", "/home/user/Documents/PDF/");
    h.settings->write("OE Location", "/home/user/Documents/PDF/Outlook Express/");
    // The list after a collection.
    outlook::testing::FakeOutlook outlook;
    // Five messages in three folders are built, each with a sender, an address and a received
    // time, so the list has mixed rows to show.
    auto& store = outlook.store("Personal Folders");
    const struct {
        const char *folder, *sender, *address, *subject;
        int day;
    } mail[] = {{"Inbox/Projects", "Ana Souza", "ana@example.org", "Minutes of the kick-off", 4},
                {"Inbox", "Rui Lima", "rui@example.org", "Re: Q3/Q4 plan?", 11},
                {"Inbox", "Mei Chen", "mei@example.org", "Quarterly report", 12},
                {"Inbox", "Ana Souza", "ana@example.org", "Travel booking", 14},
                {"Sent Items", "Ana Souza", "ana@example.org", "Draft contract", 15}};
    for (const auto& m : mail)
        store.path(m.folder)
            .mail(m.subject)
            .setSender(m.sender, m.address)
            .setReceivedTime(QDateTime(QDate(2024, 3, m.day), QTime(9, 26, 53)));
    // The fake's factory is passed where other tests pass nullptr, so PushButton1 collects from
    // the fake store.
    app::Form1 form(h.ctx, outlook.factory());
    form.Form_Load();
    form.PushButton1->click();
    // Two collected rows are ticked, so the picture shows ticked and unticked rows.
    form.ListView1->items().setChecked(2, true);
    form.ListView1->items().setChecked(5, true);
    form.ListView1->items().announcePendingRows();
    // The window is shown before grab so it is laid out at its real size.
    form.show();
    const QPixmap first = form.grab();
    ASSERT_FALSE(first.isNull());

    QPixmap second;
    // The second window exists only while its modal loop runs, so it is filled and grabbed inside
    // this callback; the click below opens it.
    h.ui.whileModal([&](QDialog& dialog) {
        auto& window = static_cast<app::Form2&>(dialog);
        window.ListView1->items().add("/home/user/Outlook Express/Inbox.dbx");
        window.ListView2->items().add(
            QStringList{"Ana Souza", "Rui Lima", "Minutes of the meeting", "14/03/2024 09:26"});
        second = window.grab();
    });
    form.PushButton4->click();
    ASSERT_FALSE(second.isNull());

    // An empty folder means the pictures are not wanted, and the test ends after the render checks
    // without writing files.
    const QString docs = test::docsPictureFolder();
    if (docs.isEmpty())
        return;
    QDir().mkpath(docs);
    EXPECT_TRUE(first.save(docs + "/form1.png"));
    EXPECT_TRUE(second.save(docs + "/form2.png"));
}

} // namespace

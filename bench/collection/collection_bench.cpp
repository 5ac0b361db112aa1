// Speed of the mail collection at the scale of real archives, on the real main
// window (offscreen) with the real event pump, against an Outlook held in memory:
//   - "Get Emails From Outlook" over 100,000 mail items (goal: < 3 s, < 300 MB)
//   - Find over 10,000 items with 20 KB bodies (goal: < 2 s)
// Prints the figures; it is not a test.
#include "app/Form1.h"
#include "outlook/testing/FakeOutlook.h"
#include "support/AppHarness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <cstdio>
#include <sys/resource.h>

using namespace pendrel;

namespace {

double residentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

void fillStore(outlook::testing::FakeFolder& root, int items, const QString& body) {
    const QStringList folders = {"Inbox", "Inbox/Projects", "Inbox/Projects/Archive", "Sent Items",
                                 "Deleted Items"};
    const QDateTime base(QDate(2020, 1, 1), QTime(8, 0));
    for (int i = 0; i < items; ++i) {
        auto& folder = root.path(folders[i % folders.size()]);
        folder.mail(QStringLiteral("Subject of message %1").arg(i))
            .setSender(QStringLiteral("Sender %1").arg(i % 977),
                       QStringLiteral("sender%1@example.org").arg(i % 977))
            .setReceivedTime(base.addSecs(i * 97))
            .setBody(body);
    }
}

double collect(app::Form1& form, void (app::Form1::*command)()) {
    QElapsedTimer timer;
    timer.start();
    (form.*command)();
    return timer.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    {
        // The real clock and event loop: the figures are the time a user waits.
        test::AppHarness bench{test::HarnessTime::Real};
        outlook::testing::FakeOutlook outlook;
        fillStore(outlook.store("Personal Folders"),
                  qEnvironmentVariableIntValue("N") ? qEnvironmentVariableIntValue("N") : 100000,
                  QStringLiteral("short body"));
        const double before = residentMegabytes();
        app::Form1 form(bench.ctx, outlook.factory());
        bench.settings->write("ShowAgain", "1");
        form.Form_Load();
        form.show();
        const double seconds = collect(form, &app::Form1::PushButton1_Click);
        std::printf("collect 100,000 mail items into the list: %.2f s (goal < 3 s), %d rows, "
                    "peak resident %.0f MB (store alone %.0f MB; goal < 300 MB)\n",
                    seconds, form.ListView1->items().count(), residentMegabytes(), before);
    }
    {
        test::AppHarness bench{test::HarnessTime::Real};
        outlook::testing::FakeOutlook outlook;
        QString body;
        while (body.size() < 20 * 1024)
            body += QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit. ");
        fillStore(outlook.store("Personal Folders"), 10000, body);
        app::Form1 form(bench.ctx, outlook.factory());
        bench.settings->write("ShowAgain", "1");
        form.Form_Load();
        form.show();
        form.Text1->setText(QStringLiteral("sender12@"));
        const double seconds = collect(form, &app::Form1::PushButton2_Click);
        std::printf("find over 10,000 items with 20 KB bodies: %.2f s (goal < 2 s), %d matches\n",
                    seconds, form.ListView1->items().count());
    }
    return 0;
}

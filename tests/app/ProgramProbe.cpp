// The real program in a process of its own, for the tests that end it with a
// signal or kill it: it starts as main() does, from the program folder it is
// given, and drives its windows with clicks as a user would.
//
//   test_program_probe start <program folder>
//       starts (tidying what an ended run left) and ends.
//   test_program_probe run <program folder>
//       says "starting" and runs as main() does, until it is ended.
//   test_program_probe converted <program folder> <dbx file>
//       opens the Outlook Express window and converts the file; says "ready"
//       once the messages are listed.
//   test_program_probe exporting <program folder> <dbx file> <output folder>
//       as "converted", then exports every message; says "ready" once the first
//       PDF is written.
//   test_program_probe outlook <program folder> <pst file> <output folder>
//       lists the mail of the .pst file in the main window, ticks every row and
//       starts its export; says "listed <rows>" and "ready" as it starts it.
//
// Every message box is answered with its default button and named on standard
// output ("box: <text>"). After "ready" the program runs until it is ended.
#include "app/Form1.h"
#include "app/Form2.h"
#include "app/Program.h"
#include "app/ProgramApplication.h"

#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>

using namespace pendrel;

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A click whose command may run a loop of its own, made from a timer of its own:
// a timer never fires again while its own handler runs.
void clickLater(QWidget* widget, std::function<void()> after = {}) {
    QTimer::singleShot(0, widget, [widget, after] {
        click(widget);
        if (after)
            after();
    });
}

} // namespace

int main(int argc, char** argv) {
    app::ProgramApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3)
        return 2;
    const QString mode = arguments[1];
    app::Program program(arguments[2]);
    if (mode == QLatin1String("run")) {
        say(QStringLiteral("starting"));
        return program.run();
    }
    program.start();
    if (mode == QLatin1String("start")) {
        say(QStringLiteral("started"));
        return 0;
    }
    if (arguments.size() < 4 || (mode != QLatin1String("converted") && arguments.size() < 5))
        return 2;
    const QString dbx = arguments[3];
    const QString out = arguments.value(4);
    app::Form1& window = program.mainWindow();
    if (mode == QLatin1String("outlook")) {
        click(window.Option4); // a .pst file anywhere
        window.Text2->setText(dbx);
        clickLater(window.PushButton1, [&] { // Get Emails From Outlook
            say(QStringLiteral("listed %1").arg(window.ListView1->items().count()));
            click(window.PushButton5); // Check All Items
            window.Text3->setText(out);
            say(QStringLiteral("ready"));
            clickLater(window.PushButton3); // Start Exporting Checked Items To PDF
        });
    }

    // The windows run modal loops of their own: one timer, firing inside them,
    // answers boxes and starts each next step.
    enum class Step {
        OpenWindow,
        Extract,
        Export,
        Watch,
        Idle
    } step = mode == QLatin1String("outlook") ? Step::Idle : Step::OpenWindow;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            say(QStringLiteral("box: ") + box->text());
            box->done(QMessageBox::Ok);
            return;
        }
        auto* form = program.mainWindow().findChild<app::Form2*>();
        switch (step) {
        case Step::OpenWindow:
            step = Step::Extract;
            clickLater(program.mainWindow().PushButton4); // the Outlook Express window
            return;
        case Step::Extract:
            if (!form || !form->isVisible())
                return;
            step = Step::Idle;
            form->ListView1->items().add(dbx);
            form->ListView1->items().setChecked(1, true);
            clickLater(form->PushButton2, [&, form] { // Extract Emails From Outlook Express
                say(QStringLiteral("listed %1").arg(form->ListView2->items().count()));
                if (mode == QLatin1String("converted"))
                    say(QStringLiteral("ready"));
                else
                    step = Step::Export;
            });
            return;
        case Step::Export:
            step = Step::Watch;
            click(form->PushButton4); // Select All Items (messages)
            form->Text3->setText(out);
            clickLater(form->PushButton7); // Start Exporting Checked Items To PDF
            return;
        case Step::Watch:
            if (!QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty()) {
                step = Step::Idle;
                say(QStringLiteral("ready"));
            }
            return;
        case Step::Idle:
            return;
        }
    });
    driver.start(20);
    return QApplication::exec();
}

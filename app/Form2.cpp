#include "app/Form2.h"

#include "app/AppIcon.h"
#include "app/OutputFolderChoice.h"
#include "app/Twips.h"
#include "app/WindowLook.h"
#include "app/WindowShell.h"
#include "core/ErrorTrap.h"
#include "core/MainHelpers.h"
#include "platform/Failure.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace pendrel::app {

using core::Closing;
using core::ErrorTrap;

namespace {

QFont arialBold(double points) {
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPointSizeF(points);
    return font;
}

} // namespace

Form2::Form2(core::AppContext& ctx, QWidget* owner)
    : QDialog(owner), CommonDialog1(ctx.ui), ctx_(ctx), pointer_(*this), shell_(*this, pointer_),
      commands_(ctx, *this) {
    createControls();
    express::ExpressWindow& window = *this;
    export_ = std::make_unique<pdfexport::ExpressMessageExport>(ctx, window);
    layoutControls();
    setTabOrder();
    connectHandlers();
}

void Form2::createControls() {
    setObjectName(QStringLiteral("Form2"));
    setFont(arialBold(9));
    const QFont font = arialBold(11.25);
    PushButton14 = makeButton(QStringLiteral("Search For Outlook Express"), this, font);
    PushButton1 = makeButton(QStringLiteral("Add Outlook Express File"), this, font);
    ListView1 = new ListView(this);
    PushButton5 = makeButton(QStringLiteral("Select All Items"), this, font);
    PushButton3 = makeButton(QStringLiteral("Deselect All Items"), this, font);
    PushButton2 = makeButton(QStringLiteral("Extract Emails From Outlook Express"), this, font);
    ListView2 = new ListView(this);
    Frame2 = new QGroupBox(QStringLiteral("Save PDF Files To This Folder"), this);
    Text3 = new QLineEdit(Frame2);
    PushButton8 = makeButton(QStringLiteral("..."), Frame2, font);
    PushButton4 = makeButton(QStringLiteral("Select All Items"), this, font);
    PushButton6 = makeButton(QStringLiteral("Deselect All Items"), this, font);
    PushButton7 = makeButton(QStringLiteral("Start Exporting Checked Items To PDF"), this, font);
    WebBrowser1 = new QWidget(this);
    ListView1->setFont(arialBold(9));
    ListView2->setFont(arialBold(9));

    nameControls({{PushButton14, "PushButton14"},
                  {PushButton1, "PushButton1"},
                  {ListView1, "ListView1"},
                  {PushButton5, "PushButton5"},
                  {PushButton3, "PushButton3"},
                  {PushButton2, "PushButton2"},
                  {ListView2, "ListView2"},
                  {Frame2, "Frame2"},
                  {Text3, "Text3"},
                  {PushButton8, "PushButton8"},
                  {PushButton4, "PushButton4"},
                  {PushButton6, "PushButton6"},
                  {PushButton7, "PushButton7"},
                  {WebBrowser1, "WebBrowser1"}});
}

void Form2::layoutControls() {
    setClientSizeTwips(*this, 8040, 7995);
    placeTwips(*PushButton14, 120, 120, 3840, 405);
    placeTwips(*PushButton1, 4080, 120, 3840, 405);
    placeTwips(*ListView1, 120, 630, 7800, 2115);
    placeTwips(*PushButton5, 120, 2835, 3840, 405);
    placeTwips(*PushButton3, 4080, 2835, 3840, 405);
    placeTwips(*PushButton2, 120, 3360, 7800, 405);
    placeTwips(*ListView2, 120, 3885, 7800, 2115);
    placeTwips(*Frame2, 120, 6045, 7800, 825);
    placeTwips(*Text3, 225, 300, 6540, 345);
    placeTwips(*PushButton8, 6840, 300, 720, 345);
    placeTwips(*PushButton4, 120, 6975, 3840, 405);
    placeTwips(*PushButton6, 4080, 6975, 3840, 405);
    placeTwips(*PushButton7, 120, 7485, 7800, 405);
    // Beyond the right edge of the client area: present, never seen.
    placeTwips(*WebBrowser1, 8400, 240, 5055, 5415);
}

void Form2::setTabOrder() {
    chainTabOrder({ListView1, ListView2, PushButton14, PushButton1, PushButton5, PushButton3,
                   PushButton2, PushButton4, PushButton6, PushButton7, WebBrowser1, Text3,
                   PushButton8});
}

void Form2::connectHandlers() {
    connect(PushButton14, &QPushButton::clicked, this, [this] { PushButton14_Click(); });
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Click(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Click(); });
    connect(PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Click(); });
    connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Click(); });
    connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Click(); });
    connect(PushButton6, &QPushButton::clicked, this, [this] { PushButton6_Click(); });
    connect(PushButton7, &QPushButton::clicked, this, [this] { PushButton7_Click(); });
    connect(PushButton8, &QPushButton::clicked, this, [this] { PushButton8_Click(); });
    connect(Text3, &QLineEdit::textChanged, this, [this] { Text3_Change(); });

    using Hover = WindowShell::Hover;
    shell_.watchPointer(Frame2, Hover::Arrow);
    shell_.watchPointer({ListView1, ListView1->viewport(), ListView2, ListView2->viewport()},
                        Hover::Hand);
    for (QPushButton* b : {PushButton1, PushButton2, PushButton3, PushButton4, PushButton5,
                           PushButton6, PushButton7, PushButton8, PushButton14}) {
        shell_.watchPointer(b, Hover::Hand);
        shell_.pressOnEnter(b);
    }
}

void Form2::Form_MouseMove() {
    shell_.hoverOver(WindowShell::Hover::Arrow);
}
void Form2::Frame2_MouseMove() {
    shell_.hoverOver(WindowShell::Hover::Arrow);
}
void Form2::ListView1_MouseMove() {
    shell_.hoverOver(WindowShell::Hover::Hand);
}
void Form2::ListView2_MouseMove() {
    shell_.hoverOver(WindowShell::Hover::Hand);
}
void Form2::PushButton_MouseMove() {
    shell_.hoverOver(WindowShell::Hover::Hand);
}

void Form2::Form_Load() {
    ErrorTrap trap{ctx_.errors,
                   {QStringLiteral("Form2"), QStringLiteral("Form_Load"), Closing::Screenshot}};
    trap.step(100, [&] { RecolourForm(*this); });
    trap.step(102, [&] { setWindowTitle(QStringLiteral("Pendrel")); });
    trap.step(104, [&] { setWindowIcon(applicationIcon()); });
    trap.step(106, [&] { CenterForm(*this); });
    const QString handFile = ctx_.programFile(QStringLiteral("HAND-M.CUR"));
    if (trap.test(108, [&] { return core::FileExists(handFile); })) {
        trap.step(110, [&] {
            const auto hand = platform::loadPointerPicture(handFile);
            if (!hand)
                throw Failure(QStringLiteral("Invalid picture"), 481);
            pointer_.setCustomPicture(*hand);
        });
    }
    trap.step(112, [&] { ListView1->items().addColumn(QStringLiteral("DBX File(s)"), 0); });
    trap.step(114, [&] { ListView1->items().setColumnWidth(1, 6000); });
    trap.step(116, [&] {
        for (const char* title : {"From", "To", "Subject", "Date Received"})
            ListView2->items().addColumn(QString::fromLatin1(title), 0);
    });
    trap.step(118, [&] {
        auto& list = ListView2->items();
        list.setColumnWidth(1, 1500);
        list.setColumnWidth(2, 1500);
        list.setColumnWidth(3, 2000);
        list.setColumnWidth(4, 1500);
    });
    trap.step(120, [&] {
        Text3->setText(
            ctx_.settings.read(QStringLiteral("OE Location"), core::GetDesktopFolder(ctx_.shell)));
    });
}

void Form2::PushButton14_Click() {
    commands_.PushButton14_Click();
}
void Form2::PushButton1_Click() {
    commands_.PushButton1_Click();
}
void Form2::PushButton2_Click() {
    commands_.PushButton2_Click();
}
void Form2::PushButton5_Click() {
    commands_.PushButton5_Click();
}
void Form2::PushButton3_Click() {
    commands_.PushButton3_Click();
}
void Form2::PushButton4_Click() {
    commands_.PushButton4_Click();
}
void Form2::PushButton6_Click() {
    commands_.PushButton6_Click();
}

void Form2::Form_QueryUnload() {
    commands_.Form_QueryUnload();
}

void Form2::unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    // An export run waiting between messages ends after the one being printed; a
    // conversion ends with the converter run in progress, and deletes what it wrote.
    export_->stop();
    commands_.stop();
    Form_QueryUnload();
}

void Form2::done(int result) {
    unload();
    QDialog::done(result);
}

void Form2::closeEvent(QCloseEvent* event) {
    // A shown window closes through done(); one never shown still cleans up.
    unload();
    QDialog::closeEvent(event);
}

void Form2::showEvent(QShowEvent* event) {
    unloaded_ = false;
    QDialog::showEvent(event);
}

void Form2::keyPressEvent(QKeyEvent* event) {
    // Alt+F4 closes the window like its title bar does, also where no window
    // manager turns it into a close request.
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString Form2::outputFolder() const {
    return Text3->text();
}

void Form2::PushButton7_Click() {
    export_->PushButton7_Click();
}

void Form2::PushButton8_Click() {
    chooseOutputFolder(ctx_, *this, *Text3, QStringLiteral("Form2"),
                       QStringLiteral("PushButton8_Click"));
}

void Form2::Text3_Change() {
    ctx_.settings.write(QStringLiteral("OE Location"), Text3->text());
}

} // namespace pendrel::app

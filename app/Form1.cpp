#include "app/Form1.h"

#include "app/AppIcon.h"
#include "app/Form2.h"
#include "app/OutputFolderChoice.h"
#include "app/Splash.h"
#include "app/Twips.h"
#include "app/WindowLook.h"
#include "app/WindowShell.h"
#include "core/ErrorTrap.h"
#include "core/KillProcess.h"
#include "core/MainHelpers.h"
#include "platform/Failure.h"

#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

namespace pendrel::app {

using core::Closing;
using core::ErrorTrap;

namespace {

const QString kWindowCaption = QStringLiteral("Pendrel");

// The buttons keep the window's font size and take its typeface.
QFont buttonFont() {
    QFont font;
    font.setFamily(QStringLiteral("Arial"));
    return font;
}

} // namespace

Form1::Form1(core::AppContext& ctx, outlook::ApplicationFactory outlook,
             std::unique_ptr<SkinFramework> skin)
    : CommonDialog1(ctx.ui),
      SkinFramework1(skin ? std::move(skin) : std::make_unique<StyleSheetSkin>()), ctx_(ctx),
      pointer_(*this), shell_(*this, pointer_), commands_(ctx, *this, outlook) {
    createControls();
    export_ = std::make_unique<pdfexport::OutlookItemExport>(
        ctx, ListView1->items(), [this] { return Text3->text(); }, pointer_, std::move(outlook),
        this);
    layoutControls();
    setTabOrder();
    connectHandlers();
}

Form1::~Form1() = default;

Splash& Form1::splash() {
    if (!splash_)
        splash_ = std::make_unique<Splash>(ctx_);
    return *splash_;
}

void Form1::createControls() {
    const QFont font = buttonFont();
    PushButton13 = makeButton(QStringLiteral("Help"), this, font);

    Frame1 = new QGroupBox(QStringLiteral("Source"), this);
    Option3 = new QRadioButton(
        QStringLiteral("Outlook 2000/2002/2003/2007/2010/etc. (Outlook but not Outlook Express)"),
        Frame1);
    Option4 = new QRadioButton(QStringLiteral("PST File:"), Frame1);
    Text2 = new QLineEdit(Frame1);
    PushButton8 = makeButton(QStringLiteral("..."), Frame1, font);
    PushButton4 = makeButton(QStringLiteral("Show Outlook Express Options"), Frame1, font);

    PushButton1 = makeButton(QStringLiteral("Get Emails From Outlook"), this, font);
    ListView1 = new ListView(this);

    Frame2 = new QGroupBox(QStringLiteral("Save PDF Files To This Folder"), this);
    Text3 = new QLineEdit(Frame2);
    PushButton7 = makeButton(QStringLiteral("..."), Frame2, font);

    Frame3 = new QGroupBox(QStringLiteral("Filter"), this);
    Label1 = new QLabel(QStringLiteral("Find what:"), Frame3);
    Text1 = new QLineEdit(Frame3);
    PushButton2 = makeButton(QStringLiteral("Find"), Frame3, font);

    PushButton5 = makeButton(QStringLiteral("Check All Items"), this, font);
    PushButton6 = makeButton(QStringLiteral("Uncheck All Items"), this, font);
    PushButton3 = makeButton(QStringLiteral("Start Exporting Checked Items To PDF"), this, font);

    nameControls({{PushButton13, "PushButton13"},
                  {Frame1, "Frame1"},
                  {Option3, "Option3"},
                  {Option4, "Option4"},
                  {Text2, "Text2"},
                  {PushButton8, "PushButton8"},
                  {PushButton4, "PushButton4"},
                  {PushButton1, "PushButton1"},
                  {ListView1, "ListView1"},
                  {Frame2, "Frame2"},
                  {Text3, "Text3"},
                  {PushButton7, "PushButton7"},
                  {Frame3, "Frame3"},
                  {Label1, "Label1"},
                  {Text1, "Text1"},
                  {PushButton2, "PushButton2"},
                  {PushButton5, "PushButton5"},
                  {PushButton6, "PushButton6"},
                  {PushButton3, "PushButton3"}});
    setObjectName(QStringLiteral("Form1"));
}

void Form1::layoutControls() {
    setClientSizeTwips(*this, 8040, 7545);
    placeTwips(*PushButton13, 120, 120, 7800, 405);
    placeTwips(*Frame1, 120, 600, 7800, 1755);
    placeTwips(*Option3, 240, 300, 7335, 255);
    placeTwips(*Option4, 240, 750, 1095, 255);
    placeTwips(*Text2, 1440, 705, 5205, 345);
    placeTwips(*PushButton8, 6720, 705, 810, 345);
    placeTwips(*PushButton4, 240, 1185, 7320, 405);
    placeTwips(*PushButton1, 120, 2475, 7800, 405);
    placeTwips(*ListView1, 120, 3000, 7800, 1605);
    placeTwips(*Frame2, 120, 4665, 7800, 825);
    placeTwips(*Text3, 225, 300, 6660, 345);
    placeTwips(*PushButton7, 6960, 300, 600, 345);
    placeTwips(*Frame3, 120, 5565, 7800, 825);
    placeTwips(*Label1, 240, 330, 1095, 255);
    placeTwips(*Text1, 1200, 300, 4335, 345);
    placeTwips(*PushButton2, 5640, 300, 1920, 345);
    placeTwips(*PushButton5, 120, 6510, 3840, 405);
    placeTwips(*PushButton6, 4080, 6510, 3840, 405);
    placeTwips(*PushButton3, 120, 7020, 7800, 405);
}

void Form1::setTabOrder() {
    // In the order of the controls' tab indexes; frames and labels take no focus.
    chainTabOrder({ListView1, Text2, Option3, Option4, PushButton8, PushButton1, PushButton3,
                   PushButton5, PushButton6, PushButton13, Text3, PushButton7, Text1, PushButton2,
                   PushButton4});
}

void Form1::connectHandlers() {
    connect(Option3, &QRadioButton::clicked, this, [this] { Option3_Click(); });
    connect(Option4, &QRadioButton::clicked, this, [this] { Option4_Click(); });
    connect(Text2, &QLineEdit::textChanged, this, [this] { Text2_Change(); });
    connect(Text3, &QLineEdit::textChanged, this, [this] { Text3_Change(); });
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Click(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Click(); });
    connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Click(); });
    connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Click(); });
    connect(PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Click(); });
    connect(PushButton6, &QPushButton::clicked, this, [this] { PushButton6_Click(); });
    connect(PushButton7, &QPushButton::clicked, this, [this] { PushButton7_Click(); });
    connect(PushButton8, &QPushButton::clicked, this, [this] { PushButton8_Click(); });
    connect(PushButton13, &QPushButton::clicked, this, [this] { PushButton13_Click(); });

    using Hover = WindowShell::Hover;
    shell_.watchPointer({Frame1, Frame2, Frame3, ListView1, ListView1->viewport(), Text1},
                        Hover::Arrow);
    shell_.watchPointer({PushButton1, PushButton2, PushButton3, PushButton4, PushButton5,
                         PushButton6, PushButton7, PushButton8, PushButton13},
                        Hover::Hand);
}

void Form1::Form_Load() {
    ApplySkin(*this, *SkinFramework1, ctx_.programFolder);
    CenterForm(*this);
    setWindowTitle(kWindowCaption);
    setWindowIcon(applicationIcon());
    const QString handFile = ctx_.programFile(QStringLiteral("HAND-M.CUR"));
    if (core::FileExists(handFile)) {
        if (const auto hand = platform::loadPointerPicture(handFile))
            pointer_.setCustomPicture(*hand);
    }
    OpenHomePageByChance(ctx_.clock, ctx_.random, ctx_.shell);
    splash().SplashShow();
    Text2->setText(ctx_.settings.read(QStringLiteral("PST File"), QString()));

    auto& list = ListView1->items();
    for (const auto& [title, width] : {std::pair{"Root", 2000},
                                       {"Folder", 2000},
                                       {"Subfolder", 2000},
                                       {"Date", 2000},
                                       {"From/To", 2000},
                                       {"Email", 2000},
                                       {"Subject", 7000},
                                       {"ID", 1}})
        list.addColumn(QString::fromLatin1(title), width);
    list.clear();
    ListView1->viewport()->update();

    // The desktop folder is the default output folder; when this platform names
    // none, the home folder takes its place.
    QString defaultFolder;
    try {
        defaultFolder = core::GetDesktopFolder(ctx_.shell);
    } catch (const Failure&) {
        defaultFolder = QDir::homePath() + QLatin1Char('/');
    }
    Text3->setText(ctx_.settings.read(QStringLiteral("Location"), defaultFolder));
    restoreOption(Option3, ctx_.settings.readBool(QStringLiteral("Option3"), 1));
    restoreOption(Option4, ctx_.settings.readBool(QStringLiteral("Option4"), 0));
}

// Setting an option button to true clicks it, as a user's click would; setting it
// to false clears it quietly (and may leave the group with none selected).
void Form1::restoreOption(QRadioButton* option, bool value) {
    if (value) {
        option->setChecked(true);
        if (option == Option3)
            Option3_Click();
        else
            Option4_Click();
        return;
    }
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
}

void Form1::writeOptionSettings() {
    ctx_.settings.write(QStringLiteral("Option3"), core::boolToText(Option3->isChecked()));
    ctx_.settings.write(QStringLiteral("Option4"), core::boolToText(Option4->isChecked()));
}

void Form1::Option3_Click() {
    writeOptionSettings();
}
void Form1::Option4_Click() {
    writeOptionSettings();
}

void Form1::Text2_Change() {
    ctx_.settings.write(QStringLiteral("PST File"), Text2->text());
}
void Form1::Text3_Change() {
    ctx_.settings.write(QStringLiteral("Location"), Text3->text());
}

bool Form1::profileSourceSelected() const {
    return Option3->isChecked();
}
bool Form1::pstSourceSelected() const {
    return Option4->isChecked();
}
QString Form1::pstPath() const {
    return Text2->text();
}
void Form1::setPstPath(const QString& path) {
    Text2->setText(path);
}
QString Form1::filterText() const {
    return Text1->text();
}
core::CheckList& Form1::mailList() {
    return ListView1->items();
}
void Form1::redrawMailList() {
    ListView1->viewport()->update();
}

void Form1::Form_MouseMove() {
    shell_.hoverOver(WindowShell::Hover::Arrow);
}

void Form1::PushButton_MouseMove() {
    shell_.hoverOver(WindowShell::Hover::Hand);
}

void Form1::PushButton4_Click() {
    ErrorTrap trap{
        ctx_.errors,
        {QStringLiteral("Form1"), QStringLiteral("PushButton4_Click"), Closing::Screenshot}};
    trap.step(100, [&] {
        Form2 window(ctx_, this);
        window.Form_Load();
        ctx_.ui.showModal(window);
    });
}

void Form1::PushButton7_Click() {
    chooseOutputFolder(ctx_, *this, *Text3, QStringLiteral("Form1"),
                       QStringLiteral("PushButton7_Click"));
}

void Form1::PushButton13_Click() {
    ErrorTrap trap{
        ctx_.errors,
        {QStringLiteral("Form1"), QStringLiteral("PushButton13_Click"), Closing::Screenshot}};
    const QString blankLine = QStringLiteral("\r\n\r\n");
    QString text;
    trap.step(100, [&] { text = QStringLiteral("If you are getting a query message that says"); });
    trap.step(102, [&] {
        text += blankLine + QStringLiteral("\"Allow access for x minutes Yes No Help\"");
    });
    trap.step(104, [&] {
        text += blankLine + QStringLiteral("You may want to deactivate it so that my software can "
                                           "work with Outlook for a longer period of time.");
    });
    trap.step(106, [&] {
        text += blankLine +
                QStringLiteral("To deactivate this query message, look for an option resembling:");
    });
    trap.step(108, [&] { text += blankLine; });
    trap.step(110, [&] {
        text += QStringLiteral("Outlook > Tools > Trust Center > Allow programmatic access");
    });
    trap.step(112, [&] {
        ctx_.ui.messageBox(
            {text, QString(), platform::MessageIcon::None, platform::MessageButtons::Ok}, this);
    });
}

void Form1::Form_Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    core::KillProcessByName(ctx_.processes, QStringLiteral("OUTLOOK.EXE"));
    emit programEnded();
}

void Form1::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

} // namespace pendrel::app

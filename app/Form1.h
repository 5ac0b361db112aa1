#pragma once
// The main window: the Outlook side of the program. It holds the source choice,
// the filter, the output folder, the check-list of mail items and the commands
// that collect, filter, tick and export them.
#include "app/ListView.h"
#include "app/SkinFramework.h"
#include "app/WindowShell.h"
#include "core/AppContext.h"
#include "export/OutlookItemExport.h"
#include "outlook/ApplicationFactory.h"
#include "outlook/MailListState.h"
#include "outlook/MailWindow.h"
#include "outlook/OutlookCommands.h"
#include "platform/CommonDialog.h"
#include "platform/MousePointer.h"

#include <QWidget>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pendrel::app {

class Splash;

class Form1 final : public QWidget, public outlook::MailListState, private outlook::MailWindow {
    Q_OBJECT
public:
    // outlook: creates the Outlook application object for the collection and
    // export commands. skin: the skin engine; the program's own when none is given.
    Form1(core::AppContext& ctx, outlook::ApplicationFactory outlook,
          std::unique_ptr<SkinFramework> skin = nullptr);
    ~Form1() override;

    // Controls, named as the window's procedures know them.
    QPushButton* PushButton13; // "Help"
    QGroupBox* Frame1;         // "Source"
    QRadioButton* Option3;
    QRadioButton* Option4;
    QLineEdit* Text2; // PST file path
    QPushButton* PushButton8;
    QPushButton* PushButton4; // "Show Outlook Express Options"
    QPushButton* PushButton1; // "Get Emails From Outlook"
    ListView* ListView1;
    QGroupBox* Frame2; // "Save PDF Files To This Folder"
    QLineEdit* Text3;  // output folder
    QPushButton* PushButton7;
    QGroupBox* Frame3; // "Filter"
    QLabel* Label1;
    QLineEdit* Text1; // filter text
    QPushButton* PushButton2;
    QPushButton* PushButton5; // "Check All Items"
    QPushButton* PushButton6; // "Uncheck All Items"
    QPushButton* PushButton3; // "Start Exporting Checked Items To PDF"
    platform::CommonDialog CommonDialog1;
    std::unique_ptr<SkinFramework> SkinFramework1;

    // The window state shared by the collection and list commands (RootName,
    // FolderName, FilterActive, OutlookVersion) comes from MailListState.

    platform::MousePointer& MousePointer() { return pointer_; }
    Splash& splash();

    // Event handlers
    void Form_Load();
    void Form_Unload();
    void Option3_Click();
    void Option4_Click();
    void Text2_Change();
    void Text3_Change();
    void PushButton1_Click() { commands_.PushButton1_Click(); }
    void PushButton2_Click() { commands_.PushButton2_Click(); }
    void PushButton3_Click() { export_->PushButton3_Click(); }
    // Ends the running "Start Exporting Checked Items To PDF" after the message
    // being printed (see OutlookItemExport::stop).
    void stopExport() { export_->stop(); }
    bool isExporting() const { return export_->isRunning(); }
    void PushButton4_Click();
    void PushButton5_Click() { commands_.PushButton5_Click(); }
    void PushButton6_Click() { commands_.PushButton6_Click(); }
    void PushButton7_Click();
    void PushButton8_Click() { commands_.PushButton8_Click(); }
    void PushButton13_Click();
    void getAllEmailOutlook() { commands_.getAllEmailOutlook(); }
    void GetMailItems(qint16 pLevel, outlook::Folder* pFld, bool Recursive) {
        commands_.GetMailItems(pLevel, pFld, Recursive);
    }
    bool isCollecting() const { return commands_.isCollecting(); }
    // The pointer moves over the background, a frame, the list or the filter text.
    void Form_MouseMove();
    // The pointer moves over a push button.
    void PushButton_MouseMove();

signals:
    // The window was closed: the program ends.
    void programEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // What the commands on the mail list read and change of this window.
    bool profileSourceSelected() const override;
    bool pstSourceSelected() const override;
    QString pstPath() const override;
    void setPstPath(const QString& path) override;
    QString filterText() const override;
    core::CheckList& mailList() override;
    void redrawMailList() override;
    outlook::MailListState& mailState() override { return *this; }
    platform::MousePointer& pointer() override { return pointer_; }
    platform::CommonDialog& fileDialog() override { return CommonDialog1; }
    QWidget* dialogOwner() override { return this; }

    void createControls();
    void layoutControls();
    void setTabOrder();
    void connectHandlers();
    void restoreOption(QRadioButton* option, bool value);
    void writeOptionSettings();

    core::AppContext& ctx_;
    platform::MousePointer pointer_;
    WindowShell shell_;
    std::unique_ptr<Splash> splash_;
    outlook::OutlookCommands commands_;
    std::unique_ptr<pdfexport::OutlookItemExport> export_;
    bool unloaded_ = false;
};

} // namespace pendrel::app

#pragma once
// The Outlook Express window: a list of DBX folder files to convert, the list of
// converted messages, the output folder and the commands on them. Shown modally
// from the main window and loaded afresh each time. The window builds its
// controls and hands each event to its commands (express/ExpressCommands and the
// export run), which reach it through express::ExpressWindow.
#include "app/ListView.h"
#include "app/WindowShell.h"
#include "core/AppContext.h"
#include "export/ExpressMessageExport.h"
#include "express/ExpressCommands.h"
#include "express/ExpressWindow.h"
#include "platform/CommonDialog.h"
#include "platform/MousePointer.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace pendrel::app {

class Form2 final : public QDialog, private express::ExpressWindow {
    Q_OBJECT
public:
    Form2(core::AppContext& ctx, QWidget* owner);

    QPushButton* PushButton14; // "Search For Outlook Express"
    QPushButton* PushButton1;  // "Add Outlook Express File"
    ListView* ListView1;       // DBX files
    QPushButton* PushButton5;  // "Select All Items" (DBX files)
    QPushButton* PushButton3;  // "Deselect All Items" (DBX files)
    QPushButton* PushButton2;  // "Extract Emails From Outlook Express"
    ListView* ListView2;       // messages
    QGroupBox* Frame2;         // "Save PDF Files To This Folder"
    QLineEdit* Text3;          // output folder
    QPushButton* PushButton8;  // "..."
    QPushButton* PushButton4;  // "Select All Items" (messages)
    QPushButton* PushButton6;  // "Deselect All Items" (messages)
    QPushButton* PushButton7;  // "Start Exporting Checked Items To PDF"
    QWidget* WebBrowser1;      // the embedded browser, outside the client area
    platform::CommonDialog CommonDialog1;
    // The DBX files the last search found.
    QStringList DBXPathList;
    // The .eml file behind each row of ListView2, in row order.
    QStringList EmlFileNames;

    platform::MousePointer& MousePointer() { return pointer_; }

    // Event handlers
    void Form_Load();
    void PushButton14_Click();
    void PushButton1_Click();
    void PushButton2_Click();
    void Form_QueryUnload();
    void PushButton5_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton6_Click();
    void PushButton7_Click();
    void PushButton8_Click();
    void Text3_Change();
    void Form_MouseMove();
    void Frame2_MouseMove();
    void ListView1_MouseMove();
    void ListView2_MouseMove();
    void PushButton_MouseMove();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

public:
    // Every way of closing ends here (Esc, the title bar, reject): the clean-up
    // runs once, and an export run still going ends after its current message.
    void done(int result) override;

private:
    // express::ExpressWindow
    core::CheckList& dbxList() override { return ListView1->items(); }
    core::CheckList& messageList() override { return ListView2->items(); }
    QStringList& dbxPathList() override { return DBXPathList; }
    QStringList& emlFileNames() override { return EmlFileNames; }
    QString outputFolder() const override;
    platform::MousePointer& pointer() override { return pointer_; }
    platform::CommonDialog& fileDialog() override { return CommonDialog1; }
    QWidget* dialogOwner() override { return this; }

    void createControls();
    void layoutControls();
    void setTabOrder();
    void connectHandlers();
    void unload();

    core::AppContext& ctx_;
    platform::MousePointer pointer_;
    WindowShell shell_;
    express::ExpressCommands commands_;
    std::unique_ptr<pdfexport::ExpressMessageExport> export_;
    bool unloaded_ = false;
};

} // namespace pendrel::app

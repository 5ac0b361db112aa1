#pragma once
// Test double of the user interface: records every box and dialog, answers from a
// script, and never blocks.
#include "platform/UserInterface.h"

#include <deque>
#include <functional>
#include <vector>

namespace pendrel::platform::testing {

class FakeUserInterface final : public UserInterface {
public:
    struct ShownBox {
        MessageBoxRequest request;
        QString shownTitle; // the title the box carried (application title when none given)
    };

    MessageResult messageBox(const MessageBoxRequest& request, QWidget* owner) override;
    QStringList openFiles(const OpenFileRequest& request, QWidget* owner) override;
    QString browseForFolder(QWidget* owner, const QString& title,
                            const QString& initialFolder) override;
    void showModal(QDialog& dialog) override;
    QString saveFileName(const QString& title, const QString& initialPath, const QString& filter,
                         QWidget* owner) override;

    // Answers, taken in order; when none is left a box answers Ok, a file dialog
    // and a folder picker answer "cancelled".
    void answerNextBox(MessageResult result) { boxAnswers_.push_back(result); }
    void answerNextOpen(QStringList paths) { openAnswers_.push_back(std::move(paths)); }
    void answerNextFolder(QString folder) { folderAnswers_.push_back(std::move(folder)); }
    // The answer of the next save dialog ("" cancels; none left: cancel).
    void answerNextSave(QString path) { saveAnswers_.push_back(std::move(path)); }
    // Runs while a modal window is up (the window is shown, not executed); the
    // window is closed afterwards. Without one the window is just shown and closed.
    void whileModal(std::function<void(QDialog&)> action) {
        modalActions_.push_back(std::move(action));
    }
    // Runs when a box is shown, before it is answered (for example to check state).
    void onBox(std::function<void(const ShownBox&)> action) { boxHook_ = std::move(action); }

    const std::vector<ShownBox>& boxes() const { return boxes_; }
    const std::vector<OpenFileRequest>& openRequests() const { return openRequests_; }
    const std::vector<QString>& folderTitles() const { return folderTitles_; }
    // The folder each picker opened at.
    const std::vector<QString>& folderStarts() const { return folderStarts_; }
    // The initial paths the save dialogs started from.
    const std::vector<QString>& saveRequests() const { return saveRequests_; }
    int modalCount() const { return modalCount_; }
    void clearRecords();

private:
    std::vector<ShownBox> boxes_;
    std::vector<OpenFileRequest> openRequests_;
    std::vector<QString> folderTitles_;
    std::vector<QString> folderStarts_;
    int modalCount_ = 0;
    std::deque<MessageResult> boxAnswers_;
    std::deque<QStringList> openAnswers_;
    std::deque<QString> folderAnswers_;
    std::deque<QString> saveAnswers_;
    std::vector<QString> saveRequests_;
    std::deque<std::function<void(QDialog&)>> modalActions_;
    std::function<void(const ShownBox&)> boxHook_;
};

} // namespace pendrel::platform::testing

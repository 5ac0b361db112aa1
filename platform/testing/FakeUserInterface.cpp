#include "platform/testing/FakeUserInterface.h"

#include <QDialog>

namespace pendrel::platform::testing {

MessageResult FakeUserInterface::messageBox(const MessageBoxRequest& request, QWidget*) {
    ShownBox box{request, request.title.isEmpty() ? kApplicationTitle : request.title};
    boxes_.push_back(box);
    if (boxHook_)
        boxHook_(box);
    if (boxAnswers_.empty())
        return MessageResult::Ok;
    const MessageResult answer = boxAnswers_.front();
    boxAnswers_.pop_front();
    return answer;
}

QStringList FakeUserInterface::openFiles(const OpenFileRequest& request, QWidget*) {
    openRequests_.push_back(request);
    if (openAnswers_.empty())
        return {};
    QStringList answer = openAnswers_.front();
    openAnswers_.pop_front();
    return answer;
}

QString FakeUserInterface::browseForFolder(QWidget*, const QString& title,
                                           const QString& initialFolder) {
    folderTitles_.push_back(title);
    folderStarts_.push_back(initialFolder);
    if (folderAnswers_.empty())
        return {};
    QString answer = folderAnswers_.front();
    folderAnswers_.pop_front();
    return answer;
}

void FakeUserInterface::showModal(QDialog& dialog) {
    ++modalCount_;
    dialog.show();
    if (!modalActions_.empty()) {
        auto action = std::move(modalActions_.front());
        modalActions_.pop_front();
        action(dialog);
    }
    dialog.close();
}

QString FakeUserInterface::saveFileName(const QString&, const QString& initialPath, const QString&,
                                        QWidget*) {
    saveRequests_.push_back(initialPath);
    if (saveAnswers_.empty())
        return {};
    QString answer = saveAnswers_.front();
    saveAnswers_.pop_front();
    return answer;
}

void FakeUserInterface::clearRecords() {
    boxes_.clear();
    openRequests_.clear();
    folderTitles_.clear();
    saveRequests_.clear();
    modalCount_ = 0;
}

} // namespace pendrel::platform::testing

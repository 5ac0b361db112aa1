#pragma once
// The application and namespace of the stand-in: the stores of the user's
// profile, and the files attached to it while a command runs.
#include "outlook/Automation.h"
#include "outlook/store/pst/AttachedFiles.h"
#include "outlook/store/pst/Store.h"

#include <QString>
#include <memory>
#include <vector>

namespace pendrel::outlook::pst {

class PstNamespace final : public Namespace, public std::enable_shared_from_this<PstNamespace> {
public:
    // attached: the files this program has attached so far, shared by every
    // session of the program; GetItemFromID finds their items after RemoveStore.
    PstNamespace(QString profileFolder, std::shared_ptr<mail::ItemPrintService> printing,
                 std::shared_ptr<AttachedFiles> attached = std::make_shared<AttachedFiles>());

    std::shared_ptr<FolderCollection> Folders() override;
    void AddStore(const QString& path) override;
    void RemoveStore(Folder& rootFolder) override;
    std::shared_ptr<Item> GetItemFromID(const QString& entryId) override;

    // The stores open now, in order (opening the profile's on first use).
    const std::vector<std::shared_ptr<Store>>& stores();

private:
    void logOn();
    std::shared_ptr<Store> openStore(const QString& path);

    QString profileFolder_;
    std::shared_ptr<mail::ItemPrintService> printing_;
    std::shared_ptr<AttachedFiles> attached_;
    bool loggedOn_ = false;
    std::vector<std::shared_ptr<Store>> stores_;
};

// The root folders of the namespace's stores: it follows AddStore and
// RemoveStore as they happen.
class PstRootFolders final : public FolderCollection {
public:
    explicit PstRootFolders(std::shared_ptr<PstNamespace> session);

    int count() override;
    std::shared_ptr<Folder> Item(int position) override;
    std::shared_ptr<Folder> GetLast() override;

private:
    std::shared_ptr<PstNamespace> session_;
};

class PstApplication final : public Application {
public:
    PstApplication(QString profileFolder, std::shared_ptr<mail::ItemPrintService> printing,
                   std::shared_ptr<AttachedFiles> attached = std::make_shared<AttachedFiles>());

    QString Version() override;
    std::shared_ptr<Namespace> GetNamespace(const QString& type) override;

private:
    QString profileFolder_;
    std::shared_ptr<mail::ItemPrintService> printing_;
    std::shared_ptr<AttachedFiles> attached_;
    std::shared_ptr<PstNamespace> session_;
};

// The data files of the profile in profileFolder: its .pst files, in name order.
QStringList profileStoreFiles(const QString& profileFolder);

} // namespace pendrel::outlook::pst

#pragma once
// Folders of a store and the collections of its subfolders and items.
#include "outlook/Automation.h"
#include "outlook/store/pff/Item.h"
#include "outlook/store/pst/Store.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace pendrel::outlook::pst {

class PstFolder final : public Folder {
public:
    // root: the top of the store, named by the store's display name.
    PstFolder(std::shared_ptr<Store> store, std::shared_ptr<pff::Item> folder, bool root);

    QString name() override;
    std::shared_ptr<FolderCollection> Folders() override;
    std::shared_ptr<ItemCollection> Items() override;
    QString storeFilePath() override;

    const std::shared_ptr<Store>& store() const { return store_; }
    bool isRoot() const { return root_; }

private:
    std::shared_ptr<Store> store_;
    std::shared_ptr<pff::Item> folder_;
    bool root_;
};

// The subfolders of one folder that Outlook shows: search folders and folders
// whose properties cannot be read are left out. Taken when the collection is
// asked for.
class PstSubfolders final : public FolderCollection {
public:
    PstSubfolders(std::shared_ptr<Store> store, const pff::Item& parent);

    int count() override;
    std::shared_ptr<Folder> Item(int position) override;
    std::shared_ptr<Folder> GetLast() override;

    // Why each subfolder that could not be opened was left out, so that a reader
    // that must account for every message can say that some are lost.
    const QStringList& unopened() const { return unopened_; }

private:
    std::shared_ptr<Store> store_;
    std::vector<std::shared_ptr<pff::Item>> folders_;
    QStringList unopened_;
};

// The items of one folder, in the order the store keeps them. Each item is
// opened when it is asked for.
class PstItems final : public ItemCollection {
public:
    PstItems(std::shared_ptr<Store> store, std::shared_ptr<pff::Item> folder);

    int count() override;
    std::shared_ptr<outlook::Item> Item(int position) override;

    // How many items the folder's own properties say it holds; 0 when they do not
    // say. More than count() means a damaged table lost some.
    int listed() const;

private:
    std::shared_ptr<Store> store_;
    std::shared_ptr<pff::Item> folder_;
};

// The failures of a collection asked for a position it does not have, and of
// GetLast on an empty one.
Failure indexOutOfBounds();
Failure emptyCollection();

} // namespace pendrel::outlook::pst

#include "StoreWalk.h"

#include "outlook/ItemClass.h"
#include "platform/Failure.h"

#include <functional>

namespace pendrel::test {

namespace {

template <typename T> T attempt(QStringList& failures, const std::function<T()>& read) {
    try {
        return read();
    } catch (const Failure& failure) {
        failures << failure.description();
        return T();
    }
}

void walkFolder(outlook::Folder& folder, const QString& path, bool deep, StoreWalk& walk) {
    std::shared_ptr<outlook::FolderCollection> folders;
    try {
        folders = folder.Folders();
    } catch (const Failure& failure) {
        walk.failures << failure.description();
        return;
    }
    const int n = attempt<int>(walk.failures, [&] { return folders->count(); });
    for (int i = 1; i <= n; ++i) {
        std::shared_ptr<outlook::Folder> sub;
        try {
            sub = folders->Item(i);
        } catch (const Failure& failure) {
            walk.failures << failure.description();
            continue;
        }
        const QString name = attempt<QString>(walk.failures, [&] { return sub->name(); });
        const QString subPath = path.isEmpty() ? name : path + u'/' + name;
        walk.folders << subPath;
        walkFolder(*sub, subPath, deep, walk);
        std::shared_ptr<outlook::ItemCollection> items;
        try {
            items = sub->Items();
        } catch (const Failure& failure) {
            walk.failures << failure.description();
            continue;
        }
        const int m = attempt<int>(walk.failures, [&] { return items->count(); });
        for (int j = 1; j <= m; ++j) {
            std::shared_ptr<outlook::Item> item;
            try {
                item = items->Item(j);
            } catch (const Failure& failure) {
                walk.failures << failure.description();
                continue;
            }
            WalkedItem row;
            row.folder = subPath;
            row.position = j;
            row.itemClass = attempt<int>(walk.failures, [&] { return item->Class(); });
            row.subject = attempt<QString>(walk.failures, [&] { return item->subject(); });
            row.senderName = attempt<QString>(walk.failures, [&] { return item->SenderName(); });
            row.senderAddress =
                attempt<QString>(walk.failures, [&] { return item->SenderEmailAddress(); });
            row.senderType =
                attempt<QString>(walk.failures, [&] { return item->SenderEmailType(); });
            row.entryId = attempt<QString>(walk.failures, [&] { return item->EntryID(); });
            row.received = attempt<QDateTime>(walk.failures, [&] { return item->ReceivedTime(); });
            if (deep) {
                row.body = attempt<QString>(walk.failures, [&] { return item->Body(); });
                attempt<mail::ItemContent>(walk.failures, [&] { return item->content(); });
            }
            walk.items.push_back(row);
        }
    }
}

} // namespace

std::vector<WalkedItem> StoreWalk::mail(const QString& folder) const {
    std::vector<WalkedItem> found;
    for (const auto& item : items) {
        if (item.folder == folder && item.itemClass == outlook::ItemClass::Mail)
            found.push_back(item);
    }
    return found;
}

int StoreWalk::mailCount() const {
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](const auto& item) {
        return item.itemClass == outlook::ItemClass::Mail;
    }));
}

StoreWalk walkStore(outlook::Folder& root, bool deep) {
    StoreWalk walk;
    walk.rootName = attempt<QString>(walk.failures, [&] { return root.name(); });
    walkFolder(root, QString(), deep, walk);
    return walk;
}

} // namespace pendrel::test

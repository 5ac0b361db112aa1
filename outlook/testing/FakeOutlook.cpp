/*
 * In-memory fakes of the automation objects. FakeOutlook keeps the attached roots and the
 * registered data files. Its factory makes FakeApplication objects, and each one lazily creates
 * and keeps a single FakeNamespace. The namespace's root collection reads FakeOutlook's roots on
 * every call, while a folder's Folders() and Items() collections copy the folder's lists when they
 * are made. Every member first consults a FailingMembers table: the item or folder's own, or the
 * application's or session's on FakeOutlook. Calls that change state or reach outside are logged
 * before that check, so a failed attempt still shows in the log.
 */
#include "outlook/testing/FakeOutlook.h"

#include "outlook/Errors.h"

namespace pendrel::outlook::testing {

namespace {

// Thrown by Item() for any position outside 1..size.
Failure outOfBounds() {
    return Failure(QStringLiteral("Array index out of bounds."), errors::kException);
}

// Thrown by GetLast() on an empty collection.
Failure notSet() {
    return Failure(QStringLiteral("Object variable or With block variable not set"), 91);
}

// Holds the owner so the owner's failures ("Folders.count" and so on) apply and the owner stays
// alive. Its subfolder list is a copy, so folders added after Folders() do not appear here.
class FakeFolderCollection final : public FolderCollection {
public:
    FakeFolderCollection(std::shared_ptr<FakeFolder> owner,
                         std::vector<std::shared_ptr<FakeFolder>> folders,
                         std::optional<int> reportedCount)
        : owner_(std::move(owner)), folders_(std::move(folders)), reportedCount_(reportedCount) {}

    int count() override {
        owner_->check(QStringLiteral("Folders.count"));
        // A reported count changes only count(): Item() still checks the real size, so a
        // collection reporting 5 over 2 folders throws on Item(3).
        return reportedCount_.value_or(static_cast<int>(folders_.size()));
    }
    std::shared_ptr<Folder> Item(int position) override {
        owner_->check(QStringLiteral("Folders.Item"));
        // Positions are 1-based: Item(1) is folders_[0], and 0 or size + 1 throw.
        if (position < 1 || position > static_cast<int>(folders_.size()))
            throw outOfBounds();
        return folders_[position - 1];
    }
    std::shared_ptr<Folder> GetLast() override {
        owner_->check(QStringLiteral("Folders.GetLast"));
        if (folders_.empty())
            throw notSet();
        return folders_.back();
    }

private:
    std::shared_ptr<FakeFolder> owner_;
    std::vector<std::shared_ptr<FakeFolder>> folders_;
    std::optional<int> reportedCount_;
};

class FakeItemCollection final : public ItemCollection {
public:
    // items_ reads owner_ rather than the moved-from parameter, which works only because owner_ is
    // declared before items_ and so is initialised first.
    FakeItemCollection(std::shared_ptr<FakeFolder> owner, std::optional<int> reportedCount)
        : owner_(std::move(owner)), items_(owner_->items()), reportedCount_(reportedCount) {}

    int count() override {
        owner_->check(QStringLiteral("Items.count"));
        return reportedCount_.value_or(static_cast<int>(items_.size()));
    }
    std::shared_ptr<outlook::Item> Item(int position) override {
        owner_->check(QStringLiteral("Items.Item"));
        if (position < 1 || position > static_cast<int>(items_.size()))
            throw outOfBounds();
        return items_[position - 1];
    }

private:
    std::shared_ptr<FakeFolder> owner_;
    std::vector<std::shared_ptr<FakeItem>> items_;
    std::optional<int> reportedCount_;
};

// The namespace's root folders, following AddStore and RemoveStore.
class FakeRootFolders final : public FolderCollection {
public:
    explicit FakeRootFolders(FakeOutlook& outlook) : outlook_(outlook) {}

    // Unlike FakeFolderCollection, this reads FakeOutlook's roots on each call, so it follows
    // AddStore and RemoveStore made after it was created. Its failures are set on
    // FakeOutlook::session(), not on a folder.
    int count() override {
        outlook_.session().check(QStringLiteral("Folders.count"));
        return static_cast<int>(outlook_.roots().size());
    }
    std::shared_ptr<Folder> Item(int position) override {
        outlook_.session().check(QStringLiteral("Folders.Item"));
        if (position < 1 || position > static_cast<int>(outlook_.roots().size()))
            throw outOfBounds();
        return outlook_.roots()[position - 1];
    }
    std::shared_ptr<Folder> GetLast() override {
        outlook_.session().check(QStringLiteral("Folders.GetLast"));
        if (outlook_.roots().empty())
            throw notSet();
        return outlook_.roots().back();
    }

private:
    FakeOutlook& outlook_;
};

class FakeNamespace final : public Namespace {
public:
    explicit FakeNamespace(FakeOutlook& outlook) : outlook_(outlook) {}
    // Logged when the last holder lets go: the application's reference and any the caller kept.
    ~FakeNamespace() override { outlook_.record(QStringLiteral("release Namespace")); }

    std::shared_ptr<FolderCollection> Folders() override {
        outlook_.session().check(QStringLiteral("Folders"));
        return std::make_shared<FakeRootFolders>(outlook_);
    }
    void AddStore(const QString& path) override {
        // Logged before the check, so a failing AddStore still appears in the log.
        outlook_.record(QStringLiteral("AddStore ") + path);
        outlook_.session().check(QStringLiteral("AddStore"));
        // Only paths registered with dataFile or profileDataFile are found, by exact string.
        const auto root = outlook_.dataFileRoot(path);
        if (!root)
            throw Failure(QStringLiteral("The file %1 could not be found.").arg(path),
                          errors::kNotFound);
        auto& roots = outlook_.attachedRoots();
        // Attaching an attached root again adds nothing; a profileDataFile root is already in the
        // roots, so AddStore on its path changes nothing.
        if (std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(root);
    }
    void RemoveStore(Folder& rootFolder) override {
        // A folder that is not a FakeFolder is logged as "?" and then matches no root, so it
        // throws below.
        auto* folder = dynamic_cast<FakeFolder*>(&rootFolder);
        outlook_.record(QStringLiteral("RemoveStore ") +
                        (folder ? folder->folderName() : QStringLiteral("?")));
        outlook_.session().check(QStringLiteral("RemoveStore"));
        auto& roots = outlook_.attachedRoots();
        // Matches by identity, not by name: a subfolder, or another folder with the same name, is
        // refused.
        const auto found = std::find_if(roots.begin(), roots.end(),
                                        [&](const auto& root) { return root.get() == folder; });
        if (found == roots.end())
            throw Failure(QStringLiteral("The folder is not the root folder of a store, so its "
                                         "store cannot be removed."),
                          errors::kInvalidArgument);
        // The vector is FakeOutlook's own, so roots() and rootNames() drop this root at once.
        roots.erase(found);
    }
    std::shared_ptr<outlook::Item> GetItemFromID(const QString& entryId) override {
        outlook_.record(QStringLiteral("GetItemFromID ") + entryId);
        outlook_.session().check(QStringLiteral("GetItemFromID"));
        // Roots are searched in attach order, and the first match wins. FakeFolder::find calls
        // EntryID(), so an item told to fail on "EntryID" throws from here.
        for (const auto& root : outlook_.roots()) {
            if (auto item = root->find(entryId))
                return item;
        }
        throw Failure(QStringLiteral("Could not open the item: no open store holds an item with "
                                     "the entry ID \"%1\".")
                          .arg(entryId),
                      errors::kNotFound);
    }

private:
    FakeOutlook& outlook_;
};

class FakeApplication final : public Application {
public:
    explicit FakeApplication(FakeOutlook& outlook) : outlook_(outlook) {
        // Matched by applicationReleased() in the destructor; liveApplications() counts the
        // difference.
        outlook_.applicationCreated();
    }
    ~FakeApplication() override {
        // Dropping the namespace first means "release Namespace" is logged before "release
        // Application" when nothing else holds it.
        session_.reset();
        outlook_.applicationReleased();
        outlook_.record(QStringLiteral("release Application"));
    }

    QString Version() override {
        outlook_.application().check(QStringLiteral("Version"));
        return outlook_.version();
    }
    std::shared_ptr<Namespace> GetNamespace(const QString& type) override {
        outlook_.record(QStringLiteral("GetNamespace ") + type);
        outlook_.application().check(QStringLiteral("GetNamespace"));
        // Case-insensitive, so "mapi" is accepted.
        if (type.compare(QLatin1String("MAPI"), Qt::CaseInsensitive) != 0)
            throw Failure(QStringLiteral("Could not complete the operation. One or more "
                                         "parameter values are not valid."),
                          errors::kInvalidArgument);
        // One namespace per application object, returned again on every call. Separate application
        // objects get separate namespaces, but those share FakeOutlook's roots.
        if (!session_)
            session_ = std::make_shared<FakeNamespace>(outlook_);
        return session_;
    }

private:
    FakeOutlook& outlook_;
    std::shared_ptr<FakeNamespace> session_;
};

} // namespace

// ---------------------------------------------------------------- FailingMembers

void FailingMembers::failOn(const QString& member, const Failure& failure) {
    // Replaces any failure set earlier for the same member.
    failures_.insert_or_assign(member, failure);
}

void FailingMembers::stopFailing(const QString& member) {
    // Erasing a member that has no failure does nothing.
    failures_.erase(member);
}

void FailingMembers::check(const QString& member) const {
    const auto found = failures_.find(member);
    // Throws a copy of the stored failure. The failure stays set, so every call fails until
    // stopFailing.
    if (found != failures_.end())
        throw found->second;
}

// ---------------------------------------------------------------- FakeItem

FakeItem::FakeItem(FakeOutlook& outlook, int itemClass, QString subject, QString entryId)
    : outlook_(outlook), class_(itemClass), subject_(std::move(subject)),
      entryId_(std::move(entryId)) {}

// Each setter returns the item, so calls chain as in the header's example.
FakeItem& FakeItem::setClass(int itemClass) {
    class_ = itemClass;
    return *this;
}

FakeItem& FakeItem::setSubject(const QString& subject) {
    subject_ = subject;
    return *this;
}

FakeItem& FakeItem::setBody(const QString& body) {
    body_ = body;
    return *this;
}

FakeItem& FakeItem::setReceivedTime(const QDateTime& time) {
    receivedTime_ = time;
    return *this;
}

FakeItem& FakeItem::setSender(const QString& name, const QString& address, const QString& type) {
    senderName_ = name;
    senderAddress_ = address;
    senderType_ = type;
    return *this;
}

FakeItem& FakeItem::setEntryId(const QString& entryId) {
    entryId_ = entryId;
    return *this;
}

FakeItem& FakeItem::setContent(const mail::ItemContent& content) {
    content_ = content;
    return *this;
}

int FakeItem::Class() {
    check(QStringLiteral("Class"));
    return class_;
}

QDateTime FakeItem::ReceivedTime() {
    check(QStringLiteral("ReceivedTime"));
    return receivedTime_;
}

QString FakeItem::SenderName() {
    check(QStringLiteral("SenderName"));
    return senderName_;
}

QString FakeItem::SenderEmailAddress() {
    check(QStringLiteral("SenderEmailAddress"));
    return senderAddress_;
}

QString FakeItem::SenderEmailType() {
    check(QStringLiteral("SenderEmailType"));
    return senderType_;
}

QString FakeItem::subject() {
    check(QStringLiteral("subject"));
    return subject_;
}

QString FakeItem::Body() {
    check(QStringLiteral("Body"));
    return body_;
}

QString FakeItem::EntryID() {
    check(QStringLiteral("EntryID"));
    return entryId_;
}

void FakeItem::PrintOut() {
    // Logged before the check, but printCount_ grows only when PrintOut does not fail.
    outlook_.record(QStringLiteral("PrintOut ") + entryId_);
    check(QStringLiteral("PrintOut"));
    ++printCount_;
}

mail::ItemContent FakeItem::content() {
    check(QStringLiteral("content"));
    // A content set with setContent wins. Otherwise it is built from the fields, and sender type,
    // class and entry identifier are left out.
    if (content_)
        return *content_;
    mail::ItemContent content;
    content.subject = subject_;
    content.senderName = senderName_;
    content.senderEmailAddress = senderAddress_;
    content.receivedTime = receivedTime_;
    content.plainBody = body_;
    return content;
}

// ---------------------------------------------------------------- FakeFolder

FakeFolder::FakeFolder(FakeOutlook& outlook, QString name)
    : outlook_(outlook), name_(std::move(name)) {}

FakeFolder& FakeFolder::folder(const QString& name) {
    // Always appends, even when a subfolder of that name exists; path() instead reuses the first
    // match.
    folders_.push_back(std::make_shared<FakeFolder>(outlook_, name));
    return *folders_.back();
}

FakeFolder& FakeFolder::path(const QString& path) {
    FakeFolder* at = this;
    // Empty parts are skipped: "/Inbox//Projects/" walks as "Inbox/Projects", and an empty path
    // returns this folder.
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        const auto found = std::find_if(at->folders_.begin(), at->folders_.end(),
                                        [&](const auto& sub) { return sub->name_ == part; });
        at = found != at->folders_.end() ? found->get() : &at->folder(part);
    }
    return *at;
}

FakeItem& FakeFolder::mail(const QString& subject) {
    return item(ItemClass::Mail, subject);
}

FakeItem& FakeFolder::item(int itemClass, const QString& subject) {
    items_.push_back(
        std::make_shared<FakeItem>(outlook_, itemClass, subject, outlook_.nextEntryId()));
    return *items_.back();
}

FakeFolder& FakeFolder::reportFolderCount(int n) {
    // The count is copied when Folders() or Items() builds its collection, so it affects only
    // collections made afterwards.
    folderCount_ = n;
    return *this;
}

FakeFolder& FakeFolder::reportItemCount(int n) {
    itemCount_ = n;
    return *this;
}

FakeFolder& FakeFolder::rename(const QString& name) {
    name_ = name;
    return *this;
}

// Depth-first: this folder's items in order, then each subfolder in turn.
std::shared_ptr<FakeItem> FakeFolder::find(const QString& entryId) const {
    for (const auto& item : items_) {
        if (item->EntryID() == entryId)
            return item;
    }
    for (const auto& sub : folders_) {
        if (auto item = sub->find(entryId))
            return item;
    }
    return nullptr;
}

FakeFolder& FakeFolder::setFilePath(const QString& path) {
    filePath_ = path;
    return *this;
}

QString FakeFolder::name() {
    check(QStringLiteral("name"));
    return name_;
}

std::shared_ptr<FolderCollection> FakeFolder::Folders() {
    check(QStringLiteral("Folders"));
    // shared_from_this needs the folder to be owned by a shared_ptr, which holds for every folder
    // made here through make_shared.
    return std::make_shared<FakeFolderCollection>(shared_from_this(), folders_, folderCount_);
}

std::shared_ptr<ItemCollection> FakeFolder::Items() {
    check(QStringLiteral("Items"));
    return std::make_shared<FakeItemCollection>(shared_from_this(), itemCount_);
}

// ---------------------------------------------------------------- FakeOutlook

FakeOutlook::FakeOutlook() = default;

FakeFolder& FakeOutlook::store(const QString& rootName) {
    roots_.push_back(std::make_shared<FakeFolder>(*this, rootName));
    return *roots_.back();
}

FakeFolder& FakeOutlook::dataFile(const QString& path, const QString& rootName) {
    auto root = std::make_shared<FakeFolder>(*this, rootName);
    root->setFilePath(path);
    // Registering a path again replaces its root for AddStore; a root already attached stays in
    // roots_.
    dataFiles_.insert_or_assign(path, root);
    return *root;
}

FakeFolder& FakeOutlook::profileDataFile(const QString& path, const QString& rootName) {
    FakeFolder& root = dataFile(path, rootName);
    // The same shared_ptr is placed in both, which is why AddStore's duplicate check finds it
    // already attached.
    roots_.push_back(dataFiles_.at(path));
    return root;
}

std::shared_ptr<FakeFolder> FakeOutlook::dataFileRoot(const QString& path) const {
    const auto found = dataFiles_.find(path);
    return found != dataFiles_.end() ? found->second : nullptr;
}

ApplicationFactory FakeOutlook::factory() {
    // Captures this, hence the FakeOutlook must outlive the factory and every application it
    // makes. A refused creation is still logged.
    return [this](const QString& progId) -> std::shared_ptr<Application> {
        record(QStringLiteral("create ") + progId);
        if (!creatable_ || !isOutlookProgId(progId))
            throw cannotCreateObject();
        return std::make_shared<FakeApplication>(*this);
    };
}

QStringList FakeOutlook::rootNames() const {
    QStringList names;
    for (const auto& root : roots_)
        names << root->folderName();
    return names;
}

QString FakeOutlook::nextEntryId() {
    // The counter in upper-case hex, zero-padded to 48 characters: 255 gives 46 zeros followed by
    // "FF". Each call advances the counter, starting at 1.
    return QStringLiteral("%1").arg(nextEntryId_++, 48, 16, QLatin1Char('0')).toUpper();
}

} // namespace pendrel::outlook::testing

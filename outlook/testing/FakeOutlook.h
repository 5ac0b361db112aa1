#pragma once
// An Outlook held in memory, for tests: stores built folder by folder and item by
// item, a factory that creates application objects over them, a log of the calls
// that change or reach outside (AddStore, RemoveStore, PrintOut, releases ...),
// and members that can be told to fail.
//
//   FakeOutlook outlook;
//   FakeFolder& root = outlook.store("Personal Folders");
//   root.path("Inbox/Projects/Archive").mail("Minutes").setSender("Ann", "ann@x.org");
//   root.folder("Sent Items").item(ItemClass::Contact, "Bob");
//   outlook.dataFile("/data/archive.pst", "Archive").folder("Inbox").mail("Old");
//   ApplicationFactory factory = outlook.factory();
//   root.folder("Inbox").failOn("Items");      // Items() now throws
//
// The FakeOutlook must outlive every object its factory creates. Stores added
// with AddStore stay attached across application objects until RemoveStore, as
// they do in a profile.
#include "outlook/ApplicationFactory.h"
#include "outlook/Automation.h"
#include "outlook/Errors.h"
#include "outlook/ItemClass.h"

#include <QHash>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pendrel::outlook::testing {

class FakeOutlook;

// Members that can be told to fail, by name ("Body", "Items", "Folders.count").
class FailingMembers {
public:
    // From now on the member throws failure.
    void failOn(const QString& member,
                const Failure& failure = Failure(QStringLiteral("The operation failed."),
                                                 errors::kFailed));
    void stopFailing(const QString& member);
    // Throws the failure set for member, if any.
    void check(const QString& member) const;

private:
    std::map<QString, Failure> failures_;
};

// Members: "Class", "ReceivedTime", "SenderName", "SenderEmailAddress",
// "SenderEmailType", "subject", "Body", "EntryID", "PrintOut", "content".
class FakeItem final : public Item, public FailingMembers {
public:
    FakeItem(FakeOutlook& outlook, int itemClass, QString subject, QString entryId);

    FakeItem& setClass(int itemClass);
    FakeItem& setSubject(const QString& subject);
    FakeItem& setBody(const QString& body);
    FakeItem& setReceivedTime(const QDateTime& time);
    FakeItem& setSender(const QString& name, const QString& address,
                        const QString& type = QStringLiteral("SMTP"));
    FakeItem& setEntryId(const QString& entryId);
    // What content() answers; by default one made of the fields above.
    FakeItem& setContent(const mail::ItemContent& content);

    int printCount() const { return printCount_; }

    int Class() override;
    QDateTime ReceivedTime() override;
    QString SenderName() override;
    QString SenderEmailAddress() override;
    QString SenderEmailType() override;
    QString subject() override;
    QString Body() override;
    QString EntryID() override;
    // Counts the print and logs "PrintOut <entry id>".
    void PrintOut() override;
    mail::ItemContent content() override;

private:
    FakeOutlook& outlook_;
    int class_;
    QString subject_;
    QString body_;
    QDateTime receivedTime_;
    QString senderName_;
    QString senderAddress_;
    QString senderType_;
    QString entryId_;
    std::optional<mail::ItemContent> content_;
    int printCount_ = 0;
};

// Members: "name", "Folders", "Items", and on its collections "Folders.count",
// "Folders.Item", "Folders.GetLast", "Items.count", "Items.Item".
class FakeFolder final : public Folder,
                         public FailingMembers,
                         public std::enable_shared_from_this<FakeFolder> {
public:
    FakeFolder(FakeOutlook& outlook, QString name);

    // Adds a subfolder at the end and returns it.
    FakeFolder& folder(const QString& name);
    // The folder at a "/"-separated path below this one ("Inbox/Projects"),
    // made where it does not exist yet.
    FakeFolder& path(const QString& path);
    // Adds a mail item (class 43) at the end and returns it.
    FakeItem& mail(const QString& subject = {});
    // Adds an item of any class at the end and returns it.
    FakeItem& item(int itemClass, const QString& subject = {});
    // Makes Folders()->count() / Items()->count() answer n whatever the folder holds.
    FakeFolder& reportFolderCount(int n);
    FakeFolder& reportItemCount(int n);
    FakeFolder& rename(const QString& name);
    // The data file that keeps this root's store.
    FakeFolder& setFilePath(const QString& path);

    const QString& folderName() const { return name_; }
    const std::vector<std::shared_ptr<FakeFolder>>& subfolders() const { return folders_; }
    const std::vector<std::shared_ptr<FakeItem>>& items() const { return items_; }
    // The item with this entry identifier here or below; null when none.
    std::shared_ptr<FakeItem> find(const QString& entryId) const;

    QString name() override;
    std::shared_ptr<FolderCollection> Folders() override;
    std::shared_ptr<ItemCollection> Items() override;
    QString storeFilePath() override { return filePath_; }

private:
    FakeOutlook& outlook_;
    QString name_;
    QString filePath_;
    std::vector<std::shared_ptr<FakeFolder>> folders_;
    std::vector<std::shared_ptr<FakeItem>> items_;
    std::optional<int> folderCount_;
    std::optional<int> itemCount_;
};

class FakeOutlook {
public:
    FakeOutlook();
    FakeOutlook(const FakeOutlook&) = delete;
    FakeOutlook& operator=(const FakeOutlook&) = delete;

    // A store of the profile; its root folder has this name.
    FakeFolder& store(const QString& rootName);
    // A data file that AddStore(path) attaches; its root folder has this name.
    FakeFolder& dataFile(const QString& path, const QString& rootName);
    // A data file that is a store of the profile as well: attaching it adds nothing.
    FakeFolder& profileDataFile(const QString& path, const QString& rootName);

    // Creates application objects over this Outlook for "Outlook.Application"
    // (any letter case) and fails with error 429 for anything else, or for
    // everything while creatable is false.
    ApplicationFactory factory();
    void setCreatable(bool creatable) { creatable_ = creatable; }
    void setVersion(const QString& version) { version_ = version; }
    const QString& version() const { return version_; }

    // Application members ("Version", "GetNamespace") and namespace members
    // ("Folders", "AddStore", "RemoveStore", "GetItemFromID", and on its folder
    // collection "Folders.count", "Folders.Item", "Folders.GetLast").
    FailingMembers& application() { return application_; }
    FailingMembers& session() { return session_; }

    // The names of the root folders attached now, in order.
    QStringList rootNames() const;
    const std::vector<std::shared_ptr<FakeFolder>>& roots() const { return roots_; }
    // What happened, one line an event: "create Outlook.Application",
    // "GetNamespace MAPI", "AddStore <path>", "RemoveStore <root name>",
    // "GetItemFromID <id>", "PrintOut <entry id>", "release Namespace",
    // "release Application".
    const QStringList& log() const { return log_; }
    void clearLog() { log_.clear(); }
    // Application objects alive now.
    int liveApplications() const { return liveApplications_; }

    // For the fake objects.
    void record(const QString& event) { log_ << event; }
    QString nextEntryId();
    std::vector<std::shared_ptr<FakeFolder>>& attachedRoots() { return roots_; }
    std::shared_ptr<FakeFolder> dataFileRoot(const QString& path) const;
    void applicationCreated() { ++liveApplications_; }
    void applicationReleased() { --liveApplications_; }

private:
    std::vector<std::shared_ptr<FakeFolder>> roots_;
    std::map<QString, std::shared_ptr<FakeFolder>> dataFiles_;
    FailingMembers application_;
    FailingMembers session_;
    QStringList log_;
    QString version_ = QStringLiteral("16.0.0.0");
    bool creatable_ = true;
    int liveApplications_ = 0;
    quint64 nextEntryId_ = 1;
};

} // namespace pendrel::outlook::testing

#pragma once
// The objects through which the program reaches Outlook: application, namespace,
// folder collections, folders, item collections and items, with the members the
// program calls. Every member may fail: it then throws pendrel::Failure with a
// description, as the automation interface would.
//
// Objects are handed out as std::shared_ptr and live until the command that asked
// for them lets go of them. An object keeps what it came from alive (an item its
// store, for instance), so releasing the namespace before an item is safe; a
// member of an object whose store has been removed fails instead of reading.
#include "mail/ItemContent.h"

#include <QDateTime>
#include <QString>
#include <memory>

namespace pendrel::outlook {

class Namespace;
class FolderCollection;
class Folder;
class ItemCollection;
class Item;

class Application {
public:
    virtual ~Application() = default;
    // Version text, major number first ("16.0.0.0").
    virtual QString Version() = 0;
    // The session; only "MAPI" is known. Asking twice gives the same namespace.
    virtual std::shared_ptr<Namespace> GetNamespace(const QString& type) = 0;
};

class Namespace {
public:
    virtual ~Namespace() = default;
    // The root folder of every open store, in the order the stores were opened.
    virtual std::shared_ptr<FolderCollection> Folders() = 0;
    // Opens a data file and adds its root at the end of Folders(). A file that is
    // open already adds nothing (its store stays where it is in Folders()).
    virtual void AddStore(const QString& path) = 0;
    // Closes the store whose root folder this is.
    virtual void RemoveStore(Folder& rootFolder) = 0;
    // The item with this entry identifier: in one of the stores open now, or in a
    // data file attached earlier in the program's life and unchanged since.
    virtual std::shared_ptr<Item> GetItemFromID(const QString& entryId) = 0;
};

class FolderCollection {
public:
    virtual ~FolderCollection() = default;
    virtual int count() = 0;
    // position: 1 is the first folder
    virtual std::shared_ptr<Folder> Item(int position) = 0;
    virtual std::shared_ptr<Folder> GetLast() = 0;
};

class Folder {
public:
    virtual ~Folder() = default;
    // Also the folder's default member.
    virtual QString name() = 0;
    virtual std::shared_ptr<FolderCollection> Folders() = 0;
    virtual std::shared_ptr<ItemCollection> Items() = 0;
    // The full path of the data file that keeps the folder's store (Outlook's
    // Folder.Store.FilePath); empty when the store is kept in no file.
    virtual QString storeFilePath() { return {}; }
};

class ItemCollection {
public:
    virtual ~ItemCollection() = default;
    virtual int count() = 0;
    // position: 1 is the first item
    virtual std::shared_ptr<outlook::Item> Item(int position) = 0;
};

class Item {
public:
    virtual ~Item() = default;
    // The kind of item as an object class number (see ItemClass.h); 43 is mail.
    virtual int Class() = 0;
    // Local time of delivery; a null QDateTime when the item records none.
    virtual QDateTime ReceivedTime() = 0;
    virtual QString SenderName() = 0;
    virtual QString SenderEmailAddress() = 0;
    // "SMTP" for an Internet address, "EX" for an Exchange one.
    virtual QString SenderEmailType() = 0;
    virtual QString subject() = 0;
    // The plain text body, or text taken from the HTML or RTF body when the
    // item has no plain text.
    virtual QString Body() = 0;
    // Hexadecimal text, unique among the stores open at the time.
    virtual QString EntryID() = 0;
    // Prints the item on the current default printer.
    virtual void PrintOut() = 0;
    // What a printout of the item is made of: bodies in every form the item has,
    // recipients, times and attachments.
    virtual mail::ItemContent content() = 0;
};

} // namespace pendrel::outlook

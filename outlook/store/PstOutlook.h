#pragma once
// The stand-in for Outlook on this platform: it reads Outlook data files (.pst,
// and .ost where the reader manages) with libpff.
//
//   ApplicationFactory factory = pstApplicationFactory();
//   auto outlook = createObject(factory, kOutlookProgId);
//   auto session = outlook->GetNamespace("MAPI");
//
// The stores of the user's profile are the .pst files in the profile folder
// (~/Documents/Outlook Files, where Outlook keeps data files), in name order;
// AddStore attaches other files for as long as the namespace lives or until
// RemoveStore; GetItemFromID still finds the items of a file removed that way,
// for as long as the factory lives and the file stays unchanged. A root folder is named by its
// store's display name and holds what the file keeps below "Top of Personal Folders"; search
// folders are left out. Entry identifiers are described in EntryId.h, item classes in ItemClass.h.
// PrintOut hands the item's content (Item::content()) to the print service the
// factory was given, and fails ("Printing is not available") without one.
// Nothing is written to the files.
#include "mail/ItemPrintService.h"
#include "outlook/ApplicationFactory.h"

#include <QString>
#include <QStringList>

namespace pendrel::outlook {

// Version answers "16.0.0.0". The caller takes the leading number for the
// version of the object model it talks to, and from version 10 on it shows and
// searches sender addresses (SenderEmailType arrived then). The stand-in answers
// every member as the current object model does (version 16, the number that
// every release since has kept), so it reports that number.
inline const QString kPstOutlookVersion = QStringLiteral("16.0.0.0");

// ~/Documents/Outlook Files
QString defaultProfileFolder();

// A factory that creates the stand-in for "Outlook.Application" (any letter
// case) and fails with error 429 for any other identifier. profileFolder: where
// the profile's .pst files are; empty for defaultProfileFolder(), looked up when
// the namespace is first used.
// printing: prints items for PrintOut; without it PrintOut fails.
ApplicationFactory
pstApplicationFactory(const QString& profileFolder = {},
                      std::shared_ptr<mail::ItemPrintService> printing = nullptr);

// Why each subfolder of a stand-in's folder collection that could not be opened
// was left out (a damaged store); empty for any other collection.
QStringList unopenedSubfolders(const FolderCollection& folders);
// How many items a stand-in's folder says it holds beyond those it can list (a
// damaged table); 0 for any other collection.
int unlistedItems(ItemCollection& items);

} // namespace pendrel::outlook

#pragma once
// Reading a whole store through the automation surface, for the tests: every
// folder below the root and every member of every item. Failures are collected,
// not thrown, so a damaged store is read as far as it goes.
#include "outlook/Automation.h"

#include <QDateTime>
#include <QStringList>
#include <vector>

namespace pendrel::test {

struct WalkedItem {
    QString folder; // path below the root, "Inbox/SubInbox"
    int position = 0;
    int itemClass = 0;
    QString subject;
    QString senderName;
    QString senderAddress;
    QString senderType;
    QString entryId;
    QDateTime received;
    QString body;
};

struct StoreWalk {
    QString rootName;
    QStringList folders; // paths below the root, parents before children
    std::vector<WalkedItem> items;
    QStringList failures;

    // The mail items (class 43) of one folder, in order.
    std::vector<WalkedItem> mail(const QString& folder) const;
    int mailCount() const;
};

// deep: also reads each item's Body() and content().
StoreWalk walkStore(outlook::Folder& root, bool deep);

} // namespace pendrel::test

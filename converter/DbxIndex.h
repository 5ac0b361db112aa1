#pragma once
// What an Outlook Express folder file says it holds: its kind, and for a message
// folder every message of its index with whether the message's chain of blocks can
// be read whole. The converter checks what undbx wrote against this, so that a
// damaged file never yields an empty or cut message.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace dbxtoeml {

struct DbxMessage {
    std::uint32_t offset = 0; // where its first block lies: undbx names the file after it
    std::int64_t length = 0;  // bytes of message text its blocks hold
    QString problem;          // empty when the whole chain can be read
};

struct DbxIndex {
    enum class Kind { Messages, FolderList, NotDbx };
    Kind kind = Kind::NotDbx;
    std::uint32_t declaredCount = 0; // the count the file header gives
    QString indexProblem;            // empty when the whole index tree can be read
    std::vector<DbxMessage> messages;
    std::unordered_map<std::uint32_t, std::size_t> positions; // message offset -> index

    // How many messages the file holds as far as can be told: the index's own
    // entries, or the header's count when the index is damaged and that is more.
    std::int64_t expectedCount() const;
    const DbxMessage* find(std::uint32_t offset) const;
};

// Reads the index of the file's bytes. Never reads outside them and never loops:
// every offset is bounded and every node and block is visited once.
DbxIndex readDbxIndex(QByteArrayView file);

} // namespace dbxtoeml

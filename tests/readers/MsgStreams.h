#pragma once
// A fixture .msg file as libolecf's own olecfexport writes it out: one folder
// per storage and per stream, each stream's bytes in its StreamData.bin. The
// tests read the properties from there, apart from the reader under test.
#include "support/TempFolder.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace pendrel::test {

inline QString msgFixture(const QString& name) {
    return QStringLiteral(PENDREL_FIXTURES_DIR "/msg/") + name;
}

class MsgStreams {
public:
    // Runs olecfexport on the file; a failed export fails the calling test.
    explicit MsgStreams(const QString& msgPath);

    bool ok() const { return !root_.isEmpty(); }
    // The bytes of a stream by its path below the file ("__substg1.0_0037001F").
    std::optional<QByteArray> stream(const QString& path) const;
    // A text property of the storage at folder ("" for the message): Unicode,
    // else 8-bit; empty when absent.
    QString text(const QString& folder, uint32_t tag) const;
    // A time from the storage's property stream (header bytes before the entries).
    std::optional<QDateTime> time(const QString& folder, uint32_t tag, int header) const;
    // The storages whose names start with prefix, in name order.
    QStringList storages(const QString& prefix) const;

private:
    TempFolder folder_;
    QString root_;
};

} // namespace pendrel::test

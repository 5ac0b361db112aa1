/*
 * Decides whether a file is an Outlook message by reading only its compound-file structure. It
 * checks the header signature and the sector shift, then gathers the sectors of the allocation
 * table: 109 listed in the header, and more in a chain where each sector's last word names the
 * next. With that table the directory chain is followed sector by sector, and each 128-byte
 * entry's name is compared with the names Outlook uses. Both chains are capped in length, and any
 * unreadable sector ends the search.
 */
#include "batch/CompoundFile.h"

#include <QFile>
#include <QtEndian>
#include <vector>

namespace pendrel::batch {

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kLastSector = 0xFFFFFFFA; // numbers above name no sector
// A directory of this many sectors is far beyond any message's: a loop in a
// damaged chain ends here.
constexpr int kMaxDirectorySectors = 4096;
constexpr int kMaxDifatSectors = 4096;

class Sectors {
public:
    Sectors(QFile& file, int shift) : file_(file), size_(qint64(1) << shift) {}
    qint64 size() const { return size_; }
    QByteArray read(quint32 sector) {
        // Sector n starts at (n + 1) × size, after the header slot: with 512-byte sectors, sector
        // 0 is at 512. Numbers above kLastSector, and reads cut short, give an empty array.
        if (sector > kLastSector || !file_.seek((qint64(sector) + 1) * size_))
            return {};
        QByteArray bytes = file_.read(size_);
        return bytes.size() == size_ ? bytes : QByteArray();
    }

private:
    QFile& file_;
    qint64 size_;
};

quint32 word(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

} // namespace

bool isOutlookMessageFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return isOutlookMessageFile(file);
}

bool isOutlookMessageFile(QFile& file) {
    if (!file.seek(0))
        return false;
    const QByteArray header = file.read(512);
    if (header.size() < 512 || !header.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return false;
    const int shift = qFromLittleEndian<quint16>(header.constData() + 0x1E);
    if (shift != 9 && shift != 12)
        return false;
    Sectors sectors(file, shift);
    // Table words per sector: 128 for a shift of 9, 1024 for a shift of 12.
    const qint64 perSector = sectors.size() / 4;

    // Where the sectors of the allocation table lie: 109 in the header, the
    // rest in a chain of their own.
    std::vector<quint32> tableSectors;
    for (int i = 0; i < 109; ++i)
        tableSectors.push_back(word(header, 0x4C + 4 * i));
    quint32 difat = word(header, 0x44);
    for (int n = 0; difat <= kLastSector && n < kMaxDifatSectors; ++n) {
        const QByteArray bytes = sectors.read(difat);
        if (bytes.isEmpty())
            break;
        // Every word but the last names a table sector; the last word is the next link of this
        // chain.
        for (qint64 i = 0; i + 1 < perSector; ++i)
            tableSectors.push_back(word(bytes, 4 * i));
        difat = word(bytes, 4 * (perSector - 1));
    }
    const auto next = [&](quint32 sector) -> quint32 {
        // With 128 words per sector, sector 300 is entry 44 of the third table sector.
        const std::size_t which = sector / perSector;
        if (which >= tableSectors.size())
            return kEndOfChain;
        const QByteArray table = sectors.read(tableSectors[which]);
        if (table.isEmpty())
            return kEndOfChain;
        return word(table, 4 * (sector % perSector));
    };

    static const QString kProperties = QStringLiteral("__properties_version1.0");
    static const QString kPropertyStream = QStringLiteral("__substg1.0_");
    quint32 sector = word(header, 0x30);
    for (int n = 0; sector <= kLastSector && n < kMaxDirectorySectors; ++n) {
        const QByteArray directory = sectors.read(sector);
        if (directory.isEmpty())
            return false;
        for (qint64 at = 0; at + 128 <= directory.size(); at += 128) {
            // The name's length in bytes, its closing zero included.
            const quint16 bytes = qFromLittleEndian<quint16>(directory.constData() + at + 0x40);
            if (bytes < 2 || bytes > 64)
                continue;
            const QString name = QString::fromUtf16(
                reinterpret_cast<const char16_t*>(directory.constData() + at), bytes / 2 - 1);
            if (name == kProperties || name.startsWith(kPropertyStream))
                return true;
        }
        sector = next(sector);
    }
    return false;
}

} // namespace pendrel::batch

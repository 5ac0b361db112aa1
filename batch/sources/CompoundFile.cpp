#include "batch/sources/CompoundFile.h"

#include "platform/Failure.h"
#include "readers/msg/cfb/Directory.h"
#include "readers/msg/cfb/Sectors.h"
#include "readers/msg/cfb/Source.h"

#include <QFile>

namespace pendrel::batch {

namespace {

namespace cfb = readers::cfb;

bool holdsMessageStreams(const cfb::Source& source, const QString& path) {
    try {
        const cfb::Sectors sectors(source);
        static const QString kProperties = QStringLiteral("__properties_version1.0");
        static const QString kPropertyStream = QStringLiteral("__substg1.0_");
        for (const cfb::DirectoryEntry& entry : cfb::readDirectoryEntries(sectors)) {
            if (entry.type != cfb::DirectoryEntry::Type::Unused &&
                (entry.name == kProperties || entry.name.startsWith(kPropertyStream)))
                return true;
        }
        return false;
    } catch (const Failure&) {
        // A compound file whose tables the reader refuses, named as a message
        // file: reading it gives the reason, where leaving it out as no mail
        // would lose it without a word.
        return path.endsWith(QStringLiteral(".msg"), Qt::CaseInsensitive);
    }
}

} // namespace

bool isOutlookMessageFile(const QString& path) {
    try {
        return holdsMessageStreams(*cfb::fileSource(path), path);
    } catch (const Failure&) {
        return path.endsWith(QStringLiteral(".msg"), Qt::CaseInsensitive);
    }
}

bool isOutlookMessageFile(QFile& file, const QString& path) {
    return holdsMessageStreams(*cfb::openFileSource(file), path);
}

} // namespace pendrel::batch

#include "batch/CompoundFile.h"

#include "platform/Failure.h"
#include "readers/msg/cfb/Directory.h"
#include "readers/msg/cfb/Sectors.h"
#include "readers/msg/cfb/Source.h"

namespace pendrel::batch {

bool isOutlookMessageFile(const QString& path) {
    namespace cfb = readers::cfb;
    try {
        const std::unique_ptr<cfb::Source> source = cfb::fileSource(path);
        const cfb::Sectors sectors(*source);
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

} // namespace pendrel::batch

#pragma once
// An id for every line of the report that is the same in every run and on
// every machine, so that the reports of many shards or many runs join without
// ambiguity: the file an item comes from, named by its content (its size and
// its first and last mebibyte, so a store of gigabytes is named at once), and
// the item's place in that file. A second file with the same content in one
// run gets "~2" after its name, and so on.
#include <QHash>
#include <QString>

namespace pendrel::batch {

class StableIds {
public:
    // The id of the next message (`message` true) or other item of `file`, in
    // the file's order: "<file>-m<N>" or "<file>-e<N>". A file that cannot be
    // read, is no plain file, or is not to be opened at all (`open` false: a
    // link out of its source, a FIFO) is named by its path's last part.
    QString next(const QString& file, bool message, bool open = true);

private:
    struct FileIds {
        QString name;
        qint64 messages = 0;
        qint64 others = 0;
    };
    FileIds& idsOf(const QString& file, bool open);

    QHash<QString, FileIds> files_;
    QHash<QString, int> contents_;
};

} // namespace pendrel::batch

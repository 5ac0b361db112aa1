#pragma once
// Writes a list of values to one file as delimited text: comma separated, tab
// separated, or one value per line.
//
// The file holds raw bytes: each value's text in the single-byte code page
// (Windows-1252 on this platform; a character it cannot hold becomes "?"), with
// the separator between two values only. There is no quoting or escaping, no
// header line, no byte-order mark and no line break after the last value, so a
// value that holds the separator itself is written as it is. An empty list gives
// an empty file.
//
// How a value becomes text:
//   - text as it is; an empty (invalid) value as empty text;
//   - true and false as "True" and "False";
//   - whole numbers in full, other numbers with up to 15 significant digits
//     (single precision: 7), with "." as the decimal point: 42 -> "42", 1.5 -> "1.5";
//   - any other value that converts to text (dates, characters, ...) as QVariant
//     gives it, dates as "2024-01-31".
// A value with no text form (a list, a map, an object, ...) raises
// Failure("Type mismatch", 13) and a null value Failure("Invalid use of Null",
// 94); the failure passes to the caller of the export, and the file keeps what
// was written before it (the values and their separators).
//
// The exports return 0 when the file was written, otherwise one of these error
// numbers:
//   76  Path not found          - the folder of the file does not exist
//   75  Path/File access error  - the location cannot be written (no permission,
//                                  a read-only file system, the name is a folder)
//   70  Permission denied       - the file is in use (busy)
//   61  Disk full               - no space left while writing or closing
//   67  Too many files          - no file handle could be had
//   57  Device I/O error        - the device failed
// Any other failure of the operating system gives 75.
#include <QByteArray>
#include <QString>
#include <QVariantList>

namespace pendrel::delimited {

class DBXExport {
public:
    // Remembers the values and the file name, then deletes that file; a file that
    // cannot be deleted is left for the export to overwrite. The list is kept by
    // reference: what it holds when an export runs is what gets written, so it
    // must outlive the exports.
    void Init(QVariantList& collE, const QString& strName);

    // Values separated by ",".
    qint16 ExportAsCSV();
    // Values separated by a tab.
    qint16 ExportAsTabDelimited();
    // Values separated by CR LF.
    qint16 ExportAsRowDelimited();

private:
    // Opens the file for writing from its first byte, creating it when missing and
    // dropping any old content. 0 or the error number; raises nothing.
    qint16 OpenOutputFile();
    // Writes what is still held back and closes the file. 0, or the error number
    // of the first failed write or of the close; raises nothing.
    qint16 CloseOutputFile();
    // 1 comma, 2 tab, 3 CR LF.
    qint16 WriteDelimited(short typeCode);

    void writeBytes(const QByteArray& bytes);
    void flushPending();

    QVariantList* items_ = nullptr;
    QString fileName_;
    int fileNumber_ = -1;
    // Bytes not yet handed to the file, and the first write error met.
    QByteArray pending_;
    qint16 writeError_ = 0;
};

} // namespace pendrel::delimited

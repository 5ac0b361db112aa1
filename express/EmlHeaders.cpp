#include "express/EmlHeaders.h"

#include "core/ErrorTrap.h"
#include "core/MainHelpers.h"
#include "express/EncodedWords.h"
#include "platform/Failure.h"
#include "platform/Files.h"
#include "platform/LegacyText.h"

#include <QFile>
#include <QFileInfo>

namespace pendrel::express {

namespace {

core::ErrorLocation express1(const QString& procedure) {
    return {QStringLiteral("Express1"), procedure, core::Closing::Screenshot};
}

// Two bytes per character, low byte first; an odd last byte has no partner and is
// left out. Every pair becomes one character as it stands (no byte-order mark or
// surrogate handling), so nothing is replaced.
QString decodeUtf16LittleEndian(const QByteArray& bytes) {
    QString text(bytes.size() / 2, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto low = static_cast<unsigned char>(bytes[i]);
        const auto high = static_cast<unsigned char>(bytes[i + 1]);
        *out++ = QChar(static_cast<char16_t>(low | (high << 8)));
    }
    return text;
}

// The view without the spaces at either end (spaces only: tabs and other blanks stay).
QStringView trimSpaces(QStringView value) {
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && value[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && value[end - 1] == QLatin1Char(' '))
        --end;
    return value.sliced(begin, end - begin);
}

} // namespace

QString ReadFileText(const QString& path) {
    if (!core::FileExists(path))
        return {};
    if (QFileInfo(path).size() == 0)
        return QStringLiteral("empty file");

    QFile file(path); // closed when it goes out of scope, whichever way
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(
            QStringLiteral("The file \"%1\" cannot be opened: %2").arg(path, file.errorString()));
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(
            QStringLiteral("The file \"%1\" cannot be read: %2").arg(path, file.errorString()));

    if (content.isEmpty()) // emptied since its length was taken
        return QStringLiteral("empty file");
    const auto first = static_cast<unsigned char>(content[0]);
    if (first == 0xFF || first == 0xFE)
        return decodeUtf16LittleEndian(content);
    return platform::decodeLegacyText(content);
}

QString GetData(core::AppContext& ctx, const QString& text, const QString& name) {
    core::ErrorTrap trap{ctx.errors, express1(QStringLiteral("GetData"))};
    QString result;
    trap.step(100, [&] {
        // Walks the lines in place: a mail can be large, and only the line that
        // matches is copied.
        static const QString lineEnd = QStringLiteral("\r\n");
        const QStringView all(text);
        const qsizetype prefix = name.size() + 1; // the name and its colon
        qsizetype start = 0;
        while (start <= all.size()) {
            qsizetype end = all.indexOf(lineEnd, start);
            if (end < 0)
                end = all.size();
            const QStringView line = all.sliced(start, end - start);
            if (line.size() >= prefix && line.startsWith(name) && line[name.size()] == u':') {
                if (name == QLatin1String("Date")) { // the date is shown as written
                    result = trimSpaces(line.sliced(prefix)).toString();
                    return;
                }
                // Unfolding: a line break followed by a blank continues the value;
                // the break goes, the blank stays.
                QString value = line.sliced(prefix).toString();
                qsizetype next = end + lineEnd.size();
                while (end < all.size() && next < all.size() &&
                       (all[next] == u' ' || all[next] == u'\t')) {
                    end = all.indexOf(lineEnd, next);
                    if (end < 0)
                        end = all.size();
                    value += all.sliced(next, end - next);
                    next = end + lineEnd.size();
                }
                result = decodeEncodedWords(trimSpaces(value).toString());
                return;
            }
            start = end + lineEnd.size();
        }
    });
    return result;
}

void ParseEMLFiles(core::AppContext& ctx, const QString& folder, core::CheckList& list,
                   QStringList& emlFileNames) {
    core::ErrorTrap trap{ctx.errors, express1(QStringLiteral("ParseEMLFiles"))};
    QStringList names;
    trap.step(100, [&] { names = platform::findFiles(folder + QStringLiteral("/*.eml")); });
    for (const QString& name : names) {
        // Fresh values for every file, so a file that cannot be read never shows
        // the headers of the one before it.
        QString text;
        QString date;
        QString to;
        QString from;
        QString subject;
        trap.step(102, [&] { text = ReadFileText(folder + QLatin1Char('/') + name); });
        trap.step(104, [&] { date = GetData(ctx, text, QStringLiteral("Date")); });
        trap.step(106, [&] { to = GetData(ctx, text, QStringLiteral("To")); });
        trap.step(108, [&] { from = GetData(ctx, text, QStringLiteral("From")); });
        trap.step(110, [&] { subject = GetData(ctx, text, QStringLiteral("Subject")); });
        if (trap.test(112, [&] { return !date.isEmpty(); })) {
            // Row and name in one step: row k and name k stay together.
            trap.step(114, [&] {
                list.add(QStringList{from, to, subject, date});
                emlFileNames.append(name);
            });
        }
    }
}

} // namespace pendrel::express

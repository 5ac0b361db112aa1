/*
 * Turns registry export text into key changes and writes a key tree back as such text.
 * parseRegistryFile splits the bytes into lines (fileLines picks the encoding), reads the header
 * to learn whether hex text data is UTF-16LE, then walks the lines with a small state machine:
 * each key line opens a RegistryFileKey that collects value changes, and every line that cannot
 * take effect is kept, with its place and reason, as RegistryKeptLines. applyRegistryFileKey
 * carries one parsed key into a tree. formatRegistryFile writes a tree with the new header and
 * puts kept lines back beside the keys they came from, or at the end.
 */
#include "platform/RegistryFile.h"

#include "platform/LegacyText.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace pendrel::platform {

namespace {

// The new header marks hex text data as UTF-16LE, the old one as single-byte text;
// formatRegistryFile writes only the new one.
const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kOldHeader = QStringLiteral("REGEDIT4");
// Where hex data is wrapped, as Windows wraps it.
constexpr qsizetype kHexLineLength = 77;

struct RootName {
    HKEY root;
    const char* name;
};
// Both lookups below walk this table; registryRootFromName compares without regard to case and
// gives 0 when no name matches, which callers take as "no root key".
constexpr std::array<RootName, 7> kRootNames = {{
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, "HKEY_USERS"},
    {HKEY_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
    {HKEY_DYN_DATA, "HKEY_DYN_DATA"},
}};

// One line of the file.
struct SourceLine {
    QString text;    // without its line end
    QByteArray kept; // what is kept of it when it cannot be read, with "\n"
    // False when the line is no valid UTF-8; text is then empty, and only kept can be written
    // back.
    bool decoded = true;
};

// One trailing empty piece is dropped, so that a final line end adds no empty line, and a '\r'
// before each '\n' is cut. Example: "a\r\nb\n" gives the lines "a" and "b". The kept bytes are the
// decoded text in UTF-8, not the original bytes.
void addLines(std::vector<SourceLine>& lines, const QString& text) {
    QStringList parts = text.split(QLatin1Char('\n'));
    if (parts.back().isEmpty())
        parts.removeLast();
    for (QString& part : parts) {
        if (part.endsWith(QLatin1Char('\r')))
            part.chop(1);
        lines.push_back({part, part.toUtf8() + '\n', true});
    }
}

// The lines of the file: UTF-16 with a byte order mark, an old single-byte
// export, or UTF-8, where each line that is not valid UTF-8 is left undecoded
// and kept as its bytes.
std::vector<SourceLine> fileLines(const QByteArray& bytes) {
    std::vector<SourceLine> lines;
    // Two bytes of byte order mark are skipped before decoding the whole file at once.
    if (bytes.startsWith("\xFF\xFE")) {
        addLines(lines, QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2)));
        return lines;
    }
    if (bytes.startsWith("\xFE\xFF")) {
        addLines(lines, QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2)));
        return lines;
    }
    // A UTF-8 byte order mark is dropped, so it cannot spoil the header comparison.
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    // Only the old format is single-byte text; reading a newer file that way would
    // turn every non-ASCII character into the wrong one on the next write.
    if (body.trimmed().startsWith(kOldHeader.toLatin1())) {
        // The whole old-format file is decoded in one piece; a single invalid byte switches the
        // whole of it to Windows-1252, so every line of such a file counts as decoded.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(body);
        addLines(lines, utf8.hasError() ? decodeWindows1252(body) : text);
        return lines;
    }
    QList<QByteArray> parts = body.split('\n');
    if (parts.back().isEmpty())
        parts.removeLast();
    for (QByteArray& part : parts) {
        if (part.endsWith('\r'))
            part.chop(1);
        // A new decoder for each line, so an invalid byte marks only its own line as undecoded;
        // that line's bytes are still kept unchanged.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(part);
        const bool decoded = !utf8.hasError();
        lines.push_back({decoded ? text : QString(), part + '\n', decoded});
    }
    return lines;
}

// Reads a quoted text starting at text[pos] == '"'; pos ends after the closing quote.
std::optional<QString> readQuoted(const QString& text, qsizetype& pos) {
    QString out;
    ++pos;
    while (pos < text.size()) {
        const QChar c = text[pos];
        if (c == QLatin1Char('\\') && pos + 1 < text.size() &&
            (text[pos + 1] == QLatin1Char('\\') || text[pos + 1] == QLatin1Char('"'))) {
            out += text[pos + 1];
            pos += 2;
            continue;
        }
        ++pos;
        if (c == QLatin1Char('"'))
            return out;
        out += c;
    }
    return std::nullopt;
}

QString quoted(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Spaces and tabs are removed, and one trailing comma is allowed. Each part must be one or two hex
// digits: "01, ff," gives the bytes 01 FF, while "100" or an empty part between two commas makes
// the whole data unreadable. Nothing at all gives empty data.
std::optional<QByteArray> parseHexBytes(const QString& text) {
    QString compact = text;
    compact.remove(QLatin1Char(' '));
    compact.remove(QLatin1Char('\t'));
    QByteArray bytes;
    if (compact.isEmpty())
        return bytes;
    if (compact.endsWith(QLatin1Char(',')))
        compact.chop(1);
    const QStringList parts = compact.split(QLatin1Char(','));
    bytes.reserve(parts.size());
    for (const QString& part : parts) {
        bool ok = false;
        const uint byte = part.toUInt(&ok, 16);
        if (!ok || part.size() > 2)
            return std::nullopt;
        bytes.append(static_cast<char>(byte));
    }
    return bytes;
}

// Each pair of bytes becomes one UTF-16 code unit, low byte first; an odd last byte is ignored.
QString fromUtf16Le(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(static_cast<char16_t>(static_cast<uchar>(bytes[i]) |
                                            (static_cast<uchar>(bytes[i + 1]) << 8)));
    return text;
}

// No terminating zero is added; the callers append QChar(0) to the text first.
QByteArray toUtf16Le(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2 + 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// The stored form of text data given in hex: UTF-16LE in newer exports, the
// single-byte code page in old ones.
QByteArray textDataFromHex(DWORD type, const QByteArray& raw, bool wide) {
    if (!wide)
        return type == REG_MULTI_SZ ? registryTextListData(registryTextListFromBytes(raw))
                                    : registryTextData(registryTextFromBytes(raw));
    const QString text = fromUtf16Le(raw);
    if (type == REG_MULTI_SZ) {
        QStringList texts = text.split(QChar(0));
        return registryTextListData(texts); // stops at the first empty text
    }
    const qsizetype zero = text.indexOf(QChar(0));
    return registryTextData(zero >= 0 ? text.left(zero) : text);
}

// Parses the data part of a value line (after "=").
std::optional<RegistryValue> parseValueData(const QString& name, const QString& data, bool wide,
                                            QString* error) {
    // A quoted text may only be followed by blanks. dword takes one to eight hex digits, so
    // dword:0000000a is 10. In hex(N):, N is the type number in hex: hex(7) is REG_MULTI_SZ,
    // hex(b) is REG_QWORD. When "):" is missing or no digit stands before it, ok stays false.
    if (data.startsWith(QLatin1Char('"'))) {
        qsizetype pos = 0;
        const std::optional<QString> text = readQuoted(data, pos);
        if (!text || !data.mid(pos).trimmed().isEmpty()) {
            *error = QStringLiteral("the text is not closed by a single \"");
            return std::nullopt;
        }
        return RegistryValue::text(name, *text);
    }
    // lower serves only to match the prefixes without regard to case; the digits themselves are
    // read from data.
    const QString lower = data.toLower();
    if (lower.startsWith(QLatin1String("dword:"))) {
        const QString digits = data.mid(6).trimmed();
        bool ok = false;
        const uint number = digits.toUInt(&ok, 16);
        if (!ok || digits.isEmpty() || digits.size() > 8) {
            *error = QStringLiteral("dword: needs up to eight hexadecimal digits");
            return std::nullopt;
        }
        return RegistryValue::dword(name, number);
    }
    DWORD type = REG_BINARY;
    qsizetype start = 0;
    if (lower.startsWith(QLatin1String("hex:"))) {
        start = 4;
    } else if (lower.startsWith(QLatin1String("hex("))) {
        const qsizetype close = lower.indexOf(QLatin1String("):"));
        bool ok = false;
        type = close > 4 ? lower.mid(4, close - 4).toUInt(&ok, 16) : 0;
        if (!ok) {
            *error = QStringLiteral("hex( needs a hexadecimal type number and \"):\"");
            return std::nullopt;
        }
        start = close + 2;
    } else {
        *error = QStringLiteral("the value's data is none of \"text\", dword:, hex: or hex(N):");
        return std::nullopt;
    }
    const std::optional<QByteArray> raw = parseHexBytes(data.mid(start));
    if (!raw) {
        *error = QStringLiteral("hex data must be bytes of two hexadecimal digits, "
                                "separated by commas");
        return std::nullopt;
    }
    // The three text types are converted to the stored UTF-8 form; the bytes of every other type
    // are kept as they are.
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)
        return RegistryValue{name, type, textDataFromHex(type, *raw, wide)};
    return RegistryValue{name, type, *raw};
}

// A line is wrapped before a token would take it past kHexLineLength. The comma belongs to its
// token, so it stays before the backslash, and the new line counts its two spaces of indent. Empty
// data gives the prefix and a line end.
QString hexDataLine(const QString& prefix, const QByteArray& bytes) {
    QString out = prefix;
    qsizetype lineLength = prefix.size();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        QString token =
            QStringLiteral("%1").arg(static_cast<uchar>(bytes[i]), 2, 16, QLatin1Char('0'));
        if (i + 1 < bytes.size())
            token += QLatin1Char(',');
        if (lineLength + token.size() > kHexLineLength) {
            out += QLatin1String("\\\n  ");
            lineLength = 2;
        }
        out += token;
        lineLength += token.size();
    }
    out += QLatin1Char('\n');
    return out;
}

// An empty name is written as @. REG_SZ is quoted unless it holds a line break, which would split
// the value line when read back; it is then written as hex(1) UTF-16LE with its zero. A REG_DWORD
// whose data gives no number falls through to the hex(N) form, as any other type does: type 11
// becomes hex(b):.
QString valueLine(const RegistryValue& value) {
    const QString name = value.name.isEmpty() ? QStringLiteral("@") : quoted(value.name);
    switch (value.type) {
    case REG_SZ: {
        const QString text = *value.toText();
        if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
            return name + QLatin1Char('=') + quoted(text) + QLatin1Char('\n');
        return hexDataLine(name + QLatin1String("=hex(1):"), toUtf16Le(text + QChar(0)));
    }
    case REG_EXPAND_SZ:
        return hexDataLine(name + QLatin1String("=hex(2):"), toUtf16Le(*value.toText() + QChar(0)));
    case REG_MULTI_SZ: {
        QString joined;
        const QStringList texts = *value.toTextList();
        for (const QString& text : texts)
            joined += text + QChar(0);
        // Each text ends with a zero, and one more zero ends the list.
        return hexDataLine(name + QLatin1String("=hex(7):"), toUtf16Le(joined + QChar(0)));
    }
    case REG_DWORD:
        if (const auto number = value.toDword())
            return name + QStringLiteral("=dword:%1\n").arg(*number, 8, 16, QLatin1Char('0'));
        break;
    case REG_BINARY:
        return hexDataLine(name + QLatin1String("=hex:"), value.data);
    default:
        break;
    }
    return hexDataLine(name + QStringLiteral("=hex(%1):").arg(value.type, 0, 16), value.data);
}

using KeptByKey = std::multimap<const RegistryKey*, const RegistryKeptLines*>;

// Kept lines are matched by the key's address, so the multimap must point into this same tree.
// Each key gets a key line, its values in their order, its kept lines and a blank line, and then
// its subkeys depth-first.
void writeKey(QByteArray& out, const QString& path, const RegistryKey& key, const KeptByKey& kept) {
    out += (QLatin1Char('[') + path + QLatin1String("]\n")).toUtf8();
    for (std::size_t i = 0; i < key.valueCount(); ++i)
        out += valueLine(key.valueAt(i)).toUtf8();
    const auto [first, last] = kept.equal_range(&key);
    for (auto it = first; it != last; ++it)
        out += it->second->text;
    out += '\n';
    for (std::size_t i = 0; i < key.subKeyCount(); ++i) {
        const RegistryKey& sub = key.subKeyAt(i);
        writeKey(out, path + QLatin1Char('\\') + sub.name(), sub, kept);
    }
}

// Reads a key line ("[...]", trimmed) into key; false with the reason when it is wrong.
bool parseKeyLine(const QString& line, RegistryFileKey* key, QString* why) {
    if (!line.endsWith(QLatin1Char(']'))) {
        *why = QStringLiteral("a key line must end with \"]\"");
        return false;
    }
    QString path = line.mid(1, line.size() - 2);
    if (path.startsWith(QLatin1Char('-'))) {
        key->remove = true;
        path.remove(0, 1);
    }
    const qsizetype slash = path.indexOf(QLatin1Char('\\'));
    key->root = registryRootFromName(slash < 0 ? path : path.left(slash));
    if (key->root == 0) {
        *why = QStringLiteral("\"%1\" does not start with a root key name").arg(path);
        return false;
    }
    if (slash >= 0) {
        if (splitRegistryPath(path.mid(slash + 1), &key->names) != ERROR_SUCCESS ||
            path.endsWith(QLatin1Char('\\'))) {
            *why = QStringLiteral("\"%1\" is no valid key path").arg(path);
            return false;
        }
        if (key->names.size() > kMaxRegistryKeyDepth) {
            *why = QStringLiteral("the key lies too deep");
            return false;
        }
    }
    // applyRegistryFileKey takes the last name off a removal's path, which needs at least one
    // name.
    if (key->remove && key->names.isEmpty()) {
        *why = QStringLiteral("a root key cannot be deleted");
        return false;
    }
    return true;
}

const QString kNotUtf8 = QStringLiteral("the line is not UTF-8 text");

// Reads the value line at lines[*i] and the lines that continue its hex data;
// *i ends on the last line read, *text holds them all.
bool parseValueLine(const std::vector<SourceLine>& lines, std::size_t* i, bool wide,
                    QByteArray* text, std::pair<QString, std::optional<RegistryValue>>* result,
                    QString* why) {
    // pos starts at 1 to pass over "@" when the name is not quoted; the caller ensures that the
    // line starts with "@" or a quote. text collects the kept bytes of every line read, so a
    // failure keeps the continuation lines as well.
    const QString line = lines[*i].text.trimmed();
    *text = lines[*i].kept;
    QString name;
    qsizetype pos = 1;
    if (line.startsWith(QLatin1Char('"'))) {
        pos = 0;
        const std::optional<QString> quotedName = readQuoted(line, pos);
        if (!quotedName) {
            *why = QStringLiteral("the value name is not closed by \"");
            return false;
        }
        name = *quotedName;
        if (!isValidRegistryValueName(name)) {
            *why = QStringLiteral("the value name holds a zero character");
            return false;
        }
    }
    QString rest = line.mid(pos).trimmed();
    if (!rest.startsWith(QLatin1Char('='))) {
        *why = QStringLiteral("\"=\" must follow the value name");
        return false;
    }
    rest = rest.mid(1).trimmed();
    // Only hex data continues onto following lines: each trailing backslash pulls in the next
    // line, trimmed.
    if (rest.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        while (rest.endsWith(QLatin1Char('\\'))) {
            rest.chop(1);
            if (*i + 1 >= lines.size()) {
                *why = QStringLiteral("the value's data goes on past the end");
                return false;
            }
            ++*i;
            *text += lines[*i].kept;
            if (!lines[*i].decoded) {
                *why = kNotUtf8;
                return false;
            }
            rest += lines[*i].text.trimmed();
        }
    }
    // "-" as data removes the value; an empty optional stands for that.
    if (rest == QLatin1String("-")) {
        *result = {name, std::nullopt};
        return true;
    }
    std::optional<RegistryValue> value = parseValueData(name, rest, wide, why);
    if (!value)
        return false;
    *result = {name, std::move(value)};
    return true;
}

} // namespace

QString registryRootName(HKEY root) {
    for (const RootName& entry : kRootNames)
        if (entry.root == root)
            return QLatin1String(entry.name);
    return {};
}

HKEY registryRootFromName(const QString& name) {
    for (const RootName& entry : kRootNames)
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.root;
    return 0;
}

// A root of 0 accepts keys of every root key; any other root keeps key sections of other roots as
// not taking effect.
RegistryFileContents parseRegistryFile(const QByteArray& bytes, HKEY root) {
    using Place = RegistryKeptLines::Place;
    const std::vector<SourceLine> lines = fileLines(bytes);
    RegistryFileContents result;
    const auto keep = [&](Place place, std::size_t index, const QString& why,
                          const QByteArray& text) {
        RegistryKeptLines kept;
        kept.place = place;
        kept.line = static_cast<int>(index + 1);
        kept.reason = why;
        kept.text = text;
        // InKey lines record the path of the last key read; they are only kept while such a key
        // exists.
        if (place == Place::InKey) {
            kept.root = result.keys.back().root;
            kept.names = result.keys.back().names;
        }
        result.kept.push_back(std::move(kept));
    };
    const auto blank = [](const SourceLine& line) {
        const QString text = line.text.trimmed();
        return line.decoded && (text.isEmpty() || text.startsWith(QLatin1Char(';')));
    };

    // The header is the first line that is not blank. When it is missing, that line is kept with
    // its reason and is not read as a key or value, and wide stays true.
    std::size_t i = 0;
    while (i < lines.size() && lines[i].decoded && lines[i].text.trimmed().isEmpty())
        ++i;
    bool wide = true;
    if (i < lines.size()) {
        const QString header = lines[i].decoded ? lines[i].text.trimmed() : QString();
        if (header == kHeader || header == kOldHeader)
            wide = header == kHeader;
        else
            keep(Place::BeforeFirstKey, i,
                 QStringLiteral("the first line is not \"%1\"").arg(kHeader), lines[i].kept);
        ++i;
    }

    // Where the lines read go: nowhere yet, the last key read, the last key read
    // (which is deleted), or the last group of kept lines (a whole section).
    enum class In { Nothing, Key, Removal, Kept } in = In::Nothing;
    QByteArray sectionStart; // a key line to be deleted and what follows it
    QByteArray pending;      // blank lines and comments inside a kept section
    for (; i < lines.size(); ++i) {
        const SourceLine& source = lines[i];
        // For an undecoded line, its bytes decide whether it is a key line.
        const bool keyLine = source.decoded ? source.text.trimmed().startsWith(QLatin1Char('['))
                                            : source.kept.trimmed().startsWith('[');
        // Blank lines outside sections are dropped, since formatRegistryFile writes its own.
        // Comments are kept without a reason. In a kept section they wait in pending and join it
        // only when another line of the section follows. Under a removed key they join
        // sectionStart, so that they are kept if the section fails.
        if (!keyLine && blank(source)) {
            const bool comment = !source.text.trimmed().isEmpty();
            if (in == In::Kept)
                pending += source.kept;
            else if (in == In::Removal)
                sectionStart += source.kept;
            else if (comment)
                keep(in == In::Key ? Place::InKey : Place::BeforeFirstKey, i, {}, source.kept);
            continue;
        }
        if (keyLine) {
            pending.clear();
            RegistryFileKey key;
            QString why;
            if (!source.decoded)
                why = kNotUtf8;
            else if (parseKeyLine(source.text.trimmed(), &key, &why) && root != 0 &&
                     key.root != root)
                why = QStringLiteral("the key belongs to %1, not to %2")
                          .arg(registryRootName(key.root), registryRootName(root));
            // A key line that cannot be used starts its own kept section, so that the values below
            // it are kept with it and are not given to the key before it.
            if (!why.isEmpty()) {
                keep(Place::OwnSection, i, why, source.kept);
                in = In::Kept;
                continue;
            }
            key.line = static_cast<int>(i + 1);
            result.keys.push_back(std::move(key));
            in = result.keys.back().remove ? In::Removal : In::Key;
            sectionStart = source.kept;
            continue;
        }
        // Every following line up to the next key line joins the kept section, with the blank
        // lines and comments seen before it.
        if (in == In::Kept) {
            result.kept.back().text += pending + source.kept;
            pending.clear();
            continue;
        }
        QString why;
        const QString line = source.text.trimmed();
        if (!source.decoded)
            why = kNotUtf8;
        else if (!line.startsWith(QLatin1Char('@')) && !line.startsWith(QLatin1Char('"')))
            why = QStringLiteral("the line is neither a key nor a value");
        else if (in == In::Nothing)
            why = QStringLiteral("a value comes before the first key");
        else if (in == In::Removal)
            why = QStringLiteral("a value under a key that is deleted");
        // Any line under a removed key ends that key: it is taken out of the keys, and its key
        // line, the lines since and this line are kept together.
        if (in == In::Removal) {
            // Whether the key was to go or to stay is not clear: nothing of the
            // section takes effect, and all of it is kept.
            result.keys.pop_back();
            keep(Place::OwnSection, i, why, sectionStart + source.kept);
            in = In::Kept;
            continue;
        }
        // A bad line under a kept key, or before the first key, is kept alone; the key's other
        // values still take effect.
        if (!why.isEmpty()) {
            keep(in == In::Key ? Place::InKey : Place::BeforeFirstKey, i, why, source.kept);
            continue;
        }
        // first keeps the number of the value's own line, because parseValueLine moves i on over
        // continuation lines.
        const std::size_t first = i;
        QByteArray text;
        std::pair<QString, std::optional<RegistryValue>> value;
        if (parseValueLine(lines, &i, wide, &text, &value, &why))
            result.keys.back().values.push_back(std::move(value));
        else
            keep(Place::InKey, first, why, text);
    }
    const auto wrong =
        std::find_if(result.kept.begin(), result.kept.end(),
                     [](const RegistryKeptLines& lines) { return !lines.isComment(); });
    result.ok = wrong == result.kept.end();
    if (!result.ok)
        result.error = QStringLiteral("line %1: %2").arg(wrong->line).arg(wrong->reason);
    return result;
}

// The new header is always written, so a file in the old format is rewritten in the new one. Lines
// kept before the first key come first, followed by one blank line. Kept lines go under their key
// when it is of this root and still in the tree; all others go after the tree, each group followed
// by a blank line.
QByteArray formatRegistryFile(HKEY root, const RegistryKey& hive,
                              const std::vector<RegistryKeptLines>& kept) {
    using Place = RegistryKeptLines::Place;
    QByteArray out = (kHeader + QLatin1String("\n\n")).toUtf8();
    KeptByKey inKeys;
    std::vector<const RegistryKeptLines*> atEnd;
    bool before = false;
    for (const RegistryKeptLines& lines : kept) {
        if (lines.place == Place::BeforeFirstKey) {
            out += lines.text;
            before = true;
        } else if (const RegistryKey* key = lines.place == Place::InKey && lines.root == root
                                                ? hive.find(lines.names)
                                                : nullptr) {
            inKeys.emplace(key, &lines);
        } else {
            atEnd.push_back(&lines);
        }
    }
    if (before)
        out += '\n';
    // The root's own key line is always written, even for an empty tree.
    writeKey(out, registryRootName(root), hive, inKeys);
    for (const RegistryKeptLines* lines : atEnd) {
        if (lines->place == Place::InKey && !lines->isComment()) {
            // Its key is gone: the lines go under their key line again, so that
            // they keep their meaning for whoever corrects them.
            QStringList path{registryRootName(lines->root)};
            path += lines->names;
            out +=
                (QLatin1Char('[') + path.join(QLatin1Char('\\')) + QLatin1String("]\n")).toUtf8();
        }
        out += lines->text;
        out += '\n';
    }
    return out;
}
// A removal of a key whose parent is missing changes nothing. Otherwise missing keys along the
// path are created, and the values are set or removed in file order, so a value set and then given
// "-" under the same key ends up removed.
void applyRegistryFileKey(RegistryKey& hive, const RegistryFileKey& key) {
    if (key.remove) {
        QStringList parentNames = key.names;
        const QString last = parentNames.takeLast();
        if (RegistryKey* parent = hive.find(parentNames))
            parent->removeSubKey(last);
        return;
    }
    RegistryKey* target = &hive;
    for (const QString& name : key.names)
        target = &target->obtainSubKey(name);
    for (const auto& [name, value] : key.values) {
        if (value)
            target->setValue(*value);
        else
            target->removeValue(name);
    }
}

} // namespace pendrel::platform

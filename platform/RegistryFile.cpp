#include "platform/RegistryFile.h"

#include "platform/LegacyText.h"

#include <QStringDecoder>
#include <array>

namespace pendrel::platform {

namespace {

const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kOldHeader = QStringLiteral("REGEDIT4");
// Where hex data is wrapped, as Windows wraps it.
constexpr qsizetype kHexLineLength = 77;

struct RootName {
    HKEY root;
    const char* name;
};
constexpr std::array<RootName, 7> kRootNames = {{
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, "HKEY_USERS"},
    {HKEY_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
    {HKEY_DYN_DATA, "HKEY_DYN_DATA"},
}};

// The text of the file; nothing when it is neither UTF-16 with a byte order mark,
// nor UTF-8, nor an old single-byte export.
std::optional<QString> decodeFileText(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    // Only the old format is single-byte text; reading a newer file that way would
    // turn every non-ASCII character into the wrong one on the next write.
    if (body.trimmed().startsWith(kOldHeader.toLatin1()))
        return decodeWindows1252(body);
    return std::nullopt;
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

QString fromUtf16Le(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(static_cast<char16_t>(static_cast<uchar>(bytes[i]) |
                                            (static_cast<uchar>(bytes[i + 1]) << 8)));
    return text;
}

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
    if (data.startsWith(QLatin1Char('"'))) {
        qsizetype pos = 0;
        const std::optional<QString> text = readQuoted(data, pos);
        if (!text || !data.mid(pos).trimmed().isEmpty()) {
            *error = QStringLiteral("the text is not closed by a single \"");
            return std::nullopt;
        }
        return RegistryValue::text(name, *text);
    }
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
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)
        return RegistryValue{name, type, textDataFromHex(type, *raw, wide)};
    return RegistryValue{name, type, *raw};
}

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

void writeKey(QString& out, const QString& path, const RegistryKey& key) {
    out += QLatin1Char('[') + path + QLatin1String("]\n");
    for (std::size_t i = 0; i < key.valueCount(); ++i)
        out += valueLine(key.valueAt(i));
    out += QLatin1Char('\n');
    for (std::size_t i = 0; i < key.subKeyCount(); ++i) {
        const RegistryKey& sub = key.subKeyAt(i);
        writeKey(out, path + QLatin1Char('\\') + sub.name(), sub);
    }
}

RegistryFileContents failure(int line, const QString& why) {
    RegistryFileContents result;
    result.error = line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(why) : why;
    return result;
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

RegistryFileContents parseRegistryFile(const QByteArray& bytes) {
    const std::optional<QString> text = decodeFileText(bytes);
    if (!text)
        return failure(0, QStringLiteral("the file is not UTF-8 or UTF-16 text"));
    QStringList lines = text->split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);

    RegistryFileContents result;
    qsizetype i = 0;
    while (i < lines.size() && lines[i].trimmed().isEmpty())
        ++i;
    if (i == lines.size()) {
        result.ok = true; // an empty file is an empty hive
        return result;
    }
    const QString header = lines[i].trimmed();
    if (header != kHeader && header != kOldHeader)
        return failure(static_cast<int>(i + 1),
                       QStringLiteral("the first line is not \"%1\"").arg(kHeader));
    const bool wide = header == kHeader;

    RegistryFileKey* current = nullptr;
    for (++i; i < lines.size(); ++i) {
        const int lineNumber = static_cast<int>(i + 1);
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return failure(lineNumber, QStringLiteral("a key line must end with \"]\""));
            RegistryFileKey key;
            key.line = lineNumber;
            QString path = line.mid(1, line.size() - 2);
            if (path.startsWith(QLatin1Char('-'))) {
                key.remove = true;
                path.remove(0, 1);
            }
            const qsizetype slash = path.indexOf(QLatin1Char('\\'));
            key.root = registryRootFromName(slash < 0 ? path : path.left(slash));
            if (key.root == 0)
                return failure(
                    lineNumber,
                    QStringLiteral("\"%1\" does not start with a root key name").arg(path));
            if (slash >= 0) {
                if (splitRegistryPath(path.mid(slash + 1), &key.names) != ERROR_SUCCESS ||
                    path.endsWith(QLatin1Char('\\')))
                    return failure(lineNumber,
                                   QStringLiteral("\"%1\" is no valid key path").arg(path));
                if (key.names.size() > kMaxRegistryKeyDepth)
                    return failure(lineNumber, QStringLiteral("the key lies too deep"));
            }
            if (key.remove && key.names.isEmpty())
                return failure(lineNumber, QStringLiteral("a root key cannot be deleted"));
            result.keys.push_back(std::move(key));
            current = &result.keys.back();
            continue;
        }
        if (!line.startsWith(QLatin1Char('@')) && !line.startsWith(QLatin1Char('"')))
            return failure(lineNumber, QStringLiteral("the line is neither a key nor a value"));
        if (!current)
            return failure(lineNumber, QStringLiteral("a value comes before the first key"));
        if (current->remove)
            return failure(lineNumber, QStringLiteral("a value under a key that is deleted"));

        QString name;
        qsizetype pos = 1;
        if (line.startsWith(QLatin1Char('"'))) {
            pos = 0;
            const std::optional<QString> quotedName = readQuoted(line, pos);
            if (!quotedName)
                return failure(lineNumber, QStringLiteral("the value name is not closed by \""));
            name = *quotedName;
            if (!isValidRegistryValueName(name))
                return failure(lineNumber, QStringLiteral("the value name holds a zero character"));
        }
        QString rest = line.mid(pos).trimmed();
        if (!rest.startsWith(QLatin1Char('=')))
            return failure(lineNumber, QStringLiteral("\"=\" must follow the value name"));
        rest = rest.mid(1).trimmed();
        if (rest.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            while (rest.endsWith(QLatin1Char('\\'))) {
                rest.chop(1);
                if (++i >= lines.size())
                    return failure(lineNumber,
                                   QStringLiteral("the value's data goes on past the end"));
                rest += lines[i].trimmed();
            }
        }
        if (rest == QLatin1String("-")) {
            current->values.emplace_back(name, std::nullopt);
            continue;
        }
        QString why;
        std::optional<RegistryValue> value = parseValueData(name, rest, wide, &why);
        if (!value)
            return failure(lineNumber, why);
        current->values.emplace_back(name, std::move(value));
    }
    result.ok = true;
    return result;
}

QByteArray formatRegistryFile(HKEY root, const RegistryKey& hive) {
    QString out = kHeader + QLatin1String("\n\n");
    writeKey(out, registryRootName(root), hive);
    return out.toUtf8();
}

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

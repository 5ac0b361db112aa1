// GMime (through glib) names a member "signals", which Qt defines as a word of its
// own: GMime comes before any Qt header.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "express/EncodedWords.h"

#include <QByteArray>
#include <cerrno>
#include <iconv.h>
#include <mutex>
#include <optional>
#include <vector>

namespace pendrel::express {

namespace {

// One encoded word found in the text: where it stands and the bytes it carries.
struct Word {
    qsizetype begin = 0;
    qsizetype end = 0; // one past the closing "?="
    QByteArray charset;
    QByteArray bytes;
};

bool isTokenChar(QChar c) {
    // Printable ASCII without blanks and "?": what a charset, an encoding letter
    // and a payload are written with.
    return c.unicode() > 0x20 && c.unicode() < 0x7F && c != u'?';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<QByteArray> decodeQ(const QByteArray& payload) {
    QByteArray bytes;
    bytes.reserve(payload.size());
    for (qsizetype i = 0; i < payload.size(); ++i) {
        const char c = payload[i];
        if (c == '_') {
            bytes += ' ';
        } else if (c == '=') {
            if (i + 2 >= payload.size())
                return std::nullopt;
            const int high = hexValue(payload[i + 1]);
            const int low = hexValue(payload[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes += char(high * 16 + low);
            i += 2;
        } else {
            bytes += c;
        }
    }
    return bytes;
}

std::optional<QByteArray> decodeB(const QByteArray& payload) {
    qsizetype data = payload.size();
    while (data > 0 && payload[data - 1] == '=')
        --data;
    if (payload.size() - data > 2 || data % 4 == 1)
        return std::nullopt;
    for (qsizetype i = 0; i < data; ++i) {
        const char c = payload[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!alphabet)
            return std::nullopt;
    }
    return QByteArray::fromBase64(payload.left(data));
}

// The encoded word starting at "=?" at position begin, when it is well formed.
std::optional<Word> wordAt(const QString& text, qsizetype begin) {
    qsizetype i = begin + 2;
    const qsizetype charsetStart = i;
    while (i < text.size() && isTokenChar(text[i]))
        ++i;
    if (i == charsetStart || i + 2 >= text.size() || text[i] != u'?' || text[i + 2] != u'?')
        return std::nullopt;
    QByteArray charset = text.sliced(charsetStart, i - charsetStart).toLatin1();
    if (const qsizetype language = charset.indexOf('*'); language >= 0)
        charset.truncate(language); // "utf-8*pt": the language does not matter here
    const QChar encoding = text[i + 1].toUpper();
    i += 3;
    const qsizetype payloadStart = i;
    while (i < text.size() && isTokenChar(text[i]))
        ++i;
    if (i + 1 >= text.size() || text[i] != u'?' || text[i + 1] != u'=')
        return std::nullopt;
    const QByteArray payload = text.sliced(payloadStart, i - payloadStart).toLatin1();
    std::optional<QByteArray> bytes;
    if (encoding == u'Q')
        bytes = decodeQ(payload);
    else if (encoding == u'B')
        bytes = decodeB(payload);
    if (!bytes || charset.isEmpty())
        return std::nullopt;
    return Word{begin, i + 2, charset, *bytes};
}

// Every well-formed encoded word of the text, in order, none overlapping.
std::vector<Word> findWords(const QString& text) {
    std::vector<Word> words;
    qsizetype from = 0;
    while ((from = text.indexOf(QLatin1String("=?"), from)) >= 0) {
        if (auto word = wordAt(text, from)) {
            from = word->end;
            words.push_back(std::move(*word));
        } else {
            ++from;
        }
    }
    return words;
}

void initialiseLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// The bytes converted from the character set into Unicode; nothing when the set is
// unknown or the bytes are not valid in it.
std::optional<QString> toUnicode(const QByteArray& charset, const QByteArray& bytes) {
    initialiseLibrary();
    // GMime knows the names mail uses for character sets that iconv spells
    // otherwise ("ks_c_5601-1987", "gb2312"); iconv itself says whether it knows the
    // set (GMime's own opener would guess one for a name nobody knows).
    iconv_t converter = iconv_open("UTF-8", g_mime_charset_iconv_name(charset.constData()));
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    struct Closer {
        iconv_t converter;
        ~Closer() { iconv_close(converter); }
    } closer{converter};

    QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* next = out.data();
    size_t outLeft = size_t(out.size());
    const auto grow = [&] {
        const qsizetype used = next - out.data();
        out.resize(out.size() * 2);
        next = out.data() + used;
        outLeft = size_t(out.size() - used);
    };
    while (iconv(converter, &in, &inLeft, &next, &outLeft) == size_t(-1)) {
        if (errno != E2BIG)
            return std::nullopt; // an invalid or incomplete sequence
        grow();
    }
    while (iconv(converter, nullptr, nullptr, &next, &outLeft) == size_t(-1)) {
        if (errno != E2BIG)
            return std::nullopt;
        grow();
    }
    out.truncate(next - out.data());
    QString text = QString::fromUtf8(out);
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    return text;
}

bool onlyBlanks(QStringView text) {
    for (const QChar c : text)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

} // namespace

QString decodeEncodedWords(const QString& value) {
    const std::vector<Word> words = findWords(value);
    if (words.empty())
        return value;

    QString result;
    qsizetype written = 0;      // how much of the value is in the result
    bool decodedBefore = false; // the result ends with a decoded word
    for (std::size_t first = 0; first < words.size();) {
        // A run of words of one character set with only blanks between them.
        std::size_t last = first;
        QByteArray bytes = words[first].bytes;
        while (last + 1 < words.size() &&
               words[last + 1].charset.compare(words[first].charset, Qt::CaseInsensitive) == 0 &&
               onlyBlanks(QStringView(value).sliced(words[last].end,
                                                    words[last + 1].begin - words[last].end))) {
            ++last;
            bytes += words[last].bytes;
        }
        // Blanks between two decoded runs go as well.
        const QStringView before = QStringView(value).sliced(written, words[first].begin - written);
        std::optional<QString> text = toUnicode(words[first].charset, bytes);
        if (!text && last > first) { // one bad word need not spoil its neighbours
            last = first;
            text = toUnicode(words[first].charset, words[first].bytes);
        }
        if (!(text && decodedBefore && onlyBlanks(before)))
            result += before;
        if (text)
            result += *text;
        else
            result +=
                QStringView(value).sliced(words[first].begin, words[last].end - words[first].begin);
        decodedBefore = text.has_value();
        written = words[last].end;
        first = last + 1;
    }
    result += QStringView(value).sliced(written);
    return result;
}

} // namespace pendrel::express

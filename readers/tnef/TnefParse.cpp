#include "readers/tnef/TnefParse.h"

#include "platform/Failure.h"

#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <tnef-errors.h>
}

namespace pendrel::readers::tnef {

namespace {

quint32 little32(const char* at) {
    quint32 value = 0;
    std::memcpy(&value, at, 4);
    return qFromLittleEndian(value);
}

bool isPadding(const QByteArray& tail) {
    for (const char c : tail)
        if (c != '\0' && c != '\r' && c != '\n' && c != ' ')
            return false;
    return true;
}

// The library trusts the lengths a stream declares: an attribute that claims more
// bytes than follow it makes it copy past its buffer. Each attribute (level, id,
// length, data, checksum) is checked here to lie inside the stream first. Gives
// the message's subject attribute.
QByteArray checkLayout(const QByteArray& stream) {
    constexpr qsizetype kSignature = 4 + 2; // signature, key
    constexpr qsizetype kAttributeHead = 1 + 4 + 4;
    constexpr qsizetype kChecksum = 2;
    if (stream.size() < kSignature || little32(stream.constData()) != 0x223E9F78)
        throw Failure(QStringLiteral("not a TNEF stream"));
    QByteArray subject;
    qsizetype at = kSignature;
    while (at < stream.size()) {
        if (stream.size() - at < kAttributeHead) {
            // Line ends or zero bytes that a gateway added after the last attribute
            // are padding; anything else is the start of an attribute cut off.
            if (isPadding(stream.mid(at)))
                break;
            throw Failure(QStringLiteral("TNEF stream cut short in an attribute header"));
        }
        const bool messageLevel = quint8(stream.at(at)) == LVL_MESSAGE;
        const quint32 id = little32(stream.constData() + at + 1);
        const quint32 length = little32(stream.constData() + at + 5);
        at += kAttributeHead;
        if (length == 0 || length > quint64(stream.size() - at) ||
            stream.size() - at - qsizetype(length) < kChecksum)
            throw Failure(
                QStringLiteral("TNEF attribute of %1 bytes runs past the end of the stream")
                    .arg(length));
        if (messageLevel && id == attSubject)
            subject = stream.mid(at, qsizetype(length));
        at += qsizetype(length) + kChecksum;
    }
    return subject;
}

QString reason(int code) {
    switch (code) {
    case YTNEF_NOT_TNEF_STREAM:
        return QStringLiteral("not a TNEF stream");
    case YTNEF_BAD_CHECKSUM:
        return QStringLiteral("a TNEF attribute fails its checksum");
    case YTNEF_ERROR_IN_HANDLER:
        return QStringLiteral("a TNEF attribute holds damaged data");
    default:
        return QStringLiteral("the TNEF stream cannot be read (%1)").arg(code);
    }
}

// A property list the library left half filled when it gave up reading it: a
// count with no array behind it, a value count with no values. Made consistent,
// so that freeing it touches only what was allocated.
void repair(MAPIProps& props) {
    if (!props.properties) {
        props.count = 0;
        return;
    }
    for (DWORD i = 0; i < props.count; ++i) {
        MAPIProperty& property = props.properties[i];
        if (!property.data)
            property.count = 0;
        if (!property.propnames)
            property.namedproperty = 0;
    }
}

// The library prints some of its complaints about a damaged stream with printf,
// whatever its debug setting. Standard output may be what the caller writes its
// own results to (a report piped on), so while the library parses, standard
// output is /dev/null; what the library has to say about a stream comes back
// as its result.
class StandardOutputSilenced {
public:
    StandardOutputSilenced() {
        std::fflush(stdout);
        const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        saved_ = nothing >= 0 ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
        if (saved_ >= 0)
            ::dup2(nothing, STDOUT_FILENO);
        if (nothing >= 0)
            ::close(nothing);
    }
    ~StandardOutputSilenced() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            ::dup2(saved_, STDOUT_FILENO);
            ::close(saved_);
        }
    }
    StandardOutputSilenced(const StandardOutputSilenced&) = delete;
    StandardOutputSilenced& operator=(const StandardOutputSilenced&) = delete;

private:
    int saved_ = -1;
};

} // namespace

TnefParse::TnefParse(const QByteArray& stream) {
    TNEFInitialize(&tnef_);
    tnef_.Debug = 0;
    subject_ = checkLayout(stream);
    // The library reads the buffer only; its interface asks for a mutable one.
    QByteArray copy = stream;
    int result = 0;
    {
        const StandardOutputSilenced silenced;
        result = TNEFParseMemory(reinterpret_cast<BYTE*>(copy.data()),
                                 static_cast<long>(copy.size()), &tnef_);
    }
    if (result < 0) {
        release();
        throw Failure(reason(result));
    }
}

TnefParse::~TnefParse() {
    release();
}

void TnefParse::release() {
    repair(tnef_.MapiProperties);
    repair(tnef_.starting_attach.MAPI);
    for (Attachment* attachment = tnef_.starting_attach.next; attachment;
         attachment = attachment->next)
        repair(attachment->MAPI);
    TNEFFree(&tnef_);
    // Attributes met before the first attachment begins land in this slot, which
    // TNEFFree leaves alone.
    TNEFFreeAttachment(&tnef_.starting_attach);
    TNEFInitialize(&tnef_);
}

} // namespace pendrel::readers::tnef

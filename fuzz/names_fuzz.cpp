// The names pendrel-export gives its files, from any subject and attachment name:
// each fits the file system, holds nothing that hides or turns text, is no hidden
// file, keeps its "_N.pdf", stays in its folder, and no two files of a run share
// a name.
#include "batch/output/OutputNames.h"
#include "export/DriverFileSteps.h"
#include "platform/PdfWriterDriver.h"

#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace pendrel;

namespace {

// Names the rule a name broke, so a finding says what is wrong.
#define require(holds)                                                                             \
    do {                                                                                           \
        if (!(holds)) {                                                                            \
            std::fprintf(stderr, "names_fuzz: %s does not hold\n", #holds);                        \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// What every file name must be, whatever it was made from.
void checkFileName(const QString& name, int maxBytes) {
    require(!name.isEmpty());
    require(QFile::encodeName(name).size() <= maxBytes);
    require(!name.startsWith(QLatin1Char('.')));
    for (const QChar c : name) {
        require(c != u'/' && c != QChar(0));
        require(c.category() != QChar::Other_Control);
        require(c.unicode() != 0x2028 && c.unicode() != 0x2029);
        if (!c.isSurrogate())
            require(c.category() != QChar::Other_Format);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    // A running number, then the subject and an attachment name as UTF-16 (lone
    // surrogates included), split at the first zero unit.
    quint32 number = 0;
    std::memcpy(&number, data, 4);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data + 4),
                                            static_cast<qsizetype>((size - 4) / 2));
    const qsizetype split = text.indexOf(QChar(0));
    const QString subject = split < 0 ? text : text.left(split);
    const QString attachment = split < 0 ? QString() : text.mid(split + 1);
    const qint64 sequence = number % 100000 + 1;

    const QString pdf = batch::pdfFileName(subject, sequence);
    checkFileName(pdf, pdfexport::kMaxFileNameBytes + 16);
    require(pdf.endsWith(QLatin1Char('_') + QString::number(sequence) + QStringLiteral(".pdf")));

    const QString out = QStringLiteral("/out");
    const QString pdfPath = batch::pdfPath(out, subject, true, subject, sequence);
    require(batch::isInside(pdfPath, out));
    checkFileName(QFileInfo(pdfPath).fileName(), platform::PdfWriterDriver::kMaxNameBytes);

    const QString saved = batch::attachmentFileName(pdfPath, attachment);
    checkFileName(saved, platform::PdfWriterDriver::kMaxNameBytes);

    // The same name asked for three times: three files, each still fitting.
    batch::NameReservations names;
    QSet<QString> given;
    for (int i = 0; i < 3; ++i) {
        const QString path =
            names.reserve(out + QLatin1Char('/') + saved, platform::PdfWriterDriver::kMaxNameBytes);
        checkFileName(QFileInfo(path).fileName(), platform::PdfWriterDriver::kMaxNameBytes);
        require(!given.contains(path));
        given.insert(path);
    }
    return 0;
}

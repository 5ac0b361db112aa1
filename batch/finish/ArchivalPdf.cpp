#include "batch/finish/ArchivalPdf.h"

#include "batch/finish/PdfMetadata.h"

#include <QFile>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <set>

namespace pendrel::batch {

namespace {

// A profile or a font larger than this is not the one meant.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// The name the output intent gives the colour space, from the ICC registry.
const char* const kSrgbName = "sRGB IEC61966-2.1";

// Annotation flags: printed, and none of invisible, hidden or not viewed.
constexpr int kInvisible = 1, kHidden = 2, kPrint = 4, kNoView = 32;

void addOutputIntent(QPDF& pdf, const ArchivalProfile& profile) {
    QPDFObjectHandle icc = QPDFObjectHandle::newStream(&pdf, profile.srgbProfile.toStdString());
    icc.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    QPDFObjectHandle intent = QPDFObjectHandle::newDictionary();
    intent.replaceKey("/Type", QPDFObjectHandle::newName("/OutputIntent"));
    intent.replaceKey("/S", QPDFObjectHandle::newName("/GTS_PDFA1"));
    intent.replaceKey("/OutputConditionIdentifier", QPDFObjectHandle::newString(kSrgbName));
    intent.replaceKey("/Info", QPDFObjectHandle::newString(kSrgbName));
    intent.replaceKey("/RegistryName", QPDFObjectHandle::newString("http://www.color.org"));
    intent.replaceKey("/DestOutputProfile", icc);
    pdf.getRoot().replaceKey(
        "/OutputIntents", QPDFObjectHandle::newArray(std::vector{pdf.makeIndirectObject(intent)}));
}

// Every file of the embedded files' names in the catalog's associated files,
// each with what it is to the document, its type and its date.
void associateFiles(QPDF& pdf, const QDateTime& filesDate) {
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle associated = root.getKey("/AF");
    if (!associated.isArray()) {
        associated = QPDFObjectHandle::newArray();
        root.replaceKey("/AF", associated);
    }
    std::set<QPDFObjGen> listed;
    for (const QPDFObjectHandle& entry : associated.aitems())
        if (entry.isIndirect())
            listed.insert(entry.getObjGen());
    const std::string date = pdfDate(filesDate).toStdString();
    QPDFEmbeddedFileDocumentHelper files(pdf);
    for (const auto& [name, filed] : files.getEmbeddedFiles()) {
        QPDFObjectHandle entry = filed->getObjectHandle();
        if (!entry.isIndirect()) {
            entry = pdf.makeIndirectObject(entry);
            files.replaceEmbeddedFile(name, QPDFFileSpecObjectHelper(entry));
        }
        if (!entry.getKey("/AFRelationship").isName())
            entry.replaceKey("/AFRelationship", QPDFObjectHandle::newName("/Data"));
        QPDFObjectHandle stream = QPDFFileSpecObjectHelper(entry).getEmbeddedFileStream();
        if (stream.isStream()) {
            QPDFEFStreamObjectHelper file(stream);
            if (file.getSubtype().empty())
                file.setSubtype("application/octet-stream");
            if (!date.empty())
                file.setModDate(date);
        }
        if (listed.insert(entry.getObjGen()).second)
            associated.appendItem(entry);
    }
}

// An annotation that is not printed, or hidden, would show differently on
// paper and on screen.
void printAnnotations(QPDF& pdf) {
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        QPDFObjectHandle annotations = page.getObjectHandle().getKey("/Annots");
        if (!annotations.isArray())
            continue;
        for (QPDFObjectHandle annotation : annotations.aitems()) {
            if (!annotation.isDictionary() ||
                annotation.getKey("/Subtype").isNameAndEquals("/Popup"))
                continue;
            QPDFObjectHandle given = annotation.getKey("/F");
            const long long flags = given.isInteger() ? given.getIntValue() : 0;
            const long long wanted = (flags | kPrint) & ~(kInvisible | kHidden | kNoView);
            if (!given.isInteger() || flags != wanted)
                annotation.replaceKey("/F", QPDFObjectHandle::newInteger(wanted));
        }
    }
}

} // namespace

std::optional<ArchivalProfile> readArchivalProfile(const QString& profilePath,
                                                   const QString& fontPath, QString* reason) {
    const auto read = [&](const QString& path, const char* package, QByteArray* bytes) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *reason = QStringLiteral("%1 cannot be read: %2 (it comes with the package %3)")
                          .arg(path, file.errorString(), QLatin1String(package));
            return false;
        }
        *bytes = file.read(kMaxFileBytes + 1);
        return true;
    };
    ArchivalProfile profile;
    if (!read(profilePath, "icc-profiles-free", &profile.srgbProfile) ||
        !read(fontPath, "fonts-liberation2", &profile.stampFont))
        return std::nullopt;
    // An ICC profile: its signature at 36, the colour space of its data at 16.
    const QByteArray& icc = profile.srgbProfile;
    if (icc.size() > kMaxFileBytes || icc.size() < 128 || icc.mid(36, 4) != "acsp" ||
        icc.mid(16, 4) != "RGB ") {
        *reason = QStringLiteral("%1 is no ICC profile of an RGB colour space").arg(profilePath);
        return std::nullopt;
    }
    const QByteArray& font = profile.stampFont;
    if (font.size() > kMaxFileBytes || !font.startsWith(QByteArray("\0\1\0\0", 4))) {
        *reason = QStringLiteral("%1 is no TrueType font").arg(fontPath);
        return std::nullopt;
    }
    return profile;
}

void makeArchival(QPDF& pdf, const ArchivalProfile& profile, const QDateTime& filesDate) {
    addOutputIntent(pdf, profile);
    associateFiles(pdf, filesDate);
    printAnnotations(pdf);
}

QStringList fontsNotEmbedded(const QByteArray& bytes) {
    QStringList names;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("archival", bytes.constData(), static_cast<size_t>(bytes.size()));
        for (QPDFObjectHandle font : pdf.getAllObjects()) {
            if (!font.isDictionary() || !font.getKey("/Type").isNameAndEquals("/Font"))
                continue;
            QPDFObjectHandle subtype = font.getKey("/Subtype");
            // A Type 3 font's glyphs are drawings of the file itself; a composite
            // font's program is its descendant's, looked at on its own.
            if (subtype.isNameAndEquals("/Type3") || subtype.isNameAndEquals("/Type0"))
                continue;
            QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
            if (descriptor.isDictionary() &&
                (descriptor.hasKey("/FontFile") || descriptor.hasKey("/FontFile2") ||
                 descriptor.hasKey("/FontFile3")))
                continue;
            QPDFObjectHandle name = font.getKey("/BaseFont");
            names << (name.isName() ? QString::fromStdString(name.getName()).mid(1)
                                    : QStringLiteral("unnamed"));
        }
    } catch (const std::exception&) {
        return {};
    }
    names.removeDuplicates();
    names.sort();
    return names;
}

} // namespace pendrel::batch

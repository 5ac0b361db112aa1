// An attached PDF cleaned of its active content and its pages copied into
// another document, as a message's PDF takes them. The copy, written and read
// back, is judged on its own terms: no action of any kind, no script, no
// additional or open action, no embedded file, no form, no annotation that
// plays or carries a file, no stream whose data lies outside. A finding is an
// abort with the object that holds what is left.
#include "batch/finish/ActiveContent.h"

#include <cstdio>
#include <cstdlib>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <string>
#include <vector>

namespace {

[[noreturn]] void unsafe(const std::string& what, QPDFObjectHandle where) {
    std::fprintf(stderr, "unsafe content: %s in %s\n", what.c_str(),
                 where.unparseResolved().substr(0, 2000).c_str());
    std::abort();
}

// Judged by this target's own rules, not the cleaner's tables.
void judge(QPDF& copy) {
    static const std::set<std::string> forbiddenKeys = {
        "/AA", "/OpenAction", "/JS", "/JavaScript", "/EmbeddedFiles", "/EF", "/XFA", "/AcroForm"};
    static const std::set<std::string> actions = {
        "/JavaScript", "/Launch",    "/URI",    "/SubmitForm",  "/ImportData", "/GoToR",
        "/GoToE",      "/Rendition", "/Sound",  "/Movie",       "/ResetForm",  "/Hide",
        "/Named",      "/GoTo",      "/Thread", "/SetOCGState", "/Trans",      "/GoTo3DView"};
    static const std::set<std::string> annotations = {
        "/FileAttachment", "/RichMedia", "/3D", "/Screen", "/Movie", "/Sound", "/Link"};
    std::vector<QPDFObjectHandle> todo{copy.getTrailer()};
    std::set<QPDFObjGen> seen;
    while (!todo.empty()) {
        QPDFObjectHandle object = todo.back();
        todo.pop_back();
        if (object.isIndirect() && !seen.insert(object.getObjGen()).second)
            continue;
        if (object.isArray()) {
            for (QPDFObjectHandle item : object.aitems())
                todo.push_back(item);
            continue;
        }
        const bool stream = object.isStream();
        if (!stream && !object.isDictionary())
            continue;
        QPDFObjectHandle dictionary = stream ? object.getDict() : object;
        for (const std::string& key : dictionary.getKeys()) {
            QPDFObjectHandle value = dictionary.getKey(key);
            if (forbiddenKeys.count(key) > 0)
                unsafe(key, dictionary);
            if (stream && key == "/F")
                unsafe("external stream data", dictionary);
            if (key == "/S" && value.isName() && actions.count(value.getName()) > 0)
                unsafe("an action " + value.getName(), dictionary);
            todo.push_back(value);
        }
    }
    // The annotations a reader shows: those of the pages (a page dictionary
    // a damaged file keeps elsewhere is no page of the copy).
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(copy).getAllPages()) {
        QPDFObjectHandle object = page.getObjectHandle();
        QPDFObjectHandle list = (object.isStream() ? object.getDict() : object).getKey("/Annots");
        if (!list.isArray())
            continue;
        for (QPDFObjectHandle annotation : list.aitems())
            if (annotation.isDictionary() && annotation.getKey("/Subtype").isName() &&
                annotations.count(annotation.getKey("/Subtype").getName()) > 0)
                unsafe("an annotation " + annotation.getKey("/Subtype").getName(), annotation);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QPDF source;
    QPDF copy;
    std::shared_ptr<Buffer> written;
    try {
        source.setSuppressWarnings(true);
        source.processMemoryFile("attachment", reinterpret_cast<const char*>(data), size);
        // Pages past a few add nothing the first ones do not reach.
        if (source.getAllPages().size() > 50)
            return 0;
        pendrel::batch::removeActiveContent(source);
        copy.emptyPDF();
        copy.setSuppressWarnings(true);
        QPDFPageDocumentHelper pages(copy);
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(source).getAllPages())
            pages.addPage(QPDFPageObjectHelper(copy.copyForeignObject(page.getObjectHandle())),
                          false);
        QPDFWriter writer(copy);
        writer.setOutputMemory();
        writer.setDeterministicID(true);
        writer.write();
        written = writer.getBufferSharedPointer();
    } catch (const std::exception&) {
        // Refused as unreadable: nothing of it is appended.
        return 0;
    }
    // What was written reads back, and holds nothing active.
    QPDF back;
    back.setSuppressWarnings(true);
    back.processMemoryFile("copy", reinterpret_cast<const char*>(written->getBuffer()),
                           written->getSize());
    judge(back);
    return 0;
}

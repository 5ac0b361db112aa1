#include "batch/finish/ActiveContent.h"

#include <exception>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <set>
#include <string>
#include <vector>

namespace pendrel::batch {

namespace {

// Every kind of action there is: a dictionary naming one as its /S is an
// action wherever it stands, whatever refers to it.
bool isActionKind(const std::string& kind) {
    static const std::set<std::string> kinds = {
        "/GoTo",        "/GoToR",      "/GoToE",     "/GoToDp",     "/Launch",
        "/Thread",      "/URI",        "/Sound",     "/Movie",      "/Hide",
        "/Named",       "/SubmitForm", "/ResetForm", "/ImportData", "/JavaScript",
        "/SetOCGState", "/Rendition",  "/Trans",     "/GoTo3DView", "/RichMediaExecute"};
    return kinds.count(kind) > 0;
}

// Keys that hold nothing but what runs or carries a file: removed wherever
// they stand. /AcroForm is among them except in the catalog, where the form
// is kept until its widgets are drawn into their pages.
const std::set<std::string>& activeKeys() {
    static const std::set<std::string> keys = {
        "/AA", "/OpenAction", "/JS", "/JavaScript", "/EmbeddedFiles", "/EF", "/RF", "/XFA"};
    return keys;
}

// A stream whose data is an outside file: a reader that fetches it reads a
// file of the machine that shows the record.
const std::set<std::string>& externalDataKeys() {
    static const std::set<std::string> keys = {"/F", "/FFilter", "/FDecodeParms"};
    return keys;
}

// Annotations that carry or play files.
const std::set<std::string>& playingAnnotations() {
    static const std::set<std::string> kinds = {"/FileAttachment", "/RichMedia", "/3D",
                                                "/Screen",         "/Movie",     "/Sound"};
    return kinds;
}

bool isActionDictionary(QPDFObjectHandle object) {
    return object.isDictionary() && object.getKey("/S").isName();
}

// Whether the value under /A, /PA or /Next is an action (or a chain of them).
// A structure element's /A (its attributes) and an outline entry's /Next (its
// sibling) name no /S and are not.
bool holdsAction(QPDFObjectHandle value) {
    if (isActionDictionary(value))
        return true;
    if (!value.isArray())
        return false;
    for (QPDFObjectHandle item : value.aitems())
        if (isActionDictionary(item))
            return true;
    return false;
}

// Whether an action and what it chains only turn pages of the document (a
// bookmark's or a table of contents' link): removed too, yet not counted as
// active content. A chain of more than a few actions, or one a hostile file
// shares among thousands of links, is not looked through: it counts as active.
struct ChainLook {
    std::set<QPDFObjGen> seen;
    int budget = 64;
};

bool onlyNavigates(QPDFObjectHandle action, ChainLook& look) {
    if (--look.budget < 0)
        return false;
    if (action.isIndirect() && !look.seen.insert(action.getObjGen()).second)
        return true;
    // A destination ([page /XYZ left top zoom] and the like), as a document
    // opened at its first page names it: LibreOffice writes one into every PDF.
    if (action.isArray() && action.getArrayNItems() >= 2 && action.getArrayItem(1).isName() &&
        (action.getArrayItem(0).isDictionary() || action.getArrayItem(0).isInteger()))
        return true;
    if (action.isArray()) {
        for (QPDFObjectHandle item : action.aitems())
            if (!onlyNavigates(item, look))
                return false;
        return true;
    }
    if (!action.isDictionary())
        return true;
    QPDFObjectHandle kind = action.getKey("/S");
    static const std::set<std::string> pageTurns = {"/NextPage", "/PrevPage", "/FirstPage",
                                                    "/LastPage"};
    const bool navigates = kind.isNameAndEquals("/GoTo") ||
                           (kind.isNameAndEquals("/Named") && action.getKey("/N").isName() &&
                            pageTurns.count(action.getKey("/N").getName()) > 0);
    if (!navigates)
        return false;
    return !action.hasKey("/Next") || onlyNavigates(action.getKey("/Next"), look);
}

// A page's dictionary; a damaged file's page may be a stream, which the
// library still takes for a page, and its dictionary then holds its keys.
QPDFObjectHandle dictionaryOf(QPDFPageObjectHelper& page) {
    QPDFObjectHandle object = page.getObjectHandle();
    return object.isStream() ? object.getDict() : object;
}

class Cleaner {
public:
    explicit Cleaner(QPDF& pdf) : pdf_(pdf) {}

    int run() {
        // Reading the page tree first lets the library mend it (a page it
        // holds twice becomes two), so what is cleaned is what is copied.
        pages_ = QPDFPageDocumentHelper(pdf_).getAllPages();
        walk();
        keepShowingAnnotations();
        drawForm();
        return removed_;
    }

private:
    void removeAction(QPDFObjectHandle holder, const std::string& key) {
        ChainLook look;
        if (!onlyNavigates(holder.getKey(key), look))
            ++removed_;
        holder.removeKey(key);
    }

    // Every object reachable from the trailer, each once: the pages, their
    // resources, annotations and fields, and whatever a hostile file links
    // from them. Without recursion: a file may nest as deep as it likes.
    void walk() {
        QPDFObjectHandle root = pdf_.getRoot();
        // The pages as the library will copy them, whatever a damaged file's
        // catalog still leads to.
        std::vector<QPDFObjectHandle> todo{pdf_.getTrailer()};
        for (QPDFPageObjectHelper& page : pages_)
            todo.push_back(page.getObjectHandle());
        std::set<QPDFObjGen> seen;
        while (!todo.empty()) {
            QPDFObjectHandle object = todo.back();
            todo.pop_back();
            if (object.isIndirect() && !seen.insert(object.getObjGen()).second)
                continue;
            if (object.isStream()) {
                QPDFObjectHandle dictionary = object.getDict();
                clean(dictionary, true, false);
                for (auto item : dictionary.ditems())
                    todo.push_back(item.second);
            } else if (object.isDictionary()) {
                clean(object, false, object.isIndirect() && object.getObjGen() == root.getObjGen());
                for (auto item : object.ditems())
                    todo.push_back(item.second);
            } else if (object.isArray()) {
                for (QPDFObjectHandle item : object.aitems())
                    todo.push_back(item);
            }
        }
    }

    void clean(QPDFObjectHandle dictionary, bool stream, bool catalog) {
        if (isActionDictionary(dictionary) && isActionKind(dictionary.getKey("/S").getName())) {
            ChainLook look;
            if (!onlyNavigates(dictionary, look))
                ++removed_;
            // An action however it is reached: nothing is left of it. A
            // damaged catalog, page or stream that names itself one loses the
            // name only, and is cleaned as what it is.
            if (!stream && !catalog && !dictionary.getKey("/Type").isNameAndEquals("/Page")) {
                for (const std::string& key : dictionary.getKeys())
                    dictionary.removeKey(key);
                return;
            }
            dictionary.removeKey("/S");
        }
        for (const std::string& key : dictionary.getKeys()) {
            if (key == "/OpenAction") {
                // Where the document opens: only a page to show is navigation.
                removeAction(dictionary, key);
            } else if (activeKeys().count(key) > 0 || (key == "/AcroForm" && !catalog) ||
                       (stream && externalDataKeys().count(key) > 0)) {
                dictionary.removeKey(key);
                ++removed_;
            } else if (key == "/A" || key == "/PA" || key == "/Next") {
                if (holdsAction(dictionary.getKey(key)))
                    removeAction(dictionary, key);
            } else if (key == "/Dest" || (key == "/URI" && !stream)) {
                // A destination by name would be looked up in the message's
                // PDF, and a base address serves only links: neither is kept.
                dictionary.removeKey(key);
            }
        }
    }

    // Only the annotations that show something stay on the pages.
    void keepShowingAnnotations() {
        for (QPDFPageObjectHelper& page : pages_) {
            QPDFObjectHandle object = dictionaryOf(page);
            QPDFObjectHandle annotations = object.getKey("/Annots");
            if (!annotations.isArray()) {
                object.removeKey("/Annots");
                continue;
            }
            std::vector<QPDFObjectHandle> kept;
            for (QPDFObjectHandle annotation : annotations.aitems()) {
                if (!annotation.isDictionary())
                    continue;
                QPDFObjectHandle kind = annotation.getKey("/Subtype");
                if (kind.isName() && playingAnnotations().count(kind.getName()) > 0) {
                    ++removed_;
                    continue;
                }
                // Its action is gone already: a link now leads nowhere.
                if (kind.isNameAndEquals("/Link"))
                    continue;
                kept.push_back(annotation);
            }
            object.replaceKey("/Annots", QPDFObjectHandle::newArray(kept));
        }
    }

    // A form's fields drawn into their pages as they look, then the form
    // removed. Only widgets are drawn in: a note keeps its text as a note.
    void drawForm() {
        QPDFObjectHandle root = pdf_.getRoot();
        if (!root.hasKey("/AcroForm"))
            return;
        // Many writers leave a form without fields behind: nothing active.
        QPDFObjectHandle fields = root.getKey("/AcroForm").isDictionary()
                                      ? root.getKey("/AcroForm").getKey("/Fields")
                                      : QPDFObjectHandle::newNull();
        if (fields.isArray() && fields.getArrayNItems() > 0)
            ++removed_;
        std::vector<std::vector<QPDFObjectHandle>> others(pages_.size());
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            QPDFObjectHandle page = dictionaryOf(pages_[i]);
            std::vector<QPDFObjectHandle> widgets;
            for (QPDFObjectHandle annotation : page.getKey("/Annots").aitems())
                (annotation.getKey("/Subtype").isNameAndEquals("/Widget") ? widgets : others[i])
                    .push_back(annotation);
            page.replaceKey("/Annots", QPDFObjectHandle::newArray(widgets));
        }
        try {
            QPDFAcroFormDocumentHelper(pdf_).generateAppearancesIfNeeded();
            QPDFPageDocumentHelper(pdf_).flattenAnnotations();
        } catch (const std::exception&) {
            // A form the library cannot draw keeps its widgets as annotations,
            // their actions removed: they still show their appearance.
        }
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            QPDFObjectHandle page = dictionaryOf(pages_[i]);
            std::vector<QPDFObjectHandle> annotations = others[i];
            QPDFObjectHandle left = page.getKey("/Annots");
            if (left.isArray())
                for (QPDFObjectHandle widget : left.aitems())
                    annotations.push_back(widget);
            page.replaceKey("/Annots", QPDFObjectHandle::newArray(annotations));
        }
        root.removeKey("/AcroForm");
    }

    QPDF& pdf_;
    std::vector<QPDFPageObjectHelper> pages_;
    int removed_ = 0;
};

} // namespace

int removeActiveContent(QPDF& pdf) {
    return Cleaner(pdf).run();
}

} // namespace pendrel::batch

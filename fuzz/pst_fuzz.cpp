// An Outlook data file opened as a store and walked whole: every folder, every
// item and every member of each, as the collection and the printout read them.
#include "FuzzInput.h"
#include "StoreWalk.h"
#include "outlook/store/PstOutlook.h"
#include "platform/Failure.h"

#include <QDir>

using namespace pendrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::inputFile("store.pst", data, size);
    // An empty profile folder: only the attached file is read.
    static const QString profile = [] {
        const QString folder = QDir::tempPath() + "/pendrel-fuzz-no-profile";
        QDir().mkpath(folder);
        return folder;
    }();
    try {
        auto application =
            outlook::pstApplicationFactory(profile)(QStringLiteral("Outlook.Application"));
        auto session = application->GetNamespace(QStringLiteral("MAPI"));
        session->AddStore(path);
        auto roots = session->Folders();
        for (int i = 1; i <= roots->count(); ++i)
            test::walkStore(*roots->Item(i), true);
    } catch (const Failure&) {
    }
    return 0;
}

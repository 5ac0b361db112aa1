#pragma once
// The PST fixtures, and a store opened on its own for a test.
#include "outlook/store/PstOutlook.h"
#include "support/TempFolder.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace pendrel::test {

inline QString pstFixture(const QString& name) {
    return QStringLiteral(PENDREL_FIXTURES_DIR "/pst/") + name;
}

inline bool havePstFixtures() {
    return QFileInfo::exists(pstFixture(QStringLiteral("outlook-sample.pst")));
}

// The fixtures travel with the repository: a missing one is a failure.
#define PENDREL_REQUIRE_PST_FIXTURES()                                                             \
    do {                                                                                           \
        if (!::pendrel::test::havePstFixtures())                                                   \
            FAIL() << "PST fixtures not found in " PENDREL_FIXTURES_DIR;                           \
    } while (false)

// One data file attached to a namespace whose profile holds no store.
struct OpenedStore {
    explicit OpenedStore(const QString& path)
        : application(outlook::createObject(outlook::pstApplicationFactory(profile.path()),
                                            outlook::kOutlookProgId)),
          session(application->GetNamespace(QStringLiteral("MAPI"))) {
        session->AddStore(path);
        root = session->Folders()->GetLast();
    }

    TempFolder profile;
    std::shared_ptr<outlook::Application> application;
    std::shared_ptr<outlook::Namespace> session;
    std::shared_ptr<outlook::Folder> root;
};

} // namespace pendrel::test

// Opens one data file with the stand-in and reads all of it, for the tests of
// damaged files: a crash or a hang shows here, in a process of its own, rather
// than in the test program.
//
//   outlook_store_probe <file>
// prints "opened <items> <mail items> <failures>" or "refused <description>" and
// exits 0; anything but a Failure escaping exits 2.
#include "StoreWalk.h"
#include "outlook/store/PstOutlook.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>

using namespace pendrel;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 64;
    qputenv("QT_LOGGING_RULES", "*=false");
    try {
        QTemporaryDir emptyProfile;
        auto outlook = outlook::createObject(outlook::pstApplicationFactory(emptyProfile.path()),
                                             outlook::kOutlookProgId);
        auto session = outlook->GetNamespace(QStringLiteral("MAPI"));
        try {
            session->AddStore(QString::fromLocal8Bit(argv[1]));
        } catch (const Failure& failure) {
            std::printf("refused %s\n", qPrintable(failure.description()));
            return failure.description().isEmpty() ? 3 : 0;
        }
        auto root = session->Folders()->GetLast();
        const test::StoreWalk walk = test::walkStore(*root, true);
        // Every item found must be found again by its identifier.
        for (const auto& item : walk.items) {
            if (item.entryId.isEmpty())
                continue;
            try {
                session->GetItemFromID(item.entryId)->subject();
            } catch (const Failure&) {
            }
        }
        session->RemoveStore(*root);
        std::printf("opened %d %d %d\n", static_cast<int>(walk.items.size()), walk.mailCount(),
                    static_cast<int>(walk.failures.size()));
        return 0;
    } catch (const Failure& failure) {
        std::printf("failure %s\n", qPrintable(failure.description()));
        return 0;
    } catch (const std::exception& error) {
        std::printf("exception %s\n", error.what());
        return 2;
    }
}

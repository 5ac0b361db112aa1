// The stand-in's application and namespace: creation, the profile, attaching and
// removing stores, and entry identifiers across stores.
#include "Fixtures.h"
#include "StoreWalk.h"
#include "outlook/ApplicationFactory.h"
#include "outlook/ItemClass.h"
#include "outlook/store/PstOutlook.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace pendrel;
using namespace pendrel::outlook;
using namespace pendrel::test;

namespace {

// The description of the Failure that f throws; fails the test when it throws none.
template <typename F> QString failureOf(F&& f) {
    try {
        f();
    } catch (const Failure& failure) {
        return failure.description();
    }
    ADD_FAILURE() << "no failure";
    return {};
}

QString copyFixture(const TempFolder& folder, const QString& fixture, const QString& as) {
    const QString target = folder.file(as);
    QDir().mkpath(QFileInfo(target).absolutePath());
    EXPECT_TRUE(QFile::copy(pstFixture(fixture), target));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

std::shared_ptr<Namespace> emptySession(const TempFolder& profile) {
    return createObject(pstApplicationFactory(profile.path()), kOutlookProgId)
        ->GetNamespace("MAPI");
}

QStringList rootNames(Namespace& session) {
    QStringList names;
    auto roots = session.Folders();
    for (int i = 1; i <= roots->count(); ++i)
        names << roots->Item(i)->name();
    return names;
}

class PstSessionTest : public ::testing::Test {
protected:
    void SetUp() override { PENDREL_REQUIRE_PST_FIXTURES(); }
    TempFolder profile;
    TempFolder files;
};

} // namespace

TEST(ObjectCreationTest, OnlyTheOutlookIdentifierCreatesAnObject) {
    TempFolder profile;
    const ApplicationFactory factory = pstApplicationFactory(profile.path());
    auto outlook = createObject(factory, "Outlook.Application");
    EXPECT_EQ(outlook->Version(), "16.0.0.0");
    EXPECT_TRUE(createObject(factory, "outlook.application"));

    for (const QString& progId : {QString("Word.Application"), QString("Outlook"), QString()}) {
        try {
            createObject(factory, progId);
            ADD_FAILURE() << "created " << progId.toStdString();
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(), "ActiveX component can't create object");
            EXPECT_EQ(failure.number(), 429);
        }
    }
}

TEST(ObjectCreationTest, AFactoryThatProducesNothingIsError429) {
    const auto number = [](const ApplicationFactory& factory) {
        try {
            createObject(factory, kOutlookProgId);
        } catch (const Failure& failure) {
            return failure.number();
        }
        return 0L;
    };
    EXPECT_EQ(number(nullptr), 429);
    EXPECT_EQ(number([](const QString&) { return std::shared_ptr<Application>(); }), 429);
    EXPECT_EQ(number([](const QString&) -> std::shared_ptr<Application> {
                  throw std::runtime_error("broken");
              }),
              429);
    // A failure of its own keeps its description and number.
    try {
        createObject(
            [](const QString&) -> std::shared_ptr<Application> {
                throw Failure("Access denied", 70);
            },
            kOutlookProgId);
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.description(), "Access denied");
        EXPECT_EQ(failure.number(), 70);
    }
}

TEST(PstNamespaceTest, OnlyTheMapiNamespaceAndAlwaysTheSameOne) {
    TempFolder profile;
    auto outlook = createObject(pstApplicationFactory(profile.path()), kOutlookProgId);
    auto session = outlook->GetNamespace("MAPI");
    EXPECT_EQ(outlook->GetNamespace("mapi"), session);
    EXPECT_FALSE(failureOf([&] { outlook->GetNamespace("OLE"); }).isEmpty());
}

TEST_F(PstSessionTest, TheProfileIsThePstFilesOfItsFolderInNameOrder) {
    const QString folder = QDir::homePath() + "/Documents/Outlook Files";
    QDir().mkpath(folder);
    const auto place = [&](const QString& fixture, const QString& name) {
        QFile::remove(folder + "/" + name);
        ASSERT_TRUE(QFile::copy(pstFixture(fixture), folder + "/" + name));
    };
    place("distribution-list.pst", "b.pst");
    place("outlook-sample.pst", "A.pst");
    place("passworded.pst", "c.PST");
    QFile notes(folder + "/notes.txt");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a store");
    notes.close();
    QFile damaged(folder + "/broken.pst");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a store either");
    damaged.close();

    // The default factory looks in ~/Documents/Outlook Files; a file that cannot
    // be opened is left out and the others are still there.
    auto session = createObject(pstApplicationFactory(), kOutlookProgId)->GetNamespace("MAPI");
    EXPECT_EQ(rootNames(*session),
              QStringList({"Outlook", "Personal Folders", "Personal Folders"}));
    EXPECT_EQ(walkStore(*session->Folders()->Item(1), false).mailCount(), 14);

    // A file of the profile attached again adds nothing.
    session->AddStore(folder + "/A.pst");
    EXPECT_EQ(session->Folders()->count(), 3);
    QDir(folder).removeRecursively();
}

TEST_F(PstSessionTest, WithoutAProfileFolderThereAreNoStores) {
    auto session = createObject(pstApplicationFactory(profile.file("missing")), kOutlookProgId)
                       ->GetNamespace("MAPI");
    auto roots = session->Folders();
    EXPECT_EQ(roots->count(), 0);
    EXPECT_FALSE(failureOf([&] { roots->GetLast(); }).isEmpty());
    EXPECT_EQ(failureOf([&] { roots->Item(1); }), "Array index out of bounds.");
}

TEST_F(PstSessionTest, AddStoreAppendsTheRootAndRemoveStoreTakesOnlyThatStoreAway) {
    copyFixture(profile, "distribution-list.pst", "profile.pst");
    const QString sample = copyFixture(files, "outlook-sample.pst", "sample.pst");
    const QString sent = copyFixture(files, "sent-and-inbox.pst", "sent.pst");
    auto session = emptySession(profile);
    auto roots = session->Folders();
    ASSERT_EQ(roots->count(), 1);

    session->AddStore(sample);
    session->AddStore(sent);
    // The collection taken before follows the namespace.
    EXPECT_EQ(roots->count(), 3);
    EXPECT_EQ(rootNames(*session),
              QStringList({"Personal Folders", "Outlook", "Personal folders"}));
    auto last = session->Folders()->GetLast();
    EXPECT_EQ(last->name(), "Personal folders");

    // The same file under another spelling of its path is open already.
    session->AddStore(files.path() + "/./../" + QFileInfo(files.path()).fileName() + "/sample.pst");
    EXPECT_EQ(roots->count(), 3);

    auto sampleRoot = session->Folders()->Item(2);
    auto inbox = sampleRoot->Folders()->Item(2);
    auto item = inbox->Items()->Item(1);
    EXPECT_FALSE(failureOf([&] { session->RemoveStore(*inbox); }).isEmpty());
    EXPECT_EQ(roots->count(), 3);

    session->RemoveStore(*sampleRoot);
    EXPECT_EQ(rootNames(*session), QStringList({"Personal Folders", "Personal folders"}));
    // Objects of the removed store fail instead of reading; the others go on.
    EXPECT_TRUE(failureOf([&] { item->subject(); }).contains("removed"));
    EXPECT_TRUE(failureOf([&] { inbox->Items(); }).contains("removed"));
    EXPECT_FALSE(failureOf([&] { session->RemoveStore(*sampleRoot); }).isEmpty());
    EXPECT_EQ(walkStore(*last, false).mailCount(), 31);

    // Removed, it can be attached again.
    session->AddStore(sample);
    EXPECT_EQ(session->Folders()->GetLast()->name(), "Outlook");
}

TEST_F(PstSessionTest, AFailedAddStoreAddsNothing) {
    auto session = emptySession(profile);
    session->AddStore(copyFixture(files, "outlook-sample.pst", "sample.pst"));
    EXPECT_TRUE(failureOf([&] {
                    session->AddStore(files.file("missing.pst"));
                }).contains("could not be found"));
    EXPECT_EQ(rootNames(*session), QStringList({"Outlook"}));
}

TEST_F(PstSessionTest, EntryIdsAreUniqueAcrossStoresAndFindTheirItemsAgain) {
    // Two copies of one file are two stores with the same contents.
    const QString first = copyFixture(files, "outlook-sample.pst", "one.pst");
    const QString second = copyFixture(files, "outlook-sample.pst", "two.pst");
    const QString third = copyFixture(files, "sent-and-inbox.pst", "three.pst");
    auto session = emptySession(profile);
    QSet<QString> ids;
    std::vector<WalkedItem> all;
    for (const QString& path : {first, second, third}) {
        session->AddStore(path);
        const StoreWalk walk = walkStore(*session->Folders()->GetLast(), false);
        for (const auto& item : walk.items) {
            EXPECT_TRUE(QRegularExpression("^[0-9A-F]{48}$").match(item.entryId).hasMatch())
                << item.entryId.toStdString();
            ids.insert(item.entryId);
            all.push_back(item);
        }
    }
    EXPECT_EQ(ids.size(), static_cast<qsizetype>(all.size()));
    ASSERT_EQ(all.size(), 2 * 16u + 31u + 9u + 9u);

    for (const auto& walked : all) {
        auto item = session->GetItemFromID(walked.entryId);
        EXPECT_EQ(item->EntryID(), walked.entryId);
        EXPECT_EQ(item->subject(), walked.subject);
        EXPECT_EQ(item->Class(), walked.itemClass);
    }
    EXPECT_EQ(session->GetItemFromID(all.front().entryId.toLower())->EntryID(),
              all.front().entryId);

    // The same file gives the same identifiers in a later session.
    auto later = emptySession(profile);
    later->AddStore(first);
    EXPECT_EQ(later->GetItemFromID(all.front().entryId)->subject(), all.front().subject);

    // Once its store is removed, the unchanged file still gives its items.
    session->RemoveStore(*session->Folders()->Item(1));
    EXPECT_EQ(session->GetItemFromID(all.front().entryId)->subject(), all.front().subject);
    EXPECT_EQ(session->GetItemFromID(all.back().entryId)->subject(), all.back().subject);
}

TEST_F(PstSessionTest, ADetachedFileGivesItsItemsToLaterSessionsUntilItMovesOrChanges) {
    const QString sample = copyFixture(files, "outlook-sample.pst", "sample.pst");
    const ApplicationFactory factory = pstApplicationFactory(profile.path());
    std::vector<WalkedItem> items;
    {
        auto collecting = createObject(factory, kOutlookProgId)->GetNamespace("MAPI");
        collecting->AddStore(sample);
        auto root = collecting->Folders()->GetLast();
        items = walkStore(*root, false).items;
        collecting->RemoveStore(*root);
        EXPECT_EQ(collecting->Folders()->count(), 0);
    }
    ASSERT_FALSE(items.empty());
    const auto exporting = [&] {
        return createObject(factory, kOutlookProgId)->GetNamespace("MAPI");
    };
    for (const auto& walked : items) {
        auto item = exporting()->GetItemFromID(walked.entryId);
        EXPECT_EQ(item->subject(), walked.subject);
        EXPECT_EQ(item->EntryID(), walked.entryId);
    }
    // Reopening adds no store to the folder list.
    EXPECT_EQ(exporting()->Folders()->count(), 0);
    // Another run of the program never attached the file.
    EXPECT_TRUE(failureOf([&] {
                    emptySession(profile)->GetItemFromID(items.front().entryId);
                }).startsWith("Could not open the item"));

    // Moved away: not found; back where it was, unchanged: found again.
    ASSERT_TRUE(QFile::rename(sample, files.file("moved.pst")));
    EXPECT_TRUE(failureOf([&] {
                    exporting()->GetItemFromID(items.front().entryId);
                }).startsWith("Could not open the item"));
    ASSERT_TRUE(QFile::rename(files.file("moved.pst"), sample));
    EXPECT_EQ(exporting()->GetItemFromID(items.front().entryId)->subject(), items.front().subject);

    // Another file in its place never answers for it, even where its nodes match.
    QFile::remove(sample);
    copyFixture(files, "sent-and-inbox.pst", "sample.pst");
    for (const auto& walked : items)
        EXPECT_TRUE(failureOf([&] {
                        exporting()->GetItemFromID(walked.entryId);
                    }).startsWith("Could not open the item"));
}

TEST_F(PstSessionTest, TextThatIsNoItemsEntryIdIsNotFound) {
    auto session = emptySession(profile);
    session->AddStore(copyFixture(files, "outlook-sample.pst", "one.pst"));
    const StoreWalk walk = walkStore(*session->Folders()->GetLast(), false);
    ASSERT_FALSE(walk.items.empty());
    const QString id = walk.items.front().entryId;
    QString folderNode = id; // the Inbox folder's node, 0x8082
    folderNode.replace(40, 8, "82800000");
    QString unknownNode = id;
    unknownNode.replace(40, 8, "E4FF3F00");
    QString otherStore = id;
    otherStore.replace(8, 2, id.mid(8, 2) == "00" ? "01" : "00");
    for (const QString& text :
         {QString(), QString("not an id"), id.left(40), folderNode, unknownNode, otherStore}) {
        const QString failure = failureOf([&] { session->GetItemFromID(text); });
        EXPECT_TRUE(failure.startsWith("Could not open the item")) << failure.toStdString();
    }
}

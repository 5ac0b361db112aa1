// Walks each PST fixture as a collection does (every folder below the root,
// every item's class, and the row's fields of every mail item), once without and
// once with the body that a Find reads, and times pffexport on the same file in
// the same run.
//
//   outlook_pst_bench [folder-or-file ...]     (default: the fixtures' pst folder)
#include "outlook/ItemClass.h"
#include "outlook/store/PstOutlook.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pendrel;
using namespace pendrel::outlook;

namespace {

struct Walk {
    int mailItems = 0;
    qint64 characters = 0; // keeps the reads from being optimised away
};

void walkFolder(Folder& folder, bool withBody, Walk& walk) {
    auto folders = folder.Folders();
    const int n = folders->count();
    for (int i = 1; i <= n; ++i) {
        auto sub = folders->Item(i);
        walk.characters += sub->name().size();
        walkFolder(*sub, withBody, walk);
        auto items = sub->Items();
        const int m = items->count();
        for (int j = 1; j <= m; ++j) {
            try {
                auto item = items->Item(j);
                if (item->Class() != ItemClass::Mail)
                    continue;
                ++walk.mailItems;
                walk.characters += item->ReceivedTime().isValid() ? 1 : 0;
                walk.characters += item->SenderName().size() + item->SenderEmailType().size() +
                                   item->SenderEmailAddress().size() + item->subject().size() +
                                   item->EntryID().size();
                if (withBody)
                    walk.characters += item->Body().size();
            } catch (const Failure&) {
                // An item that cannot be read adds nothing, as in the collection.
            }
        }
    }
}

Walk collect(const ApplicationFactory& factory, const QString& file, bool withBody) {
    auto application = createObject(factory, kOutlookProgId);
    auto session = application->GetNamespace(QStringLiteral("MAPI"));
    session->AddStore(file);
    auto root = session->Folders()->GetLast();
    Walk walk;
    walkFolder(*root, withBody, walk);
    session->RemoveStore(*root);
    return walk;
}

// The median of runs of f, in milliseconds; at least 3 runs and about 0.5 s.
template <typename F> double medianMs(F&& f) {
    std::vector<double> times;
    QElapsedTimer total;
    total.start();
    while (times.size() < 3 || (total.elapsed() < 500 && times.size() < 50)) {
        QElapsedTimer timer;
        timer.start();
        f();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QStringList pstFiles(const QStringList& arguments) {
    QStringList places = arguments;
    if (places.isEmpty())
        places << QStringLiteral(PENDREL_FIXTURES_DIR "/pst");
    QStringList files;
    for (const QString& place : places) {
        const QFileInfo info(place);
        if (info.isDir()) {
            for (const QFileInfo& entry :
                 QDir(place).entryInfoList({QStringLiteral("*.pst")}, QDir::Files, QDir::Name))
                files << entry.absoluteFilePath();
        } else if (info.isFile()) {
            files << info.absoluteFilePath();
        }
    }
    return files;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList files = pstFiles(app.arguments().mid(1));
    if (files.isEmpty()) {
        std::printf("outlook_pst_bench: no .pst files found\n");
        return 0;
    }
    QTemporaryDir scratch;
    const QString emptyProfile = scratch.filePath(QStringLiteral("profile"));
    QDir().mkpath(emptyProfile);
    const ApplicationFactory factory = pstApplicationFactory(emptyProfile);
    const QString pffexport = QStandardPaths::findExecutable(QStringLiteral("pffexport"));

    std::printf("%-24s %6s %12s %12s %14s %8s\n", "file", "mail", "collect ms", "find ms",
                "pffexport ms", "ratio");
    for (const QString& file : files) {
        Walk walk;
        double collectMs = 0;
        double findMs = 0;
        try {
            walk = collect(factory, file, false);
            collectMs = medianMs([&] { collect(factory, file, false); });
            findMs = medianMs([&] { collect(factory, file, true); });
        } catch (const Failure& failure) {
            std::printf("%-24s failed: %s\n", qPrintable(QFileInfo(file).fileName()),
                        qPrintable(failure.description()));
            continue;
        }
        QString exportMs = QStringLiteral("-");
        QString ratio = QStringLiteral("-");
        if (!pffexport.isEmpty()) {
            int run = 0;
            const double ms = medianMs([&] {
                const QString target = scratch.filePath(QStringLiteral("export%1").arg(run++));
                QProcess process;
                process.setStandardOutputFile(QProcess::nullDevice());
                process.setStandardErrorFile(QProcess::nullDevice());
                process.start(pffexport,
                              {QStringLiteral("-q"), QStringLiteral("-t"), target, file});
                process.waitForFinished(-1);
                QDir(target + QStringLiteral(".export")).removeRecursively();
            });
            exportMs = QString::number(ms, 'f', 2);
            // How many times longer pffexport takes than the collection.
            ratio = QString::number(ms / collectMs, 'f', 1) + u'x';
        }
        std::printf("%-24s %6d %12.2f %12.2f %14s %8s\n", qPrintable(QFileInfo(file).fileName()),
                    walk.mailItems, collectMs, findMs, qPrintable(exportMs), qPrintable(ratio));
    }
    std::printf("ratio: pffexport time / collect time (above 1x: the collection is faster)\n");
    return 0;
}

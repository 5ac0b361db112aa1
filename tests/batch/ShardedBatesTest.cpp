// A Bates-numbered production split over shards: a counting pass in two
// shards, then three shards that number from its counts, give the very files
// of one whole run; counts that do not fit the run are refused before anything
// is written, and a message whose pages disagree with its count is not written.
#include "support/ExportRun.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below the folder by its relative path, hidden ones left out.
QMap<QString, QByteArray> filesBelow(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        if (!relative.startsWith(QLatin1Char('.')) && !relative.contains(QStringLiteral("/.")))
            files.insert(relative, readAll(path));
    }
    return files;
}

const QString kFixtures = QStringLiteral(PENDREL_FIXTURES_DIR);
const QStringList kSources{kFixtures + "/pst/outlook-sample.pst", kFixtures + "/msg/unicode.msg"};
const QStringList kProduction{"--bates", "ABC", "--attachments", "documents", "--name",
                              "bates",   "-q"};

} // namespace

TEST(ShardedBates, CountedShardsGiveTheFilesOfOneWholeRun) {
    test::TempFolder dir;
    // The same folder names below two roots: the lists' relative paths and
    // their volume, the output folder's name, are alike.
    const QString whole = dir.file("whole");
    const QString split = dir.file("split");
    ASSERT_EQ(test::runExport(kSources + kProduction +
                              QStringList{"-o", whole + "/out", "--load-file", whole + "/load",
                                          "--report", whole + "/report.csv"})
                  .exitCode,
              0);
    const QString counts = dir.file("counts");
    for (const QString shard : {"1/2", "2/2"}) {
        const test::ExportOutcome counted = test::runExport(
            kSources + kProduction +
            QStringList{"-o", split + "/out", "--count-pages", counts, "--shard", shard});
        ASSERT_EQ(counted.exitCode, 0) << counted.err.toStdString();
    }
    // Counting wrote nothing but its counts.
    EXPECT_FALSE(QFileInfo::exists(split + "/out"));
    EXPECT_EQ(QDir(counts).entryList(QDir::Files),
              (QStringList{"pages-1-of-2.txt", "pages-2-of-2.txt"}));

    QStringList reports;
    for (const QString shard : {"1/3", "2/3", "3/3"}) {
        reports << split + "/report-" + shard.left(1) + ".csv";
        const test::ExportOutcome numbered = test::runExport(
            kSources + kProduction +
            QStringList{"-o", split + "/out", "--load-file", split + "/load", "--counted-pages",
                        counts, "--shard", shard, "--report", reports.last()});
        ASSERT_EQ(numbered.exitCode, 0) << numbered.err.toStdString();
    }
    auto wholeFiles = filesBelow(whole);
    const QByteArray wholeReport = wholeFiles.take("report.csv");
    auto splitFiles = filesBelow(split);
    for (const QString& report : reports)
        splitFiles.remove(QDir(split).relativeFilePath(report));
    ASSERT_GT(wholeFiles.size(), 40);
    EXPECT_EQ(splitFiles.keys(), wholeFiles.keys());
    for (auto file = wholeFiles.cbegin(); file != wholeFiles.cend(); ++file)
        EXPECT_TRUE(splitFiles.value(file.key()) == file.value()) << file.key().toStdString();

    QProcess merge;
    merge.start(QStringLiteral(PENDREL_EXPORT_PROGRAM), QStringList{"--merge-reports"} + reports);
    ASSERT_TRUE(merge.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(merge.readAllStandardOutput()).replace(split, whole),
              QString::fromUtf8(wholeReport));

    // What does not number this run is refused with the reason, nothing written.
    const auto refused = [&](const QStringList& extra, const char* reason) {
        const QString out = dir.file("refused");
        const test::ExportOutcome ran = test::runExport(
            kSources + kProduction + QStringList{"-o", out, "--shard", "1/2"} + extra);
        EXPECT_EQ(ran.exitCode, 2) << reason;
        EXPECT_TRUE(ran.err.contains(QLatin1String(reason))) << ran.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out)) << reason;
    };
    refused({}, "--count-pages DIR");
    refused({"--counted-pages", counts, "--paper", "letter"}, "counts the pages of another run");
    const QString half = dir.file("half");
    ASSERT_TRUE(QDir().mkpath(half));
    ASSERT_TRUE(QFile::copy(counts + "/pages-1-of-2.txt", half + "/pages-1-of-2.txt"));
    refused({"--counted-pages", half}, "lacks the count of shard 2/2");

    // A count that is not what the message takes: that message alone is not
    // written; the others are the whole run's.
    const QString wrong = dir.file("wrong");
    ASSERT_TRUE(QDir().mkpath(wrong));
    QList<QByteArray> lines = readAll(counts + "/pages-1-of-2.txt").trimmed().split('\n');
    const QList<QByteArray> last = lines.takeLast().split('\t');
    ASSERT_EQ(last.size(), 2);
    const int pages = last[1].toInt();
    lines << last[0] + '\t' + QByteArray::number(pages + 1);
    {
        QFile file(wrong + "/pages-1-of-2.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join('\n') + '\n');
    }
    ASSERT_TRUE(QFile::copy(counts + "/pages-2-of-2.txt", wrong + "/pages-2-of-2.txt"));
    const QString out = dir.file("miscounted/out");
    const test::ExportOutcome miscounted =
        test::runExport(kSources + kProduction +
                        QStringList{"-o", out, "--counted-pages", wrong, "--shard", "1/2"});
    EXPECT_EQ(miscounted.exitCode, 1);
    EXPECT_TRUE(
        miscounted.err.contains(QStringLiteral("it takes %1 pages where --count-pages counted %2")
                                    .arg(pages)
                                    .arg(pages + 1)))
        << miscounted.err.toStdString();
    const auto outFiles = filesBelow(out);
    EXPECT_GT(outFiles.size(), 5);
    for (auto file = outFiles.cbegin(); file != outFiles.cend(); ++file)
        EXPECT_TRUE(wholeFiles.value("out/" + file.key()) == file.value())
            << file.key().toStdString();
}

// A message that cannot be read when the shards number (it changed after the
// count) fails alone and leaves its counted numbers unused; a lost shard run
// again with --resume keeps what it wrote; every other PDF is the whole run's.
TEST(ShardedBates, AFailedMessageAndAResumedShardKeepTheCountedNumbers) {
    test::TempFolder dir;
    QByteArray mbox;
    for (int i = 1; i <= 6; ++i) {
        mbox += "From ann@example.org Mon Jan  1 10:00:00 2024\n"
                "From: ann@example.org\nSubject: Letter " +
                QByteArray::number(i) + "\nDate: Mon, 1 Jan 2024 10:00:0" + QByteArray::number(i) +
                " +0000\n\n" + QByteArray("A line of the letter.\n").repeated(i * 40) + "\n";
    }
    const QString msg = dir.write("first.msg", readAll(kFixtures + "/msg/unicode.msg"));
    const QStringList sources{msg, dir.write("letters.mbox", mbox)};
    const QStringList bates{"--bates", "L", "-q"};
    ASSERT_EQ(test::runExport(sources + bates + QStringList{"-o", dir.file("whole/out")}).exitCode,
              0);
    const QString counts = dir.file("counts");
    ASSERT_EQ(test::runExport(sources + bates + QStringList{"--count-pages", counts}).exitCode, 0);
    auto whole = filesBelow(dir.file("whole/out"));
    ASSERT_EQ(whole.size(), 7);
    // Message 1, of shard 1, is damaged after the count: its PDF is the one missing.
    {
        QFile file(msg);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(4088, '\x7f'));
    }
    const QStringList first = whole.keys().filter(QRegularExpression("_1\\.pdf$"));
    ASSERT_EQ(first.size(), 1);
    whole.remove(first[0]);
    const QString out = dir.file("split/out");
    const QStringList numbered =
        sources + bates + QStringList{"-o", out, "--counted-pages", counts};
    EXPECT_EQ(test::runExport(numbered + QStringList{"--shard", "1/2"}).exitCode, 1);
    EXPECT_EQ(test::runExport(numbered + QStringList{"--shard", "2/2"}).exitCode, 0);
    EXPECT_TRUE(filesBelow(out) == whole);
    // The shard lost its PDF of message 3 (Letter 2, past a message of shard 2).
    ASSERT_TRUE(QFile::remove(out + "/Letter 2_3.pdf"));
    const test::ExportOutcome resumed =
        test::runExport(numbered + QStringList{"--shard", "1/2", "--resume"});
    EXPECT_EQ(resumed.exitCode, 1) << resumed.err.toStdString();
    EXPECT_TRUE(filesBelow(out) == whole);
}

#include "batch/choice/PageCounts.h"

#include "batch/output/RunManifest.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <set>

namespace pendrel::batch {

namespace {

constexpr int kFormat = 1;
// A message of more pages is not a count this program wrote.
constexpr qint64 kMostPages = 100'000'000;

QString shardName(int index, int count) {
    return QStringLiteral("%1/%2").arg(index).arg(count);
}

} // namespace

QJsonObject PageCounts::runOf(const Options& options, const QString& version) {
    QJsonObject run = runManifest(options, version);
    // A stamp does not change how many pages a message takes, nor a name.
    run.remove(QStringLiteral("bates"));
    run.remove(QStringLiteral("name"));
    return run;
}

QString PageCounts::fileName(int shardIndex, int shardCount) {
    return QStringLiteral("pages-%1-of-%2.txt").arg(shardIndex).arg(shardCount);
}

QString PageCounts::write(const QString& folder, const QJsonObject& run, int shardIndex,
                          int shardCount, qint64 messages, const std::map<qint64, qint64>& pages) {
    if (!QDir().mkpath(folder))
        return QStringLiteral("the folder %1 cannot be made").arg(folder);
    QJsonObject head;
    head[QStringLiteral("program")] = QStringLiteral("pendrel-export");
    head[QStringLiteral("page_counts")] = kFormat;
    head[QStringLiteral("run")] = run;
    head[QStringLiteral("shard")] = shardName(shardIndex, shardCount);
    head[QStringLiteral("messages")] = messages;
    QByteArray bytes = QJsonDocument(head).toJson(QJsonDocument::Compact) + '\n';
    for (const auto& [number, count] : pages)
        bytes += QByteArray::number(number) + '\t' + QByteArray::number(count) + '\n';
    QSaveFile file(folder + QLatin1Char('/') + fileName(shardIndex, shardCount));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.fileName() + QStringLiteral(": ") + file.errorString();
    return {};
}

std::optional<PageCounts> PageCounts::read(const QString& folder, const QJsonObject& run,
                                           QString* why) {
    const auto refuse = [&](const QString& reason) {
        *why = reason;
        return std::nullopt;
    };
    static const QRegularExpression countName(QStringLiteral("^pages-(\\d+)-of-(\\d+)\\.txt$"));
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("pages-*-of-*.txt")}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        return refuse(QStringLiteral("%1 holds no page counts (pages-K-of-N.txt): count them "
                                     "first with --count-pages %1")
                          .arg(folder));
    int shardCount = 0;
    qint64 messages = -1;
    std::set<int> shardsSeen;
    // Kept as read, so that what is held grows with the files, never with a
    // number a file claims.
    std::map<qint64, qint64> pages;
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        const auto match = countName.match(name);
        const int index = match.captured(1).toInt();
        const int count = match.captured(2).toInt();
        if (!match.hasMatch() || count < 1 || index < 1 || index > count)
            return refuse(QStringLiteral("%1 is not named as a count of a shard").arg(path));
        if (shardCount == 0) {
            shardCount = count;
        } else if (count != shardCount) {
            return refuse(QStringLiteral("%1 counts a share of %2 shards, the others of %3: "
                                         "keep the counts of one pass only")
                              .arg(path)
                              .arg(count)
                              .arg(shardCount));
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return refuse(path + QStringLiteral(": ") + file.errorString());
        const QJsonObject head = QJsonDocument::fromJson(file.readLine()).object();
        if (head.value(QStringLiteral("program")) != QStringLiteral("pendrel-export") ||
            head.value(QStringLiteral("page_counts")).toInt() != kFormat ||
            head.value(QStringLiteral("shard")) != shardName(index, count))
            return refuse(
                QStringLiteral("%1 is not a count of pages this version reads").arg(path));
        if (const QStringList differing =
                differingOptions(head.value(QStringLiteral("run")).toObject(), run);
            !differing.isEmpty())
            return refuse(QStringLiteral("%1 counts the pages of another run: %2")
                              .arg(path, differing.join(QStringLiteral(", "))));
        const qint64 total = head.value(QStringLiteral("messages")).toInteger(-1);
        if (total < 0 || (messages >= 0 && total != messages))
            return refuse(QStringLiteral("%1 counts %2 messages in the run, the others %3")
                              .arg(path)
                              .arg(total)
                              .arg(messages));
        messages = total;
        shardsSeen.insert(index);
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.isEmpty())
                continue;
            const QList<QByteArray> fields = line.split('\t');
            bool numberOk = false;
            bool pagesOk = false;
            const qint64 number = fields.value(0).toLongLong(&numberOk);
            const qint64 count = fields.value(1).toLongLong(&pagesOk);
            if (fields.size() != 2 || !numberOk || !pagesOk || number < 1 || number > total ||
                count < 0 || count > kMostPages)
                return refuse(QStringLiteral("%1: the line \"%2\" is not a message's count")
                                  .arg(path, QString::fromUtf8(line)));
            if (!pages.emplace(number, count).second)
                return refuse(QStringLiteral("%1 counts message %2 again").arg(path).arg(number));
        }
    }
    // A missing shard is found among the first files' worth of numbers.
    for (int i = 1; i <= shardCount; ++i)
        if (!shardsSeen.contains(i))
            return refuse(QStringLiteral("%1 lacks the count of shard %2 (%3)")
                              .arg(folder, shardName(i, shardCount), fileName(i, shardCount)));
    // Each number counted once, none past the run's: as many as the run's
    // messages means every one of them.
    const qint64 countedMessages = qint64(pages.size());
    if (countedMessages != messages)
        return refuse(QStringLiteral("%1 counts %2 of the run's %3 messages: a counting pass did "
                                     "not finish; run it again")
                          .arg(folder)
                          .arg(countedMessages)
                          .arg(messages));
    PageCounts counts;
    counts.pages_.reserve(pages.size());
    for (const auto& [number, count] : pages)
        counts.pages_.push_back(count);
    return counts;
}

qint64 PageCounts::pagesOf(qint64 number) const {
    return number >= 1 && number <= qint64(pages_.size()) ? pages_[std::size_t(number - 1)] : 0;
}

} // namespace pendrel::batch

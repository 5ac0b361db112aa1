// The real pendrel-export choosing and accounting for what it exports: a message
// that cannot be read among Bates-numbered ones, --dedup, the day bounds of
// --since and --until, --find, and the counts of shards and of their merged
// report. Every expectation comes from the inputs the test wrote.
#include "batch/choice/Duplicates.h"
#include "support/CsvRecords.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <vector>

using namespace pendrel;

namespace {

struct Outcome {
    int exitCode = -1;
    QString err;
};

QProcess* startExport(const QStringList& arguments, const QString& machineZone = {}) {
    auto* process = new QProcess;
    if (!machineZone.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TZ", machineZone);
        process->setProcessEnvironment(environment);
    }
    process->start(QStringLiteral(PENDREL_EXPORT_PROGRAM), arguments);
    return process;
}

Outcome finished(QProcess* process) {
    process->waitForFinished(300000);
    const Outcome outcome{process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1,
                          QString::fromUtf8(process->readAllStandardError())};
    delete process;
    return outcome;
}

Outcome runExport(const QStringList& arguments, const QString& machineZone = {}) {
    return finished(startExport(arguments, machineZone));
}

QString toolOutput(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pageCount(const QString& pdf) {
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)$"),
                                          QRegularExpression::MultilineOption);
    return pages.match(toolOutput("pdfinfo", {pdf})).captured(1).toInt();
}

QStringList pdfsIn(const QString& folder) {
    return QDir(folder).entryList({"*.pdf"}, QDir::Files, QDir::Name);
}

// The lines of a CSV report below its heading, each split into its fields.
QList<QStringList> reportLines(const QString& text) {
    return test::csvRecords(text).mid(1);
}

QList<QStringList> reportFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? reportLines(QString::fromUtf8(file.readAll()))
                                          : QList<QStringList>();
}

// The report's columns.
enum Column { Subject = 2, Pdf = 3, Status = 4, Reason = 5, BatesFirst = 14, BatesLast = 15 };

int linesWith(const QList<QStringList>& lines, const QString& status) {
    return int(std::count_if(lines.begin(), lines.end(), [&](const QStringList& line) {
        return line.value(Status) == status;
    }));
}

QByteArray letterText(const QByteArray& subject,
                      const QByteArray& date = "Mon, 1 Jan 2024 10:00:00 +0000",
                      const QByteArray& from = "Ann Sender <ann@example.org>",
                      const QByteArray& rest = "\nHello there.\n") {
    return "From: " + from + "\nTo: carol@example.net\nSubject: " + subject + "\nDate: " + date +
           "\nMessage-ID: <" + subject.toLower().replace(' ', '.') + "@example.org>\n" + rest;
}

// A message with one attachment, contract.txt, holding `text`.
QByteArray withAttachment(const QByteArray& messageId, const QByteArray& text) {
    return "From: Ann Sender <ann@example.org>\nTo: carol@example.net\nSubject: Contract\n"
           "Date: Mon, 1 Jan 2024 10:00:00 +0000\nMessage-ID: <" +
           messageId +
           ">\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
           "--b\nContent-Type: text/plain\n\nThe contract is attached.\n"
           "--b\nContent-Type: text/plain; name=\"contract.txt\"\n"
           "Content-Disposition: attachment; filename=\"contract.txt\"\n\n" +
           text + "\n--b--\n";
}

// An Outlook message file whose tables cannot be read: chosen as a message by
// its name and its signature, lost when it is read.
QByteArray unreadableMessage() {
    return QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(4088, '\x7f');
}

} // namespace

// Eight message files, the second of which cannot be read, numbered by --bates:
// the other seven each get their PDF and their line, and the numbers run on
// across the lost one without a gap or a repeat.
TEST(BatchChoice, AMessageThatCannotBeReadCostsOnlyItselfInABatesNumberedRun) {
    test::TempFolder t;
    QStringList readable;
    for (int i = 1; i <= 8; ++i) {
        const QString name = QString("m%1").arg(i);
        if (i == 2) {
            t.write("in/" + name + ".msg", unreadableMessage());
            continue;
        }
        const QByteArray subject = QString("Letter %1").arg(i).toUtf8();
        // Every other letter long enough for a second page.
        const QByteArray body = i % 2 ? "\nShort.\n" : "\n" + QByteArray("A line.\n").repeated(90);
        t.write("in/" + name + ".eml", letterText(subject, "Mon, 1 Jan 2024 10:00:00 +0000",
                                                  "Ann Sender <ann@example.org>", body));
        readable << subject;
    }
    const Outcome run = runExport(
        {t.file("in"), "-o", t.file("out"), "--bates", "ACME:1:4", "--report", t.file("r.csv")});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("7 exported, 0 already there, 0 left out, 1 failed"))
        << run.err.toStdString();
    const QList<QStringList> lines = reportFile(t.file("r.csv"));
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[1].value(Status), "failed");
    EXPECT_TRUE(lines[1].value(0).endsWith("m2.msg"));
    EXPECT_EQ(pdfsIn(t.file("out")).size(), 7);

    // Each PDF in the run's order shows the numbers after the last one's.
    QStringList subjects;
    int next = 1;
    for (const QStringList& line : lines) {
        if (line.value(Status) != "exported")
            continue;
        subjects << line.value(Subject);
        const QString pdf = line.value(Pdf);
        const int pages = pageCount(pdf);
        ASSERT_GE(pages, 1) << pdf.toStdString();
        QStringList shown;
        static const QRegularExpression label(QStringLiteral("ACME\\d{4}"));
        for (auto it = label.globalMatch(toolOutput("pdftotext", {pdf, "-"})); it.hasNext();)
            shown << it.next().captured();
        QStringList expected;
        for (int page = 0; page < pages; ++page)
            expected << QString("ACME%1").arg(next + page, 4, 10, QChar('0'));
        EXPECT_EQ(shown, expected) << pdf.toStdString();
        EXPECT_EQ(line.value(BatesFirst), expected.value(0));
        EXPECT_EQ(line.value(BatesLast), expected.value(pages - 1));
        next += pages;
    }
    EXPECT_EQ(subjects, readable);
    EXPECT_GT(next, 8 + 1) << "no letter took two pages";
}

// --dedup leaves out a true copy (the same bytes under another name) and keeps a
// message that differs from another only in its attachment's bytes; the
// summary counts the copies as one kind, whichever message each copies. A
// message that cannot be read while the run compares is a failure of its own.
TEST(BatchChoice, DedupComparesAttachmentBytesAndCountsCopiesAsOneKind) {
    test::TempFolder t;
    t.write("in/1.eml", withAttachment("contract@example.org", "Price: 100 EUR"));
    t.write("in/2.msg", unreadableMessage());
    t.write("in/3.eml", withAttachment("contract@example.org", "Price: 900 EUR"));
    t.write("in/4.eml", withAttachment("contract@example.org", "Price: 100 EUR"));
    t.write("in/5.eml", letterText("Minutes"));
    t.write("in/6.eml", letterText("Minutes"));
    const Outcome run = runExport({t.file("in"), "-o", t.file("out"), "--dedup", "--bates", "D",
                                   "--report", t.file("r.csv")});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("3 exported, 0 already there, 2 left out (2 duplicate), 1 failed"))
        << run.err.toStdString();
    EXPECT_EQ(pdfsIn(t.file("out")).size(), 3);
    const QList<QStringList> lines = reportFile(t.file("r.csv"));
    ASSERT_EQ(lines.size(), 6);
    QStringList statuses;
    for (const QStringList& line : lines)
        statuses << line.value(Status);
    EXPECT_EQ(statuses,
              QStringList({"exported", "failed", "exported", "left out", "exported", "left out"}));
    EXPECT_EQ(lines[3].value(Reason), "duplicate of " + lines[0].value(Pdf));
    EXPECT_EQ(lines[5].value(Reason), "duplicate of " + lines[4].value(Pdf));
}

// --since and --until take the whole of their days as each message's page
// prints its date (in the offset it was written with), whatever the machine's
// zone; --find finds text that is only in the sender's address. Three shards
// of the same run each count their own left-out lines, and their reports
// merge into the whole run's.
TEST(BatchChoice, DayBoundsFindAndShardsCountWhatTheyChoose) {
    test::TempFolder t;
    const QByteArray ann = "Zed Writer <ann@example.org>";
    struct Input {
        QByteArray subject;
        QByteArray date;
        QByteArray from;
        QString leftOut; // "" when chosen
    };
    const std::vector<Input> inputs = {
        {"First second", "Mon, 1 Jan 2024 00:00:00 +0000", ann, {}},
        {"Last second", "Mon, 1 Jan 2024 23:59:59 +0000", ann, {}},
        {"Late out west", "Mon, 1 Jan 2024 23:59:00 -0800", ann, {}},
        {"Early out east", "Mon, 1 Jan 2024 00:30:00 +0200", ann, {}},
        {"Year before", "Sun, 31 Dec 2023 23:59:59 +0000", ann, "filtered: before --since"},
        {"Day after", "Tue, 2 Jan 2024 00:00:00 +0000", ann, "filtered: after --until"},
        {"Next day east", "Tue, 2 Jan 2024 00:30:00 +0200", ann, "filtered: after --until"},
        {"Day before west", "Sun, 31 Dec 2023 23:30:00 -0500", ann, "filtered: before --since"},
        {"From Bob", "Mon, 1 Jan 2024 12:00:00 +0000", "Bob <bob@example.net>",
         "filtered: --find text not in it"},
    };
    QStringList chosen;
    int leftOut = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        t.write(QString("in/%1.eml").arg(i),
                letterText(inputs[i].subject, inputs[i].date, inputs[i].from));
        if (inputs[i].leftOut.isEmpty())
            chosen << inputs[i].subject;
        else
            ++leftOut;
    }
    const QStringList choose = {t.file("in"), "--since", "2024-01-01", "--until",
                                "2024-01-01", "--find",  "ANN@example"};

    const Outcome whole = runExport(QStringList(choose) << "-o" << t.file("whole") << "--report"
                                                        << t.file("whole.csv"),
                                    "Pacific/Kiritimati");
    EXPECT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    EXPECT_TRUE(whole.err.contains(
        QString("4 exported, 0 already there, %1 left out (%1 filtered), 0 failed").arg(leftOut)))
        << whole.err.toStdString();
    const QList<QStringList> lines = reportFile(t.file("whole.csv"));
    ASSERT_EQ(lines.size(), qsizetype(inputs.size()));
    QStringList exported;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(lines[i].value(Subject), inputs[i].subject);
        EXPECT_EQ(lines[i].value(Status),
                  QString(inputs[i].leftOut.isEmpty() ? "exported" : "left out"))
            << inputs[i].subject.constData();
        EXPECT_EQ(lines[i].value(Reason), inputs[i].leftOut) << inputs[i].subject.constData();
        if (lines[i].value(Status) == "exported")
            exported << lines[i].value(Subject);
    }
    EXPECT_EQ(exported, chosen);
    const QStringList pdfs = pdfsIn(t.file("whole"));
    EXPECT_EQ(pdfs.size(), chosen.size());

    std::vector<QProcess*> running;
    for (int k = 1; k <= 3; ++k)
        running.push_back(startExport(QStringList(choose)
                                      << "-o" << t.file(QString("shard%1").arg(k)) << "--report"
                                      << t.file(QString("shard%1.csv").arg(k)) << "--shard"
                                      << QString("%1/3").arg(k)));
    static const QRegularExpression summary(
        QStringLiteral("(\\d+) exported, 0 already there, (\\d+) left out"));
    int shardsExported = 0;
    int shardsLeftOut = 0;
    QStringList shardPdfs;
    for (int k = 1; k <= 3; ++k) {
        const Outcome shard = finished(running[std::size_t(k - 1)]);
        EXPECT_EQ(shard.exitCode, 0) << shard.err.toStdString();
        const QRegularExpressionMatch said = summary.match(shard.err);
        ASSERT_TRUE(said.hasMatch()) << shard.err.toStdString();
        const QList<QStringList> own = reportFile(t.file(QString("shard%1.csv").arg(k)));
        EXPECT_EQ(said.captured(1).toInt(), linesWith(own, "exported")) << "shard " << k;
        EXPECT_EQ(said.captured(2).toInt(), linesWith(own, "left out")) << "shard " << k;
        shardsExported += said.captured(1).toInt();
        shardsLeftOut += said.captured(2).toInt();
        shardPdfs << pdfsIn(t.file(QString("shard%1").arg(k)));
    }
    EXPECT_EQ(shardsExported, chosen.size());
    EXPECT_EQ(shardsLeftOut, leftOut);
    shardPdfs.sort();
    EXPECT_EQ(shardPdfs, pdfs);

    QProcess merge;
    merge.start(
        QStringLiteral(PENDREL_EXPORT_PROGRAM),
        {"--merge-reports", t.file("shard1.csv"), t.file("shard2.csv"), t.file("shard3.csv")});
    ASSERT_TRUE(merge.waitForFinished(60000));
    const QList<QStringList> merged = reportLines(QString::fromUtf8(merge.readAllStandardOutput()));
    ASSERT_EQ(merged.size(), qsizetype(inputs.size()));
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(merged[i].value(Subject), inputs[i].subject);
        EXPECT_EQ(merged[i].value(Reason), inputs[i].leftOut) << inputs[i].subject.constData();
    }
}

// A store's attached message has no bytes of its own while the run compares:
// two letters that forward different messages are still two.
TEST(BatchChoice, DedupTellsApartLettersThatForwardDifferentStoredMessages) {
    const auto forwarding = [](const QString& forwardedBody) {
        mail::ItemContent forwarded;
        forwarded.subject = "Offer";
        forwarded.plainBody = forwardedBody;
        mail::AttachmentContent attachment;
        attachment.embeddedItem = true;
        attachment.embeddedSubject = "Offer";
        attachment.embeddedContent = std::make_shared<const mail::ItemContent>(forwarded);
        mail::ItemContent letter;
        letter.messageId = "fw@example.org";
        letter.subject = "Fw: Offer";
        letter.attachments << attachment;
        return batch::duplicateKey(letter);
    };
    EXPECT_NE(forwarding("100 EUR"), forwarding("900 EUR"));
    EXPECT_EQ(forwarding("100 EUR"), forwarding("100 EUR"));
}

// The real pendrel-export on the fixture stores: one whole PDF per mail message,
// resumable, safe names, embedded attachments, and a bad source that does not
// stop the good ones.
#include "batch/output/OutputNames.h"
#include "batch/output/PdfFiles.h"
#include "batch/sources/SourceScan.h"
#include "readers/eml/EmlMessage.h"
#include "support/CsvRecords.h"
#include "support/TempFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QTimeZone>
#include <QtEndian>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace pendrel;

namespace {

const QString kFixtures = QStringLiteral(PENDREL_FIXTURES_DIR);

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// machineZone: the TZ the program runs with, when not this test's own.
Outcome runExport(const QStringList& arguments, const QString& machineZone = {}) {
    QProcess process;
    if (!machineZone.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TZ", machineZone);
        process.setProcessEnvironment(environment);
    }
    process.start(QStringLiteral(PENDREL_EXPORT_PROGRAM), arguments);
    process.waitForFinished(300000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Every file below a folder but the run's record, by its path relative to it.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (const QString file = QDir(folder).relativeFilePath(it.next());
            QFileInfo(file).fileName() != ".pendrel-run.json")
            files << file;
    files.sort();
    return files;
}

QString pdfText(const QString& path) {
    QProcess process;
    process.start("pdftotext", {"-enc", "UTF-8", path, "-"});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

QByteArray message(const QByteArray& subject, const QByteArray& extraHeaders = {},
                   const QByteArray& body = "Hello there.\n") {
    return "From: Ann Sender <ann@example.org>\nTo: bob@example.org\nSubject: " + subject +
           "\nDate: Mon, 1 Jan 2024 10:00:00 +0000\n" + extraHeaders + "\n" + body;
}

// Text as pdftotext gives it back: pictures of symbols (emoji are drawn in colour,
// not as text) left out, blanks folded.
QString asPrinted(const QString& text) {
    QString kept;
    for (const QChar c : text)
        if (c.category() != QChar::Symbol_Other && !c.isSurrogate() && c != QChar(0xFE0F))
            kept += c;
    return kept.simplified();
}

QDateTime modified(const QString& path) {
    return QFileInfo(path).lastModified();
}

} // namespace

// Each fixture store with mail: every message becomes one PDF, named by the rule
// in source order, whose text holds its subject and its sender.
TEST(BatchCommandLine, EveryMessageOfEachStoreBecomesOnePdf) {
    test::TempFolder t;
    const QStringList stores = {kFixtures + "/pst/outlook-sample.pst",
                                kFixtures + "/dbx/inbox-sample.dbx"};
    const Outcome run = runExport(QStringList(stores) << "--output" << t.file("out") << "--quiet"
                                                      << "--jobs"
                                                      << "4"
                                                      << "--report" << t.file("report.csv"));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    // Quiet means quiet: not even the web engine's helper processes speak (their
    // libpng warns about some of these pictures).
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();

    qint64 number = 0;
    for (const QString& store : stores) {
        const batch::ScannedSource source =
            batch::scanSource(store, {QStringLiteral(PENDREL_PROGRAM_DIR "/DBXToEML")});
        ASSERT_TRUE(source.failure.isEmpty());
        ASSERT_FALSE(source.messages.empty());
        for (const batch::SourceMessage& m : source.messages) {
            const mail::ItemContent content = m.load();
            const QString path =
                batch::pdfPath(t.file("out"), m.folder, false, content.subject, ++number);
            ASSERT_TRUE(batch::isCompletePdf(path)) << path.toStdString();
            const QString text = asPrinted(pdfText(path));
            EXPECT_TRUE(text.contains(asPrinted(content.subject).left(40)))
                << path.toStdString() << "\n"
                << text.left(300).toStdString();
            const QString sender =
                content.senderName.isEmpty() ? content.senderEmailAddress : content.senderName;
            EXPECT_TRUE(text.contains(asPrinted(sender))) << path.toStdString();
        }
    }
    EXPECT_EQ(filesBelow(t.file("out")).size(), number)
        << filesBelow(t.file("out")).join('\n').toStdString();

    QFile report(t.file("report.csv"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray csv = report.readAll();
    EXPECT_TRUE(csv.startsWith("source,folder,subject,pdf,status,reason,message_id,"));
    EXPECT_EQ(csv.count(",exported,"), number);
    // Several pages render at once, yet the report lists the messages in order.
    const QRegularExpression numbered(QStringLiteral("_(\\d+)\\.pdf\"?,exported,"));
    qint64 expected = 0;
    for (const QRegularExpressionMatch& m : numbered.globalMatch(QString::fromUtf8(csv)))
        EXPECT_EQ(m.captured(1).toLongLong(), ++expected);
    EXPECT_EQ(expected, number);
}

// A run killed outright leaves only whole PDFs; --resume then completes the set,
// and a further --resume writes nothing.
TEST(BatchCommandLine, AKilledRunResumesToTheFullSetAndAResumeWritesNothingNew) {
    test::TempFolder t;
    const QString store = kFixtures + "/pst/sent-and-inbox.pst";
    const QString out = t.file("out");
    QProcess process;
    process.start(QStringLiteral(PENDREL_EXPORT_PROGRAM),
                  {store, "--output", out, "--tree", "--quiet", "--jobs", "2"});
    ASSERT_TRUE(process.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (process.state() == QProcess::Running && waited.elapsed() < 120000) {
        int pdfs = 0;
        for (const QString& f : filesBelow(out))
            pdfs += f.endsWith(".pdf");
        if (pdfs >= 6)
            break;
        QThread::msleep(20);
    }
    ASSERT_EQ(process.state(), QProcess::Running) << "the run ended before it could be killed";
    ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    process.waitForFinished();

    const QStringList early = filesBelow(out);
    for (const QString& f : early) {
        if (f.endsWith(".pdf")) {
            EXPECT_TRUE(batch::isCompletePdf(out + "/" + f)) << f.toStdString();
        }
    }

    const Outcome resumed = runExport({store, "--output", out, "--tree", "--resume", "--quiet"});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
    const QStringList full = filesBelow(out);
    const auto scanned = batch::scanSource(store, {});
    EXPECT_EQ(full.size(), qsizetype(scanned.messages.size())) << full.join('\n').toStdString();
    QHash<QString, QDateTime> times;
    for (const QString& f : full) {
        EXPECT_TRUE(f.endsWith(".pdf")) << f.toStdString(); // no temporaries left behind
        EXPECT_TRUE(f.contains('/')) << "--tree puts each PDF in its folder: " << f.toStdString();
        EXPECT_TRUE(batch::isCompletePdf(out + "/" + f)) << f.toStdString();
        times[f] = modified(out + "/" + f);
    }

    const Outcome again = runExport({store, "--output", out, "--tree", "--resume"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.err.contains(QStringLiteral("0 exported, %1 already there, 30 left out (30 "
                                                  "not mail), 0 failed")
                                       .arg(full.size())))
        << again.err.toStdString();
    EXPECT_EQ(filesBelow(out), full);
    for (const QString& f : full)
        EXPECT_EQ(modified(out + "/" + f), times[f]) << f.toStdString();
}

// Ctrl+C: the PDFs being rendered are finished, nothing new starts, and the run
// says so in its exit code (128 + the signal's number).
TEST(BatchCommandLine, AnInterruptFinishesThePdfsInFlightAndStops) {
    test::TempFolder t;
    const QString out = t.file("out");
    QProcess process;
    // Ctrl+C on a terminal reaches the whole process group, the engine's helper
    // processes included: the run gets a group of its own to be signalled as one.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(QStringLiteral(PENDREL_EXPORT_PROGRAM),
                  {kFixtures + "/dbx/inbox-sample.dbx", "--output", out, "--jobs", "2"});
    ASSERT_TRUE(process.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (process.state() == QProcess::Running && filesBelow(out).size() < 3 &&
           waited.elapsed() < 120000)
        QThread::msleep(20);
    ASSERT_EQ(process.state(), QProcess::Running) << "the run ended before it could be stopped";
    ::kill(-static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130); // as a shell reports a run ended by Ctrl+C
    const QString said = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(said.contains("interrupted")) << said.toStdString();
    EXPECT_TRUE(said.contains("--resume")) << said.toStdString();
    const QStringList written = filesBelow(out);
    EXPECT_LT(written.size(), 28);
    EXPECT_TRUE(said.contains(
        QStringLiteral("%1 exported, 0 already there, 0 left out, 0 failed").arg(written.size())))
        << said.toStdString();
    for (const QString& f : written) {
        EXPECT_TRUE(f.endsWith(".pdf")) << f.toStdString();
        EXPECT_TRUE(batch::isCompletePdf(out + "/" + f)) << f.toStdString();
    }
}

// --attachments embed: the PDF carries each attachment, byte for byte; save puts
// them beside the PDF under safe names.
TEST(BatchCommandLine, AttachmentsAreEmbeddedOrSavedByteForByte) {
    test::TempFolder t;
    QByteArray binary;
    for (int i = 0; i < 3000; ++i)
        binary.append(char(i * 31 % 256));
    const QByteArray mail =
        "From: Ann Sender <ann@example.org>\nTo: bob@example.org\nSubject: With files\n"
        "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"BB\"\n\n"
        "--BB\nContent-Type: text/plain\n\nSee attached.\n"
        "--BB\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n"
        "Content-Disposition: attachment; filename=\"../../numbers.bin\"\n\n" +
        binary.toBase64() +
        "\n--BB\nContent-Type: text/plain; name=\"note.txt\"\n"
        "Content-Disposition: attachment; filename=\"note.txt\"\n\nA note.\n--BB--\n";
    const QString source = t.write("mail/with.eml", mail);

    const Outcome embed =
        runExport({source, "--output", t.file("embed"), "--attachments", "embed", "--quiet"});
    ASSERT_EQ(embed.exitCode, 0) << embed.err.toStdString();
    const QString pdf = t.file("embed/With files_1.pdf");
    ASSERT_TRUE(batch::isCompletePdf(pdf));
    const auto show = [&](const QString& key) {
        QProcess p;
        p.start("qpdf", {"--show-attachment=" + key, pdf});
        p.waitForFinished(30000);
        return p.readAllStandardOutput();
    };
    EXPECT_EQ(show("../../numbers.bin"), binary);
    EXPECT_EQ(show("note.txt"), "A note."); // the line break before a boundary is the boundary's
    EXPECT_TRUE(pdfText(pdf).contains("note.txt")); // still listed in the header block

    const Outcome save =
        runExport({source, "--output", t.file("save"), "--attachments", "save", "--quiet"});
    ASSERT_EQ(save.exitCode, 0) << save.err.toStdString();
    EXPECT_EQ(filesBelow(t.file("save")),
              QStringList(
                  {"With files_1.pdf", "With files_1_.. .. numbers.bin", "With files_1_note.txt"}));
    QFile saved(t.file("save/With files_1_.. .. numbers.bin"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), binary);
}

// Sources that cannot be read are named with their reason; the good ones export
// and the exit code says that not everything did.
TEST(BatchCommandLine, ADamagedSourceIsReportedAndTheOthersExport) {
    test::TempFolder t;
    QFile pst(kFixtures + "/pst/outlook-sample.pst");
    ASSERT_TRUE(pst.open(QIODevice::ReadOnly));
    const QString cut = t.write("cut.pst", pst.read(30000));
    const QString picture = t.write("photo.pst", "\x89PNG\r\n\x1a\nnot a store");
    const QString good = t.write("good.eml", message("Good one"));
    const QString box =
        t.write("box.mbox", "From x Mon Jan  1 00:00:00 2024\n" + message("Boxed") + "\n");
    const Outcome run = runExport({cut, good, picture, t.file("missing.pst"), box, "--output",
                                   t.file("out"), "--report", t.file("r.csv")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(cut + ": ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(picture + ": not a mail store")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(t.file("missing.pst") + ": no such file or folder"));
    // A source that cannot be read is a failure like any other.
    EXPECT_TRUE(run.err.contains("2 exported, 0 already there, 0 left out, 3 failed"))
        << run.err.toStdString();
    EXPECT_EQ(filesBelow(t.file("out")), QStringList({"Boxed_2.pdf", "Good one_1.pdf"}));
    QFile report(t.file("r.csv"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_EQ(report.readAll().count(",failed,"), 3);
}

// An item or a folder of a store that cannot be read is a failure, named in the
// report and in the exit code however quiet the run: it may well have held mail.
TEST(BatchCommandLine, ADamagedItemOrFolderOfAStoreIsAFailureAndTheOthersExport) {
    test::TempFolder t;
    QFile fixture(kFixtures + "/pst/outlook-sample.pst");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray pst = fixture.readAll();
    QFile other(kFixtures + "/pst/sent-and-inbox.pst");
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    const auto flipped = [](QByteArray copy, qsizetype from) {
        for (qsizetype at = from; at < from + 4; ++at)
            copy[at] = char(~copy[at]);
        return copy;
    };
    // Four bytes inside the property table of one of the 8 items of the Inbox,
    // inside that of the Inbox itself, and inside the table of the 31 items of
    // Sent Items, which then lists none.
    const Outcome run = runExport(
        {t.write("Item.pst", flipped(pst, 1041408)), t.write("Folder.pst", flipped(pst, 1302528)),
         t.write("Table.pst", flipped(other.readAll(), 2109440)), "--output", t.file("out"),
         "--quiet", "--report", t.file("r.csv")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(filesBelow(t.file("out")).size(), 13 + 6);
    QFile report(t.file("r.csv"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(report.readAll());
    EXPECT_EQ(csv.count(",exported,"), 13 + 6);
    const QStringList failed = csv.split("\r\n").filter(",failed,");
    ASSERT_EQ(failed.size(), 3) << csv.toStdString();
    // Each in its source's place.
    EXPECT_TRUE(failed[0].contains("Item.pst,Item/Inbox,,,failed,item "))
        << failed[0].toStdString();
    EXPECT_TRUE(failed[1].contains(
        "Folder.pst,,,,failed,the file is damaged: a subfolder of the top folder cannot be opened"))
        << failed[1].toStdString();
    EXPECT_TRUE(failed[2].contains(
        "Table.pst,,,,failed,the file is damaged: Sent Items holds 31 items and 0 of them can be"))
        << failed[2].toStdString();
    EXPECT_TRUE(run.err.contains("cannot be read")) << run.err.toStdString();
}

// A damaged folder file costs only its lost messages: the readable ones export,
// and each lost one is a failure of its own that says where it lay.
TEST(BatchCommandLine, ADamagedFolderFileExportsItsReadableMessagesAndNamesEachLostOne) {
    test::TempFolder t;
    QFile fixture(kFixtures + "/dbx/inbox-sample.dbx");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray dbx = fixture.readAll();
    // The first message's first block points on to a block beyond the file's end.
    QByteArray broken = dbx;
    qToLittleEndian<quint32>(0x7FFFFFF0, broken.data() + 0xEAD4 + 12);
    const Outcome run =
        runExport({t.write("Broken.dbx", broken), t.write("Cut.dbx", dbx.left(300000)), "--output",
                   t.file("out"), "--quiet", "--jobs", "4", "--report", t.file("r.csv")});
    EXPECT_EQ(run.exitCode, 1);
    const QStringList pdfs = filesBelow(t.file("out"));
    EXPECT_EQ(pdfs.size(), 27 + 16) << pdfs.join('\n').toStdString();
    // The lost first message keeps its number, so the others keep theirs.
    EXPECT_TRUE(pdfs.filter(QRegularExpression("_1\\.pdf$")).isEmpty());
    EXPECT_EQ(pdfs.filter(QRegularExpression("_28\\.pdf$")).size(), 1);
    for (const QString& f : pdfs)
        EXPECT_TRUE(batch::isCompletePdf(t.file("out/" + f))) << f.toStdString();
    QFile report(t.file("r.csv"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(report.readAll());
    EXPECT_EQ(csv.count(",exported,"), 27 + 16);
    const QStringList lost = csv.split("\r\n").filter(",failed,");
    ASSERT_EQ(lost.size(), 1 + 12) << csv.toStdString();
    EXPECT_TRUE(lost[0].contains("Broken.dbx,Broken,,,failed,the message at offset 0x0000EAD4"))
        << lost[0].toStdString();
    for (const QString& line : lost.mid(1))
        EXPECT_TRUE(line.contains("Cut.dbx,Cut,,,failed,the message at offset 0x"))
            << line.toStdString();
    EXPECT_EQ(run.err.count("was left out"), 13) << run.err.toStdString();
}

// A body line that starts with "From " and a Content-Length that reaches into the
// next message each cost nothing: every message of the mbox becomes its own PDF.
TEST(BatchCommandLine, EveryMessageOfAnMboxIsFoundWhateverItsBodiesSay) {
    test::TempFolder t;
    const QByteArray separator = "From ann@example.org Mon Jan  1 10:00:00 2024\n";
    QByteArray quoting;
    quoting += separator + message("One") + "\n";
    quoting += separator +
               message("Two", {},
                       "Minutes.\n\nFrom the top of the list\nwe went on to the second point.\n"
                       "From 10:00 to 11:00 we talked\nand then went home.\n") +
               "\n";
    for (const char* subject : {"Three", "Four", "Five"})
        quoting += separator + message(subject) + "\n";
    const QByteArray second = separator + message("Swallowed") + "\n";
    const QByteArray body = "Short.\n\n";
    QByteArray lengths =
        separator +
        message("Long", "Content-Length: " + QByteArray::number(body.size() + second.size()) + "\n",
                body) +
        second + separator + message("Last") + "\n";
    const Outcome run =
        runExport({t.write("quoting.mbox", quoting), t.write("lengths.mbox", lengths), "--output",
                   t.file("out"), "--quiet", "--report", t.file("r.csv")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(filesBelow(t.file("out")).join(' ').toStdString(),
              "Five_5.pdf Four_4.pdf Last_8.pdf Long_6.pdf One_1.pdf Swallowed_7.pdf Three_3.pdf "
              "Two_2.pdf");
    // The body lines that look like separators stay in their message.
    const QString two = pdfText(t.file("out/Two_2.pdf"));
    EXPECT_TRUE(two.contains("From the top of the list we went on to the second point."))
        << two.toStdString();
    EXPECT_TRUE(two.contains("and then went home.")) << two.toStdString();
    QFile report(t.file("r.csv"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_EQ(report.readAll().count(",exported,"), 8);
}

// A message printed otherwise than it is written says so in the report: HTML
// whose markup would hide some of its text prints as text, and the text shows.
TEST(BatchCommandLine, APrintoutThatDegradesSaysSoInTheReport) {
    test::TempFolder t;
    const QByteArray html = "Content-Type: text/html; charset=utf-8\n";
    const Outcome run = runExport(
        {t.write("math.eml",
                 message("Math", html, "<p>before <math><mi>x<p>rest of the body</p></math>\n")),
         t.write("plain.eml", message("Plain", html, "<p>an ordinary message</p>\n")), "--output",
         t.file("out"), "--quiet", "--report", t.file("r.csv")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(pdfText(t.file("out/Math_1.pdf")).contains("rest of the body"));
    QFile report(t.file("r.csv"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(report.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString(); // a heading, two messages
    EXPECT_TRUE(lines[1].contains(",exported,\"HTML body printed as text"))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(",exported,,")) << lines[2].toStdString(); // no reason
}

// A body of megabytes and a subject of a megabyte print their start within a
// printout's bound; the PDF carries each whole, and the report says so.
TEST(BatchCommandLine, AMessageLongerThanAPrintoutHoldsPrintsInPartAndKeepsItWhole) {
    test::TempFolder t;
    const QByteArray subject = "Long " + QByteArray(1 << 20, 's');
    QByteArray body;
    for (int line = 0; body.size() < 3'000'000; ++line)
        body += "line " + QByteArray::number(line) + " of a long log\n";
    body += "the very end\n";
    const Outcome run = runExport({t.write("long.eml", message(subject, {}, body)), "--output",
                                   t.file("out"), "--quiet", "--report", t.file("r.csv")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList pdfs = QDir(t.file("out")).entryList({"*.pdf"});
    ASSERT_EQ(pdfs.size(), 1);
    const QString pdf = t.file("out/") + pdfs[0];
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("line 0 of a long log"));
    EXPECT_TRUE(text.contains("The rest of this message is not printed"));
    EXPECT_FALSE(text.contains("the very end"));
    const auto show = [&](const QString& key) {
        QProcess p;
        p.start("qpdf", {"--show-attachment=" + key, pdf});
        p.waitForFinished(60000);
        return p.readAllStandardOutput();
    };
    EXPECT_EQ(show("message-body.txt"), body);
    EXPECT_EQ(show("message-header.txt"), "Subject: " + subject + "\n");
    QFile report(t.file("r.csv"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(written.contains("body printed in part: the first 300000 of its"));
    EXPECT_TRUE(written.contains("message-body.txt embedded in the PDF whole"));
}

// Messages built to cost minutes and gigabytes, each in a file of its own: each
// becomes a PDF that ends with its last words, and the report says how it was
// printed.
TEST(BatchCommandLine, HostileMessagesPrintTheirTextAndSayHowInTheReport) {
    test::TempFolder t;
    const QByteArray html = "Content-Type: text/html; charset=utf-8\n";
    const QByteArray last = " the last words";
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x4e\x20\0\0\x4e\x20\x08\x06\0\0\0", 29);
    const QByteArray withPicture = "--b\n" + html + "\n<p>a picture</p><img src=\"cid:bomb@x\">" +
                                   last +
                                   "\n--b\nContent-Type: image/png\nContent-ID: <bomb@x>\n"
                                   "Content-Transfer-Encoding: base64\n\n" +
                                   png.toBase64() + "\n--b--\n";
    const QStringList sources = {
        t.write("1.eml", message("Errors", html,
                                 QByteArray("<div>").repeated(4000) +
                                     QByteArray("</x>").repeated(200000) + last)),
        t.write("2.eml", message("Hidden", html,
                                 QByteArray("<div><!--</a>-->").repeated(120000) +
                                     QByteArray("</div>").repeated(120000) + last)),
        t.write("3.eml", message("Stray", html, QByteArray("<div></b>").repeated(20000) + last)),
        t.write("4.eml", message("Long" + QByteArray(1 << 20, 's'), {}, last)),
        t.write("5.eml",
                message("Picture", "Content-Type: multipart/related; boundary=b\n", withPicture)),
    };
    const Outcome run = runExport(
        sources + QStringList{"--output", t.file("out"), "--quiet", "--report", t.file("r.csv")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList pdfs = QDir(t.file("out")).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    ASSERT_EQ(pdfs.size(), 5);
    for (const QString& pdf : pdfs)
        EXPECT_TRUE(pdfText(t.file("out/") + pdf).endsWith("the last words")) << pdf.toStdString();
    QFile report(t.file("r.csv"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(report.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    const QString asText = ",exported,HTML body printed as text: its markup is built past";
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(lines[n].contains(asText)) << lines[n].toStdString();
    EXPECT_TRUE(lines[4].contains(",exported,Subject printed in part: the first 20000 of its "
                                  "1048580 characters; message-header.txt embedded in the PDF "
                                  "whole,"))
        << lines[4].left(300).toStdString();
    EXPECT_TRUE(lines[5].contains(",exported,pictures not shown: bomb@x,"))
        << lines[5].toStdString();
}

// Whatever a subject holds, every PDF lands inside the output folder, and only
// there.
TEST(BatchCommandLine, HostileSubjectsStayInsideTheOutputFolder) {
    test::TempFolder t;
    const QByteArray longSubject = QString(150, QChar(0x00E9)).toUtf8(); // 300 bytes
    const QList<QByteArray> subjects = {"../../escaped",
                                        "/etc/passwd",
                                        "..",
                                        "a\\..\\b",
                                        "=?UTF-8?B?" +
                                            QByteArray("bell\x07\x1b[2Jtab\tend").toBase64() + "?=",
                                        longSubject};
    QByteArray box;
    for (const QByteArray& s : subjects)
        box += "From x Mon Jan  1 00:00:00 2024\n" + message(s) + "\n";
    const QString source = t.write("in/hostile.mbox", box);
    const QString out = t.file("deep/out");
    const Outcome run = runExport({source, "--output", out, "--tree", "--quiet"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList inside = filesBelow(out);
    EXPECT_EQ(inside.size(), subjects.size()) << inside.join('\n').toStdString();
    for (const QString& f : inside) {
        EXPECT_TRUE(f.startsWith("hostile/")) << f.toStdString();
        EXPECT_LE(QFileInfo(f).fileName().toUtf8().size(), 255);
        for (const QChar c : f)
            EXPECT_NE(c.category(), QChar::Other_Control) << f.toStdString();
        EXPECT_TRUE(batch::isCompletePdf(out + "/" + f)) << f.toStdString();
    }
    // Nothing beside the output folder or the source.
    EXPECT_EQ(filesBelow(t.path()).size(), inside.size() + 1)
        << filesBelow(t.path()).join('\n').toStdString();
}

// One namespace for a run's PDFs and saved attachments: an attachment whose
// name is another message's PDF, and two attachments whose long names are the
// same, each keep their own file, and the report names what was written.
TEST(BatchCommandLine, NoFileOfARunTakesAnothersName) {
    test::TempFolder t;
    const QByteArray longName = QByteArray(296, 'n') + ".bin"; // 300 bytes
    const auto part = [](const QByteArray& name, const QByteArray& content) {
        return "--BB\nContent-Type: application/octet-stream\n"
               "Content-Disposition: attachment; filename=\"" +
               name + "\"\n\n" + content + "\n";
    };
    const QByteArray box =
        "From x Mon Jan  1 00:00:00 2024\n" + message("s_2_t") +
        "\nFrom x Mon Jan  1 00:00:00 2024\n" +
        message("s", "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"BB\"\n",
                "--BB\nContent-Type: text/plain\n\nThree files.\n" + part("t_1.pdf", "not a pdf") +
                    part(longName, "first long") + part(longName, "second long") + "--BB--\n") +
        "\n";
    const QString out = t.file("out");
    const Outcome run = runExport({t.write("box.mbox", box), "--output", out, "--attachments",
                                   "save", "--quiet", "--report", t.file("r.csv")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList files = filesBelow(out);
    EXPECT_EQ(files.size(), 5) << files.join('\n').toStdString();
    // Message 1's PDF is its own, the attachment got the suffix.
    ASSERT_TRUE(batch::isCompletePdf(out + "/s_2_t_1.pdf"));
    EXPECT_TRUE(pdfText(out + "/s_2_t_1.pdf").contains("s_2_t"));
    EXPECT_TRUE(batch::isCompletePdf(out + "/s_2.pdf"));
    QFile moved(out + "/s_2_t_1-2.pdf");
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "not a pdf");
    QStringList contents;
    for (const QString& f : files) {
        EXPECT_LE(f.toUtf8().size(), 255) << f.toStdString();
        if (f.endsWith(".bin")) {
            QFile file(out + "/" + f);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            contents << QString::fromUtf8(file.readAll());
        }
    }
    contents.sort();
    EXPECT_EQ(contents, QStringList({"first long", "second long"}));
    QFile report(t.file("r.csv"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_EQ(report.readAll().count(",exported,"), 2);
}

// An output folder on a file system that fills up: the PDFs that fit are whole,
// every other message is a failure with its reason, and no temporary is left.
// The small file system is a tmpfs in a mount namespace of the run's own.
TEST(BatchCommandLine, AFullDiskFailsEachMessageThatDoesNotFitAndLeavesNothingHalf) {
    test::TempFolder t;
    QStringList sources;
    for (int n = 1; n <= 6; ++n)
        sources << t.write(QString("m%1.eml").arg(n),
                           message("Message " + QByteArray::number(n), {},
                                   QByteArray("Some text of the message.\n").repeated(200)));
    const QString out = t.file("out");
    QDir().mkpath(out);
    QProcess probe;
    probe.start("unshare", {"-rm", "sh", "-c", "mount -t tmpfs -o size=96k none \"$0\"", out});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        GTEST_SKIP() << "no mount namespace here: " << probe.readAllStandardError().toStdString();

    // The mount lasts as long as its namespace: the shell lists what the run left
    // and checks each PDF before it ends.
    const QString script = R"(mount -t tmpfs -o size=96k none "$0" || exit 99
"$@"; status=$?
ls -A "$0" | grep -vx '.pendrel-run.json'
for f in "$0"/*.pdf; do qpdf --check "$f" >/dev/null 2>&1 || echo "BROKEN $f"; done
exit $status)";
    QProcess process;
    process.start("unshare", QStringList{"-rm", "sh", "-c", script, out, PENDREL_EXPORT_PROGRAM}
                                 << sources
                                 << QStringList{"--output", out, "--jobs", "1", "--quiet",
                                                "--report", t.file("r.csv")});
    ASSERT_TRUE(process.waitForFinished(300000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    QFile report(t.file("r.csv"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(report.readAll());
    const qsizetype exported = written.count(",exported,");
    const qsizetype full = written.count("No space left on device");
    EXPECT_GT(exported, 0) << written.toStdString();
    EXPECT_GT(full, 0) << written.toStdString();
    EXPECT_EQ(exported + full, 6) << written.toStdString();
    EXPECT_EQ(err.count("No space left on device"), full) << err.toStdString();
    const QStringList left =
        QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(left.size(), exported) << left.join('\n').toStdString();
    for (const QString& file : left)
        EXPECT_TRUE(file.endsWith(".pdf") && !file.startsWith("BROKEN")) << file.toStdString();
}

// --tree beside a folder link planted in the output folder under a store
// folder's name: nothing goes through it, each message fails with its reason,
// and the subjects reach neither the terminal as commands nor the report as
// formulas.
TEST(BatchCommandLine, APlantedFolderLinkIsNotFollowedAndNothingIsInjected) {
    test::TempFolder t;
    const QByteArray escapes =
        "=?UTF-8?B?" + QByteArray("\x1b]0;owned\x07\x1b[31mred").toBase64() + "?=";
    const QByteArray box = "From x Mon Jan  1 00:00:00 2024\n" + message("=1+2") +
                           "\nFrom x Mon Jan  1 00:00:00 2024\n" + message(escapes) + "\n";
    const QString source = t.write("in/Inbox.mbox", box);
    QDir().mkpath(t.file("out"));
    QDir().mkpath(t.file("elsewhere"));
    ASSERT_TRUE(QFile::link(t.file("elsewhere"), t.file("out/Inbox")));
    const Outcome run = runExport({source, "--output", t.file("out"), "--tree", "--attachments",
                                   "save", "--report", t.file("r.csv")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(QDir(t.file("elsewhere")).isEmpty());
    EXPECT_TRUE(run.err.contains("link")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains('\x1b'));
    EXPECT_FALSE(run.err.contains('\x07'));
    EXPECT_TRUE(run.err.contains("\\x1B]0;owned\\x07")) << run.err.toStdString();
    QFile report(t.file("r.csv"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray csv = report.readAll();
    EXPECT_TRUE(csv.contains(",\"'=1+2\",")) << csv.toStdString();
    EXPECT_EQ(csv.count(",failed,"), 2);
}

// A stop asked for while the run is busy with one huge message (reading and
// laying out an 80 MB subject takes several seconds) is obeyed within 2 s, and
// the run ends as stopped by the signal, never as a success.
TEST(BatchCommandLine, TheFirstTerminateStopsABusyRunWithinTwoSeconds) {
    test::TempFolder t;
    const QString source = t.write("huge.mbox", "From x Mon Jan  1 00:00:00 2024\n" +
                                                    message(QByteArray(80 << 20, 'x')) + "\n");
    const QString out = t.file("out");
    QProcess process;
    process.start(QStringLiteral(PENDREL_EXPORT_PROGRAM), {source, "--output", out, "--quiet"});
    ASSERT_TRUE(process.waitForStarted());
    QThread::msleep(1000);
    ASSERT_EQ(process.state(), QProcess::Running);
    QElapsedTimer stopping;
    stopping.start();
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    EXPECT_TRUE(process.waitForFinished(10000));
    EXPECT_LT(stopping.elapsed(), 2000);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 143);
    const QByteArray said = process.readAllStandardError();
    EXPECT_TRUE(said.contains("interrupted")) << said.toStdString();
    for (const QString& f : filesBelow(out))
        EXPECT_TRUE(f.endsWith(".pdf")) << f.toStdString(); // no temporary left behind
}

// With --items all a store's contact and appointment become PDFs of their own,
// named by the same rule, showing their kinds' lines; by default they are left out.
TEST(BatchCommandLine, AllItemsPrintsContactsAndAppointmentsAsTheirKinds) {
    test::TempFolder t;
    const QString store = kFixtures + "/pst/outlook-sample.pst";
    const Outcome run = runExport({store, "--output", t.file("out"), "--items", "all", "--quiet",
                                   "--report", t.file("r.csv")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList pdfs = QDir(t.file("out")).entryList({"*.pdf"});
    EXPECT_EQ(pdfs.size(), 16);
    const QStringList card = pdfs.filter(QRegularExpression("^Saqib Razzaq_\\d+\\.pdf$"));
    const QStringList meeting = pdfs.filter(QRegularExpression("^Weekly meeting_\\d+\\.pdf$"));
    ASSERT_EQ(card.size(), 1) << pdfs.join('\n').toStdString();
    ASSERT_EQ(meeting.size(), 1) << pdfs.join('\n').toStdString();
    const QString cardText = pdfText(t.file("out/") + card[0]);
    for (const char* shown : {"Full name:", "Mobile phone:", "3334443333", "Company:", "Aspose",
                              "E-mail:", "saqib.razzaq@xp.local"})
        EXPECT_TRUE(cardText.contains(shown)) << shown << " in " << cardText.toStdString();
    const QString meetingText = pdfText(t.file("out/") + meeting[0]);
    for (const char* shown : {"Start:", "End:", "Location:", "Room 5", "Show as:", "Busy"})
        EXPECT_TRUE(meetingText.contains(shown)) << shown << " in " << meetingText.toStdString();

    const Outcome mailOnly =
        runExport({store, "--output", t.file("mail"), "--quiet", "--report", t.file("mail.csv")});
    EXPECT_EQ(mailOnly.exitCode, 0);
    EXPECT_EQ(QDir(t.file("mail")).entryList({"*.pdf"}).size(), 14);
    QFile report(t.file("mail.csv"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(lines.contains(",left out,not mail: contact")) << lines.toStdString();
    EXPECT_TRUE(lines.contains(",left out,not mail: appointment")) << lines.toStdString();
}

// The sent time prints by the sender's clock, or the one chosen, and names its
// zone, whatever zone the machine is set to; a stored item keeps the offset of
// its Internet headers' Date; a Date that cannot be read prints as written.
TEST(BatchCommandLine, SentTimesNameTheirZoneWhateverTheMachinesZone) {
    test::TempFolder t;
    t.write("mail/late.eml",
            message("Late night", {})
                .replace("Mon, 1 Jan 2024 10:00:00 +0000", "Fri, 26 Sep 2014 01:27:34 -0300"));
    t.write("mail/odd.eml",
            message("Odd date", {})
                .replace("Mon, 1 Jan 2024 10:00:00 +0000", "the day after the storm"));
    const auto printed = [&](const QString& out, const QString& subject) {
        const QStringList pdfs = QDir(out).entryList({subject + "_*.pdf"}, QDir::Files, QDir::Name);
        QStringList texts;
        for (const QString& pdf : pdfs)
            texts << pdfText(out + "/" + pdf);
        return texts;
    };
    const QString tokyo = "Asia/Tokyo";
    const Outcome written = runExport({t.file("mail"), kFixtures + "/pst/outlook-sample.pst",
                                       "--output", t.file("written"), "--quiet"},
                                      tokyo);
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_TRUE(printed(t.file("written"), "Late night").join("").contains("01:27:34 (UTC-03:00)"));
    EXPECT_TRUE(
        printed(t.file("written"), "Odd date").join("").contains("the day after the storm"));
    // Received in the Inbox with the sender's Date; its copy in Sent Items has no
    // headers, so prints in UTC, said as such.
    const QStringList pst = printed(t.file("written"), "Multiple attachments");
    ASSERT_EQ(pst.size(), 2);
    // The seconds show, as the Date header has them.
    EXPECT_EQ(pst.filter(QRegularExpression(R"(04:51:\d\d \(UTC\+05:00\))")).size(), 1)
        << pst.join("\n").toStdString();
    EXPECT_EQ(pst.filter(QRegularExpression(R"(23:51:\d\d \(UTC\))")).size(), 1)
        << pst.join("\n").toStdString();

    for (const auto& [zone, shown] : {std::pair<QString, QString>{"utc", "04:27:34 (UTC)"},
                                      {"local", "13:27:34 (UTC+09:00)"}}) {
        const QString out = t.file("in-" + zone);
        const Outcome run = runExport(
            {t.file("mail/late.eml"), "--output", out, "--quiet", "--timezone", zone}, tokyo);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(printed(out, "Late night").join("").contains(shown)) << zone.toStdString();
    }
}

TEST(BatchCommandLine, BadUsageExitsWithTwoAndHelpIsShort) {
    const Outcome none = runExport({});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(none.err.contains("--help"));
    EXPECT_EQ(runExport({"a.pst", "--output", "o", "--attachments", "zip"}).exitCode, 2);
    const Outcome zone = runExport({"a.pst", "--output", "o", "--timezone", "Mars/Olympus"});
    EXPECT_EQ(zone.exitCode, 2);
    EXPECT_TRUE(zone.err.contains("--timezone")) << zone.err.toStdString();
    // Names and load files by Bates number need the numbers.
    for (const QStringList& unnumbered :
         {QStringList{"--name", "bates"}, QStringList{"--load-file", "l"}}) {
        const Outcome refused = runExport(QStringList{"a.pst", "--output", "o"} + unnumbered);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_TRUE(refused.err.contains("--bates")) << refused.err.toStdString();
    }
    const Outcome help = runExport({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: pendrel-export [options] SOURCE... --output DIR"));
    EXPECT_LT(help.out.count('\n'), 40);
    const Outcome version = runExport({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    for (const char* part : {"pendrel-export " PENDREL_VERSION "\n", "\nlibpff ", "\nGMime 3.",
                             "\nQt 6.", "\nQt WebEngine 6."})
        EXPECT_TRUE(version.out.contains(part)) << part << " in " << version.out.toStdString();
}

// Every spelling a GNU tool accepts gives the same run: values after a space,
// after "=" or attached to a short option, bundled short options, a long
// option shortened to a start only it has. --report - writes the report to
// standard output, and nothing else goes there.
TEST(BatchCommandLine, EverySpellingOfAnOptionGivesTheSameRun) {
    test::TempFolder t;
    const QString letter = t.write("mail/letter.eml", message("Spelled"));
    const QList<QStringList> spellings = {
        {letter, "--output", t.file("out"), "--jobs", "1", "--quiet", "--report", "-"},
        {letter, "--output=" + t.file("out"), "--jobs=1", "-q", "--report=-"},
        {letter, "-o", t.file("out"), "-j1", "-q", "--rep", "-"},
        {"-qj1", "-o" + t.file("out"), letter, "--out", t.file("out"), "--report", "-"},
    };
    QString first;
    for (const QStringList& arguments : spellings) {
        QDir(t.file("out")).removeRecursively();
        const Outcome run = runExport(arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments.join(' ').toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith("source,folder,subject,pdf,status,"))
            << run.out.toStdString();
        EXPECT_EQ(run.out.count('\n'), 2) << run.out.toStdString();
        EXPECT_EQ(run.err, "") << arguments.join(' ').toStdString();
        if (first.isEmpty())
            first = run.out;
        EXPECT_EQ(run.out, first) << arguments.join(' ').toStdString();
    }
    EXPECT_EQ(runExport({letter, "-o", t.file("out"), "--re", "-"}).exitCode, 2); // resume? report?
}

namespace {

// The records of a CSV report, each split into its fields (a quoted field may
// hold commas, quotes and line breaks).
QList<QStringList> csvRecords(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return test::csvRecords(QString::fromUtf8(file.readAll()));
}

// The lines of a report below its heading.
QList<QStringList> reportLines(const QString& path) {
    return csvRecords(path).mid(1);
}

} // namespace

// A folder as a user keeps mail: stores, an mbox, message files, a Thunderbird
// tree, a maildir, a picture and notes. Every message of every store is
// exported once, every other item and file has its line, the summary adds up
// to them all; a damaged store added costs only itself, and says so however
// quiet the run.
TEST(BatchCommandLine, EveryItemOfAFolderOfMailIsAccountedFor) {
    test::TempFolder t;
    const auto copy = [&](const QString& fixture, const QString& name) {
        QFile file(kFixtures + "/" + fixture);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return t.write(name, file.readAll());
    };
    const QString pst = copy("pst/outlook-sample.pst", "mail/Outlook.pst");
    copy("pst/sent-and-inbox.pst", "mail/stores/Sent.pst");
    copy("dbx/inbox-sample.dbx", "mail/Inbox.dbx");
    const QByteArray from = "From - Mon Jan  1 00:00:00 2024\n";
    t.write("mail/Archive.mbox", from + message("Boxed 1") + "\n" + from + message("Boxed 2"));
    t.write("mail/loose/one.eml", message("Loose 1"));
    t.write("mail/loose/two.eml", message("Loose 2"));
    copy("msg/unicode.msg", "mail/loose/unicode.msg");
    copy("msg/strange-date.msg", "mail/loose/dragged out");
    QFile tnef(kFixtures + "/tnef/two-files.tnef");
    EXPECT_TRUE(tnef.open(QIODevice::ReadOnly));
    t.write("mail/loose/winmail.eml",
            message("Wrapped", "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n",
                    "--b\nContent-Type: text/plain\n\nSee the files.\n--b\nContent-Type: "
                    "application/ms-tnef; name=winmail.dat\nContent-Transfer-Encoding: base64\n\n" +
                        tnef.readAll().toBase64() + "\n--b--\n"));
    t.write("mail/Local Folders/Inbox", from + message("Bird 1") + "\n" + from + message("Bird 2"));
    t.write("mail/Local Folders/Inbox.msf", "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n");
    t.write("mail/Local Folders/Inbox.sbd/Projects", from + message("Bird project"));
    t.write("mail/Maildir/cur/1700000001.M1P1.host:2,S", message("Seen"));
    t.write("mail/Maildir/new/1700000002.M2P2.host", message("Unseen"));
    QDir().mkpath(t.file("mail/Maildir/tmp"));
    t.write("mail/photo.jpg", "\xFF\xD8\xFF\xE0\0\x10JFIF picture");
    t.write("mail/notes.txt", "what is where\n");
    ASSERT_TRUE(QFile::link(pst, t.file("mail/again.pst")));

    // The items of each store, as read on their own.
    qint64 messages = 2 + 2 + 3 + 2 + 3; // mbox, .eml, Thunderbird, maildir, .msg and winmail
    qint64 notMail = 2;                  // the picture and the notes
    for (const QString& store : {pst, t.file("mail/stores/Sent.pst"), t.file("mail/Inbox.dbx")}) {
        const batch::ScannedSource source =
            batch::scanSource(store, {QStringLiteral(PENDREL_PROGRAM_DIR "/DBXToEML")});
        ASSERT_TRUE(source.failure.isEmpty());
        messages += qint64(source.messages.size());
        notMail += qint64(source.others.size());
    }
    const Outcome run = runExport({t.file("mail"), pst, "--output", t.file("out"), "--tree",
                                   "--jobs", "4", "--report", t.file("r.csv")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList pdfs = filesBelow(t.file("out"));
    EXPECT_EQ(pdfs.size(), messages) << pdfs.join('\n').toStdString();
    // The stores' folders each below their store's own, the mail folders as
    // they are.
    for (const char* folder :
         {"Outlook/Inbox/", "stores/Sent/Sent Items/", "Inbox/", "Archive/", "loose/",
          "Local Folders/Inbox/", "Local Folders/Inbox/Projects/", "Maildir/"})
        EXPECT_FALSE(pdfs.filter(QRegularExpression("^" + QRegularExpression::escape(folder) +
                                                    "[^/]+\\.pdf$"))
                         .isEmpty())
            << folder;

    const QList<QStringList> lines = reportLines(t.file("r.csv"));
    const qint64 givenTwice = 2; // the link inside the folder, and the store given again
    EXPECT_EQ(lines.size(), messages + notMail + givenTwice);
    QMap<QString, int> byStatus;
    QStringList reasons;
    for (const QStringList& line : lines) {
        ASSERT_EQ(line.size(), 18) << line.join(',').toStdString();
        ++byStatus[line[4]];
        if (line[4] == "left out")
            reasons << QFileInfo(line[0]).fileName() + ": " + line[5];
    }
    EXPECT_EQ(byStatus, (QMap<QString, int>{{"exported", int(messages)},
                                            {"left out", int(notMail + givenTwice)}}));
    EXPECT_TRUE(reasons.contains("photo.jpg: not mail: JPEG image"))
        << reasons.join('\n').toStdString();
    EXPECT_TRUE(reasons.contains("notes.txt: not mail: text"));
    EXPECT_TRUE(reasons.contains("again.pst: given twice: same file as " + pst));
    EXPECT_TRUE(reasons.contains("Outlook.pst: given twice: same file as " + pst));
    EXPECT_TRUE(reasons.contains("Sent.pst: not mail: contact"));
    EXPECT_EQ(reasons.filter(".msf").size(), 0); // an mbox's index is part of its folder
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("%1 exported, 0 already there, %2 left out (%3 given twice, %4 not mail), "
                       "0 failed")
            .arg(messages)
            .arg(notMail + givenTwice)
            .arg(givenTwice)
            .arg(notMail)))
        << run.err.toStdString();

    // The same with a damaged store beside two stores of one name, quietly, and
    // with the PDFs and the report written into the folder read (the report in
    // the output folder: anywhere else in a source it is refused): they are not
    // read back.
    QFile whole(pst);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    t.write("mail/Broken.pst", bytes.left(30000));
    const QString one = t.write("one/Outlook.pst", bytes);
    const QString two = t.write("two/Outlook.pst", bytes);
    const Outcome damaged =
        runExport({t.file("mail"), one, two, "--output", t.file("mail/again"), "--tree", "--quiet",
                   "--jobs", "4", "--report", t.file("mail/again/again.csv")});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_TRUE(damaged.err.contains(t.file("mail/Broken.pst") + " (Broken): The file"))
        << damaged.err.toStdString();
    EXPECT_FALSE(damaged.err.contains("exported")) << damaged.err.toStdString();
    const QStringList again = filesBelow(t.file("mail/again"));
    EXPECT_EQ(again.size(), messages + 2 * 14 + 1);
    // Three stores named Outlook, three Inbox folders of 8 messages each.
    for (const char* inbox : {"Outlook/Inbox/", "Outlook-2/Inbox/", "Outlook-3/Inbox/"})
        EXPECT_EQ(again
                      .filter(QRegularExpression("^" + QRegularExpression::escape(inbox) +
                                                 "[^/]+\\.pdf$"))
                      .size(),
                  8)
            << inbox;
    const QList<QStringList> after = reportLines(t.file("mail/again/again.csv"));
    QStringList failed;
    for (const QStringList& line : after) {
        ASSERT_GE(line.size(), 6) << line.join(',').toStdString();
        if (line[4] == "failed")
            failed << line.join(',');
    }
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].startsWith(t.file("mail/Broken.pst") + ",Broken,,,failed,"))
        << failed[0].toStdString();
    QStringList own;
    for (const QStringList& line : after) {
        if (line[5].startsWith("output of this run: "))
            own << line[5];
    }
    EXPECT_EQ(own, QStringList({"output of this run: the output folder"}));
    EXPECT_EQ(after.size(), messages + 2 * 14 + notMail + 2 * 2 + givenTwice - 1 + 1 + 1);
}

namespace {

QString toolOutput(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// "Key: value" of pdfinfo's answer.
QString infoLine(const QString& info, const QString& key) {
    const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(key) +
                                      QStringLiteral(":\\s*(.*)$"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(info);
    return m.hasMatch() ? m.captured(1).trimmed() : QStringLiteral("(none)");
}

} // namespace

// The same sources, options and version give the same PDFs, byte for byte, and
// the same report, with one page or two rendering at once and after a kill and a
// resume; each PDF says what it holds in its metadata, and none says when it
// was written.
TEST(BatchCommandLine, TheSameSourcesGiveTheSameBytesWhateverTheJobsAndAfterAResume) {
    test::TempFolder t;
    const QByteArray from = "From x Mon Jan  1 00:00:00 2024\n";
    const QString box = t.write(
        "in/Rates.mbox",
        from +
            "From: Ann Sender <ann@example.org>\nTo: bob@example.org\n"
            "Subject: Rates & <terms>\nDate: Fri, 26 Sep 2014 01:27:34 -0300\n"
            "Message-ID: <rates.1@example.org>\nMIME-Version: 1.0\n"
            "Content-Type: multipart/mixed; boundary=\"BB\"\n\n"
            "--BB\nContent-Type: text/plain\n\nSee attached.\n"
            "--BB\nContent-Type: text/plain; name=\"note.txt\"\n"
            "Content-Disposition: attachment; filename=\"note.txt\"\n\nA note.\n--BB--\n\n" +
            from + "From: bob@example.org\nSubject: Never dated\n\nNo date at all.\n");
    QStringList sources;
    for (const QString& name : QDir(kFixtures + "/pst").entryList({"*.pst"}, QDir::Files))
        sources << kFixtures + "/pst/" + name;
    sources << kFixtures + "/dbx/inbox-sample.dbx" << box;
    const QString out = t.file("out");
    const QStringList common = QStringList(sources) << "--output" << out << "--tree"
                                                    << "--attachments"
                                                    << "embed"
                                                    << "--embed-original"
                                                    << "--page-numbers"
                                                    << "--bates=DOC-:990:4"
                                                    << "--quiet";

    runExport(QStringList(common) << "--jobs"
                                  << "1"
                                  << "--report" << t.file("one.csv"));
    // The second run writes to the same path, so that the report's paths agree.
    ASSERT_TRUE(QDir().rename(out, t.file("first")));
    const QString first = t.file("first");

    QProcess killed;
    killed.start(QStringLiteral(PENDREL_EXPORT_PROGRAM), QStringList(common) << "--jobs"
                                                                             << "2");
    ASSERT_TRUE(killed.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (killed.state() == QProcess::Running && waited.elapsed() < 120000 &&
           filesBelow(out).filter(QRegularExpression("\\.pdf$")).size() < 8)
        QThread::msleep(20);
    ASSERT_EQ(killed.state(), QProcess::Running) << "the run ended before it could be killed";
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    killed.waitForFinished();
    runExport(QStringList(common) << "--jobs"
                                  << "2"
                                  << "--resume"
                                  << "--report" << t.file("two.csv"));

    const QStringList pdfs = filesBelow(first);
    ASSERT_GT(pdfs.size(), 40);
    EXPECT_EQ(filesBelow(out), pdfs);
    for (const QString& f : pdfs) {
        QFile a(first + "/" + f), b(out + "/" + f);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << f.toStdString();
        EXPECT_TRUE(a.readAll() == b.readAll()) << f.toStdString() << " differs";
    }
    const QList<QStringList> one = csvRecords(t.file("one.csv"));
    const QList<QStringList> two = csvRecords(t.file("two.csv"));
    ASSERT_EQ(two.size(), one.size());
    int skipped = 0;
    int exported = 0;
    for (qsizetype i = 0; i < one.size(); ++i) {
        // What the killed run finished, the resumed one finds done: the same
        // line but for its status.
        if (two[i].value(4) == "skipped") {
            ++skipped;
            EXPECT_EQ(two[i].mid(0, 4), one[i].mid(0, 4));
            EXPECT_EQ(two[i].mid(6), one[i].mid(6)); // pages and hash read from the file
            EXPECT_EQ(one[i].value(4), "exported");
        } else {
            exported += two[i].value(4) == "exported";
            EXPECT_EQ(two[i], one[i]);
        }
    }
    EXPECT_GE(skipped, 8);
    EXPECT_GT(exported, 0); // the resume exported the rest

    // Bates numbers run on from message to message in the report's order, one
    // per page; each page carries its own.
    qint64 next = 990;
    QString firstPdf;
    QString secondPage;
    for (const QStringList& line : one.mid(1)) { // after the heading
        const int pages = line.value(10).toInt();
        if (line.value(4) != "exported" || pages == 0) {
            EXPECT_EQ(line.value(14), "");
            continue;
        }
        EXPECT_EQ(line.value(14), QStringLiteral("DOC-%1").arg(next, 4, 10, QLatin1Char('0')));
        if (firstPdf.isEmpty() && pages > 1) {
            firstPdf = line.value(3);
            secondPage = QStringLiteral("DOC-%1").arg(next + 1, 4, 10, QLatin1Char('0'));
        }
        next += pages;
        EXPECT_EQ(line.value(15), QStringLiteral("DOC-%1").arg(next - 1, 4, 10, QLatin1Char('0')));
    }
    EXPECT_GT(next, 1000);
    ASSERT_FALSE(firstPdf.isEmpty());
    const QString stamped = toolOutput("pdftotext", {"-f", "2", "-l", "2", firstPdf, "-"});
    EXPECT_TRUE(stamped.contains("Page 2 of")) << stamped.toStdString();
    EXPECT_TRUE(stamped.contains(secondPage)) << stamped.toStdString();

    // A known message's metadata, in the information dictionary and in the XMP.
    const QStringList rates = pdfs.filter("Rates/Rates &");
    ASSERT_EQ(rates.size(), 1) << pdfs.join('\n').toStdString();
    const QString pdf = first + "/" + rates[0];
    const QString info = toolOutput("pdfinfo", {"-isodates", "-custom", pdf});
    EXPECT_EQ(infoLine(info, "Title"), "Rates & <terms>") << info.toStdString();
    EXPECT_EQ(infoLine(info, "Author"), "Ann Sender <ann@example.org>");
    EXPECT_EQ(infoLine(info, "Subject"), "Rates");
    EXPECT_EQ(infoLine(info, "MessageID"), "rates.1@example.org");
    EXPECT_EQ(infoLine(info, "Creator"), "pendrel-export " PENDREL_VERSION);
    EXPECT_EQ(infoLine(info, "Producer"), "Pendrel " PENDREL_VERSION);
    const QDateTime sent(QDate(2014, 9, 26), QTime(4, 27, 34), QTimeZone::utc());
    for (const char* key : {"CreationDate", "ModDate"}) {
        EXPECT_EQ(QDateTime::fromString(infoLine(info, key), Qt::ISODate).toUTC(), sent)
            << key << ": " << info.toStdString();
        // On the sender's own clock, as the message gives it.
        EXPECT_TRUE(infoLine(info, key).endsWith("-03")) << key << ": " << info.toStdString();
    }
    const QString xmp = toolOutput("pdfinfo", {"-meta", pdf});
    EXPECT_TRUE(xmp.contains(">Rates &amp; &lt;terms&gt;</rdf:li>")) << xmp.toStdString();
    EXPECT_TRUE(xmp.contains("<rdf:li>Ann Sender &lt;ann@example.org&gt;</rdf:li>"));
    EXPECT_TRUE(xmp.contains("<xmp:CreatorTool>pendrel-export " PENDREL_VERSION "<"));
    EXPECT_TRUE(xmp.contains("<pdf:Producer>Pendrel " PENDREL_VERSION "<"));
    const QRegularExpression created("<xmp:CreateDate>([^<]+)<");
    EXPECT_EQ(QDateTime::fromString(created.match(xmp).captured(1), Qt::ISODate).toUTC(), sent)
        << xmp.toStdString();
    EXPECT_EQ(toolOutput("qpdf", {"--show-attachment=note.txt", pdf}), "A note.");

    // A store's message names its Message-ID as the message file's does, without brackets.
    const QStringList stored = pdfs.filter("outlook-sample/Inbox/Multiple attachments");
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(infoLine(toolOutput("pdfinfo", {"-custom", first + "/" + stored[0]}), "MessageID"),
              "003c01cc306e$17006760$45013620$@razzaq@xp.local");

    // A message without a date has none, not the time of the export.
    const QStringList undated = pdfs.filter("Never dated");
    ASSERT_EQ(undated.size(), 1);
    const QString none = toolOutput("pdfinfo", {"-isodates", first + "/" + undated[0]});
    EXPECT_EQ(infoLine(none, "CreationDate"), "(none)") << none.toStdString();
    EXPECT_EQ(infoLine(none, "Title"), "Never dated");
}

// The report says of a known message who wrote it to whom and when, what it
// carried and what its PDF is (pages and hash, as the file on disk), in CSV and
// the same in JSON Lines; a line of no message leaves those fields empty.
// --page-numbers stamps every page as searchable text, the same bytes every run.
TEST(BatchCommandLine, TheReportDescribesEachMessageAndItsPdfAndPagesAreNumbered) {
    test::TempFolder t;
    QByteArray body;
    for (int i = 1; i <= 160; ++i)
        body += "Line " + QByteArray::number(i) + " of a long letter.\n";
    t.write("mail/long.eml",
            "From: Ann Sender <ann@example.org>\nTo: Bob <bob@example.org>, cy@example.org\n"
            "Subject: =Long letter\nDate: Fri, 26 Sep 2014 01:27:34 -0300\n"
            "Message-ID: <long.1@example.org>\nMIME-Version: 1.0\n"
            "Content-Type: multipart/mixed; boundary=\"BB\"\n\n"
            "--BB\nContent-Type: text/plain\n\n" +
                body +
                "--BB\nContent-Type: text/plain; name=\"note.txt\"\n"
                "Content-Disposition: attachment; filename=\"note.txt\"\n\nA note.\n"
                "--BB\nContent-Type: message/rfc822\n\n"
                "From: cy@example.org\nSubject: Inner\n\nInner text.\n--BB--\n");
    t.write("mail/notes.txt", "Not mail at all.\n");
    const auto exportTo = [&](const QString& out, const QString& report) {
        const Outcome run = runExport({t.file("mail"), "--output", out, "--quiet", "--page-numbers",
                                       "--report", t.file(report)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return QDir(out).entryList({"*.pdf"}, QDir::Files);
    };
    const QStringList pdfs = exportTo(t.file("a"), "r.csv");
    ASSERT_EQ(pdfs.size(), 1);
    const QString pdf = t.file("a") + "/" + pdfs[0];
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    const int pages = infoLine(toolOutput("pdfinfo", {pdf}), "Pages").toInt();
    ASSERT_GT(pages, 1);

    const QList<QStringList> csv = csvRecords(t.file("r.csv"));
    ASSERT_EQ(csv.size(), 3);
    EXPECT_EQ(csv[0],
              QString("source,folder,subject,pdf,status,reason,message_id,date,from,to,"
                      "pages,pdf_sha256,original_sha256,attachments,bates_first,bates_last,item,id")
                  .split(','));
    ASSERT_TRUE(csv[1].size() >= 18 && csv[2].size() >= 18);
    const QStringList letter = csv[1][4] == "exported" ? csv[1] : csv[2];
    const QStringList other = csv[1][4] == "exported" ? csv[2] : csv[1];
    EXPECT_EQ(letter.mid(2, 1), QStringList{"'=Long letter"}); // still no formula
    EXPECT_EQ(letter.mid(6, 10),
              QStringList({"long.1@example.org", "2014-09-26T01:27:34-03:00",
                           "Ann Sender <ann@example.org>", "Bob <bob@example.org>, cy@example.org",
                           QString::number(pages), sha, "", "2", "", ""}))
        << letter.join('|').toStdString();
    EXPECT_EQ(other.value(4), "left out");
    EXPECT_EQ(other.mid(6, 10), QStringList(10, QString()));
    // Each line says where it stands in the run and names its item for good.
    EXPECT_EQ(QSet<QString>({letter[16], other[16]}), QSet<QString>({"1", "2"}));
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{16}-[me][0-9]+$").match(letter[17]).hasMatch())
        << letter[17].toStdString();

    // The same fields in JSON Lines, and the same PDF bytes a second time.
    EXPECT_EQ(exportTo(t.file("b"), "r.jsonl"), pdfs);
    QFile second(t.file("b") + "/" + pdfs[0]);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_TRUE(second.readAll() == bytes);
    QFile jsonl(t.file("r.jsonl"));
    ASSERT_TRUE(jsonl.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = jsonl.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines, each ended
    QJsonObject json;
    for (const QByteArray& line : lines.mid(0, 2)) {
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(line, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        if (o["status"] == "exported")
            json = o;
        else
            EXPECT_TRUE(o["pages"].isNull() && o["attachments"].isNull() && o["date"] == "");
    }
    EXPECT_EQ(json["subject"], "=Long letter");
    EXPECT_EQ(json["message_id"], "long.1@example.org");
    EXPECT_EQ(json["date"], "2014-09-26T01:27:34-03:00");
    EXPECT_EQ(json["from"], "Ann Sender <ann@example.org>");
    EXPECT_EQ(json["to"], "Bob <bob@example.org>, cy@example.org");
    EXPECT_EQ(json["pages"], pages);
    EXPECT_EQ(json["pdf_sha256"], sha);
    const QJsonArray attachments = json["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(
        attachments[0].toObject(),
        QJsonObject(
            {{"name", "note.txt"},
             {"size", 7},
             {"sha256",
              QString(QCryptographicHash::hash("A note.", QCryptographicHash::Sha256).toHex())}}));
    EXPECT_EQ(attachments[1].toObject()["name"], "Inner");
    EXPECT_EQ(attachments[1].toObject()["size"], 0);
    EXPECT_EQ(attachments[1].toObject()["sha256"], "");

    // Each page's text ends with its own number, of the whole.
    for (int page = 1; page <= pages; ++page) {
        const QString text = toolOutput("pdftotext", {"-f", QString::number(page), "-l",
                                                      QString::number(page), "-layout", pdf, "-"})
                                 .simplified();
        EXPECT_TRUE(text.endsWith(QStringLiteral("Page %1 of %2").arg(page).arg(pages)))
            << page << ": " << text.right(200).toStdString();
    }
}

// --embed-original keeps the message each PDF was printed from inside it, as the
// PDF's source: a message file's bytes, an mbox message's own bytes, a .msg file
// whole, and for a store's item a message rebuilt from its properties that reads
// back to what the item holds.
TEST(BatchCommandLine, EachPdfHoldsTheMessageItWasPrintedFrom) {
    test::TempFolder t;
    const auto sha256 = [](const QByteArray& bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    };
    const auto fileBytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto show = [](const QString& pdf, const QString& key) {
        QProcess p;
        p.start("qpdf", {"--show-attachment=" + key, pdf});
        p.waitForFinished(30000);
        return p.readAllStandardOutput();
    };
    const auto onePdf = [&](const QString& folder) {
        const QStringList pdfs = filesBelow(folder).filter(QRegularExpression("\\.pdf$"));
        return pdfs.size() == 1 ? folder + "/" + pdfs[0] : QString();
    };

    // A message file, with an attachment of the same name: the original keeps it.
    const QByteArray eml =
        "From: Ann Sender <ann@example.org>\r\nTo: bob@example.org\r\nSubject: Kept\r\n"
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"BB\"\r\n\r\n"
        "--BB\r\nContent-Type: text/plain\r\n\r\nSee attached.\r\n"
        "--BB\r\nContent-Type: text/plain\r\n"
        "Content-Disposition: attachment; filename=\"original.eml\"\r\n\r\nNot "
        "it.\r\n--BB--\r\n";
    const QString emlFile = t.write("in/kept.eml", eml);
    Outcome run = runExport({emlFile, "--output", t.file("eml"), "--embed-original",
                             "--attachments", "embed", "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QString pdf = onePdf(t.file("eml"));
    ASSERT_FALSE(pdf.isEmpty());
    const QString listed = toolOutput("qpdf", {"--list-attachments", pdf});
    EXPECT_TRUE(listed.contains("original.eml ->")) << listed.toStdString();
    EXPECT_EQ(sha256(show(pdf, "original.eml")), sha256(eml));
    EXPECT_EQ(show(pdf, "original.eml (2)"), "Not it.");
    const QString objects = toolOutput("qpdf", {"--qdf", "--object-streams=disable", pdf, "-"});
    EXPECT_TRUE(objects.contains("/AFRelationship /Source"));
    EXPECT_TRUE(objects.contains("/Subtype /message#2frfc822"));
    EXPECT_TRUE(objects.contains(QRegularExpression("/AF \\[\\s*\\d+ 0 R\\s*\\]")));
    // Without the option the PDF holds no original.
    run = runExport({emlFile, "--output", t.file("plain"), "--quiet"});
    EXPECT_FALSE(
        toolOutput("qpdf", {"--list-attachments", onePdf(t.file("plain"))}).contains("original"));

    // Each message of an mbox: the bytes written for it, without its "From " line
    // or the blank line put before the next one, and a "From " line right after
    // a body (no blank line) starts a message all the same. A body that ends in a
    // blank line of its own keeps it; the last message has no blank line after it.
    const QList<QByteArray> written = {message("First"), message("Second", {}, "Its own body.\n"),
                                       message("Third", {}, "Ends in a blank line.\n\n"),
                                       message("Fourth", {}, "The end.\n")};
    const QString box =
        t.write("in/box.mbox", "From a Mon Jan  1 00:00:00 2024\n" + written[0] +
                                   "\nFrom b Mon Jan  1 00:00:01 2024\n" + written[1] +
                                   "From c Mon Jan  1 00:00:02 2024\n" + written[2] +
                                   "\nFrom d Mon Jan  1 00:00:03 2024\n" + written[3]);
    run = runExport({box, "--output", t.file("mbox"), "--embed-original", "--quiet", "--report",
                     t.file("mbox.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(filesBelow(t.file("mbox")).join(' '),
              "First_1.pdf Fourth_4.pdf Second_2.pdf Third_3.pdf");
    const QStringList subjects = {"First", "Second", "Third", "Fourth"};
    const QList<QStringList> boxLines = reportLines(t.file("mbox.csv"));
    EXPECT_EQ(boxLines.size(), written.size());
    for (const QStringList& line : boxLines) {
        SCOPED_TRACE(line.join('|').toStdString());
        const qsizetype i = subjects.indexOf(line.value(2));
        ASSERT_GE(i, 0);
        EXPECT_EQ(line.value(12), QString::fromLatin1(sha256(written[i])));
        EXPECT_EQ(show(t.file("mbox/%1_%2.pdf").arg(subjects[i]).arg(i + 1), "original.eml"),
                  written[i]);
    }

    // A .msg file: the file whole, as an Outlook message.
    const QString msg = kFixtures + "/msg/unicode.msg";
    run = runExport({msg, "--output", t.file("msg"), "--embed-original", "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    pdf = onePdf(t.file("msg"));
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(sha256(show(pdf, "original.msg")), sha256(fileBytes(msg)));
    EXPECT_TRUE(toolOutput("qpdf", {"--qdf", "--object-streams=disable", pdf, "-"})
                    .contains("/Subtype /application#2fvnd.ms-outlook"));

    // A store's first message, rebuilt, and the report says so.
    const QString pst = kFixtures + "/pst/sent-and-inbox.pst";
    run = runExport({pst, "--output", t.file("pst"), "--embed-original", "--quiet", "--report",
                     t.file("pst.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const batch::ScannedSource scanned = batch::scanSource(pst, {});
    ASSERT_FALSE(scanned.messages.empty());
    const mail::ItemContent item = scanned.messages[0].load();
    const QStringList first = filesBelow(t.file("pst")).filter(QRegularExpression("_1\\.pdf$"));
    ASSERT_EQ(first.size(), 1);
    const QByteArray rebuilt = show(t.file("pst/") + first[0], "original.eml");
    const mail::ItemContent back = readers::readEmlMessageData(rebuilt, "rebuilt");
    EXPECT_EQ(back.subject, item.subject) << rebuilt.toStdString();
    EXPECT_TRUE(back.senderName == item.senderName ||
                back.senderEmailAddress == item.senderEmailAddress)
        << rebuilt.toStdString();
    for (const QString& name : (item.to + ";" + item.cc).split(';', Qt::SkipEmptyParts))
        EXPECT_TRUE((back.to + back.cc).contains(name.trimmed())) << name.toStdString();
    EXPECT_FALSE(item.plainBody.simplified().isEmpty());
    EXPECT_EQ(back.plainBody.simplified(), item.plainBody.simplified());
    int exported = 0;
    int rebuiltLines = 0;
    for (const QStringList& line : csvRecords(t.file("pst.csv"))) {
        exported += line.value(4) == "exported";
        rebuiltLines += line.value(4) == "exported" &&
                        line.value(5).contains("original rebuilt from the store's properties");
    }
    EXPECT_GT(exported, 0);
    EXPECT_EQ(rebuiltLines, exported);
}

namespace {

// A report's lines after its heading, the output folder in each path named as
// `asFolder`, so that the reports of two folders compare.
QList<QStringList> linesOf(const QString& report, const QString& folder, const QString& asFolder) {
    QList<QStringList> lines = csvRecords(report).mid(1);
    for (QStringList& line : lines) {
        if (line.size() < 4) {
            ADD_FAILURE() << "a short line: " << line.join(',').toStdString();
            return {};
        }
        line[3].replace(folder, asFolder);
    }
    return lines;
}

// Exported or not, by the report's subject column, in the report's order.
QStringList subjectsWith(const QList<QStringList>& lines, const QString& status) {
    QStringList subjects;
    for (const QStringList& line : lines)
        if (line.value(4) == status)
            subjects << line.value(2);
    return subjects;
}

} // namespace

// One run split in three shards by GNU parallel, one shard killed on the way and
// run again with --resume, gives the whole run: the same files, byte for byte,
// and after merging the same report, ids and all.
TEST(BatchCommandLine, ThreeShardsThroughGnuParallelAreTheWholeRun) {
    test::TempFolder t;
    const QStringList sources = {kFixtures + "/pst/outlook-sample.pst",
                                 kFixtures + "/pst/sent-and-inbox.pst",
                                 kFixtures + "/dbx/inbox-sample.dbx"};
    const QString whole = t.file("whole");
    ASSERT_EQ(runExport(QStringList(sources) << "-o" << whole << "--tree"
                                             << "--quiet"
                                             << "--report" << t.file("whole.csv"))
                  .exitCode,
              0);

    const QString shards = t.file("shards");
    const QStringList shard = QStringList(sources) << "-o" << shards << "--tree"
                                                   << "--quiet"
                                                   << "--resume";
    QProcess killed;
    killed.start(QStringLiteral(PENDREL_EXPORT_PROGRAM), QStringList(shard) << "--shard"
                                                                            << "2/3");
    ASSERT_TRUE(killed.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (killed.state() == QProcess::Running && waited.elapsed() < 120000 &&
           filesBelow(shards).size() < 3)
        QThread::msleep(20);
    ASSERT_EQ(killed.state(), QProcess::Running) << "the shard ended before it could be killed";
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    killed.waitForFinished();

    QProcess parallel;
    parallel.start("parallel", QStringList{"-j3", "--halt", "never", PENDREL_EXPORT_PROGRAM}
                                   << shard << "--shard"
                                   << "{}/3"
                                   << "--report" << t.file("shard{}.csv") << ":::"
                                   << "1"
                                   << "2"
                                   << "3");
    ASSERT_TRUE(parallel.waitForFinished(300000));
    ASSERT_EQ(parallel.exitCode(), 0) << parallel.readAllStandardError().toStdString();

    const QStringList files = filesBelow(whole);
    ASSERT_GT(files.size(), 40);
    EXPECT_EQ(filesBelow(shards), files);
    for (const QString& f : files) {
        QFile a(whole + "/" + f), b(shards + "/" + f);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << f.toStdString();
        EXPECT_TRUE(a.readAll() == b.readAll()) << f.toStdString() << " differs";
    }

    const Outcome merged = runExport(
        {"--merge-reports", t.file("shard1.csv"), t.file("shard2.csv"), t.file("shard3.csv")});
    ASSERT_EQ(merged.exitCode, 0) << merged.err.toStdString();
    t.write("merged.csv", merged.out.toUtf8());
    const QList<QStringList> one = linesOf(t.file("whole.csv"), whole, whole);
    QList<QStringList> all = linesOf(t.file("merged.csv"), shards, whole);
    ASSERT_EQ(all.size(), one.size());
    int skipped = 0;
    for (qsizetype i = 0; i < one.size(); ++i) {
        // What the killed shard finished, its retry found done.
        if (all[i].value(4) == "skipped" && one[i].value(4) == "exported") {
            ++skipped;
            ASSERT_TRUE(all[i].size() >= 6 && one[i].size() >= 6) << "line " << i + 1;
            all[i][4] = one[i][4];
            all[i][5] = one[i][5];
        }
        EXPECT_EQ(all[i], one[i]) << "line " << i + 1;
    }
    EXPECT_GE(skipped, 1);
    QStringList ids;
    for (const QStringList& line : one)
        ids << line.value(17);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << "ids repeat";
}

// --dedup on an mbox holding every message of a folder file twice exports each
// once and names the first copy for the second, whichever shard sees which.
TEST(BatchCommandLine, DedupExportsEachMessageOnceInEveryShardSplit) {
    test::TempFolder t;
    const QString converted = t.file("converted");
    QDir().mkpath(converted);
    QProcess converter;
    converter.start(QFileInfo(QStringLiteral(PENDREL_EXPORT_PROGRAM)).absolutePath() + "/DBXToEML",
                    {kFixtures + "/dbx/inbox-sample.dbx", converted});
    ASSERT_TRUE(converter.waitForFinished(120000));
    QByteArray box;
    QStringList messages = QDir(converted).entryList({"*.eml"}, QDir::Files, QDir::Name);
    ASSERT_GE(messages.size(), 10);
    messages = messages.mid(0, 10);
    for (int copy = 0; copy < 2; ++copy)
        for (const QString& name : messages) {
            QFile file(converted + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            box += "From copy@example.org Mon Jan  1 00:00:00 2024\n";
            for (const QByteArray& line : file.readAll().replace("\r\n", "\n").split('\n'))
                box += (line.startsWith("From ") ? ">" + line : line) + '\n';
        }
    const QString mbox = t.write("twice.mbox", box);

    const QString whole = t.file("whole");
    ASSERT_EQ(
        runExport({mbox, "-o", whole, "--dedup", "--quiet", "--report", t.file("w.csv")}).exitCode,
        0);
    const QList<QStringList> lines = linesOf(t.file("w.csv"), whole, whole);
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(subjectsWith(lines, "exported").size(), 10);
    for (int i = 10; i < 20; ++i) {
        EXPECT_EQ(lines[i].value(4), "left out");
        EXPECT_EQ(lines[i].value(5), "duplicate of " + lines[i - 10].value(3));
    }
    const QStringList files = filesBelow(whole);
    EXPECT_EQ(files.size(), 10);

    for (const char* split : {"2", "3"}) {
        const QString shards = t.file(QString("shards") + split);
        for (int k = 1; k <= QString(split).toInt(); ++k)
            runExport({mbox, "-o", shards, "--dedup", "--quiet", "--shard",
                       QString("%1/%2").arg(k).arg(split)});
        EXPECT_EQ(filesBelow(shards), files) << split << " shards";
    }
}

// --folder and --since choose what a user would choose by hand from the whole
// run's report; what they leave out takes no number.
TEST(BatchCommandLine, FoldersAndDatesChooseAsByHandAndNumberOnlyWhatTheyChoose) {
    test::TempFolder t;
    const QString store = kFixtures + "/pst/outlook-sample.pst";
    runExport({store, "-o", t.file("all"), "--quiet", "--report", t.file("all.csv")});
    QStringList byHand;
    for (const QStringList& line : csvRecords(t.file("all.csv")).mid(1))
        if (line.value(4) == "exported" && line.value(1) == "outlook-sample/Inbox" &&
            line.value(7).left(10) >= "2011-06-22")
            byHand << line.value(2);
    ASSERT_GE(byHand.size(), 2);

    const Outcome run = runExport({store, "-o", t.file("chosen"), "--folder", "inbox/**", "--since",
                                   "2011-06-22", "--report", t.file("chosen.csv")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QStringList> lines = csvRecords(t.file("chosen.csv")).mid(1);
    EXPECT_EQ(subjectsWith(lines, "exported"), byHand);
    QStringList names = QDir(t.file("chosen")).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    QStringList numbers;
    for (const QString& name : names)
        numbers << name.section('_', -1).section('.', 0, 0);
    std::sort(numbers.begin(), numbers.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    ASSERT_FALSE(numbers.isEmpty());
    EXPECT_EQ(numbers.first(), "1");
    EXPECT_EQ(numbers.last(), QString::number(byHand.size()));
    for (const QStringList& line : lines) {
        if (line.value(4) == "left out" && line.value(5).startsWith("filtered")) {
            EXPECT_TRUE(line.value(5) == "filtered: in no folder --folder names" ||
                        line.value(5) == "filtered: before --since")
                << line.value(5).toStdString();
        }
    }
    EXPECT_TRUE(run.err.contains("filtered")) << run.err.toStdString();
}

// Where PDFs land and what the command line accepts.
#include "batch/choice/MessageOrder.h"
#include "batch/commandline/Options.h"
#include "batch/output/OutputNames.h"
#include "batch/report/Progress.h"
#include "batch/report/Report.h"
#include "batch/sources/StableIds.h"
#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace pendrel::batch;
using pendrel::printout::TimeZoneChoice;

namespace {

const QString kOut = QStringLiteral("/data/out");

} // namespace

TEST(BatchNaming, KeepsTheWindowsRuleForOrdinarySubjects) {
    EXPECT_EQ(pdfFileName("Quarterly report", 7), "Quarterly report_7.pdf");
    EXPECT_EQ(pdfFileName("Re: a/b? <c>", 2), "Re  a b   c _2.pdf");
    EXPECT_EQ(pdfFileName("", 1), "_1.pdf");
    EXPECT_EQ(pdfPath(kOut, "Inbox/Projects", false, "Hi", 3), "/data/out/Hi_3.pdf");
    EXPECT_EQ(pdfPath(kOut, "Inbox/Projects", true, "Hi", 3), "/data/out/Inbox/Projects/Hi_3.pdf");
}

TEST(BatchNaming, HostileSubjectsAndFoldersStayInsideTheOutputFolder) {
    const QString longSubject = QString(150, QChar(0x00E9)); // 300 bytes of UTF-8
    const QStringList subjects = {"..",        "../../etc/passwd", "/absolute",     "a\\..\\..\\b",
                                  "tab\there", "bell\x07\x1b[31m", "line\r\nbreak", longSubject,
                                  "."};
    const QStringList folders = {"..", ".", "", "../..", "a/../../b", "x\ny", longSubject};
    for (const QString& subject : subjects) {
        for (const QString& folder : folders) {
            const QString path = pdfPath(kOut, folder, true, subject, 12);
            EXPECT_TRUE(isInside(path, kOut)) << path.toStdString();
            const QStringList parts = path.mid(kOut.size() + 1).split('/');
            for (const QString& part : parts) {
                EXPECT_NE(part, "..");
                EXPECT_NE(part, ".");
                EXPECT_FALSE(part.isEmpty()) << path.toStdString();
                EXPECT_LE(part.toUtf8().size(), 255) << path.toStdString();
                for (const QChar c : part)
                    EXPECT_NE(c.category(), QChar::Other_Control) << path.toStdString();
            }
            EXPECT_TRUE(parts.last().endsWith("_12.pdf")) << path.toStdString();
        }
    }
}

TEST(BatchNaming, ALongNameKeepsItsNumberAndWholeCharacters) {
    const QString name = pdfFileName(QString(200, QChar(0x4E2D)), 1234); // 600 bytes
    EXPECT_TRUE(name.endsWith("_1234.pdf"));
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_FALSE(name.contains(QChar::ReplacementCharacter));
}

TEST(BatchNaming, AttachmentsAreSavedUnderTheirMessagesName) {
    EXPECT_EQ(attachmentFileName("/o/Hi_3.pdf", "budget.xlsx"), "Hi_3_budget.xlsx");
    EXPECT_EQ(attachmentFileName("/o/Hi_3.pdf", "../../x.sh"), "Hi_3_.. .. x.sh");
    EXPECT_EQ(attachmentFileName("/o/Hi_3.pdf", ""), "Hi_3_attachment");
    const QString longName = attachmentFileName("/o/Hi_3.pdf", QString(300, 'a') + ".docx");
    EXPECT_LE(longName.toUtf8().size(), 255);
    EXPECT_TRUE(longName.startsWith("Hi_3_"));
    EXPECT_TRUE(longName.endsWith(".docx"));
}

// Attachment and folder names follow the file-name rule: no invisible or
// hidden names.
TEST(BatchNaming, AttachmentAndFolderNamesHideNothing) {
    EXPECT_EQ(attachmentFileName("/o/Hi_3.pdf", QString::fromUtf8("in\u202Efdp\u200B.exe")),
              "Hi_3_in fdp .exe");
    EXPECT_EQ(safeFolderName(".git"), "_git");
    EXPECT_EQ(safeFolderName(QString::fromUtf8("\u2028")), "_");
    EXPECT_EQ(pdfFileName(".", 2), "__2.pdf");
}

// A subject of many megabytes is named correctly; a name whose cost grew with
// the square of the subject would not finish within the test's time limit.
TEST(BatchNaming, HugeSubjectsAndAttachmentNamesAreNamedAtOnce) {
    const QString subject = QString(20 * 1024 * 1024, QChar(0x00E9));
    const QString name = pdfFileName(subject, 9);
    EXPECT_EQ(name, QString(121, QChar(0x00E9)) + "_9.pdf"); // 242 + 6 bytes
    const QString attachment =
        attachmentFileName("/o/" + name, QString(2 * 1024 * 1024, 'a') + "_1.docx");
    EXPECT_LE(attachment.toUtf8().size(), 255);
    EXPECT_TRUE(attachment.endsWith("a_1.docx"));
    EXPECT_LE(safeFolderName(subject).toUtf8().size(), 255);
}

// One namespace for the PDFs and the attachments of a run: a second file that
// wants a name gets a suffix, and the suffixed name still fits.
TEST(BatchNaming, ATakenNameGetsASuffixThatFits) {
    NameReservations names;
    EXPECT_EQ(names.reserve("/o/s_2_t_1.pdf", 248), "/o/s_2_t_1.pdf");
    EXPECT_EQ(names.reserve("/o/s_2_t_1.pdf", 248), "/o/s_2_t_1-2.pdf");
    EXPECT_EQ(names.reserve("/o/s_2_t_1.pdf", 248), "/o/s_2_t_1-3.pdf");
    // A suffixed name wanted as it is in between is not given twice.
    EXPECT_EQ(names.reserve("/o/s_2_t_1-4.pdf", 248), "/o/s_2_t_1-4.pdf");
    EXPECT_EQ(names.reserve("/o/s_2_t_1.pdf", 248), "/o/s_2_t_1-5.pdf");
    EXPECT_EQ(names.reserve("/o/sub/s_2_t_1.pdf", 248), "/o/sub/s_2_t_1.pdf");
    const QString full = "/o/" + QString(250, 'n') + ".txt"; // 254 bytes
    EXPECT_EQ(names.reserve(full, 255), full);
    const QString second = names.reserve(full, 255);
    EXPECT_EQ(second, "/o/" + QString(249, 'n') + "-2.txt");
    EXPECT_EQ(names.reserve("/o/README", 255), "/o/README");
    EXPECT_EQ(names.reserve("/o/README", 255), "/o/README-2");
    // Broken UTF-16 that the file system gets as the same bytes is the same name.
    const QString broken = QString("/o/x") + QChar(0xD800) + ".txt";
    const QString alsoBroken = QString("/o/x") + QChar(0xD801) + ".txt";
    ASSERT_EQ(QFile::encodeName(broken), QFile::encodeName(alsoBroken));
    EXPECT_EQ(names.reserve(broken, 255), broken);
    EXPECT_EQ(names.reserve(alsoBroken, 255), QString("/o/x") + QChar(0xD801) + "-2.txt");
    // A suffix of such characters is counted as the file system gets them, so the
    // name still fits.
    const QString lone(QChar(0xDADA));
    const QString oddType = "/o/" + QString(250, 'k') + "." + lone.repeated(4);
    names.reserve(oddType, 255);
    EXPECT_LE(QFile::encodeName(names.reserve(oddType, 255).mid(3)).size(), 255);
}

// A report line's id: each file's messages and other items counted from 1 in
// the file's order, and a second file with the same bytes told apart from the
// first: two messages never share an id.
TEST(BatchStableIds, CountFromOneAndTellCopiesApart) {
    const pendrel::test::TempFolder t;
    const QString a = t.write("a.mbox", "From x\n\nsame bytes\n");
    const QString b = t.write("b.mbox", "From x\n\nsame bytes\n");
    StableIds ids;
    const QString first = ids.next(a, true);
    EXPECT_TRUE(first.endsWith("-m1")) << first.toStdString();
    EXPECT_EQ(ids.next(a, true), first.chopped(1) + "2");
    EXPECT_EQ(ids.next(a, false), first.chopped(2) + "e1");
    const QString copy = ids.next(b, true);
    EXPECT_NE(copy, first);
    EXPECT_TRUE(copy.endsWith("-m1")) << copy.toStdString();
}

TEST(BatchOptions, ReadsEveryOption) {
    const ParsedOptions p =
        parseOptions({"a.pst", "--output", "out", "--tree", "--resume", "--attachments=embed", "-j",
                      "3", "--quiet", "--report", "r.csv", "--timezone", "Europe/Berlin", "b.mbox"},
                     8);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    EXPECT_EQ(p.options.sources, QStringList({"a.pst", "b.mbox"}));
    EXPECT_EQ(p.options.output, "out");
    EXPECT_TRUE(p.options.tree);
    EXPECT_TRUE(p.options.resume);
    EXPECT_EQ(p.options.attachments, AttachmentMode::Embed);
    EXPECT_EQ(p.options.jobs, 3);
    EXPECT_TRUE(p.options.quiet);
    EXPECT_EQ(p.options.report, "r.csv");
    EXPECT_EQ(p.options.timeZone.kind, TimeZoneChoice::Kind::Zone);
    EXPECT_EQ(p.options.timeZone.zone.id(), "Europe/Berlin");
    EXPECT_EQ(parseOptions({"a", "-o", "o", "--timezone=UTC"}, 1).options.timeZone.kind,
              TimeZoneChoice::Kind::Utc);
    EXPECT_EQ(parseOptions({"a", "-o", "o", "--timezone", "local"}, 1).options.timeZone.kind,
              TimeZoneChoice::Kind::Local);
    const auto bates = [](const QString& value) {
        return parseOptions({"a", "-o", "o", "--bates", value}, 1)
            .options.bates.value_or(BatesNumbering{"?", -1, -1});
    };
    EXPECT_EQ(bates("ACME").label(0), "ACME000001");
    EXPECT_EQ(bates("ACME:7:2").label(94), "ACME101");
    EXPECT_TRUE(bates("ACME:7:2").fits(92)); // ACME99
    EXPECT_FALSE(bates("ACME:7:2").fits(93));
    EXPECT_EQ(bates("").label(0), "000001");
    EXPECT_EQ(bates("X (1) \\:0").label(0), "X (1) \\000000");

    const ParsedOptions defaults = parseOptions({"-o", "out", "--", "--odd-name.eml"}, 4);
    EXPECT_TRUE(defaults.error.isEmpty());
    EXPECT_EQ(defaults.options.jobs, 4);
    EXPECT_EQ(defaults.options.attachments, AttachmentMode::List);
    EXPECT_EQ(defaults.options.timeZone.kind, TimeZoneChoice::Kind::AsWritten);
    EXPECT_EQ(defaults.options.sources, QStringList({"--odd-name.eml"}));
}

// One run, however its options are spelled.
TEST(BatchOptions, ReadsEverySpellingAlike) {
    const auto read = [](const QStringList& arguments) {
        const ParsedOptions p = parseOptions(arguments, 8);
        EXPECT_EQ(p.error, "") << arguments.join(' ').toStdString();
        return QStringList{p.options.sources.join('|'), p.options.output,
                           QString::number(p.options.jobs), QString::number(p.options.quiet),
                           p.options.choice.folders.join('|')};
    };
    const QStringList expected = {"a.pst|-|--b.mbox", "out", "2", "1", "Inbox|Sent"};
    EXPECT_EQ(read({"a.pst", "-o", "out", "-j", "2", "-q", "--folder", "Inbox", "--folder=Sent",
                    "-", "--", "--b.mbox"}),
              expected);
    EXPECT_EQ(
        read({"-qj2", "-oout", "a.pst", "--fold", "Inbox", "--fo=Sent", "-", "--", "--b.mbox"}),
        expected);
    EXPECT_EQ(read({"--output=out", "--jobs=2", "--quiet", "a.pst", "--folder", "Inbox", "--folder",
                    "Sent", "-", "--", "--b.mbox"}),
              expected);
}

TEST(BatchOptions, RefusesWhatItCannotRun) {
    const QList<QStringList> bad = {{},
                                    {"a.pst"},
                                    {"--output", "out"},
                                    {"a.pst", "--output"},
                                    {"a.pst", "-o", "out", "--attachments", "zip"},
                                    {"a.pst", "-o", "out", "--paper", "a5"},
                                    {"a.pst", "-o", "out", "--jobs", "0"},
                                    {"a.pst", "-o", "out", "--jobs", "many"},
                                    {"a.pst", "-o", "out", "--timezone", "Mars/Olympus"},
                                    {"a.pst", "-o", "out", "--timezone", ""},
                                    {"a.pst", "-o", "out", "--bates", "A:1:2:3"},
                                    {"a.pst", "-o", "out", "--bates", "A:-1"},
                                    {"a.pst", "-o", "out", "--bates", "A:1:0"},
                                    {"a.pst", "-o", "out", "--bates", "Ä"},
                                    {"a.pst", "-o", "out", "--bates", "A:1000:3"},
                                    {"a.pst", "-o", "out", "--resume", "--overwrite"},
                                    {"a.pst", "-o", "out", "--shard", "4/3"},
                                    {"a.pst", "-o", "out", "--shard", "0/3"},
                                    {"a.pst", "-o", "out", "--shard", "3"},
                                    {"a.pst", "-o", "out", "--bates", "A", "--shard", "1/2"},
                                    {"a.pst", "-o", "out", "--since", "2021-13-01"},
                                    {"a.pst", "-o", "out", "--find", ""},
                                    {"--merge-reports"},
                                    {"a.pst", "-o", "out", "--re", "x"},
                                    {"a.pst", "-o", "out", "-jobs", "2"},
                                    {"a.pst", "-o", "out", "--colour"}};
    for (const QStringList& arguments : bad)
        EXPECT_FALSE(parseOptions(arguments, 2).error.isEmpty())
            << arguments.join(' ').toStdString();
    EXPECT_TRUE(parseOptions({"--help"}, 2).options.help);
}

TEST(BatchOptions, HelpNamesEveryOption) {
    const QString help = helpText();
    for (const char* option : {"--output", "--tree", "--resume", "--attachments", "--jobs",
                               "--quiet", "--report", "--timezone", "--bates", "--page-numbers",
                               "--embed-original", "--pdfa", "--items", "--help", "Exit status"})
        EXPECT_TRUE(help.contains(option)) << option;
    EXPECT_LT(help.count('\n'), 40);
}

TEST(BatchProgress, ShowsCountRateAndTimeLeft) {
    Counts counts;
    counts.exported = 40;
    counts.skipped = 5;
    counts.failed = 5;
    const QString line = progressLine(counts, 200, 10.0, 80);
    EXPECT_TRUE(line.startsWith("[#######.......................] 50/200 25%"))
        << line.toStdString();
    EXPECT_TRUE(line.contains("5.0 msg/s")) << line.toStdString();
    EXPECT_TRUE(line.contains("0:30 left")) << line.toStdString();
    // Never wider than the terminal leaves room for: the bar shrinks, then the
    // rate goes, then the time left, then the bar.
    for (const int columns : {200, 50, 40, 30, 20, 12, 5, 1}) {
        const QString fitted = progressLine(counts, 200, 10.0, columns);
        EXPECT_LT(fitted.size(), columns) << columns << ": " << fitted.toStdString();
        EXPECT_TRUE(fitted.contains("50/200") || columns < 12) << fitted.toStdString();
    }
    EXPECT_TRUE(progressLine(counts, 200, 10.0, 40).contains("left"));
    EXPECT_EQ(tenthLine(counts, 200, 10.0), "pendrel-export: 50/200 25%  5.0 msg/s  0:30 left");
    EXPECT_EQ(summaryLine(counts, 12.34),
              "40 exported, 5 already there, 0 left out, 5 failed in 12.3 s");
    counts.leftOut = 13;
    counts.leftOutWhy = {{"not mail", 12}, {"given twice", 1}};
    EXPECT_EQ(summaryLine(counts, 1),
              "40 exported, 5 already there, 13 left out (1 given twice, 12 not mail), 5 failed "
              "in 1.0 s");
    // An empty run is done, not a division by zero.
    EXPECT_TRUE(progressLine({}, 0, 0).contains("0/0 100%"));
}

TEST(BatchReport, QuotesFieldsThatWouldRunAsAFormulaAndEscapesControlCharacters) {
    EXPECT_EQ(csvField("plain"), "plain");
    EXPECT_EQ(csvField("a,b"), "\"a,b\"");
    EXPECT_EQ(csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    // Every record is one line, and a terminal shows a subject's escapes.
    EXPECT_EQ(csvField("two\r\nlines"), "two\\x0D\\x0Alines");
    EXPECT_EQ(csvField("\x1B]0;title\x07, \x1B[31mred"), "\"\\x1B]0;title\\x07, \\x1B[31mred\"");
    EXPECT_EQ(csvField("=1+2"), "\"'=1+2\"");
    EXPECT_EQ(csvField("=HYPERLINK(\"http://x\",\"y\")"),
              "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"");
    for (const char* start : {"+1", "-1", "@SUM(A1)"})
        EXPECT_EQ(csvField(start), "\"'" + QString(start) + "\"") << start;
    EXPECT_EQ(csvField("\t=1+2"), "\\x09=1+2");
    EXPECT_EQ(csvField("a=b"), "a=b");
}

// Nothing a subject holds reaches the terminal as a command to it.
TEST(BatchProgress, TerminalTextShowsEscapesInsteadOfObeyingThem) {
    const QString shown =
        terminalText(QString::fromUtf8("t\x1B]0;owned\x07 \x1B[31mred\u202Eeno\r\n"));
    EXPECT_EQ(shown, "t\\x1B]0;owned\\x07 \\x1B[31mred\\u{202E}eno\\x0D\\x0A");
    EXPECT_EQ(terminalText(QString::fromUtf8("Relatório ✓")), QString::fromUtf8("Relatório ✓"));
}

// Pages finish out of order; the report keeps the messages' order, and a line held
// for a message that never came is still written at the end.
TEST(BatchReport, LinesFollowTheMessagesOrderWhateverOrderTheyFinishIn) {
    pendrel::test::TempFolder t;
    const QString path = t.file("r.csv");
    const auto line = [](const char* subject) {
        return ReportLine{"s.pst", "Inbox", subject, {}, "exported", {}};
    };
    {
        Report report(path);
        report.add({"bad.pst", {}, {}, {}, "failed", "not a store"});
        report.add(3, line("third"));
        report.add(1, line("first"));
        report.add(2, line("second"));
        report.add(5, line("fifth"));
        report.finish();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_TRUE(lines[1].startsWith("bad.pst,"));
    EXPECT_TRUE(lines[2].contains(",first,"));
    EXPECT_TRUE(lines[3].contains(",second,"));
    EXPECT_TRUE(lines[4].contains(",third,"));
    EXPECT_TRUE(lines[5].contains(",fifth,"));
}

// Messages rendered out of order are finished in order, each starting after the
// pages of all before it; one that gives no PDF takes none and holds none back.
TEST(BatchMessageOrder, FinishesInNumberOrderAfterThePagesBeforeEach) {
    MessageOrder order;
    QList<std::pair<int, qint64>> finished; // message, its first page
    const auto taking = [&](int message, qint64 pages) {
        return [&finished, message, pages](qint64 first) {
            finished.append({message, first});
            return pages;
        };
    };
    order.settle(3, taking(3, 1));
    order.settle(2, {});
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(order.waiting(), 2u);
    order.settle(1, taking(1, 4));
    order.settle(4, taking(4, 2));
    EXPECT_EQ(finished, (QList<std::pair<int, qint64>>{{1, 0}, {3, 4}, {4, 5}}));
    EXPECT_EQ(order.waiting(), 0u);
}

// Folder globs as a user writes them: "*" within a folder, "**" through folders,
// the folder itself included, case as Outlook ignores it.
TEST(BatchChoice, FolderGlobsMatchAsWritten) {
    const auto matches = [](const char* glob, const char* folder) {
        return FolderPattern(glob).matches(folder);
    };
    EXPECT_TRUE(matches("Inbox/**", "Inbox"));
    EXPECT_TRUE(matches("Inbox/**", "inbox/Projects/2021"));
    EXPECT_FALSE(matches("Inbox/**", "Inbox2"));
    EXPECT_TRUE(matches("**/Projects", "archive/Inbox/Projects"));
    EXPECT_TRUE(matches("**/Projects", "Projects"));
    EXPECT_TRUE(matches("Inbox/*", "Inbox/Projects"));
    EXPECT_FALSE(matches("Inbox/*", "Inbox/Projects/2021"));
    EXPECT_TRUE(matches("Sent?Items", "Sent Items"));
    EXPECT_TRUE(matches("a+b (1)", "A+B (1)"));
    EXPECT_EQ(leftOutByFolder({{"Inbox/**"}, {}, {}, {}}, "archive/Inbox/x", "Inbox/x"),
              std::nullopt);
    EXPECT_TRUE(leftOutByFolder({{"Inbox"}, {}, {}, {}}, "archive/Sent", "Sent"));
}

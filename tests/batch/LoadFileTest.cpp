// A production's load files read back by a parser of the test's own and held
// against the PDFs on disk and the messages the test wrote: every document's
// Bates and family range, page count, digests, fields and text, and the same
// lists after a resumed run.
#include "support/CsvRecords.h"
#include "support/TempFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

using namespace pendrel;

namespace {

int runExport(const QStringList& arguments, QString* err = nullptr) {
    QProcess process;
    process.start(QStringLiteral(PENDREL_EXPORT_PROGRAM), arguments);
    process.waitForFinished(600000);
    if (err)
        *err = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pdfPages(const QString& pdf) {
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption);
    return pages.match(tool("pdfinfo", {pdf})).captured(1).toInt();
}

QString pageText(const QString& pdf, int page) {
    return tool("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString hex(const QByteArray& bytes, QCryptographicHash::Algorithm algorithm) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
}

// The delimited file as a platform reads it: BOM, CR LF lines, fields split on
// U+0014, each held between U+00FE marks (a doubled one inside is one), U+00AE
// standing for a line break. Each row by its field names.
QList<QHash<QString, QString>> readDat(const QByteArray& bytes, QStringList* names) {
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString());
    const auto fields = [](const QString& line) {
        QStringList out;
        for (const QString& raw : line.split(QChar(0x14))) {
            EXPECT_TRUE(raw.size() >= 2 && raw.front() == QChar(0xFE) && raw.back() == QChar(0xFE))
                << raw.toStdString();
            const QString inner = raw.mid(1, raw.size() - 2);
            // A lone mark inside would end the field where a platform reads it.
            EXPECT_FALSE(QString(inner).remove(QString(2, QChar(0xFE))).contains(QChar(0xFE)))
                << raw.toStdString();
            out << QString(inner)
                       .replace(QString(2, QChar(0xFE)), QString(QChar(0xFE)))
                       .replace(QChar(0xAE), QLatin1Char('\n'));
        }
        return out;
    };
    QList<QHash<QString, QString>> rows;
    if (lines.isEmpty())
        return rows;
    *names = fields(lines.takeFirst());
    for (const QString& line : std::as_const(lines)) {
        const QStringList values = fields(line);
        EXPECT_EQ(values.size(), names->size());
        QHash<QString, QString> row;
        for (qsizetype i = 0; i < names->size() && i < values.size(); ++i)
            row[names->at(i)] = values[i];
        rows << row;
    }
    return rows;
}

struct Written {
    QString path;
    QByteArray bytes;
    QString subject;
    QString date;
    QString cc;
    QString messageId;
    QString inReplyTo;
    QString bodyLine;
};

} // namespace

TEST(LoadFile, ReadBackAgreesWithThePdfsAndTheMessagesAndSurvivesResume) {
    const test::TempFolder dir;
    QList<Written> messages;
    const auto add = [&](const QString& name, const QString& subject, const QString& date,
                         const QString& dateHeader, const QString& cc, const QString& replyTo,
                         const QByteArray& body, const QString& bodyLine) {
        Written w{{}, {}, subject, date, cc, name + "@example.org", replyTo, bodyLine};
        QByteArray bytes = "From: Ann Sender <ann@example.org>\r\nTo: bob@example.org\r\n";
        if (!cc.isEmpty())
            bytes += "Cc: " + cc.toUtf8() + "\r\n";
        bytes += "Subject: =?UTF-8?B?" + subject.toUtf8().toBase64() +
                 "?=\r\nDate: " + dateHeader.toUtf8() + "\r\nMessage-ID: <" + w.messageId.toUtf8() +
                 ">\r\n";
        if (!replyTo.isEmpty())
            bytes += "In-Reply-To: " + replyTo.toUtf8() + "\r\n";
        bytes += "MIME-Version: 1.0\r\n" + body;
        w.bytes = bytes;
        w.path = dir.write("mail/" + name + ".eml", bytes);
        messages << w;
    };
    add("first", "Plain words", "2024-03-05T09:15:30+02:00", "Tue, 5 Mar 2024 09:15:30 +0200",
        "Carol <carol@example.org>", "<earlier@example.org>",
        "Content-Type: text/plain; charset=utf-8\r\n\r\nShort note.\r\n", "Short note.");
    QByteArray lines;
    for (int i = 1; i <= 180; ++i)
        lines += "Line " + QByteArray::number(i) + " of a long letter.\r\n";
    // A qualifier mark and a comma in the subject: the DAT doubles the one,
    // the OPT never sees either.
    add("second", QString::fromUtf8("Long, from \xC3\xBEorir"), "2024-03-06T23:00:00+00:00",
        "Wed, 6 Mar 2024 23:00:00 +0000", {}, {},
        "Content-Type: text/plain; charset=utf-8\r\n\r\n" + lines, "Line 180 of a long letter.");
    add("third", "Markup", "2024-03-07T08:00:00-05:00", "Thu, 7 Mar 2024 08:00:00 -0500", {}, {},
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
        "Content-Type: text/html; charset=utf-8\r\n\r\n<p>Seen <b>in</b> HTML</p>\r\n--b\r\n"
        "Content-Type: text/plain; name=\"note.txt\"\r\n"
        "Content-Disposition: attachment; filename=\"note.txt\"\r\n\r\nnoted\r\n--b--\r\n",
        "Seen in HTML");

    const QString out = dir.file("out");
    const QString load = dir.file("production");
    QStringList arguments;
    for (const Written& w : std::as_const(messages))
        arguments << w.path;
    // A copy of the first: left out, no document of its own.
    arguments << dir.write("mail/again.eml", messages[0].bytes);
    arguments += QStringList{"--output",
                             out,
                             "--load-file",
                             load,
                             "--custodian",
                             "Ann Custodian",
                             "--bates",
                             "ABC",
                             "--name",
                             "bates",
                             "--attachments",
                             "save",
                             "--dedup",
                             "--report",
                             dir.file("report.csv"),
                             "-q"};
    QString err;
    ASSERT_EQ(runExport(arguments + QStringList{"-j", "3"}, &err), 0) << err.toStdString();

    QStringList names;
    const QByteArray dat = readAll(load + "/loadfile.dat");
    const QList<QHash<QString, QString>> rows = readDat(dat, &names);
    EXPECT_EQ(names.join(','), "BEGBATES,ENDBATES,BEGATTACH,ENDATTACH,CUSTODIAN,FROM,TO,CC,BCC,"
                               "SUBJECT,DATESENT,MESSAGEID,INREPLYTO,FOLDER,SOURCE,FILENAME,"
                               "PAGECOUNT,SHA256,MD5,NATIVEPATH,TEXTPATH,PDFPATH");
    ASSERT_EQ(rows.size(), messages.size());
    const QStringList opt = QString::fromUtf8(readAll(load + "/loadfile.opt"))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    int next = 1; // the Bates count the next document starts at
    int optLine = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const QHash<QString, QString>& row = rows[i];
        const Written& w = messages[i];
        const QString pdf = load + "/" + QString(row["PDFPATH"]).replace('\\', '/');
        const int pages = pdfPages(pdf);
        ASSERT_GT(pages, 0) << pdf.toStdString();
        const QString first = QStringLiteral("ABC%1").arg(next, 6, 10, QLatin1Char('0'));
        const QString last = QStringLiteral("ABC%1").arg(next + pages - 1, 6, 10, QLatin1Char('0'));
        EXPECT_EQ(QDir::cleanPath(pdf), out + "/" + first + ".pdf");
        EXPECT_EQ(row["BEGBATES"], first);
        EXPECT_EQ(row["ENDBATES"], last);
        EXPECT_EQ(row["BEGATTACH"], first);
        EXPECT_EQ(row["ENDATTACH"], last);
        EXPECT_EQ(row["PAGECOUNT"], QString::number(pages));
        EXPECT_TRUE(pageText(pdf, 1).contains(first));
        EXPECT_TRUE(pageText(pdf, pages).contains(last));
        EXPECT_EQ(row["CUSTODIAN"], "Ann Custodian");
        EXPECT_EQ(row["FROM"], "Ann Sender <ann@example.org>");
        EXPECT_EQ(row["TO"], "bob@example.org");
        EXPECT_EQ(row["CC"], w.cc);
        EXPECT_EQ(row["BCC"], "");
        EXPECT_EQ(row["SUBJECT"], w.subject);
        EXPECT_EQ(row["DATESENT"], w.date);
        EXPECT_EQ(row["MESSAGEID"], w.messageId);
        EXPECT_EQ(row["INREPLYTO"], w.inReplyTo);
        EXPECT_EQ(row["FOLDER"], "");
        EXPECT_EQ(row["SOURCE"], w.path);
        EXPECT_EQ(row["FILENAME"], QFileInfo(w.path).fileName());
        EXPECT_EQ(row["SHA256"], hex(w.bytes, QCryptographicHash::Sha256));
        EXPECT_EQ(row["MD5"], hex(w.bytes, QCryptographicHash::Md5));
        EXPECT_EQ(row["NATIVEPATH"], "");
        EXPECT_EQ(row["TEXTPATH"], "TEXT\\" + first + ".txt");
        const QByteArray textBytes = readAll(load + "/TEXT/" + first + ".txt");
        EXPECT_TRUE(textBytes.startsWith("\xEF\xBB\xBF"));
        const QString text = QString::fromUtf8(textBytes.mid(3));
        EXPECT_TRUE(text.startsWith("From: Ann Sender <ann@example.org>\r\n"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("\r\nSubject: " + w.subject + "\r\n")) << text.toStdString();
        EXPECT_TRUE(text.contains(w.bodyLine)) << text.toStdString();
        // One OPT line per page, the break and the count on the first.
        for (int page = 0; page < pages; ++page, ++optLine) {
            ASSERT_LT(optLine, opt.size());
            const QStringList f = opt[optLine].split(',');
            ASSERT_EQ(f.size(), 7) << opt[optLine].toStdString();
            EXPECT_EQ(f[0], QStringLiteral("ABC%1").arg(next + page, 6, 10, QLatin1Char('0')));
            EXPECT_EQ(f[1], "out");
            EXPECT_EQ(f[2], row["PDFPATH"]);
            EXPECT_EQ(f[3], page == 0 ? "Y" : "");
            EXPECT_EQ(f[6], page == 0 ? QString::number(pages) : QString());
        }
        next += pages;
    }
    EXPECT_EQ(optLine, opt.size());
    EXPECT_TRUE(readAll(dir.file("report.csv")).contains("duplicate of item 1 of the report"));
    EXPECT_GT(rows[1]["PAGECOUNT"].toInt(), 1) << "the long letter should need several pages";
    // A saved attachment is named after its PDF's Bates name, and listed in the text.
    EXPECT_TRUE(readAll(out + "/" + rows[2]["BEGBATES"] + "_note.txt").startsWith("noted"));
    EXPECT_TRUE(readAll(load + "/TEXT/" + rows[2]["BEGBATES"] + ".txt")
                    .contains("\r\nAttachments: note.txt\r\n"));

    // A resumed run writes the middle PDF again, keeps the others, and lists
    // every document of the folder as the whole run did.
    const QByteArray optBytes = readAll(load + "/loadfile.opt");
    const QByteArray firstText = readAll(load + "/TEXT/ABC000001.txt");
    ASSERT_TRUE(QFile::remove(out + "/" + rows[1]["BEGBATES"] + ".pdf"));
    ASSERT_TRUE(QFile::remove(load + "/TEXT/ABC000001.txt"));
    ASSERT_EQ(runExport(arguments + QStringList{"--resume", "-j", "1"}, &err), 0)
        << err.toStdString();
    EXPECT_EQ(readAll(load + "/loadfile.dat"), dat);
    EXPECT_EQ(readAll(load + "/loadfile.opt"), optBytes);
    EXPECT_EQ(readAll(load + "/TEXT/ABC000001.txt"), firstText);
    EXPECT_TRUE(QFile::exists(out + "/" + rows[1]["BEGBATES"] + ".pdf"));

    // Named by its subject, the long letter's PDF has a comma in its name, which
    // the page list cannot hold: the run says so and fails, not a wrong path.
    const QString plain = dir.file("plain");
    EXPECT_EQ(runExport({messages[1].path, "-o", plain, "--load-file", plain + "-load", "--bates",
                         "X", "-q"},
                        &err),
              1);
    EXPECT_TRUE(err.contains("loadfile.opt leaves out")) << err.toStdString();
    EXPECT_EQ(readAll(plain + "-load/loadfile.opt"), QByteArray());
}

namespace {

// Every file below `root`, by its path there, with its bytes.
QMap<QString, QByteArray> filesBelow(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), readAll(path));
    }
    return files;
}

} // namespace

// A damaged PDF among them takes a slip sheet and goes beside as a native, and
// every note is on the line of the document it is about.
TEST(LoadFile, AttachmentDocumentsAreFamiliesNumberedAlikeWhateverTheJobsAndAfterResume) {
    const test::TempFolder dir;
    // A two-page PDF, a damaged one, a text and a file no page shows; each
    // message has two attachments, so a family's range is more than its last
    // member's.
    const QByteArray pdf = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                           "2 0 obj<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>endobj\n"
                           "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>endobj\n"
                           "4 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>endobj\n"
                           "trailer<</Root 1 0 R>>\n%%EOF\n";
    // It opens and lists its page, but the page's content names decode
    // parameters of the wrong kind, so it cannot be written out.
    const QByteArray damaged = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                               "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                               "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]"
                               "/Contents 4 0 R>>endobj\n"
                               "4 0 obj<</Length 5/Filter[/FlateDecode]/DecodeParms 7>>stream\n"
                               "BT ET\nendstream endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
    QByteArray blob;
    for (int i = 0; i < 1024; ++i)
        blob += char(i % 251);
    struct Attached {
        QString name;
        QByteArray type;
        QByteArray bytes;
        int pages;
        bool native;
    };
    const QList<QList<Attached>> families{
        {{"scan.pdf", "application/pdf", pdf, 2, false},
         {"damaged.pdf", "application/pdf", damaged, 1, true}},
        {{"notes.txt", "text/plain", "Words of the note.\r\n", 1, false},
         {"blob.bin", "application/octet-stream", blob, 1, true}}};
    QStringList sources;
    for (qsizetype i = 0; i < families.size(); ++i) {
        QByteArray bytes = "From: ann@example.org\r\nTo: bob@example.org\r\nSubject: Family " +
                           QByteArray::number(i) +
                           "\r\nDate: Tue, 5 Mar 2024 09:15:30 +0200\r\nMIME-Version: 1.0\r\n"
                           "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
                           "Content-Type: text/plain\r\n\r\nSee attached.\r\n";
        for (const Attached& a : families[i])
            bytes += "--b\r\nContent-Type: " + a.type +
                     "\r\nContent-Disposition: attachment; filename=\"" + a.name.toUtf8() +
                     "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + a.bytes.toBase64() +
                     "\r\n";
        sources << dir.write(QStringLiteral("mail/%1.eml").arg(i), bytes + "--b--\r\n");
    }
    const auto exportInto = [&](const QString& run, const QStringList& more) {
        QString err;
        EXPECT_EQ(runExport(sources +
                                QStringList{"-o", run + "/out", "--load-file", run + "/prod",
                                            "--custodian", "Ann", "--bates", "ABC", "--name",
                                            "bates", "--attachments", "documents", "--report",
                                            run + "/report.csv", "-q"} +
                                more,
                            &err),
                  0)
            << err.toStdString();
    };
    const QString one = dir.file("one");
    exportInto(one, {"-j", "1"});

    QStringList names;
    const QList<QHash<QString, QString>> rows =
        readDat(readAll(one + "/prod/loadfile.dat"), &names);
    ASSERT_EQ(rows.size(), 6);
    const QStringList opt = QString::fromUtf8(readAll(one + "/prod/loadfile.opt"))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const auto label = [](int n) {
        return QStringLiteral("ABC%1").arg(n, 6, 10, QLatin1Char('0'));
    };
    int next = 1;
    int optLine = 0;
    qsizetype row = 0;
    for (const QList<Attached>& family : families) {
        const qsizetype parentRow = row;
        const qsizetype lastRow = row + family.size();
        ASSERT_LT(lastRow, rows.size());
        for (qsizetype member = 0; member <= family.size(); ++member, ++row) {
            SCOPED_TRACE(row);
            const QHash<QString, QString>& r = rows[row];
            const QString path = one + "/prod/" + QString(r["PDFPATH"]).replace('\\', '/');
            const int pages = pdfPages(path);
            ASSERT_GT(pages, 0) << path.toStdString();
            EXPECT_EQ(QDir::cleanPath(path), one + "/out/" + label(next) + ".pdf");
            EXPECT_EQ(r["BEGBATES"], label(next));
            EXPECT_EQ(r["ENDBATES"], label(next + pages - 1));
            EXPECT_EQ(r["PAGECOUNT"], QString::number(pages));
            // Every member carries the whole family's range.
            EXPECT_EQ(r["BEGATTACH"], rows[parentRow]["BEGBATES"]);
            EXPECT_EQ(r["ENDATTACH"], rows[lastRow]["ENDBATES"]);
            for (int page = 0; page < pages; ++page, ++optLine) {
                ASSERT_LT(optLine, opt.size());
                const QStringList f = opt[optLine].split(',');
                ASSERT_EQ(f.size(), 7);
                EXPECT_EQ(f[0], label(next + page));
                EXPECT_EQ(f[3], page == 0 ? "Y" : "");
            }
            const QByteArray text = readAll(one + "/prod/TEXT/" + label(next) + ".txt");
            next += pages;
            if (member == 0) {
                // The message: its own page only, which still names its attachments.
                EXPECT_EQ(pages, 1);
                for (const Attached& a : family)
                    EXPECT_TRUE(pageText(path, 1).contains(a.name));
                EXPECT_EQ(r["NATIVEPATH"], "");
                continue;
            }
            const Attached& a = family[member - 1];
            EXPECT_EQ(pages, a.pages);
            EXPECT_EQ(r["FILENAME"], a.name);
            EXPECT_EQ(r["CUSTODIAN"], "Ann");
            EXPECT_EQ(r["SHA256"], hex(a.bytes, QCryptographicHash::Sha256));
            EXPECT_EQ(r["MD5"], hex(a.bytes, QCryptographicHash::Md5));
            EXPECT_TRUE(text.contains(a.name.toUtf8()));
            if (a.native) {
                const QString native = one + "/prod/" + QString(r["NATIVEPATH"]).replace('\\', '/');
                EXPECT_EQ(readAll(native), a.bytes) << native.toStdString();
                const QString slip = pageText(path, 1);
                EXPECT_TRUE(slip.contains(a.name) && slip.contains("native form"))
                    << slip.toStdString();
            } else {
                EXPECT_EQ(r["NATIVEPATH"], "");
            }
            if (a.name == "notes.txt") {
                EXPECT_TRUE(text.contains("Words of the note.")) << text.toStdString();
            }
        }
    }
    EXPECT_EQ(optLine, opt.size());
    // One report line per document, in the list's order, each with its own notes.
    const QList<QStringList> report =
        test::csvRecords(QString::fromUtf8(readAll(one + "/report.csv")));
    ASSERT_EQ(report.size(), 1 + rows.size());
    const qsizetype subjectAt = report[0].indexOf("subject");
    const qsizetype statusAt = report[0].indexOf("status");
    const qsizetype reasonAt = report[0].indexOf("reason");
    ASSERT_GE(std::min({subjectAt, statusAt, reasonAt}), 0);
    const QStringList subjects{"Family 0", "scan.pdf",  "damaged.pdf",
                               "Family 1", "notes.txt", "blob.bin"};
    for (qsizetype i = 0; i < subjects.size(); ++i) {
        const QStringList& line = report[i + 1];
        ASSERT_GT(line.size(), reasonAt);
        EXPECT_EQ(line[subjectAt], subjects[i]);
        EXPECT_EQ(line[statusAt], "exported");
        const QString reason = line[reasonAt];
        const bool message = subjects[i].startsWith("Family");
        EXPECT_EQ(reason.startsWith("attachment "), !message) << reason.toStdString();
        for (const QString& other : subjects) {
            if (other != subjects[i] && !other.startsWith("Family")) {
                EXPECT_FALSE(reason.contains(other)) << reason.toStdString();
            }
        }
    }
    EXPECT_TRUE(report[3][reasonAt].contains("; damaged.pdf: its pages could not be read ("))
        << report[3][reasonAt].toStdString();
    EXPECT_TRUE(report[3][reasonAt].endsWith("; produced in native form"));
    EXPECT_TRUE(report[6][reasonAt].contains("; blob.bin not shown: "))
        << report[6][reasonAt].toStdString();
    EXPECT_FALSE(report[5][reasonAt].contains(';')) << report[5][reasonAt].toStdString();

    // Four jobs give the same files; so does a resumed run that lost a member
    // and a message.
    const QString four = dir.file("four");
    exportInto(four, {"-j", "4"});
    const QMap<QString, QByteArray> expected = filesBelow(one + "/out");
    EXPECT_EQ(filesBelow(four + "/out"), expected);
    EXPECT_EQ(filesBelow(four + "/prod"), filesBelow(one + "/prod"));
    ASSERT_TRUE(QFile::remove(four + "/out/" + rows[1]["BEGBATES"] + ".pdf"));
    ASSERT_TRUE(QFile::remove(four + "/out/" + rows[2]["BEGBATES"] + ".pdf"));
    exportInto(four, {"-j", "4", "--resume"});
    EXPECT_EQ(filesBelow(four + "/out"), expected);
    EXPECT_EQ(filesBelow(four + "/prod"), filesBelow(one + "/prod"));

    // Shards' reports merge with every document's line, each after its message.
    QStringList reports{"--merge-reports"};
    for (const QString shard : {"1/2", "2/2"}) {
        const QString run = dir.file("shard" + shard.left(1));
        reports << run + ".csv";
        EXPECT_EQ(
            runExport(sources + QStringList{"-o", run, "--attachments", "documents", "--shard",
                                            shard, "--report", run + ".csv", "-q"}),
            0);
    }
    QProcess merge;
    merge.start(QStringLiteral(PENDREL_EXPORT_PROGRAM), reports);
    ASSERT_TRUE(merge.waitForFinished(60000));
    const QStringList merged = QString::fromUtf8(merge.readAllStandardOutput())
                                   .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(merged.size(), 1 + rows.size());
    for (qsizetype i = 0; i < subjects.size(); ++i)
        EXPECT_TRUE(merged[i + 1].contains("," + subjects[i] + ",")) << merged[i + 1].toStdString();
}

// The fixtures' store and message files as a production: every line of the
// list agrees with the PDF it names (pages, first and last number on its first
// and last page), the numbers run on without a gap, each family's range spans
// exactly its members, and a message file's hashes are those of its bytes.
TEST(LoadFile, TheFixturesAsAProductionAgreeWithTheirPdfs) {
    const test::TempFolder dir;
    const QString fixtures = QStringLiteral(PENDREL_FIXTURES_DIR);
    const QStringList msgs{fixtures + "/msg/unicode.msg", fixtures + "/msg/strange-date.msg"};
    QString err;
    ASSERT_EQ(runExport(QStringList{fixtures + "/pst/outlook-sample.pst"} + msgs +
                            QStringList{"-o", dir.file("out"), "--load-file", dir.file("prod"),
                                        "--custodian", "Ann", "--bates", "FX", "--name", "bates",
                                        "--attachments", "documents", "-q"},
                        &err),
              0)
        << err.toStdString();
    QStringList names;
    const QList<QHash<QString, QString>> rows =
        readDat(readAll(dir.file("prod/loadfile.dat")), &names);
    ASSERT_GE(rows.size(), 10);
    const auto label = [](int n) { return QStringLiteral("FX%1").arg(n, 6, 10, QLatin1Char('0')); };
    int next = 1;
    int pagesInAll = 0;
    int hashedFiles = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const QHash<QString, QString>& r = rows[i];
        const QString pdf = dir.file("prod/" + QString(r["PDFPATH"]).replace('\\', '/'));
        const int pages = pdfPages(pdf);
        ASSERT_GT(pages, 0) << pdf.toStdString();
        EXPECT_EQ(QFileInfo(pdf).fileName(), label(next) + ".pdf");
        EXPECT_EQ(r["BEGBATES"], label(next));
        EXPECT_EQ(r["ENDBATES"], label(next + pages - 1));
        EXPECT_EQ(r["PAGECOUNT"], QString::number(pages));
        EXPECT_TRUE(pageText(pdf, 1).contains(label(next)));
        EXPECT_TRUE(pageText(pdf, pages).contains(label(next + pages - 1)));
        EXPECT_TRUE(QFile::exists(dir.file("prod/TEXT/" + label(next) + ".txt")));
        // A family starts where its range starts and ends where it ends.
        const bool starts = i == 0 || rows[i - 1]["BEGATTACH"] != r["BEGATTACH"];
        const bool ends = i + 1 == rows.size() || rows[i + 1]["BEGATTACH"] != r["BEGATTACH"];
        EXPECT_EQ(starts, r["BEGATTACH"] == r["BEGBATES"]);
        EXPECT_EQ(ends, r["ENDATTACH"] == r["ENDBATES"]);
        if (starts && msgs.contains(r["SOURCE"])) {
            const QByteArray bytes = readAll(r["SOURCE"]);
            EXPECT_EQ(r["SHA256"], hex(bytes, QCryptographicHash::Sha256));
            EXPECT_EQ(r["MD5"], hex(bytes, QCryptographicHash::Md5));
            ++hashedFiles;
        }
        next += pages;
        pagesInAll += pages;
    }
    EXPECT_EQ(hashedFiles, msgs.size());
    const QStringList opt = QString::fromUtf8(readAll(dir.file("prod/loadfile.opt")))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(opt.size(), pagesInAll);
    EXPECT_EQ(QDir(dir.file("out")).entryList({"*.pdf"}, QDir::Files).size(), rows.size());
}

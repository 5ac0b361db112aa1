// The real pendrel-export's PDFs as they reach the disk, seen in a trace of its
// system calls: each is written under a temporary name, flushed, renamed into
// place, and its folder flushed after, so that a power loss leaves either the
// whole PDF or nothing under its name. And each PDF names who wrote the message
// as its author, the same in the information dictionary and in the XMP.
#include "support/TempFolder.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

using namespace pendrel;

namespace {

// One finished system call of the trace: who made it, its arguments as strace
// wrote them, its result, and its place in the order of the calls' ends.
struct Call {
    qsizetype at = 0;
    QString name;
    QString arguments;
    long long result = -1;
};

// The calls of a trace of `strace -f -y`, a call cut by another thread's
// ("<unfinished ...>" ... "<... name resumed>") joined up where it ended.
QList<Call> callsOf(const QByteArray& trace) {
    static const QRegularExpression whole(
        QStringLiteral("^(\\d+)\\s+(\\w+)\\((.*)\\)\\s+=\\s+(-?\\d+)"));
    static const QRegularExpression resumed(QStringLiteral("^(\\d+)\\s+<\\.\\.\\. \\w+ resumed>"));
    QHash<QString, QString> unfinished;
    QList<Call> calls;
    for (const QByteArray& raw : trace.split('\n')) {
        QString line = QString::fromUtf8(raw);
        const QString pid = line.section(QLatin1Char(' '), 0, 0);
        if (line.endsWith(QStringLiteral(" <unfinished ...>"))) {
            unfinished[pid] = line.chopped(17);
            continue;
        }
        if (const auto m = resumed.match(line); m.hasMatch())
            line = unfinished.take(pid) + line.mid(m.capturedEnd());
        if (const auto m = whole.match(line); m.hasMatch())
            calls.append({calls.size(), m.captured(2), m.captured(3), m.captured(4).toLongLong()});
    }
    return calls;
}

// The paths strace gives the call's descriptors ("7</out/x.part>"), in order.
QStringList descriptorPaths(const Call& call) {
    static const QRegularExpression fd(QStringLiteral("\\b\\d+<([^>]*)>"));
    QStringList paths;
    for (auto it = fd.globalMatch(call.arguments); it.hasNext();)
        paths << it.next().captured(1);
    return paths;
}

// The call's quoted strings (file names), in order.
QStringList quoted(const Call& call) {
    static const QRegularExpression text(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    QStringList texts;
    for (auto it = text.globalMatch(call.arguments); it.hasNext();)
        texts << it.next().captured(1);
    return texts;
}

struct Rename {
    qsizetype at = 0;
    QString from;
    QString to;
};

// Every rename that succeeded, with whole paths.
QList<Rename> renamesOf(const QList<Call>& calls) {
    QList<Rename> renames;
    for (const Call& call : calls) {
        if (call.result != 0)
            continue;
        const QStringList names = quoted(call);
        if (call.name == QStringLiteral("rename") && names.size() == 2) {
            renames.append({call.at, names[0], names[1]});
        } else if (call.name.startsWith(QStringLiteral("renameat")) && names.size() == 2) {
            const QStringList folders = descriptorPaths(call);
            if (folders.size() < 2)
                continue;
            const auto join = [](const QString& folder, const QString& name) {
                return name.startsWith(QLatin1Char('/')) ? name : folder + QLatin1Char('/') + name;
            };
            renames.append({call.at, join(folders[0], names[0]), join(folders[1], names[1])});
        }
    }
    return renames;
}

bool isFlush(const Call& call) {
    return call.result == 0 &&
           (call.name == QStringLiteral("fsync") || call.name == QStringLiteral("fdatasync"));
}

// What a PDF says of itself: its title and author in the information
// dictionary, and the author of its XMP packet.
struct Said {
    QString title;
    QString author;
    QString xmpAuthor;
};

Said saidBy(const QString& path) {
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    const auto text = [&](const char* key) {
        QPDFObjectHandle value = info.isDictionary() ? info.getKey(key) : QPDFObjectHandle();
        return value.isString() ? QString::fromStdString(value.getUTF8Value()) : QString();
    };
    Said said{text("/Title"), text("/Author"), {}};
    QPDFObjectHandle metadata = pdf.getRoot().getKey("/Metadata");
    if (!metadata.isStream())
        return said;
    const auto data = metadata.getStreamData(qpdf_dl_all);
    QXmlStreamReader xml(QByteArray(reinterpret_cast<const char*>(data->getBuffer()),
                                    static_cast<qsizetype>(data->getSize())));
    bool inCreator = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QStringLiteral("creator") &&
            xml.namespaceUri() == QStringLiteral("http://purl.org/dc/elements/1.1/"))
            inCreator = true;
        else if (inCreator && xml.isStartElement() && xml.name() == QStringLiteral("li"))
            said.xmpAuthor = xml.readElementText();
        else if (xml.isEndElement() && xml.name() == QStringLiteral("creator"))
            inCreator = false;
    }
    return said;
}

class WrittenPdfTest : public ::testing::Test {
protected:
    // One traced run for every test: the export's helper processes make it slow.
    static inline test::TempFolder* root = nullptr;
    static inline QByteArray trace;
    static inline int exitCode = -1;
    static inline QString err;

    static void SetUpTestSuite() {
        root = new test::TempFolder;
        const auto mail = [](const QByteArray& from, const QByteArray& subject) {
            return "From: " + from + "\nTo: ann@example.org\nSubject: " + subject +
                   "\nDate: Mon, 1 Jan 2024 10:00:00 +0000\n\nHello.\n";
        };
        root->write("mail/1.eml", mail("bob@example.org", "Bare address"));
        root->write("mail/2.eml", mail("\"bob@example.org\" <bob@example.org>", "Address as name"));
        root->write("mail/3.eml", mail("\"BOB@example.org\" <bob@example.org>", "Capital name"));
        root->write("mail/4.eml", mail("Bob Smith <bob@example.org>", "Full name"));
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            return;
        QProcess run;
        run.start(strace, {"-f", "-qq", "-y", "-s", "0", "--seccomp-bpf", "-e", "signal=none", "-e",
                           "trace=openat,openat2,write,pwrite64,fsync,fdatasync,rename,renameat,"
                           "renameat2,syncfs,close",
                           "-o", root->file("trace"), PENDREL_EXPORT_PROGRAM, root->file("mail"),
                           "--output", root->file("out"), "--quiet", "--jobs", "1"});
        run.waitForFinished(600000);
        exitCode = run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
        err = QString::fromUtf8(run.readAllStandardError());
        QFile file(root->file("trace"));
        if (file.open(QIODevice::ReadOnly))
            trace = file.readAll();
    }

    static void TearDownTestSuite() {
        delete root;
        root = nullptr;
    }

    // The PDFs the run left, by their whole paths.
    static QStringList pdfs() {
        QStringList found;
        QDirIterator it(root->file("out"), {"*.pdf"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QFileInfo(it.next()).canonicalFilePath();
        found.sort();
        return found;
    }
};

TEST_F(WrittenPdfTest, EachPdfIsFlushedBeforeItTakesItsNameAndItsFolderAfter) {
    ASSERT_FALSE(trace.isEmpty()) << "no trace: strace is needed for this test";
    ASSERT_EQ(exitCode, 0) << err.toStdString();
    const QStringList written = pdfs();
    ASSERT_EQ(written.size(), 4);
    const QList<Call> calls = callsOf(trace);
    QStringList renamed;
    for (const Rename& rename : renamesOf(calls)) {
        if (!rename.to.endsWith(QStringLiteral(".pdf")))
            continue;
        SCOPED_TRACE(rename.to.toStdString());
        renamed << QFileInfo(rename.to).canonicalFilePath();
        qsizetype lastWrite = -1;
        qsizetype flushed = -1;
        bool folderFlushed = false;
        for (const Call& call : calls) {
            const QString path = descriptorPaths(call).value(0);
            if (call.at < rename.at && path == rename.from &&
                (call.name == QStringLiteral("write") || call.name == QStringLiteral("pwrite64")) &&
                call.result > 0)
                lastWrite = call.at;
            // The file's own descriptor, or the whole file system it is on.
            if (call.at < rename.at && call.at > lastWrite && lastWrite >= 0 &&
                ((isFlush(call) && path == rename.from) ||
                 (call.name == QStringLiteral("syncfs") && call.result == 0)))
                flushed = call.at;
            if (call.at > rename.at && isFlush(call) && path == QFileInfo(rename.to).absolutePath())
                folderFlushed = true;
        }
        EXPECT_GE(lastWrite, 0) << "no write to " << rename.from.toStdString();
        EXPECT_GT(flushed, lastWrite) << "renamed into place without a flush after its last write";
        EXPECT_TRUE(folderFlushed) << "its folder was not flushed after the rename";
    }
    renamed.sort();
    EXPECT_EQ(renamed, written);
}

TEST_F(WrittenPdfTest, TheAuthorIsTheSendersNameAndAddressOrTheAddressAlone) {
    ASSERT_EQ(exitCode, 0) << err.toStdString();
    QStringList authors;
    for (const QString& pdf : pdfs()) {
        const Said said = saidBy(pdf);
        EXPECT_EQ(said.xmpAuthor, said.author) << said.title.toStdString();
        authors << said.title + QStringLiteral(": ") + said.author;
    }
    authors.sort();
    EXPECT_EQ(
        authors,
        QStringList({"Address as name: bob@example.org", "Bare address: bob@example.org",
                     "Capital name: bob@example.org", "Full name: Bob Smith <bob@example.org>"}));
}

} // namespace

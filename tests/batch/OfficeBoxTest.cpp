// Office attachments are converted in a closed box: the real pendrel-export
// with --attachments append on documents built to reach the network and local
// files, to cost past any bound, and killed in the middle; and the converter
// itself, ending a document's whole box at its limit.
#include "batch/render/OfficeBox.h"

#include "batch/output/RunFolder.h"
#include "batch/render/OfficeConversion.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace pendrel;

namespace {

const QString kFixtures = QStringLiteral(PENDREL_FIXTURES_DIR);

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A listener on the machine's loopback that counts who connects to it.
class Listener {
public:
    Listener() {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(socket_, 64);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(socket_); }
    int port() const { return port_; }
    int connections() const {
        int count = 0;
        for (int client; (client = ::accept(socket_, nullptr, nullptr)) >= 0; ++count)
            ::close(client);
        return count;
    }

private:
    int socket_ = -1;
    int port_ = 0;
};

// The hostile documents of make-office-shapes.py, written into `folder`.
void makeShapes(const QString& folder, int port, const QString& marker, int plain = 0) {
    QProcess make;
    make.start("python3", {kFixtures + "/office/make-office-shapes.py", folder,
                           QString::number(port), marker, QString::number(plain)});
    ASSERT_TRUE(make.waitForFinished(120000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
}

QByteArray messageWith(const QStringList& paths) {
    QByteArray text = "From: a@example.org\nTo: b@example.org\nSubject: Papers\nDate: Mon, 1 Jan "
                      "2024 10:00:00 +0000\nMIME-Version: 1.0\nContent-Type: multipart/mixed; "
                      "boundary=outer\n\n--outer\nContent-Type: text/plain\n\nSee attached.\n";
    for (const QString& path : paths) {
        const QByteArray name = QFileInfo(path).fileName().toUtf8();
        text += "--outer\nContent-Type: application/octet-stream; name=\"" + name +
                "\"\nContent-Disposition: attachment; filename=\"" + name +
                "\"\nContent-Transfer-Encoding: base64\n\n" + readFile(path).toBase64() + "\n";
    }
    return text + "--outer--\n";
}

QProcessEnvironment environmentWith(const QString& name, const QString& value) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(name, value);
    return environment;
}

QJsonObject
exportAppending(const test::TempFolder& t, const QString& source,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(PENDREL_EXPORT_PROGRAM, {source, "--output", t.file("out"), "--attachments",
                                           "append", "--quiet", "--report", t.file("r.jsonl")});
    process.waitForFinished(300000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(readFile(t.file("r.jsonl")).trimmed()).object();
}

// The processes of the run named, from their environment (see RunFolder.h).
QStringList processesOfRun(const QString& name) {
    QStringList found;
    const QByteArray entry = QByteArray(batch::kRunVariable) + '=' + name.toLatin1();
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        if (pid.toInt() > 0 && readFile("/proc/" + pid + "/environ").split('\0').contains(entry))
            found << QString::fromLatin1(readFile("/proc/" + pid + "/comm")).trimmed();
    }
    return found;
}

// The same once processes being ended have gone (a few seconds at most).
QStringList processesLeftOfRun(const QString& name) {
    QStringList found = processesOfRun(name);
    for (int i = 0; i < 60 && !found.isEmpty(); ++i) {
        QThread::msleep(50);
        found = processesOfRun(name);
    }
    return found;
}

} // namespace

// A linked picture over http and from a local file in a .docx, the same in an
// .odt, in a flat ODF text named .odt and in HTML named .docx: each converts
// with its text, the listener on the loopback sees no connection and the
// marker picture beside the source is in no page. A spreadsheet and a
// presentation beside them convert as their own kinds.
TEST(OfficeBox, HostileDocumentsReachNoNetworkAndNoLocalFile) {
    const test::TempFolder t;
    Listener listener;
    QImage marker(64, 64, QImage::Format_RGB32);
    marker.fill(Qt::red);
    ASSERT_TRUE(marker.save(t.file("marker.png")));
    makeShapes(t.file("shapes"), listener.port(), t.file("marker.png"));
    const QStringList shapes = {"linked.docx", "http.odt",  "flat.odt",
                                "html.docx",   "sheet.ods", "deck.odp"};
    QStringList paths;
    for (const QString& shape : shapes)
        paths << t.file("shapes/" + shape);
    const QString source = t.write("m.eml", messageWith(paths));

    const QJsonObject line = exportAppending(t, source);
    EXPECT_EQ(line["status"].toString(), "exported");
    EXPECT_EQ(line["reason"].toString().toStdString(), "");
    const QString pdf = line["pdf"].toString();
    const QString text = run("pdftotext", {pdf, "-"});
    for (const char* word : {"Linkeddocx words", "Httpodt words", "Flatodt words", "Htmldocx words",
                             "Sheetcell words", "Slidedeck words"})
        EXPECT_TRUE(text.contains(word)) << word << " in " << text.toStdString();
    // Two heading lines and no picture.
    EXPECT_EQ(run("pdfimages", {"-list", pdf}).trimmed().split('\n').size(), 2)
        << run("pdfimages", {"-list", pdf}).toStdString();
    EXPECT_EQ(listener.connections(), 0);
}

// A zip bomb and two million paragraphs end at their limit, are embedded with
// the reason and have a page in their place, and neither holds back the
// message or the document beside them.
TEST(OfficeBox, DocumentsPastTheirBoundAreEndedAndEmbedded) {
    const test::TempFolder t;
    makeShapes(t.file("shapes"), 9, t.file("none.png"));
    const QString source =
        t.write("m.eml", messageWith({t.file("shapes/bomb.docx"), t.file("shapes/paragraphs.docx"),
                                      kFixtures + "/office/lighthouse.docx"}));

    const QJsonObject line = exportAppending(t, source);
    EXPECT_EQ(line["status"].toString(), "exported");
    const QString reason = line["reason"].toString();
    for (const char* name : {"bomb.docx", "paragraphs.docx"}) {
        const QString said =
            reason.section(QString(name) + " not appended: ", 1).section("; ", 0, 0);
        // Which limit a document meets first depends on how LibreOffice reads it.
        EXPECT_TRUE(said.startsWith("the conversion passed its limit of") ||
                    said.startsWith("LibreOffice ended while converting it") ||
                    said.startsWith("LibreOffice could not convert it"))
            << name << ": " << reason.toStdString();
    }
    // The message, a page in the place of each document that gave none, and
    // the one beside them.
    EXPECT_EQ(line["pages"].toInt(), 4) << reason.toStdString();
    const QString text = run("pdftotext", {line["pdf"].toString(), "-"});
    EXPECT_TRUE(text.contains("seven brass lanterns"));
    EXPECT_TRUE(text.contains("Attachment 1: bomb.docx")) << text.toStdString();
    EXPECT_TRUE(text.contains("not shown: it could not be converted; embedded"));
}

// Without a box nothing is converted: neither without bubblewrap nor where it
// cannot make its namespaces; the document goes in whole with the reason.
TEST(OfficeBox, WithoutABoxNothingIsConverted) {
    const test::TempFolder t;
    const QString bin = t.file("bin");
    QDir().mkpath(bin);
    QFile::link("/usr/bin/soffice", bin + "/soffice");
    const QString source = t.write("m.eml", messageWith({kFixtures + "/office/lighthouse.docx"}));
    QProcessEnvironment environment = environmentWith("PATH", bin);

    QJsonObject line = exportAppending(t, source, environment);
    EXPECT_EQ(line["reason"].toString().toStdString(),
              "lighthouse.docx not appended: the box for LibreOffice cannot be made: bubblewrap "
              "(bwrap) is not installed; embedded");

    const QString refused = t.write("bin/bwrap", "#!/bin/sh\necho 'bwrap: No permissions to "
                                                 "creating new namespace' >&2\nexit 1\n");
    QFile::setPermissions(refused, QFile::ReadOwner | QFile::ExeOwner);
    QDir(t.file("out")).removeRecursively();
    line = exportAppending(t, source, environment);
    EXPECT_EQ(line["reason"].toString().toStdString(),
              "lighthouse.docx not appended: the box for LibreOffice cannot be made (bwrap: No "
              "permissions to creating new namespace); embedded");
    // The letter, and the page in the document's place that says why.
    EXPECT_EQ(line["pages"].toInt(), 2);
}

// A run killed with SIGKILL while a document converts: after the next start no
// process of it (LibreOffice's box, the web engine's helpers) and no temporary
// folder of it is left.
TEST(OfficeBox, AKilledRunLeavesNothingAfterTheNextStart) {
    const test::TempFolder t;
    makeShapes(t.file("shapes"), 9, t.file("none.png"));
    const QString source = t.write("m.eml", messageWith({t.file("shapes/paragraphs.docx")}));
    QDir().mkpath(t.file("tmp"));
    const QProcessEnvironment environment = environmentWith("TMPDIR", t.file("tmp"));
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(PENDREL_EXPORT_PROGRAM,
                {source, "--output", t.file("one"), "--attachments", "append", "--quiet"});
    ASSERT_TRUE(first.waitForStarted());
    const QString pid = QString::number(first.processId());
    const QByteArray stat = readFile("/proc/" + pid + "/stat");
    const QString name =
        pid + '-' + QString::fromLatin1(stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19));
    // Until LibreOffice converts in its box.
    for (int i = 0; i < 600 && !processesOfRun(name).contains("soffice.bin"); ++i)
        QThread::msleep(50);
    const QStringList running = processesOfRun(name);
    ASSERT_TRUE(running.contains("soffice.bin")) << running.join(' ').toStdString();
    EXPECT_TRUE(running.filter("WebEngine").size() > 0) << running.join(' ').toStdString();
    first.kill();
    first.waitForFinished();

    QProcess next;
    next.setProcessEnvironment(environment);
    next.start(PENDREL_EXPORT_PROGRAM,
               {t.write("plain.eml", messageWith({})), "--output", t.file("two"), "--quiet"});
    ASSERT_TRUE(next.waitForFinished(120000));
    EXPECT_EQ(next.exitCode(), 0);
    EXPECT_EQ(processesLeftOfRun(name).join(' ').toStdString(), "");
    EXPECT_EQ(QDir(t.file("tmp"))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                  .join(' ')
                  .toStdString(),
              "");
}

// A document past its time ends its whole box, LibreOffice with it, and the
// next document is converted in a fresh one.
TEST(OfficeBox, ADocumentPastItsTimeEndsItsBoxAndTheNextGetsAFreshOne) {
    const test::TempFolder t;
    makeShapes(t.file("shapes"), 9, t.file("none.png"));
    batch::OfficeConversion::Settings settings =
        batch::OfficeConversion::forRun(batch::OfficeConversion::findProgram(), 1);
    settings.scratch = t.file("scratch");
    settings.base = std::chrono::seconds(3);
    // The time limit, not the memory limit, is what this document meets.
    settings.memoryBytes = 8ll << 30;
    QStringList outcomes;
    {
        batch::OfficeConversion conversion(settings);
        ASSERT_EQ(conversion.refusal("docx"), "");
        const auto keep = [&](const QByteArray& pdf, const QString& failure) {
            outcomes << (failure.isEmpty() ? QString::fromLatin1(pdf.left(5)) : failure);
        };
        conversion.convert(readFile(t.file("shapes/paragraphs.docx")), "docx", keep);
        for (int i = 0; i < 1200 && outcomes.size() < 1; ++i) {
            conversion.poll();
            QThread::msleep(25);
        }
        ASSERT_EQ(outcomes.value(0).toStdString(), "the conversion passed its limit of 3.25 s");
        EXPECT_EQ(processesLeftOfRun(batch::ownRunName()).join(' ').toStdString(), "");
        conversion.convert(readFile(kFixtures + "/office/lighthouse.docx"), "docx", keep);
        for (int i = 0; i < 1200 && conversion.pending() > 0; ++i) {
            conversion.poll();
            QThread::msleep(25);
        }
    }
    EXPECT_EQ(outcomes.value(1).toStdString(), "%PDF-");
    EXPECT_FALSE(QFileInfo::exists(t.file("scratch")));
}

// Debian splits LibreOffice: a kind of document whose part is not installed is
// refused with the package that reads it.
TEST(OfficeBox, AKindWhosePartIsNotInstalledIsRefusedWithItsPackage) {
    const test::TempFolder t;
    const QString program = t.write("office/program/soffice");
    t.write("office/program/libswlo.so");
    EXPECT_EQ(batch::officebox::missingComponent(program, "docx"), "");
    EXPECT_EQ(batch::officebox::missingComponent(program, "xls"),
              "LibreOffice's spreadsheet (libreoffice-calc-nogui) is not installed");
    EXPECT_EQ(batch::officebox::missingComponent(program, "pptx"),
              "LibreOffice's presentation (libreoffice-impress-nogui) is not installed");
}

// The next run clears only what runs that died left: the folder of a run still
// going (two exports at once) stays.
TEST(OfficeBox, OnlyTheFoldersOfDeadRunsAreRemoved) {
    const test::TempFolder t;
    const QString parent = QString::number(::getppid());
    const QByteArray stat = readFile("/proc/" + parent + "/stat");
    const QString live =
        parent + '-' +
        QString::fromLatin1(stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19));
    for (const QString& name : {live, batch::ownRunName(), QString("999999999-12"), parent + "-1"})
        t.write("pendrel-run-" + name + "/office/box-1/in/1.docx", "x");
    batch::clearLeftoversOfDeadRuns(t.path());
    QStringList kept = QDir(t.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList expected = {"pendrel-run-" + live, "pendrel-run-" + batch::ownRunName()};
    kept.sort();
    expected.sort();
    EXPECT_EQ(kept.join(' ').toStdString(), expected.join(' ').toStdString());

    // The documents wait in the run's folder: one found there open to others is
    // closed before anything is written into it.
    const QString open = t.file("open");
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_TRUE(QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther));
    EXPECT_TRUE(batch::makePrivateFolder(open));
    EXPECT_FALSE(QFileInfo(open).permissions().testAnyFlags(QFile::ReadOther | QFile::ExeOther));
}

// Volatile formulas and clock fields print what the sender saw, the same in
// every run: the results stored in the spreadsheet, and the text stored with
// the date and time fields of a Word text and an OpenDocument text.
TEST(OfficeBox, StoredResultsAndFieldsPrintTheSameInEveryRun) {
    const test::TempFolder shapes;
    makeShapes(shapes.path(), 9, shapes.file("none.png"));
    const QString source =
        shapes.write("m.eml", messageWith({shapes.file("volatile.xlsx"), shapes.file("dated.docx"),
                                           shapes.file("dated.odt")}));
    QStringList texts;
    for (int run = 0; run < 2; ++run) {
        const test::TempFolder t;
        const QJsonObject line = exportAppending(t, source);
        EXPECT_FALSE(line["reason"].toString().contains("not appended"))
            << line["reason"].toString().toStdString();
        texts << ::run("pdftotext", {line["pdf"].toString(), "-"});
    }
    EXPECT_EQ(texts[0].toStdString(), texts[1].toStdString());
    QStringList lines;
    for (const QString& text : texts[0].split('\n', Qt::SkipEmptyParts))
        lines << text.trimmed(); // a page begins with a form feed

    for (const char* stored :
         {"Volatilexlsx words", "424242.5", "12345.25", "23456", "7", "Dateddocx words",
          "2001-02-03", "04:05:06", "Datedodt words", "2/3/01"})
        EXPECT_TRUE(lines.contains(stored)) << stored << " in " << texts[0].toStdString();
}

// LibreOffice in the box prints with the printouts' fonts and no others: a
// document asking for a font the machine has, but the program's set has not,
// gets one of the set.
TEST(OfficeBox, ADocumentPrintsWithTheProgramsFontsOnly) {
    test::TempFolder t;
    const QString document = t.write(
        "serif.docx", "<html><body><p style=\"font-family: 'DejaVu Serif'\">Words in a serif "
                      "face</p></body></html>");
    const QString source = t.write("message.eml", messageWith({document}));
    const QString liberation =
        t.write("liberation.conf", "<?xml version=\"1.0\"?><fontconfig>"
                                   "<dir>/usr/share/fonts/truetype/liberation2</dir>"
                                   "<cachedir prefix=\"xdg\">fontconfig</cachedir></fontconfig>");
    const QJsonObject line =
        exportAppending(t, source, environmentWith("PENDREL_FONT_CONFIG", liberation));
    ASSERT_EQ(line["status"].toString(), "exported");
    const QString fonts = run("pdffonts", {line["pdf"].toString()});
    EXPECT_TRUE(fonts.contains("Liberation")) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains("DejaVu")) << fonts.toStdString();
}

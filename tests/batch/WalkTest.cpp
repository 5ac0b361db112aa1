// A folder source as an unpacked archive or a shared folder may hold it: links
// to anywhere and special files. The real program names each in its report and
// never opens what lies outside the source (strace is the witness); what cannot
// be read is a failure. And a large mbox message is read in pieces, not whole.
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace pendrel;

namespace {

struct Outcome {
    int exitCode = -1; // -1: killed, or did not end within two minutes
    QString err;
};

// The program, behind `wrapper` (strace, unshare) when given. A run that does
// not end in two minutes is killed: a FIFO opened would wait for ever.
Outcome runExport(const QStringList& wrapper, const QStringList& arguments) {
    QProcess process;
    QStringList command = wrapper;
    command << QStringLiteral(PENDREL_EXPORT_PROGRAM) << arguments;
    process.start(command.takeFirst(), command);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

// The report's lines by source path: "status: reason", or "status: subject"
// for an exported message.
QMap<QString, QString> reportLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (const QChar c : QString::fromUtf8(file.readAll())) {
        if (c == '"')
            quoted = !quoted; // a doubled quote inside comes back as none: enough here
        else if (c == ',' && !quoted)
            fields << std::exchange(field, {});
        else if (c == '\n' && !quoted)
            fields << std::exchange(field, {}), records << std::exchange(fields, {});
        else if (c != '\r')
            field += c;
    }
    QMap<QString, QString> lines;
    if (records.isEmpty())
        return lines;
    const QStringList heading = records.takeFirst();
    const auto at = [&](const QStringList& r, const char* name) {
        return r.value(heading.indexOf(QLatin1String(name)));
    };
    for (const QStringList& r : records)
        lines.insert(at(r, "source"),
                     at(r, "status") + ": " +
                         (at(r, "status") == "exported" ? at(r, "subject") : at(r, "reason")));
    return lines;
}

QByteArray message(const QByteArray& subject) {
    return "From: a@example.org\nTo: b@example.org\nSubject: " + subject +
           "\nDate: Mon, 1 Jan 2024 10:00:00 +0000\n\nHello.\n";
}

bool link(const QString& target, const QString& at) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
}

// A socket file at `path` (bound from its folder: a socket's path is short).
bool plantSocket(const QString& path) {
    const QString before = QDir::currentPath();
    QDir::setCurrent(QFileInfo(path).path());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    QDir::setCurrent(before);
    return bound;
}

// The paths the traced processes opened, from strace's lines
// `123 openat(AT_FDCWD, "/a/b", O_RDONLY) = 3`.
QStringList openedPaths(const QString& log) {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression opened(
        QStringLiteral("open(?:at2?)?\\((?:[^,]*, )?\"([^\"]*)\""));
    QStringList paths;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (const auto m = opened.match(QString::fromUtf8(line)); m.hasMatch())
            paths << m.captured(1);
    return paths;
}

} // namespace

// Each kind of link and special file, in a folder and in a maildir's folders:
// only the link that stays inside is followed; the run ends (no FIFO waits),
// names every one, and opens nothing outside the source, not even with
// --embed-original, which would carry what it read into the PDF.
TEST(BatchWalk, TheWalkStaysInsideItsSourceAndOpensNoSpecialFile) {
    test::TempFolder t;
    const QString outside = t.write("outside/secret.eml", message("Outside secret"));
    const QString src = t.file("src");
    t.write("src/a.eml", message("Inside A"));
    t.write("src/zz/b.eml", message("Inside B"));
    t.write("src/md/new/2.host", message("In the maildir"));
    QDir().mkpath(t.file("src/md/cur"));
    QDir().mkpath(t.file("src/md/tmp"));
    const QMap<QString, QString> links = {
        {"to-b", "zz/b.eml"}, {"out-file", outside},        {"out-parent", ".."},
        {"out-root", "/"},    {"out-proc", "/proc/self"},   {"self", "."},
        {"loop", "loop"},     {"dangling", "nothing-here"}, {"md/cur/1.host", outside}};
    for (auto l = links.begin(); l != links.end(); ++l)
        ASSERT_TRUE(link(l.value(), src + "/" + l.key())) << l.key().toStdString();
    ASSERT_EQ(::mkfifo(QFile::encodeName(src + "/fifo").constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(src + "/md/tmp/fifo").constData(), 0600), 0);
    ASSERT_TRUE(plantSocket(src + "/socket"));
    // Only root may make a device, and not in every container.
    const auto device = [&](const char* name, mode_t kind, dev_t number) {
        return ::mknod(QFile::encodeName(src + "/" + name).constData(), kind | 0600, number) == 0;
    };
    const bool character = device("null", S_IFCHR, makedev(1, 3));
    const bool block = device("loop0", S_IFBLK, makedev(7, 0));

    // Where tracing is not allowed (ptrace refused in some containers) the
    // report is still checked; only the witness of the opens is missing.
    const QString log = t.file("strace.log");
    const QStringList strace = {"strace", "-f", "-qq", "-e", "trace=open,openat,openat2",
                                "-o",     log};
    QProcess probe;
    probe.start(strace.first(), QStringList(strace.mid(1)) << "true");
    const bool traced = probe.waitForFinished(30000) && probe.exitCode() == 0;
    const Outcome run = runExport(traced ? strace : QStringList(),
                                  {src, "--output", t.file("out"), "--report", t.file("r.csv"),
                                   "--embed-original", "--quiet"});
    ASSERT_NE(run.exitCode, -1) << "the run did not end";
    EXPECT_EQ(run.exitCode, 1) << "a link that leads nowhere is a failure";

    QMap<QString, QString> expected = {
        {"a.eml", "exported: Inside A"},
        {"to-b", "exported: Inside B"},
        {"zz/b.eml", "left out: given twice: same file as " + src + "/to-b"},
        {"out-file", "left out: link out of the source: it leads to " + outside},
        {"out-parent", "left out: link out of the source: it leads to .."},
        {"out-root", "left out: link out of the source: it leads to /"},
        {"out-proc", "left out: link out of the source: it leads to /proc/self"},
        {"self", "left out: given twice: same folder as " + src},
        {"loop", "failed: the link leads nowhere: loop (Too many levels of symbolic links)"},
        {"dangling", "failed: the link leads nowhere: nothing-here (No such file or directory)"},
        {"fifo", "left out: not mail: a FIFO (named pipe)"},
        {"socket", "left out: not mail: a socket"},
        {"md/cur/1.host", "left out: link out of the source: it leads to " + outside},
        {"md/new/2.host", "exported: In the maildir"},
        {"md/tmp/fifo", "left out: not mail: a FIFO (named pipe)"}};
    if (character)
        expected.insert("null", "left out: not mail: a character device");
    if (block)
        expected.insert("loop0", "left out: not mail: a block device");
    QMap<QString, QString> found;
    const QMap<QString, QString> lines = reportLines(t.file("r.csv"));
    for (auto l = lines.begin(); l != lines.end(); ++l)
        found.insert(QDir(src).relativeFilePath(l.key()), l.value());
    EXPECT_EQ(found, expected);

    // Nothing outside the source was opened, by any path, nor any planted
    // entry left out; the program's own libraries, fonts and /proc are its own.
    QStringList never = {t.file("outside"), QFileInfo(t.file("outside")).canonicalFilePath()};
    for (auto e = expected.begin(); e != expected.end(); ++e)
        if (!e.value().startsWith("exported") && !e.value().contains("given twice"))
            never << src + "/" + e.key();
    if (!traced)
        GTEST_SKIP() << "strace cannot trace here: the opens are not checked";
    const QStringList opened = openedPaths(log);
    ASSERT_GT(opened.size(), 20) << "strace saw no opens";
    for (const QString& path : opened)
        for (const QString& forbidden : never)
            EXPECT_FALSE(path == forbidden || path.startsWith(forbidden + "/"))
                << path.toStdString();
}

// A folder or file that cannot be read is a failure line with the system's
// reason, not silence. Root reads everything, so as root the run goes into a
// user namespace, where root's files are its own but its powers are gone.
TEST(BatchWalk, WhatCannotBeReadIsAFailure) {
    test::TempFolder t;
    t.write("src/ok.eml", message("Readable"));
    t.write("src/locked/hidden.eml", message("Hidden"));
    const QString closed = t.write("src/closed.eml", message("Closed"));
    ASSERT_EQ(::chmod(QFile::encodeName(t.file("src/locked")).constData(), 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0), 0);
    QStringList wrapper;
    if (::geteuid() == 0) {
        wrapper = {"unshare", "--user", "--map-user=1000", "--map-group=1000"};
        QProcess probe;
        probe.start("unshare", QStringList(wrapper.mid(1)) << "true");
        if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
            GTEST_SKIP() << "root without user namespaces cannot be refused a folder";
    }
    const Outcome run = runExport(wrapper, {t.file("src"), "--output", t.file("out"), "--report",
                                            t.file("r.csv"), "--quiet"});
    ::chmod(QFile::encodeName(t.file("src/locked")).constData(), 0700);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QMap<QString, QString> lines = reportLines(t.file("r.csv"));
    EXPECT_EQ(lines.value(t.file("src/ok.eml")), "exported: Readable");
    EXPECT_EQ(lines.value(t.file("src/locked")),
              "failed: the folder cannot be read: Permission denied");
    EXPECT_EQ(lines.value(closed), "failed: the file cannot be read: Permission denied");
    EXPECT_EQ(lines.size(), 3);
}

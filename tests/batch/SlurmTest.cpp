// The Slurm job array of --shard runs that docs/BATCH.md gives, submitted as
// written to a one-machine cluster started here from Debian's slurm-wlm and
// munge: its own key, socket, ports on loopback and state in a temporary
// folder. The shards' folder and merged report are one whole run's.
#include "support/TempFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace pendrel;

namespace {

const QString kFixtures = QStringLiteral(PENDREL_FIXTURES_DIR);
const QString kProgram = QStringLiteral(PENDREL_EXPORT_PROGRAM);

QString program(const QString& name) {
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin"}) : found;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The last lines of a daemon's log, to say why it did not come up.
QString tail(const QString& path) {
    const QList<QByteArray> lines = readFile(path).trimmed().split('\n');
    return QString::fromUtf8(lines.mid(std::max<qsizetype>(0, lines.size() - 5)).join('\n'));
}

// A port on loopback no one listens on now.
quint16 freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    quint16 port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// A daemon in the foreground, its output in a file, stopped (and waited for)
// whatever the test's end.
class Daemon {
public:
    Daemon(const QString& path, const QStringList& arguments, const QProcessEnvironment& env,
           const QString& output) {
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(output);
        process_.start(path, arguments);
        process_.waitForStarted();
    }
    ~Daemon() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool running() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
};

struct Ran {
    int exitCode = -1;
    QString out;
    QString err;
};

Ran run(const QString& path, const QStringList& arguments, const QProcessEnvironment& env,
        int timeoutMs = 60000, const QString& folder = {}) {
    QProcess process;
    process.setProcessEnvironment(env);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(path, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, {}, QStringLiteral("timed out")};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The fenced block of docs/BATCH.md's "A Slurm job array" section that holds
// `marker`.
QString documentedBlock(const QString& marker) {
    const QString doc =
        QString::fromUtf8(readFile(QStringLiteral(PENDREL_SOURCE_DIR) + "/docs/BATCH.md"));
    const qsizetype section = doc.indexOf("### A Slurm job array");
    const qsizetype at = doc.indexOf(marker, section);
    if (section < 0 || at < 0)
        return {};
    const qsizetype start = doc.lastIndexOf("```sh\n", at) + 6;
    return doc.mid(start, doc.indexOf("```", at) - start);
}

// Every file below a folder, by its path relative to it.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

TEST(BatchSlurm, TheDocumentedShardArrayOnARealClusterIsTheWholeRun) {
    const QString munged = program("munged"), slurmctld = program("slurmctld"),
                  slurmd = program("slurmd"), sbatch = program("sbatch"), sinfo = program("sinfo"),
                  scancel = program("scancel");
    if (munged.isEmpty() || slurmctld.isEmpty() || slurmd.isEmpty() || sbatch.isEmpty() ||
        sinfo.isEmpty())
        GTEST_SKIP() << "munge and slurm-wlm are not installed (tools/dev installs them)";

    const test::TempFolder t;
    const QString c = t.file("cluster");
    for (const char* folder : {"state", "spool", "reports"})
        ASSERT_TRUE(QDir().mkpath(c + "/" + folder));
    // munged wants every folder above its socket open to all.
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(t.path(), open) && QFile::setPermissions(c, open));

    // Munge: a key of our own, readable by its owner only.
    QByteArray key(1024, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), 256);
    QFile keyFile(c + "/munge.key");
    ASSERT_TRUE(keyFile.open(QIODevice::WriteOnly) && keyFile.write(key) == key.size());
    keyFile.close();
    keyFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SLURM_CONF", c + "/slurm.conf");
    const Daemon munge(munged,
                       {"-F", "--key-file=" + c + "/munge.key", "--socket=" + c + "/munge.sock",
                        "--pid-file=" + c + "/munged.pid", "--log-file=" + c + "/munged.log",
                        "--seed-file=" + c + "/munged.seed"},
                       env, c + "/munged.out");
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(c + "/munge.sock") && munge.running() && waited.elapsed() < 10000)
        QThread::msleep(50);
    if (!QFileInfo::exists(c + "/munge.sock"))
        GTEST_SKIP() << "munged did not start: " << tail(c + "/munged.out").toStdString();

    // One node, this machine, with room for the array's three tasks of four CPUs
    // side by side; no cgroups, accounting or MPI.
    const QString host = QSysInfo::machineHostName().section('.', 0, 0);
    const quint16 ctldPort = freePort(), slurmdPort = freePort();
    ASSERT_TRUE(ctldPort && slurmdPort && ctldPort != slurmdPort);
    QFile conf(c + "/slurm.conf");
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    // The daemons run as whoever runs the test (the CI runs as root).
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    const QString user = QString::fromLocal8Bit(account->pw_name);
    conf.write(
        QStringLiteral("ClusterName=pendrel\nSlurmctldHost=%1(127.0.0.1)\nSlurmctldPort=%2\n"
                       "SlurmdPort=%3\nAuthType=auth/munge\nCredType=cred/munge\n"
                       "AuthInfo=socket=%4/munge.sock\nSlurmUser=%5\nSlurmdUser=%5\n"
                       "StateSaveLocation=%4/state\nSlurmdSpoolDir=%4/spool\n"
                       "SlurmctldPidFile=%4/slurmctld.pid\nSlurmdPidFile=%4/slurmd.pid\n"
                       "SlurmctldLogFile=%4/slurmctld.log\nSlurmdLogFile=%4/slurmd.log\n"
                       "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
                       "JobAcctGatherType=jobacct_gather/none\n"
                       "AccountingStorageType=accounting_storage/none\nJobCompType=jobcomp/none\n"
                       "MpiDefault=none\nSwitchType=switch/none\nSelectType=select/cons_tres\n"
                       "SelectTypeParameters=CR_CPU\nReturnToService=2\n"
                       "SlurmdParameters=config_overrides\n"
                       "NodeName=%1 NodeAddr=127.0.0.1 CPUs=12 RealMemory=8192 State=UNKNOWN\n"
                       "PartitionName=main Nodes=ALL Default=YES MaxTime=INFINITE State=UP\n")
            .arg(host)
            .arg(ctldPort)
            .arg(slurmdPort)
            .arg(c, user)
            .toUtf8());
    conf.close();
    const Daemon controller(slurmctld, {"-D", "-f", c + "/slurm.conf"}, env, c + "/slurmctld.out");
    const Daemon node(slurmd, {"-D", "-f", c + "/slurm.conf"}, env, c + "/slurmd.out");
    waited.restart();
    QString state;
    while (waited.elapsed() < 30000 && controller.running() && node.running()) {
        state = run(sinfo, {"-h", "-o", "%T"}, env).out.trimmed();
        if (state == "idle")
            break;
        QThread::msleep(250);
    }
    if (state != "idle")
        GTEST_SKIP() << "the cluster did not come up (node " << state.toStdString()
                     << "): " << tail(c + "/slurmctld.out").toStdString() << "\n"
                     << tail(c + "/slurmd.out").toStdString();

    // The script and the submission as docs/BATCH.md gives them, on this store
    // and these folders, three shards instead of twelve.
    const QString store = kFixtures + "/pst/outlook-sample.pst";
    const QString shards = t.file("shards"), reports = c + "/reports";
    QString script = documentedBlock("# shard.sh");
    QString submit = documentedBlock("sbatch --array=").trimmed();
    for (const auto& [from, to] : std::initializer_list<std::pair<QString, QString>>{
             {"N=12", "N=3"},
             {"exec pendrel-export ", "exec '" + kProgram + "' "},
             {"/archive/custodian.pst", store},
             {"/archive/pdf/custodian", shards},
             {"/archive/pdf/shard-", reports + "/shard-"}}) {
        ASSERT_TRUE(script.contains(from))
            << "docs/BATCH.md's shard.sh has no " << from.toStdString();
        script.replace(from, to);
    }
    ASSERT_TRUE(submit.startsWith("sbatch --array=1-12 ")) << submit.toStdString();
    QFile scriptFile(c + "/shard.sh");
    ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly) && scriptFile.write(script.toUtf8()) > 0);
    scriptFile.close();
    QStringList arguments = submit.replace("--array=1-12", "--array=1-3").split(' ');
    arguments.removeFirst();
    const Ran submitted = run(sbatch, QStringList{"--wait"} << arguments, env, 300000, c);
    if (submitted.exitCode != 0 && !scancel.isEmpty())
        run(scancel, {"--user", user}, env);
    QString logs;
    for (const QString& name : QDir(c).entryList({"slurm-*.out"}))
        logs += name + ":\n" + QString::fromUtf8(readFile(c + "/" + name));
    ASSERT_EQ(submitted.exitCode, 0) << submitted.err.toStdString() << logs.toStdString();

    const QString whole = t.file("whole");
    const Ran one = run(
        kProgram, {store, "--tree", "--quiet", "--output", whole, "--report", t.file("whole.csv")},
        env, 300000);
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    const QStringList files = filesBelow(whole);
    ASSERT_GT(files.size(), 5);
    EXPECT_EQ(filesBelow(shards), files);
    for (const QString& f : files)
        EXPECT_TRUE(readFile(whole + "/" + f) == readFile(shards + "/" + f)) << f.toStdString();

    const Ran merged = run(kProgram,
                           {"--merge-reports", reports + "/shard-1.csv", reports + "/shard-2.csv",
                            reports + "/shard-3.csv"},
                           env);
    ASSERT_EQ(merged.exitCode, 0) << merged.err.toStdString();
    EXPECT_EQ(QString(merged.out).replace(shards, whole),
              QString::fromUtf8(readFile(t.file("whole.csv"))));
}

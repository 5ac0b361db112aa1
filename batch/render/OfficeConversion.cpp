#include "batch/render/OfficeConversion.h"

#include "batch/output/RunFolder.h"
#include "batch/render/OfficeBox.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pendrel::batch {

namespace {

// The largest file a box may write: a PDF of hundreds of pages fits.
constexpr rlim_t kFileBytes = 512ull * 1024 * 1024;

QString seconds(std::chrono::milliseconds time) {
    return QString::number(static_cast<double>(time.count()) / 1000.0);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The box's input and output folders as seen from outside. Whatever runs in the
// box may have replaced them, or a file in them, by a link to the machine's
// files, which resolves outside the box: nothing there is followed.
class BoxFolder {
public:
    explicit BoxFolder(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(),
                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}
    ~BoxFolder() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    BoxFolder(const BoxFolder&) = delete;
    BoxFolder& operator=(const BoxFolder&) = delete;

    // A new file, never one that is there.
    bool write(const QString& name, const QByteArray& bytes) const {
        const int file = ::openat(fd_, QFile::encodeName(name).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file < 0)
            return false;
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t wrote =
                ::write(file, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (wrote <= 0)
                break;
            done += wrote;
        }
        return ::close(file) == 0 && done == bytes.size();
    }
    // A plain file's bytes; nothing for anything else.
    QByteArray read(const QString& name) const {
        const int file =
            ::openat(fd_, QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat status {};
        QByteArray bytes;
        if (file >= 0 && ::fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
            bytes.resize(static_cast<qsizetype>(status.st_size));
            qsizetype done = 0;
            while (done < bytes.size()) {
                const ssize_t got =
                    ::read(file, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
                if (got <= 0)
                    break;
                done += got;
            }
            bytes.truncate(done);
        }
        if (file >= 0)
            ::close(file);
        return bytes;
    }
    // Every entry but folders.
    void empty() const {
        const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        DIR* entries = copy >= 0 ? ::fdopendir(copy) : nullptr;
        if (!entries)
            return;
        while (const dirent* entry = ::readdir(entries))
            if (entry->d_type != DT_DIR)
                ::unlinkat(fd_, entry->d_name, 0);
        ::closedir(entries);
    }

private:
    int fd_ = -1;
};

} // namespace

struct OfficeConversion::Box {
    enum class State { Off, Starting, Ready, Busy };
    State state = State::Off;
    std::unique_ptr<QProcess> process;
    // The box's own folder; its "box" below is what the box sees as /box.
    QString folder;
    // The document this box converts (sent once the box is ready) and its name
    // in the box's input folder.
    std::optional<Job> job;
    QString name;
    std::chrono::milliseconds limit{0};
    QDeadlineTimer deadline;
    QByteArray received;
};

OfficeConversion::OfficeConversion(Settings settings) : settings_(std::move(settings)) {
    settings_.atOnce = std::max(1, settings_.atOnce);
}

OfficeConversion::~OfficeConversion() {
    for (auto& box : boxes_)
        endBox(*box);
    QDir(settings_.scratch).removeRecursively();
    // The run's folder goes with its last content; another part of the run may
    // still hold something there.
    QDir().rmdir(QFileInfo(settings_.scratch).absolutePath());
}

QString OfficeConversion::findProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

OfficeConversion::Settings OfficeConversion::forRun(const QString& program, int atOnce) {
    Settings settings;
    settings.program = program;
    settings.bubblewrap = officebox::findBubblewrap();
    settings.scratch = runFolderPath() + QStringLiteral("/office");
    settings.atOnce = atOnce;
    settings.boxPerDocument = qEnvironmentVariable("PENDREL_OFFICE_BOX_PER_DOCUMENT") == u"1";
    return settings;
}

QString OfficeConversion::refusal(const QString& suffix) {
    if (!probed_) {
        probed_ = true;
        // The documents lie in the scratch folder while they convert: only this
        // user may read them.
        const QString parent = QFileInfo(settings_.scratch).absolutePath();
        if ((parent == runFolderPath() && !makePrivateFolder(parent)) ||
            !makePrivateFolder(settings_.scratch))
            boxProblem_ = QStringLiteral("the box for LibreOffice cannot be made: its folder %1 "
                                         "is not this user's own")
                              .arg(settings_.scratch);
        else
            boxProblem_ = officebox::probe(settings_.bubblewrap, settings_.program,
                                           settings_.scratch + QStringLiteral("/probe"));
    }
    if (!boxProblem_.isEmpty())
        return boxProblem_;
    return officebox::missingComponent(settings_.program, suffix);
}

int OfficeConversion::pending() const {
    int busy = static_cast<int>(queue_.size());
    for (const auto& box : boxes_)
        busy += box->job.has_value();
    return busy;
}

void OfficeConversion::convert(const QByteArray& document, const QString& suffix, Done done) {
    // Never run open, whoever asks.
    if (const QString why = refusal(suffix); !why.isEmpty())
        return done({}, why);
    queue_.push_back({document, suffix, std::move(done)});
}

std::chrono::milliseconds OfficeConversion::limitFor(const QByteArray& document) const {
    const qint64 megabytes = (document.size() + (1 << 20) - 1) >> 20;
    return settings_.base + settings_.perMegabyte * megabytes;
}

void OfficeConversion::startBox(Box& box) {
    box.folder = settings_.scratch + QStringLiteral("/box-%1").arg(++made_);
    const QString inside = box.folder + QStringLiteral("/box");
    QDir(box.folder).removeRecursively();
    if (!QDir().mkpath(inside + QStringLiteral("/in")) ||
        !QDir().mkpath(inside + QStringLiteral("/out")) ||
        !officebox::prepare(inside + QStringLiteral("/profile"),
                            inside + QStringLiteral("/convert.py"))) {
        endBox(box);
        finish(box, {}, QStringLiteral("no temporary folder for the conversion"));
        return;
    }
    const QStringList command = officebox::boxCommand(
        settings_.bubblewrap, inside, ownRunName(), settings_.program,
        {QStringLiteral("/usr/bin/python3"), QStringLiteral("-I"),
         QLatin1String(officebox::kInside) + QStringLiteral("/convert.py"),
         officebox::realProgram(settings_.program), QString::number(settings_.memoryBytes)});
    box.process = std::make_unique<QProcess>();
    box.process->setStandardErrorFile(box.folder + QStringLiteral("/errors"));
    const rlim_t memory = static_cast<rlim_t>(settings_.memoryBytes);
    box.process->setChildProcessModifier([memory] {
        // The box ends with this program, however this program ends: bwrap
        // takes everything in the box with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const rlimit address{memory, memory};
        ::setrlimit(RLIMIT_AS, &address);
        const rlimit file{kFileBytes, kFileBytes};
        ::setrlimit(RLIMIT_FSIZE, &file);
    });
    box.process->start(command.first(), command.mid(1));
    if (!box.process->waitForStarted(10000)) {
        const QString why = box.process->errorString();
        endBox(box);
        finish(box, {}, QStringLiteral("the box for LibreOffice could not start (%1)").arg(why));
        return;
    }
    box.state = Box::State::Starting;
    box.deadline = QDeadlineTimer(settings_.start);
}

void OfficeConversion::endBox(Box& box) {
    if (box.process) {
        box.process->kill();
        box.process->waitForFinished(5000);
        box.process.reset();
    }
    if (!box.folder.isEmpty())
        QDir(box.folder).removeRecursively();
    box.folder.clear();
    box.received.clear();
    box.state = Box::State::Off;
}

void OfficeConversion::finish(Box& box, const QByteArray& pdf, const QString& failure) {
    if (!box.name.isEmpty() && !box.folder.isEmpty()) {
        BoxFolder(box.folder + QStringLiteral("/box/in")).empty();
        BoxFolder(box.folder + QStringLiteral("/box/out")).empty();
    }
    box.name.clear();
    if (settings_.boxPerDocument && box.state != Box::State::Off)
        endBox(box);
    else if (box.state == Box::State::Busy)
        box.state = Box::State::Ready;
    if (!box.job)
        return;
    Done done = std::move(box.job->done);
    box.job.reset();
    done(pdf, failure);
}

bool OfficeConversion::advance(Box& box) {
    using State = Box::State;
    if (box.state == State::Off) {
        if (!box.job)
            return false;
        startBox(box);
        return true;
    }
    box.process->waitForReadyRead(0);
    box.received += box.process->readAllStandardOutput();
    for (qsizetype end; (end = box.received.indexOf('\n')) >= 0;) {
        const QString line = QString::fromUtf8(box.received.left(end)).trimmed();
        box.received.remove(0, end + 1);
        if (box.state == State::Starting && line == u"ready") {
            box.state = State::Ready;
        } else if (box.state == State::Busy && line == u"done") {
            const QByteArray pdf = BoxFolder(box.folder + QStringLiteral("/box/out"))
                                       .read(box.name.section(u'.', 0, 0) + QStringLiteral(".pdf"));
            if (pdf.startsWith("%PDF-"))
                finish(box, pdf, {});
            else
                finish(box, {}, QStringLiteral("LibreOffice wrote no PDF"));
            return true;
        } else if (box.state == State::Busy && line == u"memory") {
            endBox(box);
            finish(box, {},
                   QStringLiteral("the conversion passed its limit of %1 MB of memory")
                       .arg(settings_.memoryBytes >> 20));
            return true;
        } else if (box.state == State::Busy && line.startsWith(QStringLiteral("failed "))) {
            // LibreOffice refuses a document that passes the memory limit as
            // unreadable and may be left in any state: the next document gets
            // a fresh box.
            endBox(box);
            finish(box, {},
                   QStringLiteral("LibreOffice could not convert it (%1)").arg(line.mid(7)));
            return true;
        }
    }
    if (box.process->state() == QProcess::NotRunning || box.process->waitForFinished(0)) {
        const State was = box.state;
        const QString said =
            QString::fromLocal8Bit(readFile(box.folder + QStringLiteral("/errors")))
                .trimmed()
                .section(u'\n', -1)
                .trimmed();
        endBox(box);
        if (was == State::Starting)
            finish(box, {},
                   said.isEmpty()
                       ? QStringLiteral("LibreOffice did not start in its box")
                       : QStringLiteral("LibreOffice did not start in its box (%1)").arg(said));
        else if (was == State::Busy)
            finish(box, {},
                   QStringLiteral("LibreOffice ended while converting it (past its limit of %1 MB "
                                  "of memory, or broken by the document)")
                       .arg(settings_.memoryBytes >> 20));
        return true;
    }
    if (box.state == State::Ready && box.job) {
        box.name = QStringLiteral("%1.%2").arg(++served_).arg(box.job->suffix);
        if (!BoxFolder(box.folder + QStringLiteral("/box/in")).write(box.name, box.job->document)) {
            endBox(box);
            finish(box, {}, QStringLiteral("the document could not be written for the conversion"));
            return true;
        }
        box.process->write(box.name.toUtf8() + '\n');
        box.process->waitForBytesWritten(1000);
        box.limit = limitFor(box.job->document);
        box.deadline = QDeadlineTimer(box.limit);
        box.state = State::Busy;
        return true;
    }
    if ((box.state == State::Starting || box.state == State::Busy) && box.deadline.hasExpired()) {
        const bool starting = box.state == State::Starting;
        endBox(box);
        finish(box, {},
               starting ? QStringLiteral("LibreOffice did not start within %1 s")
                              .arg(seconds(settings_.start))
                        : QStringLiteral("the conversion passed its limit of %1 s")
                              .arg(seconds(box.limit)));
        return true;
    }
    return false;
}

void OfficeConversion::poll() {
    for (bool changed = true; changed;) {
        changed = false;
        // Each queued document goes to a box with none: a running one first, so
        // that LibreOffice starts no more often than needed.
        while (!queue_.empty()) {
            Box* free = nullptr;
            for (auto& box : boxes_)
                if (!box->job && (!free || box->state != Box::State::Off))
                    free = box.get();
            if (!free && static_cast<int>(boxes_.size()) < settings_.atOnce)
                free = boxes_.emplace_back(std::make_unique<Box>()).get();
            if (!free)
                break;
            free->job = std::move(queue_.front());
            queue_.pop_front();
            changed = true;
        }
        for (std::size_t i = 0; i < boxes_.size(); ++i)
            changed = advance(*boxes_[i]) || changed;
    }
}

} // namespace pendrel::batch

// DBXToEML: writes every message of an Outlook Express folder file (.dbx) as one
// .eml file into a folder.
//
//   DBXToEML <dbx file> <output folder>
//
// The messages are taken out by undbx into a private folder first and then moved
// into the output folder, named "<dbx name>_<undbx's name>.eml", so that the
// files of several folder files never overwrite one another; a name that is taken
// already gets "-2", "-3" ... before its extension. Exit code 0 when the file was
// converted, otherwise 1 (with the reason on standard error), 2 for wrong
// arguments.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

int fail(const QString& reason) {
    std::fprintf(stderr, "DBXToEML: %s\n", qPrintable(reason));
    return 1;
}

QString freeName(const QDir& folder, const QString& name) {
    if (!folder.exists(name))
        return name;
    const QFileInfo info(name);
    for (int n = 2;; ++n) {
        const QString candidate =
            QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
        if (!folder.exists(candidate))
            return candidate;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: DBXToEML <dbx file> <output folder>\n");
        return 2;
    }
    const QFileInfo dbx(arguments[1]);
    const QDir output(arguments[2]);
    if (!dbx.isFile())
        return fail(QStringLiteral("no such folder file: ") + arguments[1]);
    if (!output.exists())
        return fail(QStringLiteral("no such output folder: ") + arguments[2]);
    const QString undbx = QStandardPaths::findExecutable(QStringLiteral("undbx"));
    if (undbx.isEmpty())
        return fail(QStringLiteral("undbx is not installed"));

    QTemporaryDir work;
    if (!work.isValid())
        return fail(QStringLiteral("no temporary folder: ") + work.errorString());
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(undbx, {QStringLiteral("-v"), QStringLiteral("0"), QStringLiteral("-s"),
                          dbx.absoluteFilePath(), work.path()});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return fail(QStringLiteral("undbx could not read %1: %2")
                        .arg(dbx.filePath(), QString::fromLocal8Bit(process.readAll()).trimmed()));

    QDirIterator found(work.path(), {QStringLiteral("*.eml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    QStringList files;
    while (found.hasNext())
        files << found.next();
    files.sort();
    for (const QString& file : files) {
        const QString name = freeName(output, dbx.completeBaseName() + QLatin1Char('_') +
                                                  QFileInfo(file).fileName());
        if (!QFile::rename(file, output.filePath(name)) &&
            !(QFile::copy(file, output.filePath(name))))
            return fail(QStringLiteral("cannot write ") + output.filePath(name));
    }
    return 0;
}

#include "batch/output/OutputPaths.h"

#include "batch/commandline/Options.h"
#include "batch/sources/SeenFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <utility>

namespace pendrel::batch {

namespace {

// The absolute path with every link followed, also for a path that does not
// exist yet (a report about to be made, or a link that points at nothing yet):
// its nearest existing folder resolved, the rest as written.
QString resolvedPath(const QString& path, int links = 0) {
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    // A link to nothing yet: writing the path makes its target.
    constexpr int kMaxLinks = 40;
    if (info.isSymLink() && links < kMaxLinks)
        return resolvedPath(info.symLinkTarget(), links + 1);
    const QString parent = QFileInfo(absolute).path();
    if (parent == absolute)
        return absolute;
    return QDir::cleanPath(resolvedPath(parent, links) + QLatin1Char('/') +
                           QFileInfo(absolute).fileName());
}

bool sameFile(const QString& a, const QString& b) {
    const auto first = fileIdentity(a);
    if (first && first == fileIdentity(b))
        return true;
    return resolvedPath(a) == resolvedPath(b);
}

bool liesInside(const QString& path, const QString& folder) {
    QString top = resolvedPath(folder);
    if (!top.endsWith(QLatin1Char('/')))
        top += QLatin1Char('/');
    return resolvedPath(path).startsWith(top);
}

} // namespace

QList<NamedOutput> namedOutputs(const Options& options) {
    QList<NamedOutput> outputs;
    if (!options.report.isEmpty() && options.report != QStringLiteral("-"))
        outputs.append({QStringLiteral("--report"), options.report});
    if (!options.loadFile.isEmpty())
        outputs.append({QStringLiteral("--load-file"), options.loadFile});
    return outputs;
}

QString outputConflict(const Options& options) {
    const QList<NamedOutput> outputs = namedOutputs(options);
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        const NamedOutput& output = outputs[i];
        const QString named = output.option + QLatin1Char(' ') + output.path;
        if (sameFile(output.path, options.output))
            return QStringLiteral("%1 is the output folder").arg(named);
        const bool inOutput = liesInside(output.path, options.output);
        for (const QString& source : options.sources) {
            if (sameFile(output.path, source))
                return QStringLiteral("%1 is the source %2: writing it would replace the mail "
                                      "before it is read")
                    .arg(named, source);
            if (!inOutput && QFileInfo(source).isDir() && liesInside(output.path, source))
                return QStringLiteral("%1 lies inside the source folder %2, which the run reads")
                    .arg(named, source);
        }
        for (qsizetype j = 0; j < i; ++j)
            if (sameFile(output.path, outputs[j].path))
                return QStringLiteral("%1 and %2 name the same file")
                    .arg(named, outputs[j].option + QLatin1Char(' ') + outputs[j].path);
    }
    return {};
}

QStringList namesTakenInOutput(const Options& options, const QString& outputFolder) {
    QStringList paths;
    for (const NamedOutput& output : namedOutputs(options))
        paths << output.path;
    for (const QString& source : options.sources)
        if (!QFileInfo(source).isDir())
            paths << source;
    const QString top = resolvedPath(outputFolder);
    const QString asNamed = QDir::cleanPath(QFileInfo(outputFolder).absoluteFilePath());
    QStringList taken;
    for (const QString& path : std::as_const(paths))
        if (liesInside(path, outputFolder))
            taken << asNamed + QLatin1Char('/') + QDir(top).relativeFilePath(resolvedPath(path));
    return taken;
}

} // namespace pendrel::batch

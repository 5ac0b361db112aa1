/*
 * Implements the wildcard file listing and the small file operations that Files.h declares.
 * findFiles splits a path pattern into folder and name pattern, lists the folder's regular files,
 * filters them with wildcardMatches and sorts them case-insensitively, breaking ties by exact
 * comparison; findFirstFile takes the first of that list. The copy, delete, time and short-name
 * helpers check the path with QFileInfo before acting.
 */
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace pendrel::platform {

namespace {

// "?" takes any one character and "*" any run; on a mismatch the pattern resumes after the last
// star, which absorbs one more name character. For "*.eml" against "a.b.eml", the star grows until
// ".eml" lines up with the end.
bool matchFrom(const QString& pattern, qsizetype p, const QString& name, qsizetype n) {
    // Iterative match with one back-tracking point for the last "*".
    qsizetype starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') ||
                                   (pattern[p] != QLatin1Char('*') &&
                                    pattern[p].toCaseFolded() == name[n].toCaseFolded()))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over at the end match nothing, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

bool caseInsensitiveLess(const QString& a, const QString& b) {
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    // Names equal except for case are ordered case-sensitively, so "A.eml" and "a.eml" always come
    // in the same order.
    return folded != 0 ? folded < 0 : a < b;
}

} // namespace

bool wildcardMatches(const QString& pattern, const QString& name) {
    // This shortcut also makes "*.*" match names without a dot, which matchFrom would reject.
    if (pattern == QStringLiteral("*.*") || pattern == QStringLiteral("*"))
        return true;
    return matchFrom(pattern, 0, name, 0);
}

QStringList findFiles(const QString& pattern) {
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    const QString folder =
        slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : pattern.left(slash));
    const QString namePattern = pattern.mid(slash + 1);
    // A pattern ending in "/" leaves no name to match and lists nothing.
    if (namePattern.isEmpty())
        return {};
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    QStringList names;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name.startsWith(QLatin1Char('.')) || !entry.isFile())
            continue;
        if (wildcardMatches(namePattern, name))
            names << name;
    }
    std::sort(names.begin(), names.end(), caseInsensitiveLess);
    return names;
}

QString findFirstFile(const QString& pattern) {
    const QStringList names = findFiles(pattern);
    return names.isEmpty() ? QString() : names.front();
}

std::optional<QDateTime> lastModified(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.lastModified();
}

bool deleteFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() && !info.isSymLink())
        return false;
    return QFile::remove(path);
}

bool copyFile(const QString& from, const QString& to) {
    const QFileInfo source(from);
    if (!source.isFile())
        return false;
    // The target is removed before the copy: when it is the source itself, that
    // would lose the file.
    const QFileInfo target(to);
    // Canonical paths catch the same file reached through another spelling or a link, before the
    // removal below could delete it.
    if (target.exists() && target.canonicalFilePath() == source.canonicalFilePath())
        return false;
    if (target.exists() && !QFile::remove(to))
        return false;
    return QFile::copy(from, to);
}

QString shortPathName(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    return path;
}

} // namespace pendrel::platform

#pragma once
// The input of one fuzz run written to a file, for the readers that take a path.
// The file lives in a private temporary folder made once per fuzz process.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace pendrel::fuzz {

inline QString inputFile(const char* name, const uint8_t* data, size_t size) {
    static const QString folder = [] {
        std::string pattern = QDir::tempPath().toStdString() + "/pendrel-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        return QString::fromStdString(pattern);
    }();
    const QString path = folder + u'/' + QLatin1String(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    return path;
}

} // namespace pendrel::fuzz

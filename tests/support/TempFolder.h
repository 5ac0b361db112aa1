#pragma once
// A fresh folder below the test program's private root, removed with the object.
#include <QString>
#include <QTemporaryDir>

namespace pendrel::test {

class TempFolder {
public:
    TempFolder();
    const QString& path() const { return path_; }
    // path() + "/" + name
    QString file(const QString& name) const;
    // Writes bytes to path() + "/" + name, creating folders on the way; returns the full path.
    QString write(const QString& name, const QByteArray& bytes = {}) const;

private:
    QTemporaryDir dir_;
    QString path_;
};

} // namespace pendrel::test

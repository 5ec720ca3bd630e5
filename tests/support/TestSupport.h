#pragma once
#include <QString>
#include <QTemporaryDir>

namespace vltest {

// Folder of the build tree (set by CTest), for programs the tests start.
QString BinDir();

// A temporary folder removed with the object.
class TempDir {
public:
    TempDir();
    QString Path() const { return Dir.path(); }
    QString File(const QString& name) const { return Dir.filePath(name); }
private:
    QTemporaryDir Dir;
};

} // namespace vltest

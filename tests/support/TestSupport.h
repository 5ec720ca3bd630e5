#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

class QProcessEnvironment;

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

// The environment of a program the tests start: settings and workstation folders in tmp,
// no display, and VOLARION_SMOKE set to smoke (the program ends where it says).
QProcessEnvironment ProgramEnvironment(const TempDir& tmp, const QString& smoke);

} // namespace vltest

// How GoogleTest shows Qt strings in a failure.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(" | ").toStdString(); }

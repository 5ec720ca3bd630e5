#pragma once
// Typed keys and values (string, DWORD, binary) in two hives kept in files: the machine's
// and the user's. Key paths and value names compare without regard to letter case.
// A hive file is read once and kept while the file stays the one read (its inode, size and
// times); every write re-reads a changed file under a file lock and replaces it atomically,
// so two processes can write one hive and each sees the other's writes at its next access.
// A write of what the file holds already writes nothing. A write that fails says why at once.
#include "platform/Exception.h"
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QVariant;

enum class RegRootKey { LocalMachine, CurrentUser };
enum class RegDataType { None, String, DWord, Binary };

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

namespace registry {
// Folder of both hive files. Chosen by SetLocation() when called with a non-empty folder,
// else by the environment variable VOLARION_REGISTRY_DIR, else a per-machine folder
// (machine hive) and the user's configuration folder (user hive).
void SetLocation(const QString& dir);
QString HiveFile(RegRootKey root);

// A hive file found damaged: its bytes were kept as KeptAs and the hive was rewritten with
// the lines that could be read.
struct DamagedHive {
    QString File;
    QString KeptAs;
    int BadLines = 0;
};
// The damaged hives met since the last call, each once.
QList<DamagedHive> TakeDamagedHives();
// The Czech message that tells the user which settings file was damaged.
QString DamagedHiveMessage(const DamagedHive& hive);

// Date-times as days since 30 December 1899 (fraction = time of day).
double DateTimeToDays(const QDateTime& value);
QDateTime DaysToDateTime(double days);
} // namespace registry

class TRegistry {
public:
    explicit TRegistry(RegRootKey root = RegRootKey::CurrentUser) : Root(root) {}

    RegRootKey RootKey() const { return Root; }
    void SetRootKey(RegRootKey root) { CloseKey(); Root = root; }

    // A path with a leading "\" starts at the root, other paths at the open key.
    bool OpenKey(const QString& key, bool canCreate);
    bool OpenKeyReadOnly(const QString& key);
    void CloseKey();
    bool HasCurrentKey() const { return IsOpen; }
    QString CurrentPath() const { return Current; }
    bool IsReadOnly() const { return ReadOnly; }

    bool KeyExists(const QString& key) const;
    bool CreateKey(const QString& key);
    // Removes the key with every key below it.
    bool DeleteKey(const QString& key);
    QStringList GetKeyNames() const;   // sub-keys of the open key
    QStringList GetValueNames() const; // values of the open key

    bool ValueExists(const QString& name) const;
    RegDataType GetDataType(const QString& name) const; // None when missing
    bool DeleteValue(const QString& name);

    // A missing value reads as an empty text; another type raises.
    QString ReadString(const QString& name) const;
    // Missing values and values of another type raise ERegistryException.
    int ReadInteger(const QString& name) const;
    bool ReadBool(const QString& name) const;
    QByteArray ReadBinary(const QString& name) const;
    double ReadFloat(const QString& name) const;       // 8-byte binary
    QDateTime ReadDateTime(const QString& name) const; // 8-byte binary, days

    // Writes raise ERegistryException when no key is open, the key is read-only or gone.
    void WriteString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, int value);
    void WriteBool(const QString& name, bool value);
    void WriteBinary(const QString& name, const QByteArray& value);
    void WriteFloat(const QString& name, double value);
    void WriteDateTime(const QString& name, const QDateTime& value);

private:
    QString Resolve(const QString& key) const;
    void Write(const QString& name, RegDataType type, const QVariant& value);
    QVariant Read(const QString& name, RegDataType type) const;

    RegRootKey Root;
    QString Current;
    bool IsOpen = false;
    bool ReadOnly = false;
};

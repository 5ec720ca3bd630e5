/*
 * Keeps registry-like settings in two text files, one per root, and gives TRegistry its keys and
 * typed values from them. A read takes the cached hive while the file on disk is still the same
 * one, otherwise it parses the file again. A change runs through Modify, which locks the hive
 * across processes, applies the change to the current content and replaces the file by a checked
 * new one. Damaged files are copied aside and reported through a list that the program collects.
 * TRegistry itself holds just the open key's path and flags, so each of its calls sees the hive as
 * it is on disk.
 */
#include "platform/registry/Registry.h"
#include "platform/registry/FileAccess.h"
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QVariant>
#include <QtEndian>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString LocationOverride;

// Type says which of the three payload fields counts; Write empties the other two.
struct ValueData {
    QString Name;
    RegDataType Type = RegDataType::None;
    QString Str;
    quint32 DWord = 0;
    QByteArray Bin;
};

// Path keeps the spelling the key was first created with, while the map finds it by the folded
// one. The root has an empty Path.
struct KeyData {
    QString Path;
    QMap<QString, ValueData> Values; // by case-folded name
};

// The whole hive: keys by case-folded path; "" is the root.
using Hive = QMap<QString, KeyData>;

QString Fold(const QString& s) { return s.toCaseFolded(); }

QString HiveName(RegRootKey root) { return root == RegRootKey::LocalMachine ? "machine.reg" : "user.reg"; }

QString DefaultDir(RegRootKey root)
{
#ifdef Q_OS_WIN
    if (root == RegRootKey::LocalMachine) {
        const QString pd = qEnvironmentVariable("ProgramData");
        if (!pd.isEmpty())
            return pd + "/Volarion";
    }
#endif
    // Both roots share this folder and differ by file name.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Volarion";
}

QString Quote(const QString& s)
{
    QString out = "\"";
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c.unicode() < 0x20)
                out += QString("\\u%1").arg(uint(c.unicode()), 4, 16, QChar('0'));
            else
                out += c;
        }
    }
    return out + '"';
}

// Reads a quoted text starting at pos; pos ends behind the closing quote.
bool Unquote(const QString& line, int& pos, QString& out)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, so the text is malformed.
        if (++pos >= line.size())
            return false;
        switch (line[pos].unicode()) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            bool ok = false;
            // The four digits are one UTF-16 unit; a character beyond 0xFFFF takes two units.
            const ushort u = line.mid(pos + 1, 4).toUShort(&ok, 16);
            if (!ok)
                return false;
            out += QChar(u);
            pos += 4;
            break;
        }
        default: return false;
        }
    }
    return false;
}

void AddKey(Hive& hive, const QString& path)
{
    // Every key on the way down exists too.
    QString sub;
    // "A\B\C" makes "A", "A\B" and "A\B\C". Keys that exist keep their spelling and values, and an
    // empty path adds nothing.
    for (const QString& part : path.split('\\', Qt::SkipEmptyParts)) {
        sub = sub.isEmpty() ? part : sub + '\\' + part;
        KeyData& k = hive[Fold(sub)];
        if (k.Path.isEmpty())
            k.Path = sub;
    }
}

struct ParsedHive {
    Hive Keys;
    // Anything above 0 makes callers treat the whole hive as damaged, although Keys still holds
    // the lines that could be read.
    int BadLines = 0;
};

ParsedHive Parse(const QByteArray& bytes)
{
    ParsedHive parsed;
    Hive& hive = parsed.Keys;
    // The root exists in every parsed hive, even one from an empty file; values standing before
    // the first key header go to it.
    hive[QString()];
    KeyData* key = &hive[QString()];
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError() || bytes.contains('\0'))
        ++parsed.BadLines; // not text: some lines cannot be what was written
    const QStringList lines = text.split('\n');
    for (QString line : lines) {
        // Trimming also removes the "\r" of a file saved with CRLF line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            const QString path = line.mid(1, line.size() - 2);
            AddKey(hive, path);
            // Split and joined again in the way AddKey does it, so that doubled or outer
            // backslashes lead to the key just added and not to a second one.
            key = &hive[Fold(path.split('\\', Qt::SkipEmptyParts).join('\\'))];
            continue;
        }
        int pos = 0;
        ValueData v;
        // A value line is a quoted name, "=", a type word with a colon, and the data. A line that
        // does not fit is counted and left out, and parsing goes on with the next.
        if (!Unquote(line, pos, v.Name) || line.mid(pos, 1) != "=") {
            ++parsed.BadLines;
            continue;
        }
        const QString rest = line.mid(pos + 1);
        bool ok = true;
        if (rest.startsWith("string:")) {
            int p = 7;
            v.Type = RegDataType::String;
            // p starts behind "string:", which has 7 characters, and must end at the line's end:
            // text after the closing quote makes the line bad.
            ok = Unquote(rest, p, v.Str) && p == rest.size();
        } else if (rest.startsWith("dword:")) {
            v.Type = RegDataType::DWord;
            // Decimal; a number above 4294967295 or one with other characters clears ok.
            v.DWord = rest.mid(6).toUInt(&ok);
        } else if (rest.startsWith("binary:")) {
            v.Type = RegDataType::Binary;
            const QByteArray hex = rest.mid(7).toLatin1();
            v.Bin = QByteArray::fromHex(hex);
            // fromHex skips characters that are not hex digits and accepts an odd count, so the
            // lengths are compared: "0a1" has 3 characters but gives 2 bytes, and 3 is not 4.
            ok = hex.size() == 2 * v.Bin.size();
        } else {
            ok = false;
        }
        if (!ok) {
            ++parsed.BadLines;
            continue;
        }
        // When a name appears twice in a key, the later line wins.
        key->Values.insert(Fold(v.Name), v);
    }
    return parsed;
}

// Maps are walked in the order of their folded names, so equal hives give equal bytes; Save relies
// on this when it compares.
QByteArray Serialize(const Hive& hive)
{
    QString out = "; Volarion settings\n";
    for (const KeyData& k : hive) {
        // An empty root needs no header, since Parse makes it anyway. Other keys are written even
        // without values, or they would be lost.
        if (k.Path.isEmpty() && k.Values.isEmpty())
            continue;
        out += '\n' + ('[' + k.Path + "]\n");
        for (const ValueData& v : k.Values) {
            out += Quote(v.Name) + '=';
            switch (v.Type) {
            case RegDataType::String: out += "string:" + Quote(v.Str); break;
            case RegDataType::DWord: out += "dword:" + QString::number(v.DWord); break;
            default: out += "binary:" + QString::fromLatin1(v.Bin.toHex()); break;
            }
            out += '\n';
        }
    }
    return out.toUtf8();
}

QString FileError(const QString& action, const QString& file, int error)
{
    return QStringLiteral("Soubor nastavení %1 se nepodařilo %2: %3")
        .arg(QDir::toNativeSeparators(file), action, fileaccess::SystemErrorText(error));
}

// One writer of a hive at a time, across processes (an OS lock on "<hive>.lock", which ends
// with its process) and across threads (each lock is its own open file).
class HiveLock {
public:
    // Tries the lock every 10 ms and gives up with an exception after about 15 seconds. The lock
    // is not recursive: a second HiveLock on the same file in the same thread has its own open
    // file and would wait for the first until the time runs out.
    explicit HiveLock(const QString& file)
    {
        const QString lockFile = file + ".lock";
        QDir().mkpath(QFileInfo(file).absolutePath());
        // O_CLOEXEC keeps a started program from inheriting the descriptor and with it the lock.
        Fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, fileaccess::FileMode());
        if (Fd < 0)
            throw ERegistryException(FileError(QStringLiteral("zamknout"), file, errno));
        for (int waited = 0; ::flock(Fd, LOCK_EX | LOCK_NB) != 0; waited += 10) {
            // Saved at once, because close may change errno before the message is made.
            const int error = errno;
            if (error != EWOULDBLOCK && error != EINTR) {
                ::close(Fd);
                throw ERegistryException(FileError(QStringLiteral("zamknout"), file, error));
            }
            if (waited >= 15000) {
                ::close(Fd);
                throw ERegistryException(QString("Registr %1 je zamčen jiným procesem").arg(file));
            }
            QThread::msleep(10);
        }
    }
    // Closing the descriptor releases the lock. The lock file stays: if it were removed, another
    // process could lock a new file of that name while a waiting one still holds the old.
    ~HiveLock() { ::close(Fd); }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

private:
    int Fd = -1;
};

// Guards the two containers below.
QMutex DamageMutex;
QList<registry::DamagedHive> DamageReports;
// Stays filled when the reports are taken, so the same damage is not reported again in this
// process.
QSet<QString> ReportedHives;

// Reads the file whole; with keepFd the descriptor stays open and is handed over.
bool ReadWholeFile(const QString& file, QByteArray& bytes, int& error, int* keepFd = nullptr)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    bytes.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal interrupted the read before any data came; it is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buf, n);
    }
    // Handed over on success alone; after a failure the caller's variable is unchanged.
    if (keepFd)
        *keepFd = fd;
    else
        ::close(fd);
    return true;
}

// What tells a hive file apart from the one read before: writers replace the file by a new
// one (another inode; the inode read stays ours while its descriptor is open, so its number
// is not reused), an edit in place changes its size or times.
struct FileIdentity {
    dev_t Dev = 0;
    ino_t Ino = 0;
    // No real file has this size, so a default identity matches none.
    off_t Size = -1;
    timespec MTime{}, CTime{};
    bool operator==(const FileIdentity& o) const
    {
        return Dev == o.Dev && Ino == o.Ino && Size == o.Size && MTime.tv_sec == o.MTime.tv_sec
               && MTime.tv_nsec == o.MTime.tv_nsec && CTime.tv_sec == o.CTime.tv_sec && CTime.tv_nsec == o.CTime.tv_nsec;
    }
};

FileIdentity IdentityOf(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }

// The last hive read or written of each root, with the open file it came from: a read
// while the file is still that one needs neither the lock nor the file's contents.
struct CachedHive {
    QString File;
    // Owned by this entry; -1 means that nothing is kept.
    int Fd = -1;
    FileIdentity Identity;
    Hive Keys;
};
// Guards HiveCache, including the closing of its descriptors.
QMutex CacheMutex;
CachedHive HiveCache[2];

CachedHive& CacheOf(RegRootKey root) { return HiveCache[root == RegRootKey::LocalMachine ? 0 : 1]; }

bool CachedLoad(RegRootKey root, const QString& file, Hive& out)
{
    struct stat st {};
    // A missing file counts as not cached, so the caller goes on to ReadHive, which decides what
    // that means.
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return false;
    QMutexLocker guard(&CacheMutex);
    const CachedHive& c = CacheOf(root);
    // The name is compared too, because the hive's folder can change while the program runs.
    if (c.Fd < 0 || c.File != file || !(c.Identity == IdentityOf(st)))
        return false;
    out = c.Keys;
    return true;
}

// Keeps the hive read from (or written to) the open descriptor fd, which it takes over.
void Remember(RegRootKey root, const QString& file, int fd, const Hive& keys)
{
    struct stat st {};
    // The identity is taken from the descriptor and not the name, so it belongs to the file these
    // keys came from even if the name already leads to another. After a write this runs behind the
    // rename, which may itself change the file's ctime.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    QMutexLocker guard(&CacheMutex);
    CachedHive& c = CacheOf(root);
    // The old descriptor is closed only now; until then it kept its inode number from being
    // reused.
    if (c.Fd >= 0)
        ::close(c.Fd);
    c = CachedHive{file, fd, IdentityOf(st), keys};
}

void Forget(RegRootKey root)
{
    QMutexLocker guard(&CacheMutex);
    CachedHive& c = CacheOf(root);
    if (c.Fd >= 0)
        ::close(c.Fd);
    c = CachedHive{};
}

// Writes the bytes to a new file beside the target, reads them back and renames it over
// the target: the old hive stays whole until the new one is known good. With keepFd the
// descriptor of the file read back (now the target) is handed over.
void WriteFileChecked(const QString& file, const QByteArray& bytes, int* keepFd = nullptr)
{
    // The name is fixed, so two writers of one target would disturb each other; hive writes come
    // here under the HiveLock. A leftover of an interrupted write is removed first, since O_EXCL
    // refuses an existing file.
    const QString temp = file + QStringLiteral(".new");
    const QByteArray tempName = QFile::encodeName(temp);
    ::unlink(tempName.constData());
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, fileaccess::FileMode());
    if (fd < 0)
        throw ERegistryException(FileError(QStringLiteral("uložit"), file, errno));
    // Does not return: it closes and removes the new file and throws. The error arrives as an
    // argument, so the clean-up cannot overwrite it.
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(tempName.constData());
        throw ERegistryException(FileError(QStringLiteral("uložit"), file, error));
    };
    // write may take fewer bytes than asked, so it goes on from where it stopped. A result of 0 is
    // treated as an I/O error, or the loop might not end.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? errno : EIO);
        done += n;
    }
    // The data has to be on disk before the rename, otherwise a power failure could leave the
    // target's name on an incomplete file.
    if (::fsync(fd) != 0)
        fail(errno);
    ::close(fd);
    QByteArray back;
    int error = 0;
    int backFd = -1;
    if (!ReadWholeFile(temp, back, error, &backFd) || back != bytes) {
        if (backFd >= 0)
            ::close(backFd);
        ::unlink(tempName.constData());
        // When the reading worked but the bytes differ, error is still 0 and EIO is reported.
        throw ERegistryException(FileError(QStringLiteral("uložit"), file, error ? error : EIO));
    }
    // Replaces the target in one step: a reader opens either the old file or the new one, each of
    // them whole.
    if (::rename(tempName.constData(), QFile::encodeName(file).constData()) != 0) {
        error = errno;
        ::close(backFd);
        ::unlink(tempName.constData());
        throw ERegistryException(FileError(QStringLiteral("uložit"), file, error));
    }
    if (keepFd)
        *keepFd = backFd;
    else
        ::close(backFd);
}

// Only a hive that reads back as itself is written.
void Save(const QString& file, const Hive& hive, int* keepFd = nullptr)
{
    const QByteArray bytes = Serialize(hive);
    // The text is parsed and written again in memory before the disk is touched. Bad lines or
    // different bytes stop the save while the old file is still in place.
    const ParsedHive back = Parse(bytes);
    if (back.BadLines > 0 || Serialize(back.Keys) != bytes)
        throw ERegistryException(QStringLiteral("Soubor nastavení %1 se nepodařilo uložit: obsah by nešel přečíst zpět")
                                     .arg(QDir::toNativeSeparators(file)));
    WriteFileChecked(file, bytes, keepFd);
}

// Keeps the bytes of a damaged hive as "<hive>.damaged" (or ".damaged.2", ... when an
// earlier copy holds other bytes). Returns the copy's name.
QString KeepDamaged(const QString& file, const QByteArray& bytes)
{
    for (int i = 1;; ++i) {
        const QString copy = file + QStringLiteral(".damaged") + (i == 1 ? QString() : QStringLiteral(".%1").arg(i));
        QByteArray existing;
        int error = 0;
        // A copy with the same bytes is used again, so that repeated attempts at one damaged file
        // do not pile up copies. A copy with other bytes is left alone and the next number is
        // tried.
        if (ReadWholeFile(copy, existing, error)) {
            if (existing == bytes)
                return copy;
            continue;
        }
        WriteFileChecked(copy, bytes);
        return copy;
    }
}

// Reads the hive file (a missing one is an empty hive) and keeps a clean one; false when
// lines of it cannot be read.
bool ReadHive(RegRootKey root, const QString& file, ParsedHive& parsed, QByteArray& bytes)
{
    int error = 0;
    int fd = -1;
    if (!ReadWholeFile(file, bytes, error, &fd)) {
        // Only a missing file is an empty hive. Any other error has to throw, or an unreadable
        // file would pass for empty and the next write would replace it.
        if (error != ENOENT)
            throw ERegistryException(FileError(QStringLiteral("přečíst"), file, error));
        parsed = ParsedHive{};
        parsed.Keys[QString()];
        return true;
    }
    parsed = Parse(bytes);
    // A damaged hive is not cached, so the next access reads it again. Its bytes stay with the
    // caller, which needs them for the copy.
    if (parsed.BadLines > 0) {
        ::close(fd);
        return false;
    }
    Remember(root, file, fd, parsed.Keys);
    return true;
}

// Called with the hive's lock held. A damaged hive is kept aside, reported once and
// replaced by what could be read of it. When it cannot be kept aside, reads go on with the
// readable lines but a write is refused, so that no line is dropped unseen.
Hive Load(RegRootKey root, const QString& file, bool forWrite)
{
    QByteArray bytes;
    ParsedHive parsed;
    if (ReadHive(root, file, parsed, bytes))
        return parsed.Keys;
    registry::DamagedHive report{file, QString(), parsed.BadLines};
    try {
        // The copy comes first: Save replaces the only file that still holds the unreadable lines.
        // If the copy fails, KeptAs stays empty, which is how DamagedHiveMessage tells the two
        // cases apart.
        report.KeptAs = KeepDamaged(file, bytes);
        Save(file, parsed.Keys);
    } catch (const ERegistryException&) {
        if (forWrite)
            throw;
    }
    qWarning("registry: %s damaged (%d lines), kept as %s", qPrintable(file), parsed.BadLines,
             qPrintable(report.KeptAs));
    QMutexLocker guard(&DamageMutex);
    // The copy's name is part of the entry, so new damage kept under another name is reported
    // again.
    if (!ReportedHives.contains(file + report.KeptAs)) {
        ReportedHives.insert(file + report.KeptAs);
        DamageReports.append(report);
    }
    return parsed.Keys;
}

// The hive without the lock: the kept one while the file is still that one, else the file
// (writers replace it whole, so it is never half written); false when it is damaged.
bool LoadUnlocked(RegRootKey root, const QString& file, Hive& out)
{
    // On a miss ReadHive also refills the cache, so the next read of an unchanged file stops here.
    if (CachedLoad(root, file, out))
        return true;
    QByteArray bytes;
    ParsedHive parsed;
    if (!ReadHive(root, file, parsed, bytes))
        return false;
    out = std::move(parsed.Keys);
    return true;
}

// The hive as its file holds it now: read once, then again only when the file changed. A
// read makes no folder, lock or file; only a damaged hive, which it repairs, takes the lock.
Hive LoadCurrent(RegRootKey root)
{
    const QString file = registry::HiveFile(root);
    Hive hive;
    if (LoadUnlocked(root, file, hive))
        return hive;
    // The file is read again under the lock, since another process may have repaired it in the
    // meantime.
    HiveLock lock(file);
    return Load(root, file, false);
}

// Runs change on the current hive under the lock; saves when it returns true. A change
// that the file holds already (change returns false) writes nothing.
template <class F>
bool Modify(RegRootKey root, F change)
{
    const QString file = registry::HiveFile(root);
    Hive current;
    // A trial on a private copy without the lock: if nothing would change, no lock file is
    // touched. The copy is then thrown away and change runs again under the lock, so it may run
    // twice and must depend on the hive it is given and not on an earlier run.
    if (LoadUnlocked(root, file, current) && !change(current))
        return false;
    HiveLock lock(file);
    Hive hive;
    // Another process may have written before the lock was taken; the cached hive is used only if
    // the file is still that one.
    if (!CachedLoad(root, file, hive))
        hive = Load(root, file, true);
    // The same change may have been made by another process since the trial.
    if (!change(hive))
        return false;
    // Dropped before the save, so that a failed write leaves no cached hive behind and the next
    // read goes to the file.
    Forget(root);
    int fd = -1;
    Save(file, hive, &fd);
    Remember(root, file, fd, hive);
    return true;
}

bool ValidPath(const QString& path)
{
    // A key's path is written as one line in square brackets, so control characters and brackets
    // would spoil its header. An empty path, the root, passes.
    for (QChar c : path)
        if (c.unicode() < 0x20 || c == '[' || c == ']')
            return false;
    return true;
}

// The result points into the hive passed in, so that hive has to outlive it and stay unchanged.
// Null when the key or the value is missing.
const ValueData* FindValue(const Hive& hive, const QString& path, const QString& name)
{
    auto k = hive.constFind(Fold(path));
    if (k == hive.cend())
        return nullptr;
    auto v = k->Values.constFind(Fold(name));
    return v == k->Values.cend() ? nullptr : &*v;
}

// Whether the value (of its own type) is the one given.
bool Holds(const ValueData& v, const QVariant& value)
{
    switch (v.Type) {
    case RegDataType::String: return v.Str == value.toString();
    case RegDataType::DWord: return v.DWord == value.toUInt();
    case RegDataType::Binary: return v.Bin == value.toByteArray();
    // A value of another type never counts as equal, so Write stores it again.
    default: return false;
    }
}

QByteArray DoubleBytes(double d)
{
    // Eight bytes, low byte first on every machine: 1.0 is 00 00 00 00 00 00 F0 3F.
    QByteArray b(8, '\0');
    qToLittleEndian(d, b.data());
    return b;
}

} // namespace

namespace registry {

// Written without a lock, so it is to be set before other threads use the registry. An empty text
// returns to the environment variable or the default.
void SetLocation(const QString& dir) { LocationOverride = dir; }

QList<DamagedHive> TakeDamagedHives()
{
    QMutexLocker guard(&DamageMutex);
    QList<DamagedHive> out;
    // The swap empties the shared list, so a report is handed out once.
    out.swap(DamageReports);
    return out;
}

QString DamagedHiveMessage(const DamagedHive& hive)
{
    const QString head = QStringLiteral("Soubor nastavení %1 byl poškozen (nečitelných řádků: %2). ")
                             .arg(QDir::toNativeSeparators(hive.File)).arg(hive.BadLines);
    if (hive.KeptAs.isEmpty())
        return head + QStringLiteral("Jeho kopii se nepodařilo uložit, proto se do něj nebude zapisovat; "
                                     "soubor opravte nebo uvolněte místo na disku.");
    return head + QStringLiteral("Jeho původní obsah je uložen v souboru %1; nastavení, která se z něj nepodařilo "
                                 "přečíst, zkontrolujte a zadejte znovu.").arg(QDir::toNativeSeparators(hive.KeptAs));
}

QString HiveFile(RegRootKey root)
{
    QString dir = LocationOverride;
    // The order is the set location, then the environment variable, then the platform's folder.
    // The first two hold both hives side by side.
    if (dir.isEmpty())
        dir = qEnvironmentVariable("VOLARION_REGISTRY_DIR");
    if (dir.isEmpty())
        dir = DefaultDir(root);
    return QDir(dir).absoluteFilePath(HiveName(root));
}

double DateTimeToDays(const QDateTime& value)
{
    static const QDate base(1899, 12, 30);
    const double days = double(base.daysTo(value.date()));
    // 1 January 1900 18:00 is 2 + 0.75 = 2.75. 29 December 1899 06:00 is day -1 with fraction
    // 0.25, stored as -1.25 and not -0.75.
    const double frac = value.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the base day the fraction still counts forward from the day's start.
    return days < 0 ? days - frac : days + frac;
}

QDateTime DaysToDateTime(double days)
{
    static const QDate base(1899, 12, 30);
    // Undoes DateTimeToDays: -1.25 gives the whole day -1 and the fraction 0.25, that is 29
    // December 1899 06:00. Truncating towards zero is needed here; floor would give day -2.
    const double whole = std::trunc(days);
    // Rounded to milliseconds, because a fraction of a day is seldom exact in binary. If it rounds
    // up to a full day, addMSecs carries into the next date.
    const qint64 ms = qint64(std::llround(std::fabs(days - whole) * 86400000.0));
    return QDateTime(base.addDays(qint64(whole)), QTime(0, 0)).addMSecs(ms);
}

} // namespace registry

QString TRegistry::Resolve(const QString& key) const
{
    QString path = key;
    // With "Software\App" open, "Mail" means "Software\App\Mail", while "\Mail" starts at the root
    // and means "Mail". Without an open key both mean the same.
    if (!key.startsWith('\\') && IsOpen && !Current.isEmpty())
        path = Current + '\\' + key;
    return path.split('\\', Qt::SkipEmptyParts).join('\\');
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QString path = Resolve(key);
    if (!ValidPath(path))
        return false;
    // The result of Modify is not needed: false just says that the key was there already.
    if (canCreate) {
        Modify(Root, [&](Hive& h) {
            if (h.contains(Fold(path)))
                return false;
            AddKey(h, path);
            return true;
        });
    } else if (!LoadCurrent(Root).contains(Fold(path))) {
        return false;
    }
    // The old key is given up only after the new one was found or made, so a failed OpenKey leaves
    // it open. Resolve had to run earlier, as it builds on the old path.
    CloseKey();
    Current = path;
    IsOpen = true;
    ReadOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& key)
{
    const QString path = Resolve(key);
    if (!LoadCurrent(Root).contains(Fold(path)))
        return false;
    CloseKey();
    Current = path;
    IsOpen = true;
    // Write and DeleteValue refuse to work on a key opened this way.
    ReadOnly = true;
    return true;
}

void TRegistry::CloseKey()
{
    // There is nothing to save here; each change was written to the file when it was made.
    Current.clear();
    IsOpen = false;
    ReadOnly = false;
}

bool TRegistry::KeyExists(const QString& key) const
{
    return LoadCurrent(Root).contains(Fold(Resolve(key)));
}

bool TRegistry::CreateKey(const QString& key)
{
    const QString path = Resolve(key);
    // The root cannot be created, and a key that exists already counts as success. The open key is
    // not changed.
    if (!ValidPath(path) || path.isEmpty())
        return false;
    Modify(Root, [&](Hive& h) {
        if (h.contains(Fold(path)))
            return false;
        AddKey(h, path);
        return true;
    });
    return true;
}

bool TRegistry::DeleteKey(const QString& key)
{
    const QString folded = Fold(Resolve(key));
    if (folded.isEmpty())
        return false;
    return Modify(Root, [&](Hive& h) {
        bool any = false;
        for (auto it = h.begin(); it != h.end();) {
            // The backslash after the name limits the match to real subkeys: deleting "a\b" takes
            // "a\b\c" with it but leaves "a\bc".
            if (it.key() == folded || it.key().startsWith(folded + '\\')) {
                it = h.erase(it);
                any = true;
            } else {
                ++it;
            }
        }
        return any;
    });
}

QStringList TRegistry::GetKeyNames() const
{
    QStringList names;
    // With no key open the prefix is empty and the top-level keys are listed.
    const QString prefix = Current.isEmpty() ? QString() : Fold(Current) + '\\';
    const Hive h = LoadCurrent(Root);
    for (auto it = h.cbegin(); it != h.cend(); ++it) {
        if (it.key().isEmpty() || !it.key().startsWith(prefix))
            continue;
        const QString rest = it->Path.mid(prefix.size());
        // Direct children only: with "A" open, "A\B" gives "B", while "A\B\C" leaves "B\C" and is
        // passed over.
        if (!rest.contains('\\'))
            names << rest;
    }
    return names;
}

QStringList TRegistry::GetValueNames() const
{
    QStringList names;
    const Hive h = LoadCurrent(Root);
    auto k = h.constFind(Fold(Current));
    if (k != h.cend())
        for (const ValueData& v : k->Values)
            names << v.Name;
    return names;
}

bool TRegistry::ValueExists(const QString& name) const
{
    return IsOpen && FindValue(LoadCurrent(Root), Current, name) != nullptr;
}

RegDataType TRegistry::GetDataType(const QString& name) const
{
    if (!IsOpen)
        return RegDataType::None;
    const Hive h = LoadCurrent(Root);
    const ValueData* v = FindValue(h, Current, name);
    return v ? v->Type : RegDataType::None;
}

bool TRegistry::DeleteValue(const QString& name)
{
    if (!IsOpen || ReadOnly)
        return false;
    return Modify(Root, [&](Hive& h) {
        auto k = h.find(Fold(Current));
        // A missing key or value returns false, so Modify writes nothing and the caller learns
        // that nothing was deleted.
        return k != h.end() && k->Values.remove(Fold(name)) > 0;
    });
}

QVariant TRegistry::Read(const QString& name, RegDataType type) const
{
    // The hive is kept in a local because v points into it.
    const Hive h = IsOpen ? LoadCurrent(Root) : Hive();
    const ValueData* v = IsOpen ? FindValue(h, Current, name) : nullptr;
    if (!v) {
        // A missing text reads as empty, but a missing number or binary value throws. A value of
        // another type throws in each case, even when a text is asked for.
        if (type == RegDataType::String)
            return QString();
        throw ERegistryException(QString("Hodnota %1 v registru neexistuje").arg(name));
    }
    if (v->Type != type)
        throw ERegistryException(QString("Hodnota %1 v registru má jiný typ").arg(name));
    switch (type) {
    case RegDataType::String: return v->Str;
    case RegDataType::DWord: return v->DWord;
    default: return v->Bin;
    }
}

QString TRegistry::ReadString(const QString& name) const { return Read(name, RegDataType::String).toString(); }

int TRegistry::ReadInteger(const QString& name) const
{
    // Values are stored unsigned: WriteInteger turns -1 into 4294967295 and this conversion turns
    // it back into -1.
    return int(Read(name, RegDataType::DWord).toUInt());
}

bool TRegistry::ReadBool(const QString& name) const { return ReadInteger(name) != 0; }

QByteArray TRegistry::ReadBinary(const QString& name) const { return Read(name, RegDataType::Binary).toByteArray(); }

double TRegistry::ReadFloat(const QString& name) const
{
    const QByteArray b = ReadBinary(name);
    // Floats and dates are stored as plain binary values, so the length is the one sign that the
    // bytes can be a double.
    if (b.size() != 8)
        throw ERegistryException(QString("Hodnota %1 v registru má jiný typ").arg(name));
    return qFromLittleEndian<double>(b.constData());
}

QDateTime TRegistry::ReadDateTime(const QString& name) const
{
    return registry::DaysToDateTime(ReadFloat(name));
}

void TRegistry::Write(const QString& name, RegDataType type, const QVariant& value)
{
    const QString fail = QString("Hodnotu %1 se nepodařilo zapsat do registru").arg(name);
    if (!IsOpen || ReadOnly)
        throw ERegistryException(fail);
    const QString folded = Fold(Current);
    Modify(Root, [&](Hive& h) {
        auto k = h.find(folded);
        // The key was deleted after it was opened. It is not made again; the exception leaves the
        // file as it was.
        if (k == h.end())
            throw ERegistryException(fail);
        auto existing = k->Values.constFind(Fold(name));
        if (existing != k->Values.cend() && existing->Type == type && Holds(*existing, value))
            return false; // the file has it already
        ValueData& v = k->Values[Fold(name)];
        // An existing value keeps the spelling of its name, even when it is written in other
        // letter case.
        if (v.Name.isEmpty())
            v.Name = name;
        v.Type = type;
        // All payloads are emptied first, so a value that changes its type keeps nothing of the
        // old one.
        v.Str.clear();
        v.Bin.clear();
        v.DWord = 0;
        if (type == RegDataType::String)
            v.Str = value.toString();
        else if (type == RegDataType::DWord)
            v.DWord = value.toUInt();
        else
            v.Bin = value.toByteArray();
        return true;
    });
}

void TRegistry::WriteString(const QString& name, const QString& value) { Write(name, RegDataType::String, value); }
void TRegistry::WriteInteger(const QString& name, int value) { Write(name, RegDataType::DWord, quint32(value)); }
void TRegistry::WriteBool(const QString& name, bool value) { WriteInteger(name, value ? 1 : 0); }
void TRegistry::WriteBinary(const QString& name, const QByteArray& value) { Write(name, RegDataType::Binary, value); }
void TRegistry::WriteFloat(const QString& name, double value) { WriteBinary(name, DoubleBytes(value)); }
void TRegistry::WriteDateTime(const QString& name, const QDateTime& value)
{
    WriteFloat(name, registry::DateTimeToDays(value));
}

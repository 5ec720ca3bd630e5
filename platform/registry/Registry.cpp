#include "platform/registry/Registry.h"
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMap>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVariant>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace {

QString LocationOverride;

struct ValueData {
    QString Name;
    RegDataType Type = RegDataType::None;
    QString Str;
    quint32 DWord = 0;
    QByteArray Bin;
};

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
    for (const QString& part : path.split('\\', Qt::SkipEmptyParts)) {
        sub = sub.isEmpty() ? part : sub + '\\' + part;
        KeyData& k = hive[Fold(sub)];
        if (k.Path.isEmpty())
            k.Path = sub;
    }
}

Hive Parse(const QByteArray& bytes)
{
    Hive hive;
    hive[QString()];
    KeyData* key = &hive[QString()];
    const QStringList lines = QString::fromUtf8(bytes).split('\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            const QString path = line.mid(1, line.size() - 2);
            AddKey(hive, path);
            key = &hive[Fold(path.split('\\', Qt::SkipEmptyParts).join('\\'))];
            continue;
        }
        int pos = 0;
        ValueData v;
        if (!Unquote(line, pos, v.Name) || line.mid(pos, 1) != "=") {
            qWarning("registry: line skipped: %s", qPrintable(line));
            continue;
        }
        const QString rest = line.mid(pos + 1);
        bool ok = true;
        if (rest.startsWith("string:")) {
            int p = 7;
            v.Type = RegDataType::String;
            ok = Unquote(rest, p, v.Str) && p == rest.size();
        } else if (rest.startsWith("dword:")) {
            v.Type = RegDataType::DWord;
            v.DWord = rest.mid(6).toUInt(&ok);
        } else if (rest.startsWith("binary:")) {
            v.Type = RegDataType::Binary;
            const QByteArray hex = rest.mid(7).toLatin1();
            v.Bin = QByteArray::fromHex(hex);
            ok = hex.size() == 2 * v.Bin.size();
        } else {
            ok = false;
        }
        if (!ok) {
            qWarning("registry: line skipped: %s", qPrintable(line));
            continue;
        }
        key->Values.insert(Fold(v.Name), v);
    }
    return hive;
}

QByteArray Serialize(const Hive& hive)
{
    QString out = "; Volarion settings\n";
    for (const KeyData& k : hive) {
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

class HiveLock {
public:
    explicit HiveLock(const QString& file) : Lock(file + ".lock")
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        Lock.setStaleLockTime(15000);
        if (!Lock.tryLock(15000))
            throw ERegistryException(QString("Registr %1 je zamčen jiným procesem").arg(file));
    }

private:
    QLockFile Lock;
};

Hive Load(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        Hive h;
        h[QString()];
        return h;
    }
    return Parse(f.readAll());
}

Hive LoadLocked(RegRootKey root)
{
    const QString file = registry::HiveFile(root);
    HiveLock lock(file);
    return Load(file);
}

// Runs change on the current hive under the lock; saves when it returns true.
template <class F>
bool Modify(RegRootKey root, F change)
{
    const QString file = registry::HiveFile(root);
    HiveLock lock(file);
    Hive hive = Load(file);
    if (!change(hive))
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(Serialize(hive)) < 0 || !out.commit())
        throw ERegistryException(QString("Soubor registru %1 se nepodařilo uložit").arg(file));
    return true;
}

bool ValidPath(const QString& path)
{
    for (QChar c : path)
        if (c.unicode() < 0x20 || c == '[' || c == ']')
            return false;
    return true;
}

const ValueData* FindValue(const Hive& hive, const QString& path, const QString& name)
{
    auto k = hive.constFind(Fold(path));
    if (k == hive.cend())
        return nullptr;
    auto v = k->Values.constFind(Fold(name));
    return v == k->Values.cend() ? nullptr : &*v;
}

QByteArray DoubleBytes(double d)
{
    QByteArray b(8, '\0');
    qToLittleEndian(d, b.data());
    return b;
}

} // namespace

namespace registry {

void SetLocation(const QString& dir) { LocationOverride = dir; }

QString HiveFile(RegRootKey root)
{
    QString dir = LocationOverride;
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
    const double frac = value.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the base day the fraction still counts forward from the day's start.
    return days < 0 ? days - frac : days + frac;
}

QDateTime DaysToDateTime(double days)
{
    static const QDate base(1899, 12, 30);
    const double whole = std::trunc(days);
    const qint64 ms = qint64(std::llround(std::fabs(days - whole) * 86400000.0));
    return QDateTime(base.addDays(qint64(whole)), QTime(0, 0)).addMSecs(ms);
}

} // namespace registry

QString TRegistry::Resolve(const QString& key) const
{
    QString path = key;
    if (!key.startsWith('\\') && IsOpen && !Current.isEmpty())
        path = Current + '\\' + key;
    return path.split('\\', Qt::SkipEmptyParts).join('\\');
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QString path = Resolve(key);
    if (!ValidPath(path))
        return false;
    if (canCreate) {
        Modify(Root, [&](Hive& h) {
            if (h.contains(Fold(path)))
                return false;
            AddKey(h, path);
            return true;
        });
    } else if (!LoadLocked(Root).contains(Fold(path))) {
        return false;
    }
    CloseKey();
    Current = path;
    IsOpen = true;
    ReadOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& key)
{
    const QString path = Resolve(key);
    if (!LoadLocked(Root).contains(Fold(path)))
        return false;
    CloseKey();
    Current = path;
    IsOpen = true;
    ReadOnly = true;
    return true;
}

void TRegistry::CloseKey()
{
    Current.clear();
    IsOpen = false;
    ReadOnly = false;
}

bool TRegistry::KeyExists(const QString& key) const
{
    return LoadLocked(Root).contains(Fold(Resolve(key)));
}

bool TRegistry::CreateKey(const QString& key)
{
    const QString path = Resolve(key);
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
    const QString prefix = Current.isEmpty() ? QString() : Fold(Current) + '\\';
    const Hive h = LoadLocked(Root);
    for (auto it = h.cbegin(); it != h.cend(); ++it) {
        if (it.key().isEmpty() || !it.key().startsWith(prefix))
            continue;
        const QString rest = it->Path.mid(prefix.size());
        if (!rest.contains('\\'))
            names << rest;
    }
    return names;
}

QStringList TRegistry::GetValueNames() const
{
    QStringList names;
    const Hive h = LoadLocked(Root);
    auto k = h.constFind(Fold(Current));
    if (k != h.cend())
        for (const ValueData& v : k->Values)
            names << v.Name;
    return names;
}

bool TRegistry::ValueExists(const QString& name) const
{
    return IsOpen && FindValue(LoadLocked(Root), Current, name) != nullptr;
}

RegDataType TRegistry::GetDataType(const QString& name) const
{
    if (!IsOpen)
        return RegDataType::None;
    const Hive h = LoadLocked(Root);
    const ValueData* v = FindValue(h, Current, name);
    return v ? v->Type : RegDataType::None;
}

bool TRegistry::DeleteValue(const QString& name)
{
    if (!IsOpen || ReadOnly)
        return false;
    return Modify(Root, [&](Hive& h) {
        auto k = h.find(Fold(Current));
        return k != h.end() && k->Values.remove(Fold(name)) > 0;
    });
}

QVariant TRegistry::Read(const QString& name, RegDataType type) const
{
    const Hive h = IsOpen ? LoadLocked(Root) : Hive();
    const ValueData* v = IsOpen ? FindValue(h, Current, name) : nullptr;
    if (!v) {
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
    return int(Read(name, RegDataType::DWord).toUInt());
}

bool TRegistry::ReadBool(const QString& name) const { return ReadInteger(name) != 0; }

QByteArray TRegistry::ReadBinary(const QString& name) const { return Read(name, RegDataType::Binary).toByteArray(); }

double TRegistry::ReadFloat(const QString& name) const
{
    const QByteArray b = ReadBinary(name);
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
        if (k == h.end())
            throw ERegistryException(fail);
        ValueData& v = k->Values[Fold(name)];
        if (v.Name.isEmpty())
            v.Name = name;
        v.Type = type;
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

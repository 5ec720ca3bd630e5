/*
 * Keeps the program's settings in the registry, machine settings under LocalMachine and the
 * working number under CurrentUser. Nearly every call opens its key on a registry object of its
 * own and reads afresh, so a changed value shows at the next read; the first open date is cached
 * instead, by Init and its setter. Most option accessors raise ESystemError when their key cannot
 * be opened, so Init, which creates missing keys, belongs before them. Server and file sharing
 * settings are only stored by their setters and take effect through RegisterServer and
 * ApplyFileSharing.
 */
#include "core/Settings.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "platform/registry/FileAccess.h"
#include "platform/engine/PgStore.h"
#include "platform/registry/Registry.h"
#include <QCoreApplication>
#include <QDir>

namespace {

// Shared by the whole process; empty means no override, so setting an empty folder brings back the
// executable's own.
QString ProgramDirOverride;

const char OptionsKey[] = "Options";
const char ServerSettingsKey[] = "Options\\Server";
const char BorderKey[] = "Options\\Border";
const char FirstOpenDateName[] = "FirstOpenDate";

// An empty key names the product key itself, with no separator left hanging at the end.
QString FullKey(const QString& key)
{
    return key.isEmpty() ? QString(ProductKey) : QString(ProductKey) + '\\' + key;
}

} // namespace

QString StripTrailingBackslash(const QString& path)
{
    if (path.endsWith('\\') || path.endsWith('/'))
        return path.left(path.size() - 1);
    return path;
}

TMainSettings::TMainSettings() = default;
TMainSettings::~TMainSettings() = default;

void TMainSettings::Init()
{
    TRegistry reg(RegRootKey::LocalMachine);
    for (const char* key : {"Options\\Border", "Options\\Flights", "Options\\VATReport",
                            "Options\\Interests", "Options\\ConTaxReport", ComponentsDataKey}) {
        // Keys that exist are left alone, so a later start does not disturb their values.
        const QString full = FullKey(key);
        if (!reg.KeyExists(full))
            reg.CreateKey(full);
    }
    // The backup's temporary directory, relative to the program folder; without it no
    // backup could be made.
    if (ReadComponentValue(QStringLiteral("BackUp"), QStringLiteral("TempDir")).toString().isEmpty())
        WriteComponentValue(QStringLiteral("BackUp"), QStringLiteral("TempDir"), QStringLiteral("Temp"));
    // Cleared first, so that running Init again without a stored date does not keep the earlier
    // one.
    FirstOpenDate = QDateTime();
    if (reg.OpenKeyReadOnly(FullKey(OptionsKey)) && reg.ValueExists(FirstOpenDateName))
        FirstOpenDate = reg.ReadDateTime(FirstOpenDateName);
}

// Raises only when the key cannot be opened; a value missing from an open key is left to
// ReadString.
QString TMainSettings::ReadOption(const QString& key, const QString& name) const
{
    TRegistry reg(RegRootKey::LocalMachine);
    if (!reg.OpenKeyReadOnly(FullKey(key)))
        throw ESystemError(Format(SRegKeyOpenReadFailed, FullKey(key)));
    return reg.ReadString(name);
}

void TMainSettings::WriteOption(const QString& key, const QString& name, const QString& value)
{
    TRegistry reg(RegRootKey::LocalMachine);
    // The key is opened without creating it, so writing an option before the key tree exists
    // raises and does not build a partial tree.
    if (!reg.OpenKey(FullKey(key), false))
        throw ESystemError(Format(SRegKeyOpenWriteFailed, FullKey(key)));
    reg.WriteString(name, value);
}

QString TMainSettings::GetVersion() const
{
    TRegistry reg(RegRootKey::LocalMachine);
    if (!reg.OpenKeyReadOnly(ProductKey) || !reg.ValueExists("Version"))
        return "1.0";
    return reg.ReadString("Version");
}

// The separator is stripped on reading as well as on writing, so a folder entered in the registry
// by other means comes back in the same form.
QString TMainSettings::GetRootDataDir() const { return StripTrailingBackslash(ReadOption(OptionsKey, "RootDataDir")); }
void TMainSettings::SetRootDataDir(const QString& dir) { WriteOption(OptionsKey, "RootDataDir", StripTrailingBackslash(dir)); }
TServerSettings TMainSettings::GetServerSettings() const
{
    TServerSettings s;
    TRegistry reg(RegRootKey::LocalMachine);
    // A missing key is a normal state and returns the defaults: an empty host, which
    // RegisterServer takes as no server, and port 5432.
    if (!reg.OpenKeyReadOnly(FullKey(ServerSettingsKey)))
        return s;
    const auto text = [&](const char* name) { return reg.ValueExists(name) ? reg.ReadString(name) : QString(); };
    s.Host = text("Host");
    s.Database = text("Database");
    s.User = text("User");
    s.SslMode = text("SslMode");
    // The port is replaced only when one is stored; otherwise the default of the structure stands.
    if (reg.ValueExists("Port"))
        s.Port = reg.ReadInteger("Port");
    return s;
}

void TMainSettings::SetServerSettings(const TServerSettings& s)
{
    TRegistry reg(RegRootKey::LocalMachine);
    // Created on demand, because Init does not include the server key in its tree.
    if (!reg.OpenKey(FullKey(ServerSettingsKey), true))
        throw ESystemError(Format(SRegKeyOpenWriteFailed, FullKey(ServerSettingsKey)));
    reg.WriteString("Host", s.Host);
    reg.WriteInteger("Port", s.Port);
    reg.WriteString("Database", s.Database);
    reg.WriteString("User", s.User);
    reg.WriteString("SslMode", s.SslMode);
}

void TMainSettings::RegisterServer() const
{
    // Settings are read from the registry at this moment. SetServerSettings does not tell the
    // engine anything, so a change reaches it only when this runs again.
    const TServerSettings s = GetServerSettings();
    if (s.Host.isEmpty())
        return;
    engine::ServerSettings e;
    e.Host = s.Host;
    e.Port = s.Port;
    e.DatabaseName = s.Database;
    e.User = s.User;
    e.SslMode = s.SslMode;
    engine::SetServer(QString::fromLatin1(ServerDataDirName), e);
}

// The plain text options below go straight through ReadOption and WriteOption: nothing is cached,
// and each raises when its key cannot be opened.
QString TMainSettings::GetOrganization() const { return ReadOption(OptionsKey, "Organization"); }
QString TMainSettings::GetCity() const { return ReadOption(OptionsKey, "City"); }
void TMainSettings::SetCity(const QString& value) { WriteOption(OptionsKey, "City", value); }
QString TMainSettings::GetStreet() const { return ReadOption(OptionsKey, "Street"); }
void TMainSettings::SetStreet(const QString& value) { WriteOption(OptionsKey, "Street", value); }
QString TMainSettings::GetPostCode() const { return ReadOption(OptionsKey, "PostCode"); }
void TMainSettings::SetPostCode(const QString& value) { WriteOption(OptionsKey, "PostCode", value); }
QString TMainSettings::GetCompRegisterID() const { return ReadOption(OptionsKey, "CompRegisterID"); }
void TMainSettings::SetCompRegisterID(const QString& value) { WriteOption(OptionsKey, "CompRegisterID", value); }
QString TMainSettings::GetTaxRegisterID() const { return ReadOption(OptionsKey, "TaxRegisterID"); }
void TMainSettings::SetTaxRegisterID(const QString& value) { WriteOption(OptionsKey, "TaxRegisterID", value); }
QString TMainSettings::GetBorderPath() const { return ReadOption(BorderKey, "Path"); }

bool TMainSettings::GetGroupShared() const
{
    TRegistry reg(RegRootKey::LocalMachine);
    // The order matters: the type is checked before the number is read, so a value stored as text
    // counts as not shared. A missing key or value also gives false and thus the narrower
    // owner-only mode, without raising.
    return reg.OpenKeyReadOnly(FullKey(OptionsKey)) && reg.GetDataType("GroupShared") == RegDataType::DWord
        && reg.ReadInteger("GroupShared") != 0;
}

// Only stores the choice; the running process keeps its file mask until ApplyFileSharing is
// called.
void TMainSettings::SetGroupShared(bool shared)
{
    TRegistry reg(RegRootKey::LocalMachine);
    if (!reg.OpenKey(FullKey(OptionsKey), true))
        throw ESystemError(Format(SRegKeyOpenWriteFailed, FullKey(OptionsKey)));
    reg.WriteBool("GroupShared", shared);
}

// A process mask acts on files created from then on, so this belongs before the first data file is
// made; existing files keep their modes.
void TMainSettings::ApplyFileSharing() const
{
    fileaccess::Apply(GetGroupShared() ? fileaccess::Sharing::Group : fileaccess::Sharing::Owner);
}

void TMainSettings::SetFirstOpenDate(const QDateTime& value)
{
    TRegistry reg(RegRootKey::LocalMachine);
    if (!reg.OpenKey(FullKey(OptionsKey), false))
        throw ESystemError(Format(SRegKeyOpenWriteFailed, FullKey(OptionsKey)));
    reg.WriteDateTime(FirstOpenDateName, value);
    // The cache follows only after the write, so a key that cannot be opened leaves the old date
    // in both places.
    FirstOpenDate = value;
}

QString TMainSettings::GetProgramDir()
{
    const QString dir = ProgramDirOverride.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramDirOverride;
    // An override passes through the same conversion as the real folder, so callers can append a
    // separator and a name to either.
    return StripTrailingBackslash(QDir::toNativeSeparators(dir));
}

void TMainSettings::SetProgramDir(const QString& dir) { ProgramDirOverride = dir; }

// The caller owns the returned object and the key stays open as long as it lives. Failure raises,
// so the pointer is never null.
std::unique_ptr<TRegistry> TMainSettings::OpenSettingsKey(const QString& key, bool create) const
{
    auto reg = std::make_unique<TRegistry>(RegRootKey::LocalMachine);
    if (!reg->OpenKey(FullKey(key), create))
        throw ESystemError(Format(SRegKeyOpenWriteFailed, FullKey(key)));
    return reg;
}

QString TMainSettings::GetComponentKey(const QString& component)
{
    QString key = FullKey(ComponentsDataKey);
    if (!component.isEmpty())
        key += '\\' + component;
    return key;
}

QVariant TMainSettings::ReadComponentValue(const QString& component, const QString& valueName) const
{
    TRegistry reg(RegRootKey::LocalMachine);
    // Opened without creating, so asking for an unknown component leaves no empty key behind. The
    // invalid variant lets a caller tell a missing value from a stored empty string.
    if (!reg.OpenKey(GetComponentKey(component), false))
        return QVariant();
    // The stored type decides the result, so a boolean written by WriteComponentValue comes back
    // as the integer 1 or 0.
    switch (reg.GetDataType(valueName)) {
    case RegDataType::String: return reg.ReadString(valueName);
    case RegDataType::DWord: return reg.ReadInteger(valueName);
    default: return QVariant();
    }
}

void TMainSettings::WriteComponentValue(const QString& component, const QString& valueName, const QVariant& value)
{
    const int type = value.typeId();
    const bool integral = type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
                          || type == QMetaType::ULongLong || type == QMetaType::Short
                          || type == QMetaType::UShort || type == QMetaType::Bool;
    // Other types, a double or a date for example, are dropped silently, and before the key is
    // opened, so no empty component key is created for them.
    if (!integral && type != QMetaType::QString)
        return;
    TRegistry reg(RegRootKey::LocalMachine);
    if (!reg.OpenKey(GetComponentKey(component), true))
        throw ESystemError(Format(SRegKeyOpenWriteFailed, GetComponentKey(component)));
    // Integers of every accepted width end as a 32-bit DWORD, so a 64-bit value has to fit that
    // range to read back unchanged.
    if (type == QMetaType::QString)
        reg.WriteString(valueName, value.toString());
    else if (type == QMetaType::Bool)
        reg.WriteBool(valueName, value.toBool());
    else
        reg.WriteInteger(valueName, int(value.toLongLong()));
}

QString TUserSettings::ReadWorkingNumber() const
{
    TRegistry reg(RegRootKey::CurrentUser);
    // The key is created when missing, so it exists afterwards even though this call then raises
    // for the absent number. SetWorkingNumber opens without creating and relies on the key being
    // there.
    if (!reg.OpenKey(UserProductKey, true))
        throw ESystemError(Format(SRegKeyOpenReadFailed, QString(UserProductKey)));
    const QString text = reg.ReadString("Workingnumb");
    if (text.isEmpty())
        throw ESystemError(SRegistryDataCorrupt);
    return text;
}

// Raises for a text that is no integer, on top of the missing or empty case raised by
// ReadWorkingNumber. A stored "007" gives 7 here, while ReadWorkingNumber returns it with its
// zeros.
int TUserSettings::GetWorkingNumber() const
{
    bool ok = false;
    const int number = ReadWorkingNumber().toInt(&ok);
    if (!ok)
        throw ESystemError(SRegistryDataCorrupt);
    return number;
}

void TUserSettings::SetWorkingNumber(const QString& text)
{
    bool ok = false;
    // Parsed only as a check, before the registry is touched; the text is stored as typed, so
    // leading zeros survive.
    text.toInt(&ok);
    if (!ok)
        throw ESystemError(SRegistryWriteError);
    TRegistry reg(RegRootKey::CurrentUser);
    if (!reg.OpenKey(UserProductKey, false))
        throw ESystemError(Format(SRegKeyOpenWriteFailed, QString(UserProductKey)));
    reg.WriteString("Workingnumb", text); // each write reaches the file at once
}

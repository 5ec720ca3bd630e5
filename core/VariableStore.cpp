/*
 * Keeps named values under one registry key and turns a component's properties into bytes and
 * back. Open builds the TRegistry object and marks the store open; reads reach it through Reg, and
 * writes first call the base method, so both are refused on a closed store. ReadComponent and
 * WriteComponent go through the two stream functions, which must agree on the layout: signature,
 * property count, then name and value pairs.
 */
#include "core/VariableStore.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "platform/registry/Registry.h"
#include <QDataStream>
#include <QIODevice>
#include <QMetaProperty>

namespace {
const char StreamSignature[] = "VLC1";
// The format version is pinned for writing and reading alike, so the bytes do not depend on the Qt
// release the program is built with. Changing it could make values already stored unreadable.
const QDataStream::Version StreamVersion = QDataStream::Qt_6_4;
} // namespace

void TVariableStore::CheckOpen() const
{
    if (!Opened)
        throw EVariableStoreNotOpen(SVariableStoreNotOpen);
}

void TVariableStore::WriteBinary(const QString&, const QByteArray&) { CheckOpen(); }
void TVariableStore::WriteBool(const QString&, bool) { CheckOpen(); }
void TVariableStore::WriteFloat(const QString&, double) { CheckOpen(); }
void TVariableStore::WriteInteger(const QString&, int) { CheckOpen(); }
void TVariableStore::WriteString(const QString&, const QString&) { CheckOpen(); }
void TVariableStore::WriteDate(const QString&, const QDateTime&) { CheckOpen(); }
void TVariableStore::WriteComponent(const QString&, QObject*) { CheckOpen(); }

TVariableStoreReg::TVariableStoreReg(QObject* owner) : TVariableStore(owner) {}

TVariableStoreReg::~TVariableStoreReg() { Close(); }

TRegistry& TVariableStoreReg::Reg()
{
    // Reads of a store that is not open are refused like writes.
    CheckOpen();
    return *Registry;
}

void TVariableStoreReg::Open(bool readOnly)
{
    if (KeyName.isEmpty())
        throw Exception(Format(SValueRequired, SKeyNameCaption));
    // The old key is let go first, so a failed Open leaves the store closed instead of still
    // pointing at the previous key.
    Close();
    auto reg = std::make_unique<TRegistry>(Root == rkHKEY_CURRENT_USER ? RegRootKey::CurrentUser
                                                                       : RegRootKey::LocalMachine);
    // CanCreate matters only for a writable open; a read-only one does not pass it on.
    const bool ok = readOnly ? reg->OpenKeyReadOnly(KeyName) : reg->OpenKey(KeyName, CanCreate);
    if (!ok)
        throw Exception(Format(SCannotOpenKey, KeyName));
    // The members change only once the key is open. An open store therefore has a Registry object,
    // which the write methods rely on when they dereference it.
    Registry = std::move(reg);
    SetOpened(true);
}

void TVariableStoreReg::Close()
{
    Registry.reset();
    TVariableStore::Close();
}

QByteArray TVariableStoreReg::ReadBinary(const QString& name) { return Reg().ReadBinary(name); }
bool TVariableStoreReg::ReadBool(const QString& name) { return Reg().ReadBool(name); }
double TVariableStoreReg::ReadFloat(const QString& name) { return Reg().ReadFloat(name); }

int TVariableStoreReg::ReadInteger(const QString& name, int defaultValue)
{
    TRegistry& reg = Reg();
    return reg.ValueExists(name) ? reg.ReadInteger(name) : defaultValue;
}

QString TVariableStoreReg::ReadString(const QString& name, const QString& defaultValue)
{
    TRegistry& reg = Reg();
    return reg.ValueExists(name) ? reg.ReadString(name) : defaultValue;
}

QDateTime TVariableStoreReg::ReadDate(const QString& name, const QDateTime& defaultValue)
{
    TRegistry& reg = Reg();
    // An empty value is treated like a missing one and gives the default.
    if (!reg.ValueExists(name) || reg.ReadBinary(name).isEmpty())
        return defaultValue;
    return reg.ReadDateTime(name);
}

void TVariableStoreReg::ReadComponent(const QString& name, QObject* component)
{
    TRegistry& reg = Reg();
    // A missing value leaves the component as it is.
    if (reg.ValueExists(name))
        ReadComponentStream(reg.ReadBinary(name), component);
}

void TVariableStoreReg::WriteBinary(const QString& name, const QByteArray& value)
{
    // The base call throws when the store is closed, so it has to come before Registry is used;
    // the pointer is null then. The other write methods keep the same order.
    TVariableStore::WriteBinary(name, value);
    Registry->WriteBinary(name, value);
}

void TVariableStoreReg::WriteBool(const QString& name, bool value)
{
    TVariableStore::WriteBool(name, value);
    Registry->WriteBool(name, value);
}

void TVariableStoreReg::WriteFloat(const QString& name, double value)
{
    TVariableStore::WriteFloat(name, value);
    Registry->WriteFloat(name, value);
}

void TVariableStoreReg::WriteInteger(const QString& name, int value)
{
    TVariableStore::WriteInteger(name, value);
    Registry->WriteInteger(name, value);
}

void TVariableStoreReg::WriteString(const QString& name, const QString& value)
{
    TVariableStore::WriteString(name, value);
    Registry->WriteString(name, value);
}

void TVariableStoreReg::WriteDate(const QString& name, const QDateTime& value)
{
    TVariableStore::WriteDate(name, value);
    Registry->WriteDateTime(name, value);
}

void TVariableStoreReg::WriteComponent(const QString& name, QObject* component)
{
    TVariableStore::WriteComponent(name, component);
    Registry->WriteBinary(name, WriteComponentStream(component));
}

QByteArray WriteComponentStream(const QObject* component)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out.writeRawData(StreamSignature, 4);
    const QMetaObject* meta = component->metaObject();
    QList<QPair<QString, QVariant>> props;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        // A property that could not be written back is left out, as is one declared as not stored.
        // objectName is left out too, so loading does not rename the component.
        if (!p.isStored() || !p.isWritable() || !p.isReadable() || qstrcmp(p.name(), "objectName") == 0)
            continue;
        QVariant v = p.read(component);
        // Enums are kept as plain integers, so their types need no stream operators of their own.
        // Other types without such operators are skipped, because their values could not be
        // streamed.
        if (p.isEnumType())
            v = v.toInt();
        else if (!v.metaType().hasRegisteredDataStreamOperators())
            continue;
        props.append({QString::fromLatin1(p.name()), v});
    }
    // The count goes ahead of the pairs because the reader uses it to know how many to expect.
    out << quint32(props.size());
    for (const auto& [name, value] : props)
        out << name << value;
    return bytes;
}

void ReadComponentStream(const QByteArray& bytes, QObject* component)
{
    if (bytes.isEmpty())
        return;
    const auto damaged = [&] { return Exception(Format(SComponentStreamDamaged, component->objectName())); };
    if (!bytes.startsWith(StreamSignature))
        throw damaged();
    QDataStream in(bytes.mid(4));
    in.setVersion(StreamVersion);
    quint32 count = 0;
    in >> count;
    // Each pair takes more than one byte, so a count above the total length cannot be true. With
    // 40 bytes, a count of 1000 is refused before the loop starts.
    if (count > quint32(bytes.size()))
        throw damaged();
    // All pairs are read into this list first, so an error in the last one still leaves the
    // component unchanged.
    QList<QPair<QString, QVariant>> props;
    for (quint32 i = 0; i < count; ++i) {
        QString name;
        QVariant value;
        in >> name >> value;
        if (in.status() != QDataStream::Ok)
            throw damaged();
        props.append({name, value});
    }
    const QMetaObject* meta = component->metaObject();
    for (const auto& [name, value] : props) {
        const int index = meta->indexOfProperty(name.toLatin1().constData());
        if (index < 0)
            continue;
        const QMetaProperty p = meta->property(index);
        if (p.isWritable())
            p.write(component, value);
    }
}

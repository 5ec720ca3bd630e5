/*
 * Keeps a tree of named nodes with typed parameters and turns it into bytes and back. Parameters
 * are copied from an object's Qt properties and applied to them again by name, whatever the letter
 * case. Child nodes are plain QObject children, so a whole subtree is freed with its root.
 * SaveToBytes and LoadFromBytes wrap the recursive Write and Read, which must agree field by
 * field. Loading builds a separate tree and takes it over only once everything has been read.
 */
#include "core/u_InstanceParams.h"
#include "core/Konstanty.h"
#include "platform/Exception.h"
#include <QDataStream>
#include <QIODevice>
#include <QMetaProperty>

namespace {

const char Signature[] = "VLIP";
const quint8 FormatVersion = 1;
// The root is read at depth 0, so nodes nested 64 deep still load and the next level is refused.
// The bound keeps damaged bytes from driving the recursion in Read until the stack runs out.
const int MaxDepth = 64;

// Inherited properties are searched too, and the lowest index wins when names differ only in
// letter case.
int FindProperty(const QObject* object, const QString& name)
{
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i)
        if (name.compare(QLatin1String(meta->property(i).name()), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

ParamType KindOf(const QMetaProperty& p)
{
    // Enums are caught first because their meta type is their own, not Int, and would end as
    // Unknown below.
    if (p.isEnumType())
        return ParamType::Integer;
    switch (p.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::LongLong: case QMetaType::ULongLong:
        return ParamType::Integer;
    case QMetaType::Double: case QMetaType::Float:
        return ParamType::Float;
    case QMetaType::QString: case QMetaType::QChar: case QMetaType::Char:
        return ParamType::String;
    case QMetaType::Bool:
        return ParamType::Boolean;
    case QMetaType::QVariant:
        return ParamType::Variant;
    // Date and date-time properties land here as well, so StoreProperty refuses them.
    default:
        return ParamType::Unknown;
    }
}

void Write(QDataStream& out, const TInstanceParams& node)
{
    out << node.Name() << quint32(node.GetParams().size());
    // The kind goes out as its position in ParamType, so a new kind inserted between the present
    // ones would change the meaning of states already saved.
    for (const TInstanceParam& p : node.GetParams())
        out << p.Name << qint32(p.DataType) << p.Value;
    out << quint32(node.ChildCount());
    for (int i = 0; i < node.ChildCount(); ++i)
        Write(out, *node.Child(i));
}

void Read(QDataStream& in, TInstanceParams& node, int depth)
{
    const auto damaged = [] { return Exception(SStoredStateDamaged); };
    if (depth > MaxDepth)
        throw damaged();
    QString name;
    quint32 count = 0;
    in >> name >> count;
    // Every entry takes several bytes, so a count beyond the bytes left is damage.
    if (in.status() != QDataStream::Ok || count > quint64(in.device()->bytesAvailable()))
        throw damaged();
    node.setObjectName(name);
    for (quint32 i = 0; i < count; ++i) {
        TInstanceParam p;
        qint32 type = 0;
        in >> p.Name >> type >> p.Value;
        if (in.status() != QDataStream::Ok || type < 0 || type > qint32(ParamType::Variant))
            throw damaged();
        p.DataType = ParamType(type);
        node.GetParams().append(p);
    }
    in >> count;
    if (in.status() != QDataStream::Ok || count > quint64(in.device()->bytesAvailable()))
        throw damaged();
    for (quint32 i = 0; i < count; ++i)
        Read(in, *node.AddNode(QString()), depth + 1);
}

} // namespace

TInstanceParams* TInstanceParams::AddNode(const QString& name)
{
    auto* node = new TInstanceParams(this);
    node->setObjectName(name);
    return node;
}

TInstanceParams* TInstanceParams::FindNode(const QString& name) const
{
    for (TInstanceParams* child : findChildren<TInstanceParams*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->Name().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

TInstanceParams& TInstanceParams::NodeByName(const QString& name) const
{
    if (TInstanceParams* node = FindNode(name))
        return *node;
    throw Exception(Format(SInstanceParamNotFound, name, Name()));
}

int TInstanceParams::ChildCount() const
{
    return int(findChildren<TInstanceParams*>(QString(), Qt::FindDirectChildrenOnly).size());
}

TInstanceParams* TInstanceParams::Child(int index) const
{
    const auto children = findChildren<TInstanceParams*>(QString(), Qt::FindDirectChildrenOnly);
    return index >= 0 && index < children.size() ? children[index] : nullptr;
}

TInstanceParam& TInstanceParams::AddParam(ParamType type, const QString& name)
{
    // Duplicates are not checked; FindParam finds the first of two equal names. The returned
    // reference holds only until the list changes.
    Params.append(TInstanceParam{name, type, QVariant()});
    return Params.last();
}

const TInstanceParam* TInstanceParams::FindParam(const QString& name) const
{
    for (const TInstanceParam& p : Params)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

bool TInstanceParams::StoreProperty(const QObject* object, const QString& propertyName)
{
    const int index = FindProperty(object, propertyName);
    if (index < 0)
        return false;
    const QMetaProperty p = object->metaObject()->property(index);
    const ParamType kind = KindOf(p);
    if (kind == ParamType::Unknown)
        return false;
    QVariant value = p.read(object);
    // Stored as a plain number, so the stream needs no operators for the enum's own type.
    if (p.isEnumType())
        value = value.toInt();
    AddParam(kind, QLatin1String(p.name())).Value = value;
    return true;
}

bool TInstanceParams::RestoreProperty(QObject* object, int index) const
{
    if (index < 0 || index >= Params.size())
        return false;
    const TInstanceParam& param = Params[index];
    if (param.DataType != ParamType::String && param.DataType != ParamType::Integer
        && param.DataType != ParamType::Float)
        return false;
    const int prop = FindProperty(object, param.Name);
    if (prop < 0)
        return false;
    const QMetaProperty p = object->metaObject()->property(prop);
    return p.isWritable() && p.write(object, param.Value);
}

// The node keeps its name. Deleting a child takes it off this node's list of children, so the loop
// runs over the separate list that findChildren returns.
void TInstanceParams::Clear()
{
    Params.clear();
    qDeleteAll(findChildren<TInstanceParams*>(QString(), Qt::FindDirectChildrenOnly));
}

QByteArray TInstanceParams::SaveToBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Fixed so that a later Qt library still writes and reads the values in the same layout.
    out.setVersion(QDataStream::Qt_6_4);
    out.writeRawData(Signature, 4);
    out << FormatVersion;
    Write(out, *this);
    return bytes;
}

void TInstanceParams::LoadFromBytes(const QByteArray& bytes)
{
    if (!bytes.startsWith(Signature))
        throw Exception(SStoredStateDamaged);
    QDataStream in(bytes.mid(4));
    in.setVersion(QDataStream::Qt_6_4);
    // Bytes that end right after the signature leave 0 here and are refused by the comparison.
    quint8 version = 0;
    in >> version;
    if (version != FormatVersion)
        throw Exception(SStoredStateDamaged);
    TInstanceParams loaded;
    Read(in, loaded, 0);
    Clear();
    setObjectName(loaded.Name());
    Params = loaded.Params;
    // Changing the parent saves the children from being deleted with loaded at the end of this
    // method.
    for (TInstanceParams* child : loaded.findChildren<TInstanceParams*>(QString(), Qt::FindDirectChildrenOnly))
        child->setParent(this);
}

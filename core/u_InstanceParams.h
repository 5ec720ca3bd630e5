#pragma once
// A saved window layout: a tree of named nodes, each holding typed named parameters.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

enum class ParamType { Unknown, String, Integer, Float, Boolean, Date, DateTime, Variant };

struct TInstanceParam {
    QString Name;
    ParamType DataType = ParamType::Unknown;
    QVariant Value;
};

class TInstanceParams : public QObject {
    Q_OBJECT
public:
    explicit TInstanceParams(QObject* owner = nullptr) : QObject(owner) {}

    QString Name() const { return objectName(); }

    // A child node owned by this node; children keep their order of creation.
    TInstanceParams* AddNode(const QString& name);
    // The child of that name regardless of letter case, or nullptr.
    TInstanceParams* FindNode(const QString& name) const;
    // FindNode or "Item %s not found in InstanceParameter %s".
    TInstanceParams& NodeByName(const QString& name) const;
    int ChildCount() const;
    TInstanceParams* Child(int index) const;

    TInstanceParam& AddParam(ParamType type, const QString& name);
    const QList<TInstanceParam>& GetParams() const { return Params; }
    QList<TInstanceParam>& GetParams() { return Params; }
    // The parameter of that name regardless of letter case, or nullptr.
    const TInstanceParam* FindParam(const QString& name) const;

    // A parameter named and typed after the object's property, holding its value.
    // Returns false when the object has no such property or its kind is not kept.
    bool StoreProperty(const QObject* object, const QString& propertyName);
    // Sets the object's property named like the parameter at index from a string,
    // integer or float parameter; other types are not applied.
    bool RestoreProperty(QObject* object, int index) const;

    void Clear();

    // The node with its parameters and children as bytes, and back. Loading replaces the
    // node's content; damaged bytes raise and leave it as it was.
    QByteArray SaveToBytes() const;
    void LoadFromBytes(const QByteArray& bytes);

private:
    QList<TInstanceParam> Params;
};

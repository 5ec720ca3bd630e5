#pragma once
// A store of named values with an open flag; components keep their own values in one.
#include "platform/data/DbExceptions.h"
#include <QByteArray>
#include <QDateTime>
#include <QObject>

class EVariableStoreNotOpen : public Exception {
public:
    EVariableStoreNotOpen() : Exception(QStringLiteral("Component \"Variable Store\" is not open")) {}
};

class TVariableStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TVariableStore() override = default;
    bool IsOpen() const { return Opened; }

    virtual QByteArray ReadBinary(const QString& name) = 0;
    virtual bool ReadBool(const QString& name) = 0;
    virtual double ReadFloat(const QString& name) = 0;
    virtual int ReadInteger(const QString& name, int def) = 0;
    virtual QString ReadString(const QString& name, const QString& def) = 0;
    virtual QDateTime ReadDate(const QString& name, const QDateTime& def) = 0;
    // Writes only check that the store is open; descendants store the value.
    virtual void WriteBinary(const QString& name, const QByteArray& v) { Q_UNUSED(name); Q_UNUSED(v); CheckOpen(); }
    virtual void WriteBool(const QString& name, bool v) { Q_UNUSED(name); Q_UNUSED(v); CheckOpen(); }
    virtual void WriteFloat(const QString& name, double v) { Q_UNUSED(name); Q_UNUSED(v); CheckOpen(); }
    virtual void WriteInteger(const QString& name, int v) { Q_UNUSED(name); Q_UNUSED(v); CheckOpen(); }
    virtual void WriteString(const QString& name, const QString& v) { Q_UNUSED(name); Q_UNUSED(v); CheckOpen(); }
    virtual void WriteDate(const QString& name, const QDateTime& v) { Q_UNUSED(name); Q_UNUSED(v); CheckOpen(); }
    virtual void Open(bool readOnly) { Q_UNUSED(readOnly); Opened = true; }
    virtual void Close() { Opened = false; }

protected:
    void CheckOpen() const { if (!Opened) throw EVariableStoreNotOpen(); }
    bool Opened = false;
};

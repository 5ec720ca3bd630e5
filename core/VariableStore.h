/*
 * Declares an abstract store of named values and its registry version. The base class holds only
 * the open flag and the check on it; the derived class supplies the reads, the real writes and the
 * opening and closing of the key. A caller sets the key name and root, calls Open, and then reads
 * or writes until Close. The two free functions at the end convert a component to and from the
 * bytes a store can keep.
 */
#pragma once
// Named-value stores for components' own settings, and the stream of a component's
// properties they keep as one binary value.
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>

class TRegistry;

class TVariableStore : public QObject {
    Q_OBJECT
public:
    explicit TVariableStore(QObject* owner = nullptr) : QObject(owner) {}

    bool IsOpen() const { return Opened; }

    // These three reads take no default, unlike the integer, string and date reads below, which
    // return the caller's value when nothing is stored.
    virtual QByteArray ReadBinary(const QString& name) = 0;
    virtual bool ReadBool(const QString& name) = 0;
    virtual double ReadFloat(const QString& name) = 0;
    virtual int ReadInteger(const QString& name, int defaultValue) = 0;
    virtual QString ReadString(const QString& name, const QString& defaultValue) = 0;
    virtual QDateTime ReadDate(const QString& name, const QDateTime& defaultValue) = 0;
    // Fills the given component in place and returns nothing, so a caller cannot tell from the
    // call whether a value was found.
    virtual void ReadComponent(const QString& name, QObject* component) = 0;

    // The base writes only check that the store is open (EVariableStoreNotOpen).
    virtual void WriteBinary(const QString& name, const QByteArray& value);
    virtual void WriteBool(const QString& name, bool value);
    virtual void WriteFloat(const QString& name, double value);
    virtual void WriteInteger(const QString& name, int value);
    virtual void WriteString(const QString& name, const QString& value);
    virtual void WriteDate(const QString& name, const QDateTime& value);
    virtual void WriteComponent(const QString& name, QObject* component);

    virtual void Open(bool readOnly) = 0;
    // An override has to call this one too, or the store would go on reporting itself open.
    virtual void Close() { Opened = false; }

protected:
    void CheckOpen() const;
    // Derived classes call this at the end of a successful Open; the flag itself is private.
    void SetOpened(bool opened) { Opened = opened; }

private:
    bool Opened = false;
};

class TVariableStoreReg : public TVariableStore {
    Q_OBJECT
public:
    enum TenmRootKey { rkHKEY_LOCAL_MACHINE, rkHKEY_CURRENT_USER };
    Q_ENUM(TenmRootKey)

private:
    // These three are read when Open runs. Changing them on an open store has no effect until it
    // is opened again.
    Q_PROPERTY(QString KeyName READ GetKeyName WRITE SetKeyName)
    Q_PROPERTY(TenmRootKey RootKey READ GetRootKey WRITE SetRootKey)
    Q_PROPERTY(bool CanCreate READ GetCanCreate WRITE SetCanCreate)

public:
    explicit TVariableStoreReg(QObject* owner = nullptr);
    // Defined in the .cpp file, where TRegistry is a complete type; the unique_ptr to it cannot be
    // destroyed with only the forward declaration above.
    ~TVariableStoreReg() override;

    QString GetKeyName() const { return KeyName; }
    void SetKeyName(const QString& name) { KeyName = name; }
    TenmRootKey GetRootKey() const { return Root; }
    void SetRootKey(TenmRootKey root) { Root = root; }
    bool GetCanCreate() const { return CanCreate; }
    void SetCanCreate(bool canCreate) { CanCreate = canCreate; }

    QByteArray ReadBinary(const QString& name) override;
    bool ReadBool(const QString& name) override;
    double ReadFloat(const QString& name) override;
    int ReadInteger(const QString& name, int defaultValue) override;
    QString ReadString(const QString& name, const QString& defaultValue) override;
    QDateTime ReadDate(const QString& name, const QDateTime& defaultValue) override;
    void ReadComponent(const QString& name, QObject* component) override;

    void WriteBinary(const QString& name, const QByteArray& value) override;
    void WriteBool(const QString& name, bool value) override;
    void WriteFloat(const QString& name, double value) override;
    void WriteInteger(const QString& name, int value) override;
    void WriteString(const QString& name, const QString& value) override;
    void WriteDate(const QString& name, const QDateTime& value) override;
    void WriteComponent(const QString& name, QObject* component) override;

    void Open(bool readOnly) override;
    void Close() override;

private:
    // Returns the open registry object, or throws when the store is closed, so the reads need no
    // check of their own.
    TRegistry& Reg();

    QString KeyName;
    TenmRootKey Root = rkHKEY_LOCAL_MACHINE;
    bool CanCreate = false;
    // Set only between a successful Open and the next Close, and null otherwise.
    std::unique_ptr<TRegistry> Registry;
};

// The stored, writable properties of a component (objectName aside) as bytes.
QByteArray WriteComponentStream(const QObject* component);
// Sets the properties held in the bytes; unknown names are skipped. Damaged bytes raise
// before anything is set. Empty bytes do nothing.
void ReadComponentStream(const QByteArray& bytes, QObject* component);

#pragma once
// Base of the batch computations: they run on "data" or, when asked, on a connection of
// their own to the year directory, so that a transaction the caller holds open on "data"
// neither holds them up nor takes their work in.
#include <QObject>
#include <QString>

namespace engine { class Database; class Engine; }

class TDM_TransactionModule : public QObject {
    Q_OBJECT
public:
    explicit TDM_TransactionModule(QObject* owner = nullptr);
    ~TDM_TransactionModule() override;

    // The process's engine when none.
    engine::Engine* Engine = nullptr;

    void SetPrivateDatabase(bool value) { PrivateDatabase = value; }
    bool GetPrivateDatabase() const { return PrivateDatabase; }
    // Before a run: a further year connection ("data1", ...) when private, else "data".
    void AttachDatabase();
    // After a run, also when it failed: the private connection is released.
    void DetachDatabase();
    QString GetDatabaseName() const { return DatabaseName; }

protected:
    engine::Database& Db() const;

private:
    bool PrivateDatabase = false;
    bool OwnConnection = false;
    QString DatabaseName = QStringLiteral("data");
};

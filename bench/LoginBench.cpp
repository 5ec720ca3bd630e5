// Login with a thousand database users: the typed password is verified against every row.
#include "core/CentralTables.h"
#include "core/Login_DM.h"
#include "core/PasswordHash.h"
#include "platform/engine/Engine.h"
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Rows of other users hold hashes with the data set's salt; their keys are random, which is
// all the lookup sees of them (deriving 999 real keys would only slow the set-up).
struct LoginData {
    QTemporaryDir Tmp;
    engine::Database* Db = nullptr;
    explicit LoginData(int users)
    {
        engine::Engine& e = engine::Engine::Default();
        e.GetSession().SetNetDir(Tmp.filePath("Net"));
        QDir().mkpath(Tmp.filePath("Podpora"));
        Db = &e.OpenDatabase("Support", Tmp.filePath("Podpora"));
        Db->CreateTable(UzivateleTableDef());
        Db->CreateTable(DbUsersTableDef());
        const QByteArray salt = pswd::NewSalt();
        const int n = pswd::DefaultIterations();
        Db->StartTransaction();
        for (int i = 1; i <= users; ++i) {
            QByteArray key(32, Qt::Uninitialized);
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(key.data()), 8);
            const QString stored = i == users ? pswd::Hash("posledni", salt, n)
                                              : QStringLiteral("p2$%1$%2$%3").arg(n).arg(QString::fromLatin1(salt.toBase64()),
                                                                                     QString::fromLatin1(key.toBase64()));
            Db->InsertRow("Uzivatele", {"UzivId", "Jmeno"}, {i, QStringLiteral("Uživatel %1").arg(i)});
            Db->InsertRow("DbUsers", {"Login", "Pswd", "HashPswd", "Root"}, {QString::number(i), stored, true, i == 1});
        }
        Db->Commit();
    }
    ~LoginData() { engine::Engine::Default().RemoveDatabase("Support"); }
};

void BM_LoginThousandUsers(benchmark::State& state)
{
    LoginData data(1000);
    TDM_Login login;
    for (auto _ : state) {
        login.Login("posledni");
        benchmark::DoNotOptimize(login.UserId);
    }
}
BENCHMARK(BM_LoginThousandUsers)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PasswordDerivation(benchmark::State& state)
{
    const QByteArray salt = pswd::NewSalt();
    for (auto _ : state)
        benchmark::DoNotOptimize(pswd::Pbkdf2Sha256("posledni", salt, pswd::DefaultIterations()));
}
BENCHMARK(BM_PasswordDerivation)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

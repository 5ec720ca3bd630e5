// Login with a thousand database users: the keyed login index points at one row.
#include "bench/BenchSize.h"
#include "core/CentralTables.h"
#include "core/DBUser_DM.h"
#include "core/Login_DM.h"
#include "core/PasswordHash.h"
#include "platform/engine/Engine.h"
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The argument counts raw bytes, not characters: 16 bytes become 24 characters of Base64. The
// buffer may start uninitialized because the loop overwrites every byte.
QString RandomBase64(int bytes)
{
    QByteArray b(bytes, Qt::Uninitialized);
    for (char& c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(b.toBase64());
}

// The other users' rows hold hashes with salts of their own and indexes under the data set's
// key; their keys and indexes are random, which is all the lookup sees of them (deriving 999
// real ones would only slow the set-up).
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
        Db->InsertRow("Uzivatele", {"UzivId", "Jmeno"}, {users, QStringLiteral("Uživatel %1").arg(users)});
        {
            // The last user is saved through the module itself, so that its password really works
            // and HeslaIdx gets its first row. This has to come before the query below, which
            // reads that row.
            TDM_DBUser dm;
            TDBUser last;
            last.SetLogin(QString::number(users));
            last.SetPassword("posledni");
            dm.SaveUser(last);
        }
        engine::Cursor c = Db->Query("SELECT Idx FROM HeslaIdx");
        c.Next();
        // The second field between the $ signs, so "k1$abc$..." yields "abc". The made-up index
        // rows reuse it to look like entries of the same data set.
        const QString tag = c.Text(0).section('$', 1, 1);
        c.Close();
        const int n = pswd::DefaultIterations();
        Db->StartTransaction();
        // Fills numbers 1 to users - 1, as the number users is already taken: 1000 users mean 999
        // rows here. Only user 1 gets Root.
        for (int i = 1; i < users; ++i) {
            const QString stored = QStringLiteral("p2$%1$%2$%3").arg(n).arg(RandomBase64(16), RandomBase64(32));
            Db->InsertRow("Uzivatele", {"UzivId", "Jmeno"}, {i, QStringLiteral("Uživatel %1").arg(i)});
            Db->InsertRow("DbUsers", {"Login", "Pswd", "HashPswd", "Root"}, {QString::number(i), stored, true, i == 1});
            // The fingerprint is taken from the very string stored in Pswd, so each index row
            // belongs to its user's hash.
            Db->InsertRow("HeslaIdx", {"Login", "Idx"}, {QString::number(i), QStringLiteral("k1$%1$%2$%3").arg(
                                                             tag, RandomBase64(18), pswd::StoredFingerprint(stored))});
        }
        Db->Commit();
    }
    // The body runs before Tmp is destroyed, so the shared default engine lets go of the database
    // while its folder still exists.
    ~LoginData() { engine::Engine::Default().RemoveDatabase("Support"); }
};

// Login receives a password and no user name; the one given belongs to the last user saved. The
// data set is built before the loop and is not timed.
void BM_LoginThousandUsers(benchmark::State& state)
{
    LoginData data(BenchN(1000, 10));
    TDM_Login login;
    for (auto _ : state) {
        login.Login("posledni");
        benchmark::DoNotOptimize(login.UserId);
    }
}
BENCHMARK(BM_LoginThousandUsers)->Unit(benchmark::kMillisecond)->Iterations(5);

// One key derivation alone, with the same password and the default iteration count, to compare
// with the whole login.
void BM_PasswordDerivation(benchmark::State& state)
{
    const QByteArray salt = pswd::NewSalt();
    for (auto _ : state)
        benchmark::DoNotOptimize(pswd::Pbkdf2Sha256("posledni", salt, pswd::DefaultIterations()));
}
BENCHMARK(BM_PasswordDerivation)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

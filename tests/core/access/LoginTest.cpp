/*
 * Tests password hashing, logging in and the upgrade of older password rows. A login is given a
 * password only and finds the user by it, so two users cannot share one, and a refused password
 * change counts like a failed login. The fixture replaces the callbacks of TDM_Login with
 * recorders, so opened directories, waits and term switches are compared as lists and counters.
 * Other tests count key derivations to tell a lookup through the index from a scan of all rows.
 */
#include "tests/core/access/AccessFixture.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "core/Login_DM.h"
#include "core/Login_f.h"
#include "core/PasswordHash.h"
#include "core/UserAccess_DM.h"
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>

namespace {

// An empty result means that nothing was thrown, so comparing with an expected text also catches a
// missing refusal.
QString Failure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return ErrorText(e);
    }
    return {};
}

// Only Indx is unique here. Login may repeat, which the case of two accounts with one login
// depends on.
engine::TableDef AccountsDef()
{
    using engine::FieldType;
    engine::TableDef d;
    d.Name = "KontaOzn";
    d.Fields = {{"Indx", FieldType::String, 5, true}, {"Vytvoreno", FieldType::Integer}, {"Login", FieldType::String, 30}};
    d.PrimaryKey = {"Indx"};
    return d;
}

engine::TableDef PersonsDef()
{
    using engine::FieldType;
    engine::TableDef d;
    d.Name = "Lide";
    d.Fields = {{"Indx", FieldType::String, 5, true}, {"Titul", FieldType::String, 8},
                {"Prijmeni", FieldType::String, 20}, {"Jmeno", FieldType::String, 12}};
    d.PrimaryKey = {"Indx"};
    return d;
}

} // namespace

TEST(PasswordHash, DerivesTheStandardKeyAndVerifiesPerSalt)
{
    // PBKDF2-HMAC-SHA256("password", "salt", 1), first block.
    EXPECT_EQ(pswd::Pbkdf2Sha256("password", "salt", 1).toHex(),
              "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    EXPECT_EQ(pswd::Pbkdf2Sha256("password", "salt", 2).toHex(),
              "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43");
    // The verifier is never told the salt or the 50 rounds, so it has to take both from the stored
    // text.
    const QString stored = pswd::Hash("Tajné1", pswd::NewSalt(), 50);
    EXPECT_TRUE(pswd::IsHashed(stored));
    pswd::TPasswordVerifier v("Tajné1");
    EXPECT_TRUE(v.Matches(stored, true));
    EXPECT_FALSE(v.Matches("Tajné1", true));      // a typed text is no hash
    EXPECT_TRUE(v.Matches("Tajné1", false));
    EXPECT_FALSE(v.Matches("tajné1", false));     // case counts
    EXPECT_FALSE(pswd::TPasswordVerifier("tajné1").Matches(stored, true));
    // An empty password matches nothing, not even an equal empty text.
    EXPECT_FALSE(pswd::TPasswordVerifier("").Matches("", false));
}

class LoginTest : public AccessTest {
protected:
    TRecordingPrompter Prompts;
    std::unique_ptr<TDM_Login> Login;
    QStringList Opened;
    QList<int> Delays;
    int TermSwitches = 0;

    void SetUp() override
    {
        AccessTest::SetUp();
        Login = std::make_unique<TDM_Login>();
        Login->OpenDataDir = [this](const QString& dir) { Opened << dir; };
        // Answers from the record, so a failed login can find out which directory to go back to.
        // Before the first opening the answer is empty.
        Login->CurrentDataDir = [this] { return Opened.isEmpty() ? QString() : Opened.last(); };
        FailedAttemptDelay() = [this](int ms) { Delays << ms; };
        Login->SwitchToNewestTerm = [this] { ++TermSwitches; };
    }
    void TearDown() override
    {
        // The login object goes first, while the databases it works on are still open.
        Login.reset();
        // The hook outlives the fixture and the recorder holds a pointer to it, so the recorder
        // must be replaced before the object is gone.
        FailedAttemptDelay() = [](int) {};
        AccessTest::TearDown();
    }
    // Account 101 has a title and 102 has none, for the two forms of the name. Accounts 201 and
    // 202 share the login c9, so that login cannot be resolved to one member.
    void MakeMembers()
    {
        engine::Database& data = engine::Engine::Default().OpenDatabase("data", Dir("ROK.002"));
        data.CreateTable(AccountsDef());
        data.CreateTable(PersonsDef());
        data.InsertRow("KontaOzn", {"Indx", "Vytvoreno", "Login"}, {"101", 2, "c1234"});
        data.InsertRow("Lide", {"Indx", "Titul", "Prijmeni", "Jmeno"}, {"101", "Ing.", "Novák", "Jan"});
        data.InsertRow("KontaOzn", {"Indx", "Vytvoreno", "Login"}, {"102", 1, "c77"});
        data.InsertRow("Lide", {"Indx", "Prijmeni", "Jmeno"}, {"102", "Malá", "Eva"});
        data.InsertRow("KontaOzn", {"Indx", "Vytvoreno", "Login"}, {"201", 1, "c9"});
        data.InsertRow("Lide", {"Indx", "Prijmeni"}, {"201", "Dvořák"});
        data.InsertRow("KontaOzn", {"Indx", "Vytvoreno", "Login"}, {"202", 1, "c9"});
        data.InsertRow("Lide", {"Indx", "Prijmeni"}, {"202", "Dvořáková"});
    }
};

TEST_F(LoginTest, LegacyTypedPasswordLogsInAndIsStoredHashedAfterwards)
{
    AddLegacyUser(1, "Správce", "heslo1", true);
    ASSERT_TRUE(Login->Login("heslo1", "/data/A"));
    EXPECT_EQ(Login->UserId, 1);
    EXPECT_EQ(Login->UserName, "Správce");
    EXPECT_EQ(Login->LoginKind, lkApplicationUser);
    EXPECT_EQ(Login->LastDataDir, "/data/A");

    const QString stored = Value("SELECT Pswd FROM DbUsers WHERE Login = '1'").toString();
    EXPECT_TRUE(pswd::IsHashed(stored)) << stored.toStdString();
    EXPECT_FALSE(stored.contains("heslo1"));
    EXPECT_TRUE(Value("SELECT HashPswd FROM DbUsers WHERE Login = '1'").toBool());
    // Rewriting the row with a hash must not lose the Root mark.
    EXPECT_TRUE(Value("SELECT Root FROM DbUsers WHERE Login = '1'").toBool());

    // The hashed row logs in the same way; a wrong letter case does not.
    TDM_Login again;
    EXPECT_TRUE(again.Login("heslo1"));
    EXPECT_EQ(again.UserId, 1);
    EXPECT_EQ(Failure([&] { again.Login("Heslo1"); }), QString::fromUtf8(SUserNotDBUser));
}

TEST_F(LoginTest, UnknownOrEmptyPasswordReopensTheLastDirectoryAndSlowsDown)
{
    AddUser(1, "Správce", "dobré", true);
    ASSERT_TRUE(Login->Login("dobré", "/data/A"));
    // The empty password is among the wrong ones: it is handled as a failed attempt, with the same
    // text and the same wait.
    for (const QString& typed : {QString("špatné"), QString(), QString("jiné")})
        EXPECT_EQ(Failure([&] { Login->Login(typed, "/data/B"); }), QString::fromUtf8(SUserNotDBUser)) << typed.toStdString();
    // The login that had succeeded before is gone too: a failed attempt leaves nobody logged in.
    EXPECT_FALSE(Login->IsLoggedIn());
    // Each failed attempt opened B and then A again.
    EXPECT_EQ(Opened, QStringList({"/data/A", "/data/B", "/data/A", "/data/B", "/data/A", "/data/B", "/data/A"}));
    // No wait before the first failure, then a growing one; a success resets it.
    EXPECT_EQ(Delays, QList<int>({500, 1000}));
    EXPECT_TRUE(Login->Login("dobré"));
    // The wait comes at the start of an attempt, before the password is known to be right. After
    // three failures even the correct one waits, and the steps double: 500, 1000, 2000.
    EXPECT_EQ(Delays.last(), 2000);
    EXPECT_EQ(Count("PrihlChyby", "Pocet <> 0"), 0);
    // The wait is capped. Doubling from 500 would pass 15000 at the sixth failure, and by the
    // thirtieth the number would no longer fit an int.
    EXPECT_EQ(TDM_DBUser::DelayAfterFailures(30), 15000);
}

// The wait after a failed attempt: the login window goes on (its timers, painting, moving)
// with its controls off, and it cannot be closed until the attempt has ended.
TEST_F(LoginTest, TheWaitAfterAFailedAttemptKeepsTheLoginWindowLiveWithItsControlsOff)
{
    AddUser(1, "Správce", "dobré", true);
    // This first failure costs no wait but is counted, so the click below has 500 ms to wait.
    EXPECT_EQ(Failure([&] { Login->Login("špatné", "/data/A"); }), QString::fromUtf8(SUserNotDBUser));
    FailedAttemptDelay() = WaitWithoutBlocking; // the program's own: the next attempt waits 500 ms
    TfrmLogin d([&](const QString& password) { Login->Login(password, "/data/A"); });
    d.show();
    d.edtPassword->setText("dobré");
    int ticks = 0;
    bool controlsOn = true, shownAfterClose = false;
    QTimer tick;
    tick.setInterval(40);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Only the first tick looks at the window and tries to close it; later ones just count.
        if (ticks++ > 0) return;
        controlsOn = d.btnOK->isEnabled() || d.btnCancel->isEnabled() || d.edtPassword->isEnabled();
        d.reject();
        shownAfterClose = d.isVisible();
    });
    tick.start();
    QElapsedTimer took;
    took.start();
    // click returns only after the whole attempt, so the ticks can come only from events handled
    // during the wait.
    d.btnOK->click();
    tick.stop();
    // Slightly under 500 to leave room for timer inaccuracy.
    EXPECT_GE(took.elapsed(), 450);
    EXPECT_GE(ticks, 2); // the window's events went on meanwhile
    EXPECT_FALSE(controlsOn);
    EXPECT_TRUE(shownAfterClose);
    // The reject made during the wait must leave no trace: the dialog ends as accepted once the
    // login succeeds.
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_TRUE(Login->IsLoggedIn());
    EXPECT_TRUE(d.btnOK->isEnabled() && d.btnCancel->isEnabled() && d.edtPassword->isEnabled());
}

TEST_F(LoginTest, ApplicationUserAndMemberLogins)
{
    MakeMembers();
    AddUser(1, "Správce", "admin", true);
    // The form of Login decides the kind of user. A small c followed by digits is a member, looked
    // up in KontaOzn; anything else is taken as the number of an application user, so "C1234"
    // fails as an integer.
    Support->InsertRow("DbUsers", {"Login", "Pswd", "HashPswd"}, {"c1234", "clen", false});
    Support->InsertRow("DbUsers", {"Login", "Pswd", "HashPswd"}, {"c77", "eva", false});
    Support->InsertRow("DbUsers", {"Login", "Pswd", "HashPswd"}, {"C1234", "velke", false});
    Support->InsertRow("DbUsers", {"Login", "Pswd", "HashPswd"}, {"c9", "dva", false});
    Support->InsertRow("DbUsers", {"Login", "Pswd", "HashPswd"}, {"c555", "nikdo", false});
    Support->InsertRow("DbUsers", {"Login", "Pswd", "HashPswd"}, {"7", "sirotek", false});

    ASSERT_TRUE(Login->Login("clen"));
    EXPECT_EQ(Login->LoginKind, lkMember);
    EXPECT_EQ(Login->UserName, "Ing. Jan Novák");
    EXPECT_EQ(Login->MemberIndx, "101");
    EXPECT_EQ(Login->MemberVytvoreno, 2);
    // A member login switches to the newest term, which the application user cases below do not.
    EXPECT_EQ(TermSwitches, 1);
    ASSERT_TRUE(Login->Login("eva"));
    EXPECT_EQ(Login->UserName, "Eva Malá"); // leading blanks of an empty title removed

    // Switches shows how far a login got: 1 means it was refused only after the member's switch to
    // the newest term, 0 that it never came to that.
    struct Case { const char* Password; QString Text; int Switches; };
    const Case cases[] = {
        {"velke", "'C1234' není platné celé číslo", 0},           // capital C: an application user
        {"dva", QString::fromUtf8(SUserNotAppUser), 1},           // two accounts of one login
        {"nikdo", QString::fromUtf8(SUserNotAppUser), 1},         // no account, after the switch
        {"sirotek", QString::fromUtf8(SUserNotAppUser), 0},       // no row in Uzivatele
    };
    for (const Case& c : cases) {
        // The counter runs on through the whole test, so only the difference belongs to this case.
        const int before = TermSwitches;
        EXPECT_EQ(Failure([&] { Login->Login(c.Password); }).toStdString(), c.Text.toStdString()) << c.Password;
        EXPECT_FALSE(Login->IsLoggedIn()) << c.Password;
        EXPECT_EQ(TermSwitches - before, c.Switches) << c.Password;
    }
}

TEST_F(LoginTest, ChangingOwnPasswordNeedsTheCurrentOne)
{
    AddUser(1, "Správce", "staré", true);
    AddUser(2, "Pokladní", "jiné");
    ASSERT_TRUE(Login->Login("staré"));
    // The old password is checked first. The next two calls give it correctly and are refused for
    // the new one: it belongs to user 2, or it is empty.
    EXPECT_EQ(Failure([&] { Login->ChangePassword("špatně", "nové"); }), QString("Staré heslo je chybné"));
    EXPECT_EQ(Failure([&] { Login->ChangePassword("staré", "jiné"); }), QString::fromUtf8(SDBUserCreateFailed));
    EXPECT_EQ(Failure([&] { Login->ChangePassword("staré", ""); }), QString("Hodnota pole \"Heslo\" je vyžadována"));
    Login->ChangePassword("staré", "nové");
    // A separate object has nothing remembered from the first login, so it sees only what was
    // stored.
    TDM_Login other;
    EXPECT_EQ(Failure([&] { other.Login("staré"); }), QString::fromUtf8(SUserNotDBUser));
    EXPECT_TRUE(other.Login("nové"));
    EXPECT_EQ(other.UserId, 1);
}

TEST_F(LoginTest, OwnSaltPerUserAndTheKeyedIndexFindsTheUserInOneDerivation)
{
    const int users = 5;
    for (int i = 1; i <= users; ++i)
        AddUser(i, QString("Uživatel %1").arg(i), QString("heslo%1").arg(i), i == 1);
    // A set drops duplicates, so it reaches the number of users only if no two rows share a salt.
    QSet<QByteArray> salts;
    engine::Cursor c = Support->Query("SELECT Pswd FROM DbUsers");
    while (c.Next()) {
        QByteArray salt;
        int n = 0;
        ASSERT_TRUE(pswd::Parse(c.Text(0), salt, n));
        salts.insert(salt);
    }
    c.Close();
    EXPECT_EQ(salts.size(), users);
    EXPECT_EQ(Count("HeslaIdx"), users);
    TDM_DBUser dm;
    const QString keyFile = dm.LoginKeyFile();
    ASSERT_TRUE(QFileInfo::exists(keyFile));
    // The key is kept in a file of its own, apart from the tables.
    EXPECT_FALSE(keyFile.endsWith(engine::TablesFileName));

    struct Case { const char* Password; int User; qint64 Derivations; };
    // One derivation gives the index value and a second verifies the row found. An unknown
    // password finds no index row and stops after the first. A scan of five rows with five salts
    // would cost more.
    const Case cases[] = {{"heslo2", 2, 2}, {"heslo5", 5, 2}, {"nic", -1, 1}};
    for (const Case& k : cases) {
        const qint64 before = pswd::DerivationCount();
        const QString error = Failure([&] { Login->Login(k.Password); });
        EXPECT_EQ(Login->UserId, k.User) << k.Password << error.toStdString();
        EXPECT_EQ(pswd::DerivationCount() - before, k.Derivations) << k.Password;
    }

    // Without the key (a lost file) every row is verified in full: logins still work, and the
    // user who logged in is indexed again under a new key.
    ASSERT_TRUE(QFile::remove(keyFile));
    qint64 before = pswd::DerivationCount();
    ASSERT_TRUE(Login->Login("heslo4"));
    EXPECT_EQ(Login->UserId, 4);
    // A lower bound only, because the scan and the new index entry both add to the count.
    EXPECT_GE(pswd::DerivationCount() - before, 4);
    EXPECT_TRUE(QFileInfo::exists(keyFile));
    before = pswd::DerivationCount();
    ASSERT_TRUE(Login->Login("heslo4"));
    // At most one derivation for the index and one for each of the five rows.
    EXPECT_LE(pswd::DerivationCount() - before, users + 1);
    // This is the beginning of every stored password and must match none of them.
    EXPECT_EQ(Failure([&] { Login->Login("heslo"); }), QString::fromUtf8(SUserNotDBUser));
}

TEST_F(LoginTest, RowsOfOlderFormLogInAndAreStoredWithOwnSaltAndIndex)
{
    // Older data: one salt for every row, and a row holding the password as typed.
    const QByteArray shared = pswd::NewSalt();
    // With the default number of rounds, the hashed rows differ from the current form only in the
    // shared salt and the missing index entry.
    const int n = pswd::DefaultIterations();
    for (int i : {1, 2, 3})
        Support->InsertRow("Uzivatele", {"UzivId", "Jmeno"}, {i, QString("U%1").arg(i)});
    Support->InsertRow("DbUsers", {"Login", "Pswd", "HashPswd", "Root"}, {"1", pswd::Hash("jedna", shared, n), true, true});
    Support->InsertRow("DbUsers", {"Login", "Pswd", "HashPswd", "Root"}, {"2", pswd::Hash("dva", shared, n), true, false});
    Support->InsertRow("DbUsers", {"Login", "Pswd", "HashPswd", "Root"}, {"3", "tri", false, false});

    // The first round logs in without an index. Each login then has to leave a salt of the user's
    // own and exactly one index row.
    for (const auto& [password, id] : {std::pair{"jedna", 1}, std::pair{"dva", 2}, std::pair{"tri", 3}}) {
        ASSERT_TRUE(Login->Login(password)) << password;
        EXPECT_EQ(Login->UserId, id) << password;
        QByteArray salt;
        int iterations = 0;
        ASSERT_TRUE(pswd::Parse(Value(QString("SELECT Pswd FROM DbUsers WHERE Login = '%1'").arg(id)).toString(), salt,
                                iterations)) << password;
        EXPECT_NE(salt, shared) << password;
        EXPECT_EQ(Count("HeslaIdx", QString("Login = '%1'").arg(id)), 1) << password;
    }
    for (const auto& [password, id] : {std::pair{"jedna", 1}, std::pair{"dva", 2}, std::pair{"tri", 3}}) {
        const qint64 before = pswd::DerivationCount();
        ASSERT_TRUE(Login->Login(password)) << password;
        EXPECT_EQ(Login->UserId, id);
        // The second round costs the same two derivations as for any indexed user, so the upgrade
        // was complete.
        EXPECT_EQ(pswd::DerivationCount() - before, 2) << password;
    }
    // A password changed by a program that knows no index (the index row is stale) logs in.
    Support->Exec("UPDATE DbUsers SET Pswd = :P WHERE Login = '2'", {engine::Param{"P", pswd::Hash("ctyri", pswd::NewSalt(), n)}});
    // The index knows only the old password of user 2, so the new one has to be found by trying
    // the rows.
    ASSERT_TRUE(Login->Login("ctyri"));
    EXPECT_EQ(Login->UserId, 2);
    // The stored hash decides. An index entry once made for this password must not be enough to
    // log in.
    EXPECT_EQ(Failure([&] { Login->Login("dva"); }), QString::fromUtf8(SUserNotDBUser));
}

TEST_F(LoginTest, FailuresOutliveARestartAndARefusedPasswordWaitsLikeAFailedLogin)
{
    AddUser(1, "Správce", "prvni", true);
    AddUser(2, "Pokladní", "druhe");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Failure([&] { Login->Login("spatne"); }), QString::fromUtf8(SUserNotDBUser));
    // Of two failed attempts only the second one waited.
    EXPECT_EQ(Delays, QList<int>({500}));
    // Another process (a restart) waits as long as this one would have.
    Login.reset();
    // The new object has seen no failures, so the count can come only from the PrihlChyby table.
    Login = std::make_unique<TDM_Login>();
    Login->OpenDataDir = [](const QString&) {};
    ASSERT_TRUE(Login->Login("prvni"));
    EXPECT_EQ(Delays, QList<int>({500, 1000}));
    EXPECT_EQ(Value("SELECT Pocet FROM PrihlChyby").toInt(), 0);

    // Finding that a password is someone else's counts the same way; nothing is changed.
    Delays.clear();
    // Without this count, a logged-in user could try out other people's passwords with no wait.
    // The first refusal is free, then come 500 and 1000, as for a login.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Failure([&] { Login->ChangePassword("prvni", "druhe"); }), QString::fromUtf8(SDBUserCreateFailed));
    EXPECT_EQ(Delays, QList<int>({500, 1000}));
    EXPECT_EQ(Value("SELECT Pocet FROM PrihlChyby").toInt(), 3);
    // A refusal inside the rights editor's transaction still counts after the undo.
    EXPECT_EQ(Failure([&] { InsertApplicationUser(*Support, {"Třetí", {}, {}}, "prvni"); }),
              QString::fromUtf8(SDBUserCreateFailed));
    // The count has to be stored outside the transaction that is undone. The user row of the same
    // call is gone, as the next check shows.
    EXPECT_EQ(Value("SELECT Pocet FROM PrihlChyby").toInt(), 4);
    EXPECT_EQ(Count("Uzivatele"), 2);
    EXPECT_EQ(Delays.last(), 2000);
    TDM_Login restarted;
    ASSERT_TRUE(restarted.Login("druhe"));
    EXPECT_EQ(restarted.UserId, 2);
    // Four refusals are on record, so this login waited 4000 although its password was right.
    EXPECT_EQ(Delays, QList<int>({500, 1000, 2000, 4000}));
    // The refused changes above left the password of user 1 as it was.
    ASSERT_TRUE(restarted.Login("prvni"));
    EXPECT_EQ(restarted.UserId, 1);
}

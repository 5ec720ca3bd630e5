/*
 * Tests access levels and the adding, deleting and editing of users. Levels run opposite to the
 * stored codes: GetAccess gives 0 for full access, 1 for read only and 2 for none, where KodPrist
 * holds 2, 1 and 0. The codes are written to Pristupy, TDM_Login logs a user in and TDM_UserAccess
 * answers for whoever that object holds at the moment. The state of the period comes in through
 * callbacks, so a test changes it by setting a local variable.
 */
#include "tests/core/access/AccessFixture.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "core/Login_DM.h"
#include "core/PasswordHash.h"
#include "core/UserAccess_DM.h"

namespace {
// An empty result means no exception, so a refusal that fails to come shows up as a difference in
// text.
QString RightsFailure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return ErrorText(e);
    }
    return {};
}
} // namespace

class RightsTest : public AccessTest {
protected:
    // Records the messages with their kinds, so a test can check what the user would have been
    // told.
    TRecordingPrompter Prompts;
};

TEST_F(RightsTest, GetAccessForUsersMembersAndTheClosedPeriod)
{
    AddUser(1, "Správce", "admin", true);
    AddUser(2, "Pokladní", "pokladna");
    // This login leads to account 5 in KontaOzn. The rights of a member come from fixed rules, so
    // no codes are set for it.
    Support->InsertRow("DbUsers", {"Login", "Pswd", "HashPswd"}, {"c5", "clen", false});
    // User 2: full on 7, 19 and 38, read only on 5, none on 6, an odd code on 12, no row elsewhere.
    SetCode(2, 7, 2);
    SetCode(2, 19, 2);
    SetCode(2, 38, 2);
    SetCode(2, 5, 1);
    SetCode(2, 6, 0);
    SetCode(2, 12, 7);
    engine::Database& data = engine::Engine::Default().OpenDatabase("data", Dir("ROK.001"));
    data.Exec("CREATE TABLE KontaOzn (Indx TEXT, Vytvoreno INTEGER, Login TEXT)");
    data.Exec("CREATE TABLE Lide (Indx TEXT, Titul TEXT, Jmeno TEXT, Prijmeni TEXT)");
    data.Exec("INSERT INTO KontaOzn VALUES ('5', 1, 'c5')");
    data.Exec("INSERT INTO Lide VALUES ('5', NULL, 'Jan', 'Novák')");

    TDM_Login login;
    // Keeps using the same login object, so each new login below changes the user it answers for.
    TDM_UserAccess access(&login);
    bool open = true;
    access.IsCurrentTermOpen = [&] { return open; };

    struct Case { const char* Who; bool Open; int Object; int Level; };
    // For user 2 on object 7, code 2 gives level 0, and a closed period raises it to 1. Object 19
    // is an exception and stays at 0. Object 39 is one too, but without a row it stays at 2: an
    // exception keeps a right and does not grant one.
    const Case cases[] = {
        {"", true, 7, 2},                       // nobody logged in
        {"pokladna", true, 7, 0}, {"pokladna", true, 5, 1}, {"pokladna", true, 6, 2},
        {"pokladna", true, 12, 2}, {"pokladna", true, 14, 2},
        {"pokladna", false, 7, 1},              // closed period caps full access ...
        {"pokladna", false, 5, 1},
        {"pokladna", false, 6, 2},              // ... and keeps no access
        {"pokladna", false, 19, 0},             // exceptions keep the user's own level
        {"pokladna", false, 38, 0},
        {"pokladna", false, 39, 2},
        {"clen", true, 1, 1}, {"clen", true, 34, 0}, {"clen", true, 36, 0}, {"clen", true, 37, 0},
        {"clen", true, 2, 2}, {"clen", true, 17, 2},
        {"clen", false, 34, 0}, {"clen", false, 1, 1}, {"clen", false, 36, 0}, {"clen", false, 5, 2},
        {"admin", true, 17, 2},                 // a new user's rows do not exist yet: none
    };
    QString who;
    for (const Case& c : cases) {
        // Logs in only when the user changes, so cases of one user belong next to each other.
        if (*c.Who && who != c.Who)
            login.Login(QString::fromUtf8(c.Who));
        who = c.Who;
        open = c.Open;
        // With nobody to log in, an access object without a login is asked, and it must give no
        // access.
        const int level = *c.Who ? access.GetAccess(c.Object) : TDM_UserAccess(nullptr).GetAccess(c.Object);
        EXPECT_EQ(level, c.Level) << c.Who << " open=" << c.Open << " object " << c.Object;
    }
    // The last case logged in an application user; the same object answers differently once a
    // member logs in.
    EXPECT_TRUE(access.IsMemberLogin() == false);
    login.Login("clen");
    EXPECT_TRUE(access.IsMemberLogin());
    QString indx;
    int created = 0;
    access.GetMemberAccount(indx, created);
    EXPECT_EQ(indx, "5");
    EXPECT_EQ(created, 1);

    // Goes through the whole range, so an object wrongly added to the exceptions is noticed as
    // well as a missing one.
    for (int object = 1; object <= 45; ++object)
        EXPECT_EQ(TDM_UserAccess::IsClosedPeriodException(object),
                  object == 17 || object == 19 || object == 31 || (object >= 33 && object <= 41)) << object;
    EXPECT_EQ(TDM_UserAccess::AccessFromCode(0), 2);
    EXPECT_EQ(TDM_UserAccess::AccessFromCode(1), 1);
    EXPECT_EQ(TDM_UserAccess::AccessFromCode(2), 0);
    // An unknown code gives no access, as the 7 on object 12 did above.
    EXPECT_EQ(TDM_UserAccess::AccessFromCode(-1), 2);
}

TEST_F(RightsTest, DocumentDatesBeforeTheFirstOpenDateOnlyInTheNewestPeriod)
{
    TDM_UserAccess access(nullptr);
    bool newest = true;
    access.IsNewestTermCurrent = [&] { return newest; };
    EXPECT_EQ(access.CheckDocumentDate(QDate(2020, 1, 1)), 0); // no first open date
    access.FirstOpenDate = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    // The limit is exact: the day before the first open date gives 2, the date itself gives 0.
    EXPECT_EQ(access.CheckDocumentDate(QDate(2024, 2, 29)), 2);
    EXPECT_EQ(access.CheckDocumentDate(QDate(2024, 3, 1)), 0);
    EXPECT_EQ(RightsFailure([&] { access.ValidateDocumentDate(QDate(2024, 2, 29)); }),
              QString("Datum platnosti dokladu 29.2.2024 spadá do uzavřeného období před datem 1.3.2024"));
    // In an older period the first open date does not apply, so the date refused above now passes.
    newest = false;
    EXPECT_EQ(access.CheckDocumentDate(QDate(2024, 2, 29)), 0);
    EXPECT_NO_THROW(access.ValidateDocumentDate(QDate(2024, 2, 29)));
}

TEST_F(RightsTest, InsertingAUserGivesNoAccessAndAReusedPasswordIsRefused)
{
    AddUser(1, "Správce", "admin", true);
    const int id = InsertApplicationUser(*Support, {"Pilot", "P", "pozn."}, "pilot");
    // A new user gets a row for each access object, all with code 0, where a user made by AddUser
    // has none. Both lead to level 2.
    EXPECT_EQ(Count("Pristupy", QString("UzivId = %1").arg(id)), AccessObjects().size());
    EXPECT_EQ(Count("Pristupy", QString("UzivId = %1 AND KodPrist <> 0").arg(id)), 0);
    EXPECT_TRUE(pswd::IsHashed(Value(QString("SELECT Pswd FROM DbUsers WHERE Login = '%1'").arg(id)).toString()));

    TDM_Login login;
    login.Login("pilot");
    TDM_UserAccess access(&login);
    for (const TAccessObject& o : AccessObjects())
        EXPECT_EQ(access.GetAccess(o.Id), 2) << o.Id;

    // The same password as another user's: refused with the text, nothing of the user stays.
    const int users = Count("Uzivatele");
    EXPECT_EQ(RightsFailure([&] { InsertApplicationUser(*Support, {"Druhý", {}, {}}, "pilot"); }),
              QString::fromUtf8(SDBUserCreateFailed));
    EXPECT_EQ(RightsFailure([&] { InsertApplicationUser(*Support, {"Třetí", {}, {}}, "admin"); }),
              QString::fromUtf8(SDBUserCreateFailed));
    // An empty password is reported as a missing field, not as one already in use.
    EXPECT_EQ(RightsFailure([&] { InsertApplicationUser(*Support, {"Bez hesla", {}, {}}, ""); }),
              QString("Hodnota pole \"Heslo\" je vyžadována"));
    // Each refused insert has to be undone as a whole, or a user without a login would stay
    // behind.
    EXPECT_EQ(Count("Uzivatele"), users);
    EXPECT_EQ(Count("DbUsers"), 2);
    EXPECT_EQ(Count("Pristupy"), AccessObjects().size());
}

TEST_F(RightsTest, DeletingUsers)
{
    AddUser(1, "Správce", "admin", true);
    const int id = InsertApplicationUser(*Support, {"Pilot", {}, {}}, "pilot");
    // User 9 has rights but no row in DbUsers. Its deletion fails, and both its user row and its
    // code must still be there afterwards.
    Support->InsertRow("Uzivatele", {"UzivId", "Jmeno"}, {9, "Bez účtu"});
    SetCode(9, 5, 2);

    EXPECT_EQ(RightsFailure([&] { DeleteApplicationUser(*Support, 1); }), QString::fromUtf8(SBaseUserDelete));
    EXPECT_EQ(RightsFailure([&] { DeleteApplicationUser(*Support, 9); }), QString::fromUtf8(SUserNotDBUser));
    // Users 1, 9 and the pilot: neither refused deletion removed anything.
    EXPECT_EQ(Count("Uzivatele"), 3);
    EXPECT_EQ(Count("Pristupy", "UzivId = 9"), 1);
    EXPECT_EQ(Count("DbUsers", "Login = '1'"), 1);

    DeleteApplicationUser(*Support, id);
    EXPECT_EQ(Count("Uzivatele", QString("UzivId = %1").arg(id)), 0);
    EXPECT_EQ(Count("DbUsers", QString("Login = '%1'").arg(id)), 0);
    EXPECT_EQ(Count("Pristupy", QString("UzivId = %1").arg(id)), 0);

    TDBUsers users;
    EXPECT_TRUE(users.UserExists("1"));
    EXPECT_FALSE(users.UserExists(QString::number(id)));
    // The basic user is protected here as well, not only in DeleteApplicationUser.
    EXPECT_EQ(RightsFailure([&] { users.DeleteUser("1"); }), QString::fromUtf8(SBaseUserDelete));
}

TEST_F(RightsTest, BasicUserKeepsFullAccessOnTheRightsEditor)
{
    AddUser(1, "Správce", "admin", true);
    AddUser(2, "Pokladní", "pokladna");
    // The arguments are user, object and code. AddUser made no rows in Pristupy, so the call also
    // has to create a missing one.
    SetUserAccess(*Support, 1, 17, 1);
    SetUserAccess(*Support, 1, 5, 1);
    SetUserAccess(*Support, 2, 17, 0);
    // Code 1 was asked for but 2 is stored: on object 17 the basic user always gets full access.
    EXPECT_EQ(Value("SELECT KodPrist FROM Pristupy WHERE UzivId = 1 AND ObjektID = 17").toInt(), 2);
    EXPECT_EQ(Value("SELECT KodPrist FROM Pristupy WHERE UzivId = 1 AND ObjektID = 5").toInt(), 1);
    EXPECT_EQ(Value("SELECT KodPrist FROM Pristupy WHERE UzivId = 2 AND ObjektID = 17").toInt(), 0);
    // One message for three calls. Only taking object 17 from user 1 is reported; the same user's
    // object 5 and the other user's object 17 change silently.
    ASSERT_EQ(Prompts.Texts.size(), 1);
    EXPECT_EQ(Prompts.Kinds[0], TMsgKind::Error);
    EXPECT_EQ(Prompts.Texts[0], QString("Základnímu uživateli není možno odebrat plný přístup na Přístupy uživatelů"));
}

/*
 * Works out what the logged-in user may do with a numbered object, and edits the rows those rights
 * come from. GetUserAccess turns the kind of login or the Pristupy row into a level, GetAccess
 * lowers that level while the current period is closed, and LevelFunc hands the result on as a
 * plain function. The editor functions run their writes through InTransaction, so a thrown error
 * rolls back and still reaches the caller. Stored codes and levels run in opposite directions;
 * AccessFromCode converts the one into the other.
 */
#include "core/UserAccess_DM.h"
#include "core/DBUser_DM.h"
#include "core/Konstanty.h"
#include "core/Login_DM.h"
#include "core/Prompter.h"
#include "core/WorkingDate.h"
#include "platform/Exception.h"
#include "platform/engine/Engine.h"

using engine::Param;

namespace {
engine::Database& DatabaseOf(const QString& name) { return engine::Engine::Default().GetDatabase(name); }

// Runs the work in a transaction of the database; a failure undoes it and passes on.
template <class F> auto InTransaction(engine::Database& db, F work)
{
    db.StartTransaction();
    try {
        // A void result cannot be held in a variable, so work that returns nothing needs its own
        // branch. Both branches commit only after the work has finished.
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            db.Commit();
        } else {
            auto r = work();
            db.Commit();
            return r;
        }
    } catch (...) {
        // This is reached when the work throws and also when Commit itself does.
        db.Rollback();
        throw;
    }
}
} // namespace

TDM_UserAccess::TDM_UserAccess(TDM_Login* login, QObject* owner) : QObject(owner), Login(login)
{
    setObjectName(QStringLiteral("DM_UserAccess"));
}

TDM_UserAccess::~TDM_UserAccess()
{
    // An exception leaving a destructor would end the program, so a failed release is dropped
    // here.
    try {
        SetTableActive(false);
    } catch (...) {
    }
}

// Codes grow with the rights while levels shrink: code 2 becomes level 0 (full), code 0 becomes
// level 2 (none). An unknown code, say 7, gives no access.
int TDM_UserAccess::AccessFromCode(int code)
{
    switch (code) {
    case 0: return alNone;
    case 1: return alReadOnly;
    case 2: return alFull;
    default: return alNone;
    }
}

bool TDM_UserAccess::IsClosedPeriodException(int object)
{
    return object == 17 || object == 19 || object == 31 || (object >= 33 && object <= 41);
}

int TDM_UserAccess::GetUserAccess(int object) const
{
    if (!Login || !Login->IsLoggedIn())
        return alNone;
    // A member's rights are fixed here and no Pristupy row is read: object 1 read only, 34, 36 and
    // 37 full, the rest none.
    if (Login->LoginKind == lkMember) {
        if (object == 1)
            return alReadOnly;
        if (object == 34 || object == 36 || object == 37)
            return alFull;
        return alNone;
    }
    engine::Cursor c = DatabaseOf(DatabaseName).Query(
        QStringLiteral("SELECT KodPrist FROM Pristupy WHERE UzivId = :UzivId AND ObjektID = :ObjektID"),
        {Param{"UzivId", Login->UserId}, Param{"ObjektID", object}});
    // A missing row and a null code both count as no access.
    if (!c.Next() || c.IsNull(0))
        return alNone;
    return AccessFromCode(int(c.Int(0)));
}

int TDM_UserAccess::GetAccess(int object) const
{
    const int own = GetUserAccess(object);
    const bool open = IsCurrentTermOpen ? IsCurrentTermOpen() : true;
    if (open || IsClosedPeriodException(object))
        return own;
    // A closed period can only lower a level. Full access to object 18 drops from 0 to 1, object
    // 17 keeps its 0 as an exception, and no access stays no access.
    return own == alNone ? alNone : alReadOnly;
}

int TDM_UserAccess::CheckDocumentDate(const QDate& date) const
{
    const bool newest = IsNewestTermCurrent ? IsNewestTermCurrent() : true;
    // 2 marks a date inside the closed period, and ValidateDocumentDate throws on exactly that
    // value.
    return IsInClosedPeriod(date, FirstOpenDate, newest) ? 2 : 0;
}

void TDM_UserAccess::ValidateDocumentDate(const QDate& date) const
{
    if (CheckDocumentDate(date) == 2)
        throw Exception(ClosedPeriodMessage(date, FirstOpenDate));
}

void TDM_UserAccess::GetMemberAccount(QString& indx, int& vytvoreno) const
{
    indx = Login ? Login->MemberIndx : QString();
    vytvoreno = Login ? Login->MemberVytvoreno : -1;
}

bool TDM_UserAccess::IsMemberLogin() const
{
    return Login && Login->IsLoggedIn() && Login->LoginKind == lkMember;
}

void TDM_UserAccess::SetTableActive(bool active)
{
    if (active == IsTableActive())
        return;
    if (active) {
        TableHandle = DatabaseOf(DatabaseName).UseTable(T_Pristupy);
    } else {
        const int h = TableHandle;
        // The handle is cleared before the release, so the table counts as inactive even if the
        // release throws.
        TableHandle = 0;
        if (engine::Database* db = engine::Engine::Default().FindDatabase(DatabaseName))
            db->ReleaseTable(h);
    }
}

TAccessLevelFunc TDM_UserAccess::LevelFunc() const
{
    // The function holds a bare pointer to this object and must not be called after the object is
    // gone.
    return [this](int object) { return GetAccess(object); };
}

// ---------------------------------------------------------------- rights editor data

int InsertApplicationUser(engine::Database& support, const TApplicationUser& user, const QString& password)
{
    return InTransaction(support, [&] {
        const auto ins = support.InsertRow(QStringLiteral("Uzivatele"), {"Jmeno", "Konfig", "Poznamka"},
                                           {user.Jmeno, user.Konfig, user.Poznamka});
        // The generated number is also the login of the database user: row 12 gets the login "12".
        // The row therefore has to be inserted first.
        const int id = int(ins.AutoInc);
        TDM_DBUser dm;
        dm.DatabaseName = support.Alias();
        TDBUser dbUser;
        dbUser.SetLogin(QString::number(id));
        dbUser.SetPassword(password);
        dm.SaveUser(dbUser);
        // Q_InsAccess
        support.Exec(QStringLiteral("INSERT INTO Pristupy (UzivId, ObjektID, KodPrist) "
                                    "SELECT :UzivId, ObjektID, 0 FROM PristupObj"),
                     {Param{"UzivId", id}});
        return id;
    });
}

void DeleteApplicationUser(engine::Database& support, int uzivId)
{
    InTransaction(support, [&] {
        TDM_DBUser dm;
        dm.DatabaseName = support.Alias();
        TDBUser dbUser;
        dbUser.SetLogin(QString::number(uzivId));
        dm.LoadUser(dbUser);
        dm.DeleteUser(dbUser);
        support.Exec(QStringLiteral("DELETE FROM Pristupy WHERE UzivId = :UzivId"), {Param{"UzivId", uzivId}});
        const engine::RowId row = support.FindRow(QStringLiteral("Uzivatele"), {uzivId});
        if (row >= 0)
            support.DeleteRow(QStringLiteral("Uzivatele"), row);
    });
}

int GuardAccessCode(engine::Database& support, int uzivId, int objektId, int code)
{
    // Only user 1 on object 17 with a code other than 2 is held back: (1, 17, 1) comes out as 2,
    // while (5, 17, 1) stays 1.
    if (uzivId != 1 || objektId != 17 || code == 2)
        return code;
    QString name;
    engine::Cursor c = support.Query(QStringLiteral("SELECT ObjektNaz FROM PristupObj WHERE ObjektID = :Id"),
                                     {Param{"Id", objektId}});
    if (c.Next())
        name = c.Text(0);
    c.Close();
    ShowError(Format(QString::fromUtf8(Konstanty::SBaseUserFullAccess), name));
    return 2;
}

void SetUserAccess(engine::Database& support, int uzivId, int objektId, int code)
{
    // The guard may show a message, so it runs before the transaction is opened.
    code = GuardAccessCode(support, uzivId, objektId, code);
    InTransaction(support, [&] {
        const engine::RowId row = support.FindRow(QStringLiteral("Pristupy"), {uzivId, objektId});
        if (row >= 0)
            support.UpdateRow(QStringLiteral("Pristupy"), row, {"KodPrist"}, {code});
        else
            support.InsertRow(QStringLiteral("Pristupy"), {"UzivId", "ObjektID", "KodPrist"}, {uzivId, objektId, code});
    });
}

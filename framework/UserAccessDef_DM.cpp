/*
 * Holds the datasets of the rights editor and keeps three kinds of rows in step: the user in
 * Uzivatele, his levels in Pristupy and his login in DbUsers. The user number ties them together,
 * as UzivId in the first two and as text in Login in the third. Posting a new user also creates
 * his rows in Pristupy, while the login is written separately by StorePassword, which needs the
 * number of the posted row. Object names are looked up in PristupObj, so that table is opened
 * before the master and closed after it.
 */
#include "framework/UserAccessDef_DM.h"
#include "framework/DataUtils.h"
#include "core/DBUser_DM.h"
#include "core/UserAccess_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"

TDM_UserAccessDef::TDM_UserAccessDef(QObject* owner) : TDM_Main(owner)
{
    setObjectName(QStringLiteral("DM_UserAccessDef"));
    T_Master->SetTableName(QStringLiteral("Uzivatele.DB"));
    T_Master->AddFields({AutoIncField("UzivId"), StringField("Jmeno", 40), StringField("Konfig", 14),
                         MemoField("Poznamka")});
    T_Master->FieldByName("Jmeno").SetDisplayLabel(QStringLiteral("Jméno"));
    T_Master->FieldByName("Konfig").SetDisplayLabel(QStringLiteral("Konfigurace"));
    T_Master->FieldByName("Poznamka").SetDisplayLabel(QStringLiteral("Poznámka"));
    T_Master->SetIndexFieldNames(QStringLiteral("UzivId"));
    T_Master->OnNewRecord = {}; // the number comes from the table

    T_PristupObj = new TTable(this, QStringLiteral("T_PristupObj"), QStringLiteral("PristupObj.DB"));
    T_PristupObj->SetDatabaseName(QStringLiteral("DATA"));
    T_PristupObj->AddFields({IntegerField("ObjektID"), StringField("ObjektNaz", 40)});
    T_PristupObj->SetReadOnly(true);

    T_Pristupy = new TTableCopy(this, QStringLiteral("T_Pristupy"), QStringLiteral("Pristupy.DB"));
    T_Pristupy->SetDatabaseName(QStringLiteral("DATA"));
    T_Pristupy->AddFields({IntegerField("UzivId", true), IntegerField("ObjektID", true), IntegerField("KodPrist")});
    // The object's name is not stored in Pristupy; it is found through ObjektID in T_PristupObj,
    // which must be open for it.
    T_Pristupy->AddLookupField(TFieldType::String, QStringLiteral("ObjektNaz"), 40, T_PristupObj,
                               QStringLiteral("ObjektID"), QStringLiteral("ObjektID"), QStringLiteral("ObjektNaz"))
        .SetDisplayLabel(QStringLiteral("Objekt přístupu"));
    T_Pristupy->FieldByName("ObjektNaz").SetDisplayWidth(26);
    T_Pristupy->AddCalcField(TFieldType::String, QStringLiteral("KodPristNaz"), 1)
        .SetDisplayLabel(QStringLiteral("Úroveň přístupu"));
    T_Pristupy->FieldByName("KodPristNaz").SetDisplayWidth(14);
    T_Pristupy->FieldByName("UzivId").Visible = false;
    T_Pristupy->FieldByName("ObjektID").Visible = false;
    T_Pristupy->FieldByName("KodPrist").Visible = false;
    // UzivId leads the index because the detail is tied to the master by it: the table shows the
    // rows of the current user, ordered by ObjektID.
    T_Pristupy->SetIndexFieldNames(QStringLiteral("UzivId;ObjektID"));
    T_Pristupy->SetMasterSource(DS_Master);
    T_Pristupy->SetMasterFields(QStringLiteral("UzivId"));
    T_Pristupy->LogicalName = QStringLiteral("Přístupy");
    T_Pristupy->BeforePost = [this](TDataSet& ds) { T_PristupyBeforePost(ds); };
    T_Pristupy->OnCalcFields = [this](TDataSet& ds) { T_PristupyCalcFields(ds); };
    DS_Pristupy = new TDataSource(this, T_Pristupy);
    DS_Pristupy->setObjectName(QStringLiteral("DS_Pristupy"));
    DS_Pristupy->AutoEdit = false;

    Q_Read->SetDatabaseName(QStringLiteral("Support"));
    // Login holds the user number as text, hence the cast in the join. Being an inner join, it
    // leaves out users who have no row in DbUsers.
    Q_Read->SetSQL(QStringLiteral("SELECT U.UzivId AS UzivID, U.Jmeno, U.Konfig, D.Root\n"
                                  "FROM Uzivatele U JOIN DbUsers D ON U.UzivId = CAST(D.Login AS INTEGER)\n"
                                  "ORDER BY U.UzivId"));
    Q_Read->AddFields({IntegerField("UzivID"), StringField("Jmeno", 40), StringField("Konfig", 14), BooleanField("Root")});
    Q_Read->FieldByName("UzivID").SetDisplayLabel(QStringLiteral("Číslo"));
    Q_Read->FieldByName("Jmeno").SetDisplayLabel(QStringLiteral("Jméno"));
    Q_Read->FieldByName("Jmeno").SetDisplayWidth(24);
    Q_Read->FieldByName("Konfig").SetDisplayLabel(QStringLiteral("Konfigurace"));
    Q_Read->FieldByName("Root").SetDisplayLabel(QStringLiteral("Základní uživatel"));
    Q_Read->FieldByName("Root").OnGetText = YesNoDisplayText;
}

TDM_UserAccessDef::~TDM_UserAccessDef()
{
    try {
        // The call names the class because virtual dispatch in a destructor stops at this class
        // anyway. No exception may leave the destructor.
        TDM_UserAccessDef::CloseMaster(false);
    } catch (...) {
    }
}

void TDM_UserAccessDef::DM_FinEvCreate()
{
    TDM_Main::DM_FinEvCreate();
    // The same number as AgendaUserAccess, the agenda of this editor's window.
    AccessObject = 17;
}

QString TDM_UserAccessDef::GetCaption() { return QStringLiteral("Přístupy uživatelů"); }

void TDM_UserAccessDef::OpenMaster(bool enable)
{
    // The check lets OpenMaster be called again while the lookup table is already open.
    if (!T_PristupObj->Active()) OpenDataSet(*T_PristupObj);
    TDM_Main::OpenMaster(enable);
}

void TDM_UserAccessDef::CloseMaster(bool disable)
{
    TDM_Main::CloseMaster(disable);
    T_PristupObj->Close();
}

int TDM_UserAccessDef::UserId() const { return T_Master->FieldByName("UzivId").AsInteger(); }

namespace {
// The rights editor's database users live in the module's database.
TDM_DBUser& DBUsers(TDM_DBUser& dm, const TDM_Read& module)
{
    // Callers make a fresh TDM_DBUser for each task, so it has to be pointed at this module's
    // database before its first call.
    dm.DatabaseName = module.ModuleDatabaseName;
    return dm;
}
} // namespace

void TDM_UserAccessDef::AfterEdit()
{
    TDM_DBUser dm;
    TDBUser user;
    user.SetLogin(QString::number(UserId()));
    // Nothing uses the loaded user: the call serves as the check that the edited user has a
    // database user.
    DBUsers(dm, *this).LoadUser(user);
}

void TDM_UserAccessDef::BeforeDelete()
{
    TDM_DBUser dm;
    TDBUser user;
    // The number is read from the master row, so this has to happen while the row to be deleted is
    // still the current one.
    user.SetLogin(QString::number(UserId()));
    DBUsers(dm, *this).LoadUser(user);
    dm.DeleteUser(user);
}

void TDM_UserAccessDef::T_MasterAfterPost(TDataSet& ds)
{
    TDM_Main::T_MasterAfterPost(ds);
    // The rows can be made only after the post, when the table has given the new user his number.
    // They are written by SQL, past T_Pristupy, so the table needs the refresh to show them.
    // Posting an edited user adds no rows.
    if (Operation == opInsert) {
        InsertAccessRows(UserId());
        T_Pristupy->Refresh();
    }
}

void TDM_UserAccessDef::InsertAccessRows(int uzivId)
{
    // Existing levels are left alone: with objects 1, 2 and 3 and a row already there for 2, only
    // 1 and 3 are added, both with code 0. A second run for the same user adds nothing.
    ModuleDatabase().Exec(QStringLiteral("INSERT INTO Pristupy (UzivId, ObjektID, KodPrist) "
                                         "SELECT :UzivId, ObjektID, 0 FROM PristupObj WHERE ObjektID NOT IN "
                                         "(SELECT ObjektID FROM Pristupy WHERE UzivId = :UzivId)"),
                          {engine::Param{"UzivId", uzivId}});
}

void TDM_UserAccessDef::StorePassword(const QString& password)
{
    TDM_DBUser dm;
    DBUsers(dm, *this);
    TDBUser user;
    user.SetLogin(QString::number(UserId()));
    // Whether the login exists decides both branches: with an empty password it separates keeping
    // the old one from inserting a new row, and with a typed one it separates changing a user from
    // creating him.
    const bool exists = dm.UserExists(user);
    if (password.isEmpty()) {
        if (exists) return;
        // Not a usable password: the login refuses an empty one.
        ModuleDatabase().InsertRow(QString::fromLatin1(TDM_DBUser::T_DbUsers), {"Login", "Pswd", "HashPswd", "Root"},
                                   {user.GetLogin(), QString(), false, false});
        return;
    }
    // An existing user is loaded first so that SaveUser starts from his stored values and not from
    // a blank user with only a login and a password.
    if (exists) dm.LoadUser(user);
    user.SetPassword(password);
    dm.SaveUser(user);
}

void TDM_UserAccessDef::T_PristupyBeforePost(TDataSet& ds)
{
    TField& code = ds.FieldByName("KodPrist");
    // GuardAccessCode may answer with another code than the one wanted. That code is then posted
    // without a message, so the stored level can differ from the chosen one and callers should
    // read it back.
    const int guarded = GuardAccessCode(ModuleDatabase(), ds.FieldByName("UzivId").AsInteger(),
                                        ds.FieldByName("ObjektID").AsInteger(), code.AsInteger());
    if (guarded != code.AsInteger()) code.SetAsInteger(guarded);
}

void TDM_UserAccessDef::T_PristupyCalcFields(TDataSet& ds)
{
    QString text;
    // Code 0 and unlisted codes leave the text empty, so an object without access shows a blank
    // level.
    switch (ds.FieldByName("KodPrist").AsInteger()) {
    case 1: text = QStringLiteral("Č"); break;
    case 2: text = QStringLiteral("P"); break;
    default: break;
    }
    ds.FieldByName("KodPristNaz").SetAsString(text);
}

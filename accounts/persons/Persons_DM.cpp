/*
 * Extends the account module with the data of persons: the personal row, checks, licences,
 * qualifications, specialities, memberships and flight totals. The constructor defines the tables,
 * fields and the list query, and OpenDatasets completes the query once the year's database can be
 * asked. Master and details affect each other: the account's name is composed from the personal
 * row and its member flag from the memberships. Recomputing flights goes through an installed
 * function, while work hours are computed here on a separate connection and then read back. A
 * member's login narrows the list to his own account.
 */
#include "accounts/persons/Persons_DM.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/activity/Actual_dm.h"
#include "accounts/workhours/JobsTerms_DM.h"
#include "accounts/persons/PersonFlightTotals.h"
#include "accounts/persons/PersonTexts.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "framework/CEIndxSelection_DM.h"
#include "framework/ModuleHooks.h"
#include "framework/Waiting_f.h"
#include "core/UserAccess_DM.h"
#include "core/Term_DM.h"
#include "framework/TransferAdded_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include <QCoreApplication>

namespace {
// Storage for an optional replacement of the login check; while it is empty, MemberLoginAccount
// asks the access module itself.
std::function<bool(QString&, int&)>& MemberHook()
{
    static std::function<bool(QString&, int&)> h;
    return h;
}
// The same kind of storage for NewestPeriodCurrent.
std::function<bool()>& NewestHook()
{
    static std::function<bool()> h;
    return h;
}

// A null value shows as blank, so "not filled in" can be told from "Ne".
void AnoNeText(TField& f, QString& text, bool)
{
    text = f.IsNull() ? QString() : f.AsBoolean() ? QStringLiteral("Ano") : QStringLiteral("Ne");
}

// A phone column of the list: the prefix, a blank and the number in groups of characters
// 1-3, 4-6, 7-9 and 10-14, trimmed.
QString PhoneSQL(const char* prefix, const char* number, const char* alias)
{
    // Both parts are wrapped in COALESCE because joining anything with NULL in SQL gives NULL, and
    // a missing prefix would hide the whole number. For "+420" and "123456789" the result is "+420
    // 123 456 789"; the inner TRIM drops the blanks left by the groups a shorter number doesn't
    // reach.
    const QString n = QStringLiteral("COALESCE(Lide.%1, '')").arg(QLatin1String(number));
    return QStringLiteral("TRIM(COALESCE(Lide.%1, '') || ' ' || TRIM(SUBSTR(%2, 1, 3) || ' ' || SUBSTR(%2, 4, 3) || ' ' "
                          "|| SUBSTR(%2, 7, 3) || ' ' || SUBSTR(%2, 10, 5))) AS %3")
        .arg(QLatin1String(prefix), n, QLatin1String(alias));
}

// Defines the fields of the personal table with their captions. Other code refers to them by name,
// above all the filter's panels and the list, which takes its captions from here.
void AddLideFields(TTable& t)
{
    t.AddFields({StringField("Indx", 5, true), StringField("Titul", 8), StringField("Prijmeni", 20),
                 StringField("Jmeno", 12), DateField("Dat_Nar"), StringField("Mis_Nar", 25), StringField("COP", 12),
                 StringField("ROC", 11), StringField("Profese", 15), StringField("Zamestnav", 25),
                 StringField("Byd_Ul", 20), StringField("Byd_Mes", 25), StringField("Psc", 5),
                 StringField("Tel_Domu", 14), StringField("Tel_Zam", 14), StringField("Tel_Zam2", 14),
                 StringField("Dokl_Zal", 15), StringField("Dokl_Zrus", 15), StringField("Let_Saz", 1),
                 MemoField("Pozn"), StringField("EMail", 40), StringField("MobilEMail", 40), BooleanField("Zal_Plat"),
                 StringField("Clen_Saz", 1), StringField("Mobil_Pred", 5), StringField("Tel_Domu_Pred", 5),
                 StringField("Tel_Zam_Pred", 5), StringField("Tel_Zam2_Pred", 5), StringField("Mobil", 14),
                 BCDField("Brig_hod"), BCDField("PovinSplnenCelHod"), StringField("ICO", 10), StringField("DIC", 12)});
    const char* labels[][2] = {
        {"Prijmeni", "Příjmení"}, {"Jmeno", "Jméno"}, {"Dat_Nar", "Datum narození"}, {"Mis_Nar", "Místo narození"},
        {"COP", "Číslo OP"}, {"ROC", "Rodné číslo"}, {"Zamestnav", "Zaměstnavatel"}, {"Byd_Ul", "Bydliště - ulice"},
        {"Byd_Mes", "Bydliště - město"}, {"Psc", "Psč"}, {"Tel_Domu", "Telefon domů"}, {"Tel_Zam", "Tel. zaměstnání 1"},
        {"Tel_Zam2", "Tel. zaměstnání 2"}, {"Dokl_Zal", "Doklad založení"}, {"Dokl_Zrus", "Doklad zrušení"},
        {"Let_Saz", "Letová sazba"}, {"Pozn", "Poznámka"}, {"EMail", "E-mail"}, {"MobilEMail", "Mobilní E-Mail"},
        {"Zal_Plat", "Platí zálohově"}, {"Clen_Saz", "Členská sazba"}, {"Mobil_Pred", "Mobilní tel. - předvolba"},
        {"Tel_Domu_Pred", "Tel. domů - předvolba"}, {"Tel_Zam_Pred", "Tel. zam. 1 - předvolba"},
        {"Tel_Zam2_Pred", "Tel. zam. 2 - předvolba"}, {"Mobil", "Mobilní telefon"},
        {"Brig_hod", "Prac. povin. tento rok"}, {"PovinSplnenCelHod", "Odprac.hod.tento rok"},
        {"Titul", "Titul"}, {"Profese", "Profese"}, {"ICO", "IČO"}, {"DIC", "DIČ"}};
    // Each label has to name a field added above; the index has none and so gets no caption here.
    for (const auto& l : labels) t.FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    t.FieldByName("Zal_Plat").OnGetText = AnoNeText;
    t.SetIndexFieldNames(QStringLiteral("Indx"));
}

// One check: date done, valid until, grade.
const char* const CheckPrefixes[] = {"Mot", "Bez", "Par", "RSk", "AFI"};

// Makes a detail table that follows the current account: the master's Indx is matched with the
// first field of the given index. The index therefore has to begin with the person's key, whatever
// it is called in that table (Incl, InCl or Indx). DS_Master must exist already.
TTableCopy* Detail(TDM_Persons* m, const char* name, const char* table, const char* index)
{
    auto* t = new TTableCopy(m, QString::fromLatin1(name), QString::fromLatin1(table));
    t->SetDatabaseName(QStringLiteral("data"));
    t->SetIndexFieldNames(QString::fromLatin1(index));
    t->SetMasterSource(m->DS_Master);
    t->SetMasterFields(QStringLiteral("Indx"));
    return t;
}
} // namespace

// Holds the flight recomputation installed from outside; RunFlights does nothing while it is
// empty.
std::function<void(TDM_Persons&, const TPersonFlightsRun&)>& PersonFlightsRecompute()
{
    static std::function<void(TDM_Persons&, const TPersonFlightsRun&)> run;
    return run;
}

// Carries the flight totals over first and then the work obligations, both in the given database.
// A null engine means the default engine for the totals; the obligations get the pointer as it is.
// The fixed true asks for the whole table of totals, not only the replacement of rows already
// there.
void CarryPersonStatesIntoNewYear(engine::Engine* engine, const QString& database, int created)
{
    engine::Database& year = (engine ? *engine : engine::Engine::Default()).GetDatabase(database);
    TransferFlightTotals(year, created, true);
    TDM_TransferJobsOblig obligations;
    obligations.Engine = engine;
    obligations.DatabaseName = database;
    obligations.Execute();
}

// Tells whether a member is logged in, and as which account. The outputs are reset first, so a
// plain false leaves an empty index and -1. An installed hook decides alone; otherwise the access
// module is looked for among the application object's direct children. Since true may come with an
// empty index, DM_FinEvCreate tests both.
bool MemberLoginAccount(QString& indx, int& vytvoreno)
{
    indx.clear();
    vytvoreno = -1;
    if (MemberHook()) return MemberHook()(indx, vytvoreno);
    QCoreApplication* app = QCoreApplication::instance();
    auto* access = app ? app->findChild<TDM_UserAccess*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!access || !access->IsMemberLogin()) return false;
    access->GetMemberAccount(indx, vytvoreno);
    return true;
}

void SetMemberLoginHook(std::function<bool(QString&, int&)> hook) { MemberHook() = std::move(hook); }

// Without a hook and without DM_Term the answer is true, so the period counts as the newest.
bool NewestPeriodCurrent()
{
    if (NewestHook()) return NewestHook()();
    return !DM_Term || DM_Term->GetCurrentTerm().IsLast();
}

void SetNewestPeriodHook(std::function<bool()> hook) { NewestHook() = std::move(hook); }

// Pads the number to two digits: 5 with the index "00123" gives "c0500123", and 12 gives
// "c1200123". Numbers from 100 up are not shortened.
QString MemberLoginName(int vytvoreno, const QString& indx)
{
    return QStringLiteral("c") + QStringLiteral("%1").arg(vytvoreno, 2, 10, QLatin1Char('0')) + indx;
}

// Defines tables, fields and links without opening anything. Order matters in places: a lookup
// needs its source table first, and the list's captions are copied from tables that already have
// theirs.
TDM_Persons::TDM_Persons(QObject* owner) : TDM_Kont(owner)
{
    AccountKind = QStringLiteral("P");
    T_Master->NullFields().Add(QStringLiteral("Login"));
    // Takes the place of any handler already set on the master table, which is why
    // T_MasterBeforePostPerson calls the account version itself.
    T_Master->BeforePost = [this](TDataSet& ds) { T_MasterBeforePostPerson(ds); };

    T_Osob = new TTableCopy(this, QStringLiteral("T_Osob"), QStringLiteral("Lide.DB"));
    T_Osob->SetDatabaseName(QStringLiteral("data"));
    T_Osob->setProperty("Tag", 1);
    AddLideFields(*T_Osob);
    T_Osob->OnNewRecord = [this](TDataSet& ds) { T_OsobNewRecord(ds); };
    DS_Osob = new TDataSource(this, T_Osob);
    DS_Osob->setObjectName(QStringLiteral("DS_Osob"));

    T_Prezkous = new TTableCopy(this, QStringLiteral("T_Prezkous"), QStringLiteral("Prezkous.DB"));
    T_Prezkous->SetDatabaseName(QStringLiteral("data"));
    T_Prezkous->setProperty("Tag", 0);
    T_Prezkous->AddFields({StringField("Incl", 5, true)});
    // Adds three fields for each prefix, such as "Mot_pr", "Mot_pl" and "Mot_oh". The filter
    // builds the same names from its own arrays.
    for (const char* p : CheckPrefixes) {
        const QString s = QString::fromLatin1(p);
        T_Prezkous->AddFields({DateField(s + "_pr"), DateField(s + "_pl"), StringField(s + "_oh", 1)});
    }
    T_Prezkous->SetIndexFieldNames(QStringLiteral("Incl"));
    DS_Prezkous = new TDataSource(this, T_Prezkous);
    DS_Prezkous->setObjectName(QStringLiteral("DS_Prezkous"));

    T_Pruk = Detail(this, "T_Pruk", "Prukazy.DB", "Incl;Nazev");
    T_Pruk->AddFields({StringField("Incl", 5, true), StringField("Nazev", 25, true), BooleanField("Kval"),
                       DateField("Platdo"), DateField("Prezk"), StringField("Cislo", 16)});
    const char* prukLabels[][2] = {{"Incl", "Index člena"}, {"Nazev", "Název"}, {"Kval", "Kvalifikace"},
                                   {"Platdo", "Platnost do"}, {"Prezk", "Prodlouženo do"}, {"Cislo", "Číslo"}};
    for (const auto& l : prukLabels) T_Pruk->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    T_Pruk->FieldByName("Incl").Visible = false;
    T_Pruk->FieldByName("Kval").OnGetText = AnoNeText;
    DS_Pruk = new TDataSource(this, T_Pruk);
    DS_Pruk->setObjectName(QStringLiteral("DS_Pruk"));

    T_Kvalifik = Detail(this, "T_Kvalifik", "Kvalifik.DB", "InCl;Kval");
    T_Kvalifik->AddFields({StringField("InCl", 5, true), StringField("Kval", 21, true)});
    T_Kvalifik->FieldByName("InCl").SetDisplayLabel(QStringLiteral("Index člena"));
    T_Kvalifik->FieldByName("InCl").Visible = false;
    T_Kvalifik->FieldByName("Kval").SetDisplayLabel(QStringLiteral("Kvalifikace"));
    DS_Kvalifik = new TDataSource(this, T_Kvalifik);
    DS_Kvalifik->setObjectName(QStringLiteral("DS_Kvalifik"));

    T_Odbo = Detail(this, "T_Odbo", "Odborn.DB", "InCl;Odbor");
    T_Odbo->AddFields({StringField("InCl", 5, true), StringField("Odbor", 25, true)});
    T_Odbo->FieldByName("InCl").Visible = false;
    T_Odbo->FieldByName("Odbor").SetDisplayLabel(QStringLiteral("Odbornost"));
    DS_Odbo = new TDataSource(this, T_Odbo);
    DS_Odbo->setObjectName(QStringLiteral("DS_Odbo"));

    // Created before T_Clenstvi because the lookup field there refers to it.
    T_TypyClen = new TTable(this, QStringLiteral("T_TypyClen"), QStringLiteral("TypyClen.DB"));
    T_TypyClen->SetDatabaseName(QStringLiteral("data"));
    T_TypyClen->AddFields({IntegerField("TypyClenID", true), StringField("Clenstvi", 25), StringField("Clen", 1)});
    T_TypyClen->SetIndexFieldNames(QStringLiteral("TypyClenID"));

    T_Clenstvi = Detail(this, "T_Clenstvi", "Clenstvi.DB", "Indx;TypyClenID");
    T_Clenstvi->AddFields({StringField("Indx", 5, true), IntegerField("TypyClenID", true)});
    T_Clenstvi->FieldByName("Indx").Visible = false;
    T_Clenstvi->FieldByName("TypyClenID").SetDisplayLabel(QStringLiteral("Členství"));
    T_Clenstvi->FieldByName("TypyClenID").Visible = false;
    // The row stores only the number of the membership type; this lookup shows its name, and the
    // number's own column is hidden.
    T_Clenstvi->AddLookupField(TFieldType::String, QStringLiteral("Clenstvi"), 25, T_TypyClen, QStringLiteral("TypyClenID"),
                               QStringLiteral("TypyClenID"), QStringLiteral("Clenstvi"))
        .SetDisplayLabel(QStringLiteral("Členství"));
    // Adding, changing or deleting a membership can alter whether the person counts as a member,
    // so both events recompute the flag.
    T_Clenstvi->AfterPost = [this](TDataSet&) { UpdateMemberFlag(); };
    T_Clenstvi->AfterDelete = [this](TDataSet&) { UpdateMemberFlag(); };
    DS_Clenstvi = new TDataSource(this, T_Clenstvi);
    DS_Clenstvi->setObjectName(QStringLiteral("DS_Clenstvi"));

    Q_Clenstvi = new TQuery(this, QStringLiteral("Q_Clenstvi"));
    Q_Clenstvi->SetDatabaseName(QStringLiteral("data"));
    // Finds the person's memberships whose type is marked 'T'. HasMemberType only asks whether
    // there is any such row.
    Q_Clenstvi->SetSQL(QStringLiteral("SELECT Clenstvi.TypyClenID FROM Clenstvi INNER JOIN TypyClen ON "
                                      "(TypyClen.TypyClenID = Clenstvi.TypyClenID) WHERE Clenstvi.Indx = :Indx "
                                      "AND TypyClen.Clen = 'T'"));

    // flight totals: their fields and the link to the person serve the filter
    T_ScNal = new TTable(this, QStringLiteral("T_ScNal"), QStringLiteral("ScNal.DB"));
    T_ScNal->SetDatabaseName(QStringLiteral("data"));
    T_ScNal->AddFields({StringField("Incl", 5, true), IntegerField("Druh", true), IntegerField("DruhVytvoreno"),
                        StringField("Obdobi", 1, true)});
    for (const char* f : PersonKindSumFields()) T_ScNal->AddField(TFieldType::Integer, QString::fromLatin1(f));
    T_ScNal->AddFields({DateField("PoslStart"), IntegerField("DruhyPilot"), IntegerField("DruhyPilotPS")});
    T_ScNal->SetIndexFieldNames(QStringLiteral("Incl;Druh;DruhVytvoreno;Obdobi"));
    // Links the totals to the current account; Indx is matched with Incl, the first field of the
    // index.
    T_ScNal->SetMasterSource(DS_Master);
    T_ScNal->SetMasterFields(QStringLiteral("Indx"));
    T_DtNal = new TTable(this, QStringLiteral("T_DtNal"), QStringLiteral("DtNal.DB"));
    T_DtNal->SetDatabaseName(QStringLiteral("data"));
    T_DtNal->AddFields({StringField("Incl", 5, true), IntegerField("Typ", true), IntegerField("TypVytvoreno", true),
                        StringField("Obdobi", 1, true), IntegerField("Druh", true), IntegerField("DruhVytvoreno", true),
                        IntegerField("Solo"), IntegerField("Dvoji"), DateField("PoslStart"), IntegerField("DruhyPilot")});
    T_DtNal->SetIndexFieldNames(QStringLiteral("Incl;Typ;TypVytvoreno;Obdobi"));
    T_DtNal->SetMasterSource(DS_Master);
    T_DtNal->SetMasterFields(QStringLiteral("Indx"));

    // Replaces the field list by the persons' own. The names have to match the column aliases in
    // BuildReadSQL.
    Q_Read->ClearFields();
    Q_Read->AddFields({StringField("Indx", 5), StringField("Oznaceni", 20), StringField("Titul", 8),
                       StringField("Prijmeni", 20), StringField("Jmeno", 12), CurrencyField("Stav_Poc"),
                       CurrencyField("Stav_Akt"), DateField("Dat_Nar"), StringField("Mis_Nar", 25),
                       StringField("COP", 12), StringField("ROC", 11), StringField("Profese", 15),
                       StringField("Zamestnav", 25), StringField("Byd_Ul", 20), StringField("Byd_Mes", 25),
                       StringField("PSC", 5), StringField("Tel_Domu", 65), StringField("Tel_Zam", 65),
                       StringField("Tel_Zam2", 65), StringField("Mobil", 65), DateField("Den_Zvdn"),
                       StringField("Dokl_Zal", 15), DateField("Den_Uknc"), StringField("Dokl_Zrus", 15),
                       BooleanField("Clen"), BCDField("Brig_hod"), StringField("Let_Saz", 1), StringField("Clen_Saz", 1),
                       StringField("EMail", 40), StringField("MobilEMail", 40), IntegerField("Den_nar"),
                       IntegerField("Mes_nar"), BCDField("PovinSplnenCelHod"), BCDField("PovinnostCelHod"),
                       StringField("Login", 30)});
    // Captions come from the personal table first and from the account table second, so for a
    // field found in both, such as Indx, the account's caption wins.
    for (int i = 0; i < Q_Read->FieldCount(); ++i) {
        TField* f = Q_Read->Fields(i);
        if (TField* src = T_Osob->FindField(f->FieldName())) f->SetDisplayLabel(src->DisplayLabel());
        if (TField* src = T_Master->FindField(f->FieldName())) f->SetDisplayLabel(src->DisplayLabel());
        if (f->DataType() == TFieldType::Currency) f->DisplayFormat = QStringLiteral("#,##0.00");
    }
    // Set after the copying, so these captions override copied ones and also serve columns found
    // in neither table, such as Den_nar.
    const char* listLabels[][2] = {{"PSC", "Psč"}, {"Den_nar", "Den narození"}, {"Mes_nar", "Měsíc narození"},
                                   {"PovinnostCelHod", "Roční povinn. BH"}, {"Login", "Login"}, {"Clen", "Člen klubu"}};
    for (const auto& l : listLabels) Q_Read->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    Q_Read->FieldByName("Oznaceni").Visible = false;
    Q_Read->FieldByName("Clen").OnGetText = AnoNeText;
    // With false the test for the rates table is skipped, so the constructor does not touch the
    // database.
    BuildReadSQL(false);
}

// Builds the list query with or without the join to the member rates. Both forms return the same
// columns, so the field definitions fit either way.
void TDM_Persons::BuildReadSQL(bool withRates)
{
    // The rates' code list may not be in the year yet.
    const bool rates = withRates && ModuleDatabase().TableExists(QStringLiteral("TypyClSz"));
    // Without rates, PovinnostCelHod is a constant NULL. With them, the outer join keeps persons
    // who have no matching rate. The day and month are cut from the date's text: "1985-03-07"
    // gives 7 from position 9 and 3 from position 6. Both conditions use LIKE, so the parameter
    // "%" lets every non-null value through and a plain value narrows the list.
    Q_Read->SetSQL(
        QStringLiteral("SELECT KontaOzn.Indx AS Indx, KontaOzn.Oznaceni AS Oznaceni, Lide.Titul AS Titul, "
                       "Lide.Prijmeni AS Prijmeni, Lide.Jmeno AS Jmeno, KontaOzn.Stav_Poc AS Stav_Poc, "
                       "KontaOzn.Stav_Akt AS Stav_Akt, Lide.Dat_Nar AS Dat_Nar, Lide.Mis_Nar AS Mis_Nar, Lide.COP AS COP, "
                       "Lide.ROC AS ROC, Lide.Profese AS Profese, Lide.Zamestnav AS Zamestnav, Lide.Byd_Ul AS Byd_Ul, "
                       "Lide.Byd_Mes AS Byd_Mes, Lide.Psc AS PSC, ")
        + PhoneSQL("Tel_Domu_Pred", "Tel_Domu", "Tel_Domu") + QStringLiteral(", ")
        + PhoneSQL("Tel_Zam_Pred", "Tel_Zam", "Tel_Zam") + QStringLiteral(", ")
        + PhoneSQL("Tel_Zam2_Pred", "Tel_Zam2", "Tel_Zam2") + QStringLiteral(", ")
        + PhoneSQL("Mobil_Pred", "Mobil", "Mobil")
        + QStringLiteral(", KontaOzn.Den_Zvdn AS Den_Zvdn, Lide.Dokl_Zal AS Dokl_Zal, KontaOzn.Den_Uknc AS Den_Uknc, "
                         "Lide.Dokl_Zrus AS Dokl_Zrus, KontaOzn.Clen AS Clen, Lide.Brig_hod AS Brig_hod, "
                         "Lide.Let_Saz AS Let_Saz, Lide.Clen_Saz AS Clen_Saz, Lide.EMail AS EMail, "
                         "Lide.MobilEMail AS MobilEMail, CAST(SUBSTR(CAST(Lide.Dat_Nar AS VARCHAR(10)), 9, 2) AS INTEGER) AS Den_nar, "
                         "CAST(SUBSTR(CAST(Lide.Dat_Nar AS VARCHAR(10)), 6, 2) AS INTEGER) AS Mes_nar, "
                         "Lide.PovinSplnenCelHod AS PovinSplnenCelHod, ")
        + (rates ? QStringLiteral("TypyClSz.PovinnostCelHod AS PovinnostCelHod") : QStringLiteral("NULL AS PovinnostCelHod"))
        + QStringLiteral(", KontaOzn.Login AS Login FROM Lide INNER JOIN KontaOzn ON (KontaOzn.Indx = Lide.Indx)")
        + (rates ? QStringLiteral(" LEFT OUTER JOIN TypyClSz ON (TypyClSz.Oznaceni = Lide.Clen_Saz)") : QString())
        + QStringLiteral(" WHERE (KontaOzn.Indx LIKE :Indx) AND (CAST(KontaOzn.Vytvoreno AS TEXT) LIKE :Vytvoreno) "
                         "ORDER BY KontaOzn.Indx"));
}

// Clears the restriction before asking, so nothing is left from an earlier login. Only a member
// login with a non-empty index sets it; in other cases MemberIndx stays empty and MemberVytvoreno
// -1.
void TDM_Persons::DM_FinEvCreate()
{
    TDM_Kont::DM_FinEvCreate();
    AccessObject = 1;
    MemberIndx.clear();
    MemberVytvoreno = -1;
    QString indx;
    int vytvoreno = -1;
    if (MemberLoginAccount(indx, vytvoreno) && !indx.isEmpty()) {
        MemberIndx = indx;
        MemberVytvoreno = vytvoreno;
    }
}

QString TDM_Persons::GetCaption() { return QStringLiteral("Lidé"); }

void TDM_Persons::OpenDatasets(bool enable)
{
    // The query text and parameters are set only while the list is closed. A rates table created
    // in the meantime is picked up at the next opening, not in a list already open.
    if (!Q_Read->Active()) {
        BuildReadSQL(true);
        // a member sees only his own row
        Q_Read->ParamByName(QStringLiteral("Indx")).SetAsString(MemberRestricted() ? MemberIndx : QStringLiteral("%"));
        // The index is matched together with Vytvoreno, so a restricted member gets only the
        // account that agrees in both.
        Q_Read->ParamByName(QStringLiteral("Vytvoreno"))
            .SetAsString(MemberRestricted() ? QString::number(MemberVytvoreno) : QStringLiteral("%"));
    }
    TDM_Kont::OpenDatasets(enable);
    // The membership types are not among the linked details, so they are prepared and opened here;
    // CloseDatasets closes them again.
    for (TDBDataSet* t : std::initializer_list<TDBDataSet*>{T_TypyClen}) {
        PrepareDataSet(*t);
        if (!t->Active()) t->Open();
    }
}

void TDM_Persons::CloseDatasets(bool disable)
{
    TDM_Kont::CloseDatasets(disable);
    T_TypyClen->Close();
}

// Completes the account row just before it is saved: the general account rules run first, then the
// name is composed from the personal row, and finally the account kind is written, whatever stood
// there before.
void TDM_Persons::T_MasterBeforePostPerson(TDataSet& ds)
{
    T_MasterBeforePostAccount(ds);
    // Brings input still waiting in the edit controls into the fields; otherwise the name would be
    // composed from the old values.
    if (T_Osob->State() == dsEdit || T_Osob->State() == dsInsert) T_Osob->UpdateRecord();
    // "Novák" and "Jan" give "Novák Jan". The outer trim removes the blank when one of the two is
    // missing.
    const QString name = (T_Osob->FieldByName("Prijmeni").AsString().trimmed() + u' '
                          + T_Osob->FieldByName("Jmeno").AsString().trimmed()).trimmed();
    // The name is written only when there is a personal row or one is being entered. With the
    // table closed, or open but empty in browse state, the existing Oznaceni would be overwritten
    // by an empty name.
    if (T_Osob->Active() && (T_Osob->State() != dsBrowse || !T_Osob->IsEmpty()))
        T_Master->FieldByName("Oznaceni").SetAsString(name);
    T_Master->FieldByName("Typ_Konta").SetAsString(AccountKind);
}

void TDM_Persons::T_OsobNewRecord(TDataSet&)
{
    // When an account is taken over, its whole existing name goes into the surname, so the name
    // composed at saving starts from it.
    if (TakingOver) T_Osob->FieldByName("Prijmeni").SetAsString(T_Master->FieldByName("Oznaceni").AsString());
}

// Closes the query before setting the parameter and again after reading, so each call runs it
// afresh for the current account and sees memberships just saved.
bool TDM_Persons::HasMemberType()
{
    Q_Clenstvi->Close();
    PrepareDataSet(*Q_Clenstvi);
    Q_Clenstvi->ParamByName(QStringLiteral("Indx")).SetAsString(T_Master->FieldByName("Indx").AsString());
    Q_Clenstvi->Open();
    const bool any = !Q_Clenstvi->IsEmpty();
    Q_Clenstvi->Close();
    return any;
}

// Keeps the account's Clen in step with the memberships. Nothing is done while the account is
// being deleted, as its details go then too and each deletion would call this method, nor when
// there is no current account.
void TDM_Persons::UpdateMemberFlag()
{
    if (Operation == opDelete || !T_Master->Active() || T_Master->IsEmpty()) return;
    const bool member = HasMemberType();
    TField& clen = T_Master->FieldByName("Clen");
    // A null flag counts as different, so it is written even when the result is false. An equal
    // value ends here and spares a needless save.
    if (!clen.IsNull() && clen.AsBoolean() == member) return;
    // If the account is already being edited, the flag is only set and gets saved or dropped with
    // the rest of that edit. Otherwise the row is edited and posted here, which also runs
    // T_MasterBeforePostPerson.
    if (T_Master->State() == dsEdit || T_Master->State() == dsInsert) {
        clen.SetAsBoolean(member);
        return;
    }
    T_Master->Edit();
    clen.SetAsBoolean(member);
    T_Master->Post();
}

void TDM_Persons::TransferAddedToNew()
{
    // The period's description has to be a number, because it is converted to an integer; other
    // text would give 0.
    TDM_TransferAdded transfer(nullptr, CurrentPeriodDescription().toInt());
    transfer.Engine = Engine;
    transfer.DatabaseName = TDBDataSet::ResolveDatabaseName(QStringLiteral("data"), ModuleDatabaseName);
    for (TTable* t : std::initializer_list<TTable*>{T_Osob, T_Odbo, T_Kvalifik, T_Pruk, T_Prezkous}) {
        // The first field of each table's index is the link to the person: "Incl;Nazev" gives
        // "Incl", and "Indx" is used as it stands. Open tables are refreshed afterwards to show
        // the rows added.
        transfer.TransferLinkedRows(*t, SplitFieldNames(t->IndexFieldNames()).value(0));
        if (t->Active()) t->Refresh();
    }
}

void TDM_Persons::TransferDetailsToNew(const QString& sourceDatabase)
{
    TDM_Kont::TransferDetailsToNew(sourceDatabase);
    // Runs after the general account details. The source database goes only to the base call; the
    // flight totals and obligations are carried over within the module's own year database.
    CarryPersonStatesIntoNewYear(Engine, TDBDataSet::ResolveDatabaseName(QStringLiteral("data"), ModuleDatabaseName),
                                 CurrentPeriodNumber());
}

void TDM_Persons::TransferOpeningStates(const QString&, bool wholeTable, const TInstanceParams*, const QString&)
{
    // Only the flight totals are renewed here, not the work obligations. wholeTable decides
    // whether all are written or just those of the persons carried over.
    TransferFlightTotals(ModuleDatabase(), CurrentPeriodNumber(), wholeTable);
}

// ---------------------------------------------------------------- recomputations

void TDM_Persons::RunActualWithProgress(TDM_Actual& actual, const QString& text)
{
    TDM_Kont::RunActualWithProgress(actual, text);
    // Work hours follow the account balances, so recomputing balances brings them up to date as
    // well.
    ActualWorkHours();
}

// Recomputes the work hours for the current account or for all, depending on OneAccount, and
// honours the date limit when there is one. The result is written to the database over another
// connection, so the open personal row has to be read back at the end.
void TDM_Persons::ActualWorkHours()
{
    engine::Database& year = ModuleDatabase();
    // All five tables are needed; if any is missing, the method ends quietly before a connection
    // is made.
    for (const char* t : {"BHObdobi", "BHParametry", "BHObdobiKonta", "BHCinnost", "Lide"})
        if (!year.TableExists(QString::fromLatin1(t))) return; // no work hours in this year
    const QString indx = T_Master->FieldByName("Indx").AsString();
    // a connection of its own: the dialog's transaction on "data" neither waits nor takes it in
    TDM_TransactionModule connection;
    connection.Engine = Engine;
    connection.SetPrivateDatabase(OneAccount);
    connection.AttachDatabase();
    // Detaches on every way out. Exceptions are swallowed because one leaving a destructor while
    // another is under way would end the program. Since locals are destroyed in reverse order, the
    // calculation is gone before its connection is detached.
    struct Detach { TDM_TransactionModule& c; ~Detach() { try { c.DetachDatabase(); } catch (...) {} } } detach{connection};
    TDM_JobsActualAcc calc;
    calc.Engine = Engine;
    calc.DatabaseName = connection.GetDatabaseName();
    if (HasDateLimit) calc.SetDateLimit(DateLimit);
    if (OneAccount) calc.SetAccount(indx);
    TfrmWaiting* waiting = GetWaitingForm();
    struct Release { ~Release() { ReleaseWaitingForm(); } } release;
    // The form's pointer is captured by value; the form is released only when this method ends,
    // after ActualAll has used it.
    calc.Progress = [waiting](int kind, int pos, const QString& text) { waiting->ProgressEvent(kind, pos, text); };
    calc.ActualAll();
    ReadBackPersonField(QStringLiteral("PovinSplnenCelHod"));
}

// Shows a value that was changed in the database behind the open table. In browse state a refresh
// is enough; during an edit only this one field is fetched and set, so the user's other input
// stays.
void TDM_Persons::ReadBackPersonField(const QString& field)
{
    if (!T_Osob->Active()) return;
    if (T_Osob->State() == dsBrowse) {
        if (!T_Osob->IsEmpty()) T_Osob->Refresh();
        return;
    }
    engine::Cursor c = ModuleDatabase().Query(QStringLiteral("SELECT %1 FROM Lide WHERE Indx = :Indx").arg(field),
                                              {{QStringLiteral("Indx"), T_Master->FieldByName("Indx").AsString()}});
    // A person not saved yet has no row, and the field then keeps its value.
    if (!c.Next()) return;
    TField& f = T_Osob->FieldByName(field);
    // The field may be read-only for the user, so the lock is lifted for this one assignment and
    // then put back as it was.
    const bool was = f.ReadOnly;
    f.ReadOnly = false;
    if (c.IsNull(0)) f.Clear();
    else f.SetAsFloat(c.Double(0));
    f.ReadOnly = was;
}

void TDM_Persons::ActualAll(const TInstanceParams* params)
{
    // Balances come first, then flights; ActualFlights asks its own question about the date, and
    // cancelling that leaves the balances recomputed.
    TDM_Kont::ActualAll(params);
    ActualFlights();
}

void TDM_Persons::RunFlights(const TPersonFlightsRun& run)
{
    if (PersonFlightsRecompute()) PersonFlightsRecompute()(*this, run);
}

// Asks for the date limit, stores the selection and starts the run. UpperLimitOnly has to be set
// before the question, and a refusal ends the method before the selection is stored. An invalid
// QDate stands for "no limit". The list is refreshed at the end to show the new figures.
void TDM_Persons::ActualFlights()
{
    UpperLimitOnly = true;
    if (!AskBalanceDate()) return;
    StoreSelection(true);
    RunFlights({HasDateLimit ? DateLimit : QDate(), false, QString::fromUtf8(SFlightHoursUpdateProgress)});
    RefreshRead();
}

// The same run without a question and without a limit. It does not refresh the list.
void TDM_Persons::ActualFlightsAll()
{
    StoreSelection(true);
    RunFlights({QDate(), false, QString::fromUtf8(SAccountStatesProgress)});
}

// Recomputes a single person by storing a selection that holds only his index. Without a current
// account nothing is run.
void TDM_Persons::ActualFlightsOfCurrent(const QDate& limit)
{
    const QString indx = T_Master->FieldByName("Indx").AsString();
    if (indx.isEmpty()) return;
    TDM_CEIndxSelection selection;
    TTable& t = *selection.T_CEKontaVyb;
    // The engine is set before the selection is cleared and filled, so that both happen in the
    // module's engine.
    if (Engine) t.SetEngine(Engine);
    selection.ClearSelection();
    t.Append();
    t.FieldByName("Indx").SetAsString(indx);
    t.FieldByName("Param1").SetAsString(indx);
    // The row is posted and the table closed before the run starts. The selection object itself
    // lives until the method returns.
    t.Post();
    t.Close();
    // The second value is true here, but false in the runs over a stored selection.
    RunFlights({limit, true, Format(SAccountFlightHoursProgress, indx)});
}

// Looks a member rate up by its mark. A blank mark, a year without the table and an unknown mark
// all give a result with Found unset instead of an error. A known rate without yearly hours is
// Found, but YearlyHours keeps its initial value, so callers have to tell the two apart.
TPersonRate TDM_Persons::MemberRate(const QString& mark)
{
    TPersonRate r;
    engine::Database& db = ModuleDatabase();
    if (mark.trimmed().isEmpty() || !db.TableExists(QStringLiteral("TypyClSz"))) return r;
    engine::Cursor c = db.Query(QStringLiteral("SELECT Nazev, PovinnostCelHod FROM TypyClSz WHERE Oznaceni = :O"),
                                {{QStringLiteral("O"), mark.trimmed()}});
    if (!c.Next()) return r;
    r.Found = true;
    r.Name = c.Text(0);
    if (!c.IsNull(1)) r.YearlyHours = c.Double(1);
    return r;
}

// Works like MemberRate, but flight rates bring only a name, so YearlyHours is never filled in
// here.
TPersonRate TDM_Persons::FlightRate(const QString& mark)
{
    TPersonRate r;
    engine::Database& db = ModuleDatabase();
    if (mark.trimmed().isEmpty() || !db.TableExists(QStringLiteral("TypySaz"))) return r;
    engine::Cursor c = db.Query(QStringLiteral("SELECT Nazev FROM TypySaz WHERE Oznaceni = :O"), {{QStringLiteral("O"), mark.trimmed()}});
    if (!c.Next()) return r;
    r.Found = true;
    r.Name = c.Text(0);
    return r;
}

// Tells whether the current account has work-hour rows under KontoBrig; a year without that table
// counts as having none.
bool TDM_Persons::HasWorkHourAccounts()
{
    engine::Database& db = ModuleDatabase();
    if (!db.TableExists(QStringLiteral("BHObdobiKonta"))) return false;
    engine::Cursor c = db.Query(QStringLiteral("SELECT COUNT(*) FROM BHObdobiKonta WHERE KontoBrig = :I"),
                                {{QStringLiteral("I"), T_Master->FieldByName("Indx").AsString()}});
    return c.Next() && c.Int(0) > 0;
}

// Works the obligation out from the rate in the personal row, including one chosen but not saved
// yet, from the account's two dates and from the period. The result is only put into the field;
// saving is left to the caller.
void TDM_Persons::RecomputeObligation()
{
    const TPersonRate rate = MemberRate(T_Osob->FieldByName("Clen_Saz").AsString());
    int length = 0;
    engine::Database& db = ModuleDatabase();
    if (db.TableExists(QStringLiteral("BHParametry"))) {
        // The first row by RecID supplies the length; with no table, no row or a null value it
        // stays 0.
        engine::Cursor c = db.Query(QStringLiteral("SELECT ObdobDelka FROM BHParametry ORDER BY RecID"));
        if (c.Next() && !c.IsNull(0)) length = int(c.Int(0));
    }
    // Den_Uknc is passed before Den_Zvdn; both are dates, so swapping them would compile without
    // complaint.
    const double hours = TDM_JobsTerms::ComputeObligation(rate.YearlyHours.toDouble(), T_Master->FieldByName("Den_Uknc").AsDate(),
                                                          T_Master->FieldByName("Den_Zvdn").AsDate(), length,
                                                          CurrentPeriodDescription().toInt());
    // An edit is started only from browse state, so one already under way, or a new row being
    // entered, simply continues. A computed 12.3456 is stored as 12.3.
    if (T_Osob->State() == dsBrowse) T_Osob->Edit();
    // four decimals as computed, then the tenths the field keeps
    T_Osob->FieldByName("Brig_hod").SetAsFloat(Currency::FromDouble(hours).Round(1).ToDouble());
}

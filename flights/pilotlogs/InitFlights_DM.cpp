/*
 * Edits one member's starting totals through two linked tables: the kind table is the master and
 * the type table follows its current row. Every change runs in a transaction that StartTransaction
 * opens on demand and that lasts until Commit or Rollback. Changes to type rows are summed back
 * into the kind row, which then stays in edit until PostKind or Commit writes it. A new kind row
 * must be posted before type rows can hang on it, and InsertType sees to that.
 */
#include "flights/pilotlogs/InitFlights_DM.h"
#include "flights/common/MinutesText.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/WorkingDate.h"
#include "framework/u_TTableCopy.h"
#include "platform/Exception.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include "platform/Clock.h"

namespace {
// Fields holding minutes. The matching "PS" fields are counts of starts and stay plain numbers.
const char* const InitKindMinutes[] = {"Solo", "Dvoji", "Instruktor", "Pristroje", "Akrobacie", "VNoci", "IFR", "DruhyPilot", "Celkem"};
} // namespace

TDM_InitFlights::TDM_InitFlights(engine::Engine* engine, const QString& yearDatabase, const QString& indx, QObject* owner)
    : QObject(owner), Indx(indx), Eng(engine ? engine : &engine::Engine::Default())
{
    // The connection name is a constant, so one left under it is removed first. For the same
    // reason two of these modules cannot be in use on one engine at the same time.
    if (Eng->FindDatabase(DatabaseName)) Eng->RemoveDatabase(DatabaseName);
    Eng->OpenDatabase(DatabaseName, Eng->GetDatabase(yearDatabase).Path());
    Opened = true;

    T_DruhyLtd = new TTable(this, QStringLiteral("T_DruhyLtd"), QStringLiteral("DruhyLtd.DB"));
    T_TypyLtd = new TTable(this, QStringLiteral("T_TypyLtd"), QStringLiteral("TypyLtd.DB"));
    for (TTable* t : {T_DruhyLtd, T_TypyLtd}) {
        t->SetDatabaseName(DatabaseName);
        t->SetEngine(Eng);
        t->SetReadOnly(true);
        // Must be the same pair of fields, in the same order, as the key fields of the two lookups
        // below.
        t->SetIndexFieldNames(QStringLiteral("Index;Vytvoreno"));
    }

    T_ScNal = new TTableCopy(this, QStringLiteral("T_ScNal"), QStringLiteral("ScNal.DB"));
    T_ScNal->AddFields({StringField("Incl", 5, true), IntegerField("Druh", true), IntegerField("DruhVytvoreno"),
                        StringField("Obdobi", 1, true), IntegerField("Solo"), IntegerField("SoloPS"), IntegerField("Dvoji"),
                        IntegerField("DvojiPS"), IntegerField("Instruktor"), IntegerField("InstruktorPS"),
                        IntegerField("Pristroje"), IntegerField("PristrojePS"), IntegerField("Akrobacie"),
                        IntegerField("AkrobaciePS"), IntegerField("VNoci"), IntegerField("VNociPS"), IntegerField("IFR"),
                        IntegerField("IFRPS"), DateField("PoslStart"), IntegerField("DruhyPilot"), IntegerField("DruhyPilotPS")});
    // Person and period lead the index, which lets SetRange work on these two values alone while
    // EditKind searches with all four.
    T_ScNal->SetIndexFieldNames(QStringLiteral("Incl;Obdobi;Druh;DruhVytvoreno"));
    // Fills in the two key parts that the range below demands. The kind itself stays null until
    // SetKind, and the dialog tests for that null.
    T_ScNal->OnNewRecord = [this](TDataSet&) {
        T_ScNal->FieldByName("Incl").SetAsString(Indx);
        T_ScNal->FieldByName("Obdobi").SetAsString(QStringLiteral("P"));
    };
    T_ScNal->AddLookupField(TFieldType::String, QStringLiteral("DruhNazev"), 15, T_DruhyLtd, QStringLiteral("Druh;DruhVytvoreno"),
                            QStringLiteral("Index;Vytvoreno"), QStringLiteral("Druh"));
    // the totals shown beside the three kinds of flying, as the person dialog shows them
    T_ScNal->AddCalcField(TFieldType::Integer, QStringLiteral("Celkem"));
    T_ScNal->AddCalcField(TFieldType::Integer, QStringLiteral("CelkemPS"));
    // Only the three kinds of flying are added up. Instructor, instrument, aerobatic, night and
    // IFR figures are parts of them and would count twice. With Solo 90, Dvoji 30 and DruhyPilot
    // 15, Celkem is 135 whatever Instruktor holds.
    T_ScNal->OnCalcFields = [](TDataSet& ds) {
        const auto sum = [&ds](const char* suffix) {
            int total = 0;
            for (const char* f : {"Solo", "Dvoji", "DruhyPilot"}) total += ds.FieldByName(QLatin1String(f) + QLatin1String(suffix)).AsInteger();
            return total;
        };
        ds.FieldByName("Celkem").SetAsInteger(sum(""));
        ds.FieldByName("CelkemPS").SetAsInteger(sum("PS"));
    };
    const char* kindLabels[][2] = {
        {"DruhNazev", "Druh"}, {"Solo", "Sólo hod."}, {"SoloPS", "Sólo st."}, {"Dvoji", "Dvojí hod."}, {"DvojiPS", "Dvojí st."},
        {"Instruktor", "Instruktor hod."}, {"InstruktorPS", "Instruktor st."}, {"Pristroje", "Přístroje hod."},
        {"PristrojePS", "Přístroje st."}, {"Akrobacie", "Akrobacie hod."}, {"AkrobaciePS", "Akrobacie st."},
        {"VNoci", "V noci hod."}, {"VNociPS", "V noci st."}, {"IFR", "IFR hod."}, {"IFRPS", "IFR st."},
        {"PoslStart", "Poslední start"}, {"DruhyPilot", "Druhý pil. hod."}, {"DruhyPilotPS", "Druhý pil. st."},
        {"Celkem", "Celkem hod."}, {"CelkemPS", "Celkem st."}};
    for (const auto& l : kindLabels) T_ScNal->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    for (const char* hidden : {"Incl", "Druh", "DruhVytvoreno", "Obdobi"}) T_ScNal->FieldByName(hidden).Visible = false;
    // The list includes the calculated Celkem, so this has to come after AddCalcField.
    for (const char* f : InitKindMinutes) SetMinutesText(T_ScNal->FieldByName(f));
    DS_ScNal = new TDataSource(this, T_ScNal);
    DS_ScNal->AutoEdit = false;

    T_DtNal = new TTableCopy(this, QStringLiteral("T_DtNal"), QStringLiteral("DtNal.DB"));
    T_DtNal->AddFields({StringField("Incl", 5, true), IntegerField("Typ", true), IntegerField("TypVytvoreno", true),
                        StringField("Obdobi", 1, true), IntegerField("Druh", true), IntegerField("DruhVytvoreno", true),
                        IntegerField("Solo"), IntegerField("Dvoji"), DateField("PoslStart"), IntegerField("DruhyPilot")});
    T_DtNal->AddLookupField(TFieldType::String, QStringLiteral("TypNazev"), 30, T_TypyLtd, QStringLiteral("Typ;TypVytvoreno"),
                            QStringLiteral("Index;Vytvoreno"), QStringLiteral("Nazev"));
    // The first four fields repeat the master fields below in the same order, so the type table
    // can be narrowed to the current kind row.
    T_DtNal->SetIndexFieldNames(QStringLiteral("Incl;Druh;DruhVytvoreno;Obdobi;Typ;TypVytvoreno"));
    T_DtNal->SetMasterSource(DS_ScNal);
    T_DtNal->SetMasterFields(QStringLiteral("Incl;Druh;DruhVytvoreno;Obdobi"));
    // Takes the kind's key from the master row, which must therefore be chosen already. The last
    // start is preset to the working date, or to today when there is no working date.
    T_DtNal->OnNewRecord = [this](TDataSet&) {
        T_DtNal->FieldByName("Incl").SetAsString(Indx);
        T_DtNal->FieldByName("Obdobi").SetAsString(QStringLiteral("P"));
        T_DtNal->FieldByName("Druh").SetValue(T_ScNal->FieldByName("Druh").Value());
        T_DtNal->FieldByName("DruhVytvoreno").SetValue(T_ScNal->FieldByName("DruhVytvoreno").Value());
        T_DtNal->FieldByName("PoslStart").SetValue(WorkingDate ? WorkingDate->GetDate() : Today());
    };
    const char* typeLabels[][2] = {{"TypNazev", "Typ letounu"}, {"Solo", "Sólo"}, {"Dvoji", "Dvojí"},
                                   {"DruhyPilot", "Druhý pilot"}, {"PoslStart", "Poslední start"}};
    for (const auto& l : typeLabels) T_DtNal->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    for (const char* hidden : {"Incl", "Typ", "TypVytvoreno", "Obdobi", "Druh", "DruhVytvoreno"})
        T_DtNal->FieldByName(hidden).Visible = false;
    for (const char* f : {"Solo", "Dvoji", "DruhyPilot"}) SetMinutesText(T_DtNal->FieldByName(f));
    DS_DtNal = new TDataSource(this, T_DtNal);
    DS_DtNal->AutoEdit = false;

    for (TTable* t : {static_cast<TTable*>(T_ScNal), static_cast<TTable*>(T_DtNal)}) {
        t->SetDatabaseName(DatabaseName);
        t->SetEngine(Eng);
    }
    // The code lists open first because the lookup fields of the other two tables read from them.
    T_DruhyLtd->Open();
    T_TypyLtd->Open();
    T_ScNal->Open();
    // Keeps the view to this person's "P" rows; the other periods in the same table stay out of
    // reach of the grid and the edits.
    T_ScNal->SetRange({Indx, QStringLiteral("P")}, {Indx, QStringLiteral("P")});
    T_DtNal->Open();
}

// Uncommitted work is rolled back. Each step swallows its own errors, since a destructor must not
// throw and the later steps have to run regardless. The tables close before their connection is
// removed.
TDM_InitFlights::~TDM_InitFlights()
{
    try {
        if (Opened && Database().InTransaction()) Rollback();
    } catch (...) {
    }
    for (TTable* t : {static_cast<TTable*>(T_DtNal), static_cast<TTable*>(T_ScNal), T_TypyLtd, T_DruhyLtd}) {
        try { t->Close(); } catch (...) {}
    }
    try { if (Opened) Eng->RemoveDatabase(DatabaseName); } catch (...) {}
}

engine::Database& TDM_InitFlights::Database() const { return Eng->GetDatabase(DatabaseName); }

// Does nothing when a transaction is already open, so the methods and the dialog may each call it
// without nesting.
void TDM_InitFlights::StartTransaction()
{
    if (!Database().InTransaction()) Database().StartTransaction();
}

// PostKind leaves the row in edit again, so the Cancel drops only that fresh edit, not the posted
// values. If the post fails, the exception leaves before the commit and the transaction stays open
// for another try.
void TDM_InitFlights::Commit()
{
    PostKind();
    if (T_ScNal->State() == dsEdit) T_ScNal->Cancel();
    if (Database().InTransaction()) Database().Commit();
}

// Pending edits are dropped before the database goes back, the type row ahead of its master.
// Errors there are swallowed so that the rollback is still reached. The refresh afterwards makes
// both tables read the restored rows.
void TDM_InitFlights::Rollback()
{
    for (TTableCopy* t : {T_DtNal, T_ScNal}) {
        try { if (t->State() == dsEdit || t->State() == dsInsert) t->Cancel(); } catch (...) {}
    }
    if (Database().InTransaction()) Database().Rollback();
    for (TTableCopy* t : {T_ScNal, T_DtNal}) {
        try { t->Refresh(); } catch (...) {}
    }
}

void TDM_InitFlights::NewKind()
{
    StartTransaction();
    T_ScNal->Insert();
}

void TDM_InitFlights::EditKind(int kind, int kindCreated)
{
    StartTransaction();
    if (T_ScNal->IsEmpty() || !T_ScNal->FindKey({Indx, QStringLiteral("P"), kind, kindCreated}))
        throw Exception(QStringLiteral("Vnitrni chyba ") + QString::fromUtf8(SInitFlightsKindNotEditable));
    T_ScNal->Edit();
}

// The key may change only while the row is being inserted. Once it is stored, type rows may refer
// to it, so later calls are ignored.
void TDM_InitFlights::SetKind(int kind, int kindCreated)
{
    if (T_ScNal->State() != dsInsert) return;
    T_ScNal->FieldByName("Druh").SetAsInteger(kind);
    T_ScNal->FieldByName("DruhVytvoreno").SetAsInteger(kindCreated);
}

bool TDM_InitFlights::IsNewKind() const { return T_ScNal->State() == dsInsert; }

// The row has to be stored before type rows can refer to it, yet the dialog goes on writing to it,
// hence the second Edit. Afterwards IsNewKind() is false.
void TDM_InitFlights::PostKind()
{
    if (T_ScNal->State() != dsInsert && T_ScNal->State() != dsEdit) return;
    T_ScNal->Post();
    T_ScNal->Edit();
}

// Leaves the commit to the caller. The statements touch only period 'P', and since they bypass the
// open tables, both need a refresh.
void TDM_InitFlights::DeleteKind(int kind, int kindCreated)
{
    StartTransaction();
    const engine::ParamList p{{QStringLiteral("I"), Indx}, {QStringLiteral("D"), kind}, {QStringLiteral("V"), kindCreated}};
    Database().Exec(QStringLiteral("DELETE FROM DtNal WHERE Incl = :I AND Druh = :D AND DruhVytvoreno = :V AND Obdobi = 'P'"), p);
    Database().Exec(QStringLiteral("DELETE FROM ScNal WHERE Incl = :I AND Druh = :D AND DruhVytvoreno = :V AND Obdobi = 'P'"), p);
    T_ScNal->Refresh();
    T_DtNal->Refresh();
}

// Posting the kind first means the new type row copies a stored key. A duplicate kind therefore
// already fails here, before any type row is begun.
void TDM_InitFlights::InsertType()
{
    PostKind();
    T_DtNal->Insert();
    // the table's defaults: a row of a type starts with no flights
    for (const char* f : {"Solo", "Dvoji"}) T_DtNal->FieldByName(QString::fromLatin1(f)).SetAsInteger(0);
}

void TDM_InitFlights::EditType()
{
    if (!T_DtNal->IsEmpty()) T_DtNal->Edit();
}

void TDM_InitFlights::SetType(int type, int typeCreated)
{
    T_DtNal->FieldByName("Typ").SetAsInteger(type);
    T_DtNal->FieldByName("TypVytvoreno").SetAsInteger(typeCreated);
}

// The sums are taken by a query, so the type row has to be posted first to be counted.
void TDM_InitFlights::PostType()
{
    if (T_DtNal->State() == dsInsert || T_DtNal->State() == dsEdit) T_DtNal->Post();
    UpdateKindFromTypes();
}

void TDM_InitFlights::CancelType()
{
    if (T_DtNal->State() == dsInsert || T_DtNal->State() == dsEdit) T_DtNal->Cancel();
}

void TDM_InitFlights::DeleteType()
{
    if (T_DtNal->IsEmpty()) return;
    T_DtNal->Delete();
    UpdateKindFromTypes();
}

// Overwrites the kind's three times and its last start with the figures of its type rows. Types
// with Solo 60 and 45 give the kind Solo 105, and the latest PoslStart wins. The counts of starts
// are left alone, as type rows have none. The kind row ends up in edit, not posted.
void TDM_InitFlights::UpdateKindFromTypes()
{
    try {
        engine::Cursor c = Database().Query(
            QStringLiteral("SELECT SUM(Solo), SUM(Dvoji), SUM(DruhyPilot), MAX(PoslStart) FROM DtNal "
                           "WHERE Incl = :I AND Druh = :D AND DruhVytvoreno = :V AND Obdobi = 'P'"),
            {{QStringLiteral("I"), Indx}, {QStringLiteral("D"), T_ScNal->FieldByName("Druh").Value()},
             {QStringLiteral("V"), T_ScNal->FieldByName("DruhVytvoreno").Value()}});
        if (T_ScNal->State() != dsEdit && T_ScNal->State() != dsInsert) T_ScNal->Edit();
        if (c.Next()) {
            const char* fields[] = {"Solo", "Dvoji", "DruhyPilot"};
            for (int i = 0; i < 3; ++i) {
                // SUM gives null when no type row is left or none has a value; the field is then
                // cleared instead of set to 0.
                if (c.IsNull(i)) T_ScNal->FieldByName(fields[i]).Clear();
                else T_ScNal->FieldByName(fields[i]).SetAsInteger(c.Int(i));
            }
            if (c.IsNull(3)) T_ScNal->FieldByName("PoslStart").Clear();
            else T_ScNal->FieldByName("PoslStart").SetValue(c.Value(3));
        }
    } catch (const std::exception&) {
        // Drops the half-filled kind row, so that no mixture of old and new sums can be posted
        // later.
        try { T_ScNal->Cancel(); } catch (...) {}
        throw Exception(QString::fromUtf8(SInitFlightsKindUpdate));
    }
}

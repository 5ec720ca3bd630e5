/*
 * Holds the lessors as a chain of three linked tables: Pronajim, its kinds in PronDruh and their
 * rates in PronSaz. Moving to a lessor narrows the kinds, and moving to a kind narrows the rates,
 * so callers locate from the top down. The table events number new kinds, clear the rates of a
 * deleted kind and carry a changed lessor name into the rows that use it. TLessorsInUse registers
 * one module at a time in DM_Pronajim, and the year transfer copies the three tables under that
 * guard.
 */
#include "flights/aircraft/Pronajim_DM.h"
#include "core/Konstanty.h"
#include "framework/DataUtils.h"
#include "framework/u_TaskManager.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"

TDM_Pronajim* DM_Pronajim = nullptr;

namespace {
// The rows that name a lessor: aircraft and flights.
const QStringList LessorReferences = {QStringLiteral("Letadla.Pronajim"), QStringLiteral("PlKn.Pronajim"),
                                      QStringLiteral("MoKn.Pronajim")};
// The first %s takes the lessor's old name, the second the document that holds the row or, when
// none is given, its table.
constexpr char SLessorHeld[] = "Pronajímatele %s nyní nelze přejmenovat: uvádí ho %s, který je otevřen k úpravě na jiném"
                               " počítači. Ten nejdříve uložte nebo zrušte.";

} // namespace

// DM_Pronajim is assigned last, so a failure while the module is being set up leaves it null. When
// another module is in use the constructor throws before touching anything, and the destructor,
// which would clear the other's pointer, does not run.
TLessorsInUse::TLessorsInUse(engine::Engine* engine)
{
    if (DM_Pronajim) throw Exception(QString::fromUtf8(SClosingStepError));
    Module.reset(new TDM_Pronajim);
    Module->Engine = engine;
    Module->DM_FinEvCreate();
    DM_Pronajim = Module.get();
}

// The pointer is cleared in the body, before the Module member is destroyed, so DM_Pronajim does
// not refer to a dead module.
TLessorsInUse::~TLessorsInUse() { DM_Pronajim = nullptr; }

TDM_Pronajim::TDM_Pronajim(QObject* owner) : TDM_Main(owner)
{
    T_Master->SetTableName(QStringLiteral("Pronajim.DB"));
    T_Master->AddFields({StringField("Nazev", 20, true)});
    T_Master->FieldByName("Nazev").SetDisplayLabel(QStringLiteral("Název"));
    T_Master->SetIndexFieldNames(QStringLiteral("Nazev"));
    // EditedName keeps the name from before the edit, and is empty for a newly inserted lessor.
    // Changing "Klub" to "Klub 2" makes it differ from the field in BeforePost, which is what
    // marks a rename. A failed post leaves it set, so the next attempt is still compared with the
    // old name.
    T_Master->AfterEdit = [this](TDataSet&) { EditedName = T_Master->FieldByName("Nazev").AsString(); };
    T_Master->AfterCancel = [this](TDataSet&) { EditedName.clear(); };
    // a rename waits while another computer holds a row that names the lessor
    T_Master->BeforePost = [this, inherited = T_Master->BeforePost](TDataSet& ds) {
        const QString name = T_Master->FieldByName("Nazev").AsString();
        if (!EditedName.isEmpty() && EditedName != name)
            if (const THeldRow held = RowHeldNaming(ModuleDatabase(), EditedName, LessorReferences); !held.Table.isEmpty())
                throw Exception(Format(QString::fromUtf8(SLessorHeld), EditedName.trimmed(),
                                       held.Document.isEmpty() ? QStringLiteral("záznam tabulky %1").arg(held.Table)
                                                               : QStringLiteral("doklad %1").arg(held.Document)));
        // The handler that was there before is captured and called last, so it runs only when the
        // rename is not refused.
        if (inherited) inherited(ds);
    };

    T_PronDruh = new TTableCopy(this, QStringLiteral("T_PronDruh"), QStringLiteral("PronDruh.DB"));
    T_PronDruh->SetDatabaseName(QStringLiteral("data"));
    T_PronDruh->AddFields({IntegerField("Indx", true), StringField("Pronajim", 20, true), StringField("Nazev", 20, true)});
    T_PronDruh->FieldByName("Indx").Visible = false;
    T_PronDruh->FieldByName("Pronajim").Visible = false;
    T_PronDruh->FieldByName("Nazev").SetDisplayLabel(QStringLiteral("Název"));
    T_PronDruh->SetIndexFieldNames(QStringLiteral("Pronajim"));
    T_PronDruh->SetMasterSource(DS_Master);
    T_PronDruh->SetMasterFields(QStringLiteral("Nazev"));
    T_PronDruh->BeforeInsert = [this](TDataSet& ds) { T_PronDruhBeforeInsert(ds); };
    T_PronDruh->OnNewRecord = [this](TDataSet&) {
        // Field 0 is Indx, the first in AddFields. BeforeInsert has worked out the number by the
        // time the new record is filled; that order must stay.
        if (NextKind.isValid()) T_PronDruh->Fields(0)->SetValue(NextKind);
    };
    T_PronDruh->BeforeDelete = [this](TDataSet& ds) { T_PronDruhBeforeDelete(ds); };
    DS_PronDruh = new TDataSource(this, T_PronDruh);
    // Typing in a bound control does not start an edit; the dialogs call Insert or Edit
    // themselves.
    DS_PronDruh->AutoEdit = false;

    T_PronSaz = new TTableCopy(this, QStringLiteral("T_PronSaz"), QStringLiteral("PronSaz.DB"));
    T_PronSaz->SetDatabaseName(QStringLiteral("data"));
    T_PronSaz->AddFields({IntegerField("PronDruh", true), StringField("Nazev", 20, true), CurrencyField("ZaHod"),
                          CurrencyField("ZaStart"), BooleanField("Hlavni")});
    T_PronSaz->FieldByName("PronDruh").Visible = false;
    const char* labels[][2] = {{"Nazev", "Sazba pronájmu"}, {"ZaHod", "Sazba za hod"}, {"ZaStart", "Sazba za start"},
                               {"Hlavni", "Nabízet"}};
    for (const auto& l : labels) T_PronSaz->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    for (const char* f : {"ZaHod", "ZaStart"}) T_PronSaz->FieldByName(f).DisplayFormat = QStringLiteral("#,##0.00");
    // A null shows as blank, so it can be told from a stored false, shown as "Ne".
    T_PronSaz->FieldByName("Hlavni").OnGetText = [](TField& f, QString& text, bool) {
        text = f.IsNull() ? QString() : f.AsBoolean() ? QStringLiteral("Ano") : QStringLiteral("Ne");
    };
    // PronDruh comes first in the index because the master link runs over it; Nazev then sorts the
    // rates within one kind.
    T_PronSaz->SetIndexFieldNames(QStringLiteral("PronDruh;Nazev"));
    T_PronSaz->SetMasterSource(DS_PronDruh);
    T_PronSaz->SetMasterFields(QStringLiteral("Indx"));
    DS_PronSaz = new TDataSource(this, T_PronSaz);
    DS_PronSaz->AutoEdit = false;

    Q_Read->SetSQL(QStringLiteral("SELECT Nazev FROM Pronajim ORDER BY Nazev"));
    Q_Read->AddFields({StringField("Nazev", 20)});
    Q_Read->FieldByName("Nazev").SetDisplayLabel(QStringLiteral("Název"));
}

void TDM_Pronajim::DM_FinEvCreate()
{
    TDM_Main::DM_FinEvCreate();
    // The same number the chooser functions pass to RunTempAgendaTask.
    AccessObject = 13;
    NumberWidth = 0;
}

QString TDM_Pronajim::GetCaption() { return QStringLiteral("Pronajímatelé"); }

// Numbers run over the kinds of all lessors together: with 7 as the highest Indx the new kind gets
// 8. On an empty table MAX returns null, last stays 0 and the first kind gets 1.
void TDM_Pronajim::T_PronDruhBeforeInsert(TDataSet&)
{
    engine::Cursor c = ModuleDatabase().Query(QStringLiteral("SELECT MAX(Indx) FROM PronDruh"));
    qint64 last = 0;
    if (c.Next() && !c.IsNull(0)) last = c.Int(0);
    NextKind = last + 1;
}

void TDM_Pronajim::T_PronDruhBeforeDelete(TDataSet&)
{
    // refused before its rates go: the caller's transaction may not be undone in part
    engine::Database& db = ModuleDatabase();
    // The check is skipped in a database without the Letadla table; one aircraft row with this
    // Indx is enough to refuse.
    if (db.TableExists(QStringLiteral("Letadla"))) {
        engine::Cursor c = db.Query(QStringLiteral("SELECT 1 FROM Letadla WHERE PronDruh = :Indx LIMIT 1"),
                                    {{QStringLiteral("Indx"), T_PronDruh->FieldByName("Indx").Value()}});
        if (c.Next()) throw Exception(QString::fromUtf8(SRecordReferenced));
    }
    // The link to the kind limits T_PronSaz to its own rates. Each Delete leaves another row
    // current, so the loop goes on until none remain.
    T_PronSaz->First();
    while (!T_PronSaz->IsEmpty()) T_PronSaz->Delete();
}

// Starts a transaction only when none is running; inside a caller's transaction, commit and
// rollback stay with the caller.
void TDM_Pronajim::DeleteLeaseKind()
{
    engine::Database& db = ModuleDatabase();
    const bool own = !db.InTransaction();
    if (own) db.StartTransaction();
    try {
        T_PronDruh->Delete();
        if (own) db.Commit();
    } catch (...) {
        if (own) {
            db.Rollback();
            // The rollback brought the rates back, so the open table is re-read. An error in that
            // is swallowed, to let the original one be rethrown.
            try { T_PronSaz->Refresh(); } catch (...) {}
        }
        throw;
    }
}

void TDM_Pronajim::T_MasterAfterPost(TDataSet& ds)
{
    TDM_Main::T_MasterAfterPost(ds);
    const QString name = T_Master->FieldByName("Nazev").AsString();
    // Needs both names, so EditedName is cleared only afterwards.
    CarryRenamedName(ModuleDatabase(), EditedName, name, LessorReferences);
    EditedName.clear();
}

void TDM_Pronajim::LocateLessor(const QString& name)
{
    OpenMaster(false);
    if (!FindMasterKey(name)) throw Exception(QStringLiteral("Pronajímatel %1 nenalezen").arg(name));
}

// Call it after LocateLessor: it searches just the current lessor's kinds, ignoring case, and
// throws instead of staying on a wrong row.
void TDM_Pronajim::LocateLeaseKind(const QString& name)
{
    if (!T_PronDruh->Locate(QStringLiteral("Nazev"), name, loCaseInsensitive))
        throw Exception(QStringLiteral("Druh pronájmu %1 nenalezen").arg(name));
}

void TransferPronajimTables(const QString& oldDatabase, engine::Engine* engine)
{
    TLessorsInUse use(engine);
    TDM_Pronajim& m = *use.Module;
    TSimpleBMove& move = *m.SimpleBatchMove;
    move.Engine = engine;
    move.Mode = batAppend;
    move.SkipProblems = true;
    // No datasets are used; the loop gives each copy by table name, the same in both databases.
    move.Source = nullptr;
    move.Destination = nullptr;
    move.SourceDB = oldDatabase;
    move.DestDB = TDBDataSet::ResolveDatabaseName(QStringLiteral("data"), m.ModuleDatabaseName);
    // masters before the rows that refer to them
    for (TTable* t : std::initializer_list<TTable*>{m.T_Master, m.T_PronDruh, m.T_PronSaz}) {
        move.SourceTableName = t->TableName();
        move.DestTableName = t->TableName();
        move.Execute();
    }
}

/*
 * Manages the item list, the aircraft row and the running total of a pattern 2 summary. Items are
 * a detail of the master record, and each stores in LeOvrd whether its time is manual or computed,
 * so no definitions are kept in memory. Handlers on the item table fill in new items, write the
 * aircraft row first and deal with an item's condition before it is posted or deleted. The total
 * comes from an SQL query over stored rows, so it has to be reopened after items change. A
 * recomputation edits and posts the items one by one.
 */
#include "flights/summaries/SummaryP2_DM.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "flights/summaries/SummaryTexts.h"
#include "framework/SearchCondStoreBDE_DM.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"

TDM_SummaryP2::TDM_SummaryP2(QObject* owner) : TDM_Summary(owner, 2)
{
    T_PRLetyPol = NewCellTable(QStringLiteral("T_PRLetyPol"), QStringLiteral("PRLetyPol.DB"),
                               {IntegerField("PRZakladID"), IntegerField("RecID"), IntegerField("Poradi"),
                                StringField("Kniha", 1), StringField("LeTit", 25), IntegerField("LeHod"),
                                IntegerField("LePs"), StringField("LeOvrd", 1), StringField("DoSouctu", 1)},
                               QStringLiteral("PRZakladID;Poradi"), QStringLiteral("PRZakladID;RecID"));
    T_PRLetyPol->SetMasterSource(DS_Master);
    T_PRLetyPol->SetMasterFields(QStringLiteral("PRZakladID"));
    const char* labels[][2] = {{"Poradi", "Pořadí"}, {"Kniha", "Letová kniha"}, {"LeTit", "Označení náletu"},
                               {"LeHod", "Nálet - hodin"}, {"LePs", "Nálet - startů"}, {"DoSouctu", "Do součtu"}};
    for (const auto& l : labels) T_PRLetyPol->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    for (const char* hidden : {"PRZakladID", "RecID", "LeOvrd"}) T_PRLetyPol->FieldByName(hidden).Visible = false;
    MinutesText(T_PRLetyPol->FieldByName("LeHod"), true);
    NumberText(T_PRLetyPol->FieldByName("LePs"));
    // Only the displayed text changes; the field keeps M or P, which CellSource compares.
    T_PRLetyPol->FieldByName("Kniha").OnGetText = [](TField& f, QString& text, bool) {
        text = f.AsString() == QLatin1String("P") ? QStringLiteral("Plachtařská")
               : f.AsString() == QLatin1String("M") ? QStringLiteral("Motorová") : f.AsString();
    };
    T_PRLetyPol->FieldByName("DoSouctu").OnGetText = [](TField& f, QString& text, bool) {
        text = f.IsNull() ? QString() : f.AsString() == QLatin1String("T") ? QStringLiteral("Ano") : QStringLiteral("Ne");
    };
    T_PRLetyPol->OnNewRecord = [this](TDataSet&) { ItemNewRecord(); };
    // Runs before the deletion because the condition key is built from the RecID of the row about
    // to go.
    T_PRLetyPol->BeforeDelete = [this](TDataSet&) { ProcessCellCondition(*T_PRLetyPol, QStringLiteral("LeHod")); };
    // The aircraft row has to exist before the item is written. A manual item then has its
    // condition processed, while a computed one skips that step.
    T_PRLetyPol->BeforePost = [this](TDataSet&) {
        PostAircraftRow();
        if (IsCellManual(*T_PRLetyPol, QStringLiteral("LeHod"))) ProcessCellCondition(*T_PRLetyPol, QStringLiteral("LeHod"));
    };
    T_PRLetyPol->AfterInsert = [this](TDataSet&) { NotifyBookConditions(false); };
    T_PRLetyPol->AfterEdit = [this](TDataSet&) {
        // Recomputing puts every item into edit in turn, and those edits must not report book
        // conditions as a user's edit does. F in LeOvrd marks a computed item.
        if (!Recomputing) NotifyBookConditions(T_PRLetyPol->FieldByName("LeOvrd").AsString() == QLatin1String("F"));
    };
    DS_PRLetyPol = new TDataSource(this, T_PRLetyPol);
    DS_PRLetyPol->AutoEdit = false;

    T_PRLetadla = NewCellTable(QStringLiteral("T_PRLetadla"), QStringLiteral("PRLetadla.DB"),
                               {IntegerField("PRZakladID"), StringField("Ident1Tit", 25), StringField("Ident1Hodn", 15),
                                StringField("Ident2Tit", 25), StringField("Ident2Hodn", 15), IntegerField("Typ"),
                                IntegerField("TypVytvoreno"), SmallIntField("PocMotor")},
                               QStringLiteral("PRZakladID"));
    DS_PRLetadla = new TDataSource(this, T_PRLetadla);
    DS_PRLetadla->AutoEdit = false;
    CellTables = {T_PRLetadla, T_PRLetyPol};

    Q_PRLetPolSum = new TQuery(this, QStringLiteral("Q_PRLetPolSum"));
    Q_PRLetPolSum->SetDatabaseName(QStringLiteral("data"));
    // COALESCE gives 0 instead of null when the summary has no counted items.
    Q_PRLetPolSum->SetSQL(QStringLiteral("SELECT COALESCE(SUM(LeHod), 0) AS LeHod, COALESCE(SUM(LePs), 0) AS LePS "
                                         "FROM PRLetyPol WHERE PRZakladID = :PRZakladID AND DoSouctu = 'T'"));
    DS_PRLetPolSum = new TDataSource(this, Q_PRLetPolSum);
    DS_PRLetPolSum->setObjectName(QStringLiteral("DS_PRLetPolSum"));
}

void TDM_SummaryP2::OpenDetails(bool enable)
{
    TDM_Summary::OpenDetails(enable);
    ReopenTotal();
}

void TDM_SummaryP2::CloseDetails(bool disable)
{
    Q_PRLetPolSum->Close();
    TDM_Summary::CloseDetails(disable);
}

// Closing first makes the query run again with the current id. While the master table is closed, 0
// is passed and SummaryId is not called. The text handler is set again after each opening.
void TDM_SummaryP2::ReopenTotal()
{
    Q_PRLetPolSum->Close();
    PrepareDataSet(*Q_PRLetPolSum);
    Q_PRLetPolSum->ParamByName(QStringLiteral("PRZakladID")).SetAsInteger(T_Master->Active() ? SummaryId() : 0);
    Q_PRLetPolSum->Open();
    Q_PRLetPolSum->FieldByName("LeHod").OnGetText = [](TField& f, QString& text, bool) {
        text = MinutesToTimeText(int(f.AsLargeInt()));
    };
}

// New items follow the last one; RecID is one above the highest of the summary, so a
// moved item never gives its number twice.
void TDM_SummaryP2::ItemNewRecord()
{
    const int id = SummaryId();
    engine::Cursor c = ModuleDatabase().Query(
        QStringLiteral("SELECT COALESCE(MAX(Poradi), 0), COALESCE(MAX(RecID), 0) FROM PRLetyPol WHERE PRZakladID = :K"),
        {{QStringLiteral("K"), id}});
    // With Poradi 1, 2, 5 and RecID 1, 2, 3 the new item gets Poradi 6 and RecID 4; the first item
    // of a summary gets 1 and 1. It starts as a manual, counted item of the motor book.
    const bool row = c.Next();
    T_PRLetyPol->FieldByName("PRZakladID").SetAsInteger(id);
    T_PRLetyPol->FieldByName("Poradi").SetAsInteger(row ? c.Int(0) + 1 : 1);
    T_PRLetyPol->FieldByName("RecID").SetAsInteger(row ? c.Int(1) + 1 : 1);
    T_PRLetyPol->FieldByName("Kniha").SetAsString(QStringLiteral("M"));
    T_PRLetyPol->FieldByName("LeOvrd").SetAsString(QStringLiteral("T"));
    T_PRLetyPol->FieldByName("DoSouctu").SetAsString(QStringLiteral("T"));
}

// The item is posted before the total is read, as the query sees only what is in the table.
// Outside edit and insert nothing is posted, but the total is still refreshed.
void TDM_SummaryP2::PostItem()
{
    if (T_PRLetyPol->State() == dsEdit || T_PRLetyPol->State() == dsInsert) T_PRLetyPol->Post();
    ReopenTotal();
}

void TDM_SummaryP2::DeleteItem()
{
    if (T_PRLetyPol->IsEmpty()) return;
    T_PRLetyPol->Delete();
    ReopenTotal();
}

// Each item is a group of its own, numbered from 0, and no list events are sent. The rows are put
// into edit and posted only while recomputing; otherwise the walk just reads them, though it does
// move the table's current row.
void TDM_SummaryP2::ForEachValueField(const TFltFieldProcessEvts& e)
{
    const QString text = QString::fromUtf8(SSummaryProgress);
    TTableCopy& t = *T_PRLetyPol;
    DoProgress(0, t.RecordCount(), text);
    int n = 0;
    for (t.First(); !t.Eof(); t.Next()) {
        if (e.OnBeginGroup) e.OnBeginGroup(n);
        if (Recomputing) t.Edit();
        try {
            ForEachValueFieldOf(t, e);
            if (Recomputing) t.Post();
        } catch (...) {
            // A failed item is taken out of edit so that it does not stay half changed. An error
            // from Cancel itself is swallowed, so that the caller gets the original one.
            if (Recomputing && t.State() == dsEdit) {
                try { t.Cancel(); } catch (...) {}
            }
            throw;
        }
        if (e.OnEndGroup) e.OnEndGroup(n);
        // The number is raised only here, so the begin and end events of an item carry the same
        // one; with three items the progress goes 1, 2, 3.
        DoProgress(1, ++n, text);
    }
    // The total is read once after all items rather than after each post.
    if (Recomputing) ReopenTotal();
}

// Handles only the current row, whose single value cell is LeHod with LePs as its starts; a table
// other than the item list is refused.
void TDM_SummaryP2::ForEachValueFieldOf(TTableCopy& t, const TFltFieldProcessEvts& e)
{
    if (&t != T_PRLetyPol) throw Exception(Format(SSummaryUnexpectedObject, t.objectName()));
    if (e.OnCell) e.OnCell(t, t.FieldByName("LeHod"), &t.FieldByName("LePs"));
}

// RecID is used rather than Poradi so that an item keeps its condition when it is moved; item 7
// has the key 7.LeHod.
QString TDM_SummaryP2::GetConditionKey(TTableCopy& t, const QString& field)
{
    return t.FieldByName("RecID").AsString() + u'.' + field;
}

// Names here have no cell number, so Ps stands at position 2, one place earlier than in pattern 1.
bool TDM_SummaryP2::IsValueField(const QString& field) const { return field.mid(2, 2) != QLatin1String("Ps"); }

// Only F means computed; an empty or other mark counts as manual.
bool TDM_SummaryP2::IsCellManual(TTableCopy& t, const QString&) { return t.FieldByName("LeOvrd").AsString() != QLatin1String("F"); }

// The mark is a field of the item and is saved with it, so the row must be in edit or insert.
void TDM_SummaryP2::SetCellManual(TTableCopy& t, const QString&, bool manual)
{
    t.FieldByName("LeOvrd").SetAsString(manual ? QStringLiteral("T") : QStringLiteral("F"));
}

// Reads the table by summary id and so does not depend on the current row; the text must stay
// equal to what GetConditionKey builds.
QStringList TDM_SummaryP2::CellKeys(engine::Database& db, int summaryId)
{
    QStringList keys;
    engine::Cursor c = db.Query(QStringLiteral("SELECT RecID FROM PRLetyPol WHERE PRZakladID = :K ORDER BY RecID"),
                                {{QStringLiteral("K"), summaryId}});
    while (c.Next()) keys << QString::number(c.Int(0)) + QStringLiteral(".LeHod");
    return keys;
}

QChar TDM_SummaryP2::CellSource(TTableCopy& t, const QString& field)
{
    if (!field.startsWith(QLatin1String("Le"))) throw Exception(Format(SSummaryNoCellModule, field));
    const QString book = t.FieldByName("Kniha").AsString();
    if (book != QLatin1String("M") && book != QLatin1String("P")) throw Exception(QString::fromUtf8(SSummaryUnknownBook));
    return book.at(0);
}

void TDM_SummaryP2::BeginCellGroup(int) { CreateCellModule(*T_PRLetyPol, QStringLiteral("LeHod")); }

// The aircraft row goes into edit, or is inserted with its id if the summary has none. Items are
// only refreshed, since each is put into edit on its own.
void TDM_SummaryP2::EditCellRows()
{
    const int id = SummaryId();
    T_PRLetadla->Refresh();
    if (!T_PRLetadla->IsEmpty() && T_PRLetadla->FindKey({id})) T_PRLetadla->Edit();
    else {
        T_PRLetadla->Insert();
        T_PRLetadla->FieldByName("PRZakladID").SetAsInteger(id);
    }
    T_PRLetyPol->Refresh();
    ReopenTotal();
    // The flag concerns a single item here, so it starts cleared; the item handlers report it
    // again on insert and edit.
    BookCellsHaveConditions = false;
}

// The items hang on the aircraft row: a new one is written before the first item.
void TDM_SummaryP2::PostAircraftRow()
{
    if (T_PRLetadla->State() != dsInsert) return;
    if (T_PRLetadla->FieldByName("PRZakladID").IsNull()) T_PRLetadla->FieldByName("PRZakladID").SetAsInteger(SummaryId());
    T_PRLetadla->Post();
    // Back into edit at once, so that the identification fields stay editable while items are
    // added.
    T_PRLetadla->Edit();
}

void TDM_SummaryP2::AfterInsert()
{
    TDM_Summary::AfterInsert();
    T_PRLetadla->Insert();
    T_PRLetadla->FieldByName("PRZakladID").SetAsInteger(SummaryId());
    ReopenTotal();
}

void TDM_SummaryP2::AfterEdit()
{
    TDM_Summary::AfterEdit();
    EditCellRows();
}

// Items print in Poradi order with Ano or Ne as the value, and only those marked T enter the sums:
// 30 and 60 minutes counted and 45 not counted give 90. The sum row is written even without items,
// then with zeros.
void TDM_SummaryP2::WritePrintRows(int id, const std::function<void(const QString&, const QString&, const QString&,
                                                                     const QVariant&, const QVariant&)>& row)
{
    engine::Database& db = ModuleDatabase();
    const engine::ParamList key{{QStringLiteral("K"), id}};
    QString block = QStringLiteral("Nálety");
    qint64 starts = 0, minutes = 0;
    {
        engine::Cursor c = db.Query(QStringLiteral("SELECT LeTit, LePs, LeHod, DoSouctu FROM PRLetyPol WHERE PRZakladID = :K "
                                                   "ORDER BY Poradi"), key);
        while (c.Next()) {
            const bool counted = c.Text(3) == QLatin1String("T");
            if (counted) {
                starts += c.Int(1);
                minutes += c.Int(2);
            }
            row(block, c.Text(0), counted ? QStringLiteral("Ano") : QStringLiteral("Ne"),
                c.IsNull(1) ? QVariant() : QVariant(qint64(c.Int(1))), c.IsNull(2) ? QVariant() : QVariant(qint64(c.Int(2))));
            block.clear();
        }
    }
    row(QStringLiteral("Součet náletů"), QString(), QString(), starts, minutes);
    engine::Cursor c = db.Query(QStringLiteral("SELECT Ident1Tit, Ident1Hodn, Ident2Tit, Ident2Hodn FROM PRLetadla "
                                               "WHERE PRZakladID = :K"), key);
    if (c.Next()) {
        block = QStringLiteral("Volný text");
        // 0 and 2 are the title columns of the two pairs, each followed by its value; a pair with
        // both texts blank is left out.
        for (int i : {0, 2}) {
            if (c.Text(i).trimmed().isEmpty() && c.Text(i + 1).trimmed().isEmpty()) continue;
            row(block, c.Text(i), c.Text(i + 1), {}, {});
            block.clear();
        }
    }
}

/*
 * Shared machinery of both summary patterns: it keeps the cell tables in step with their header
 * row and computes cell values from stored conditions. For a value, a cell module is created for
 * the cell's source, the cell's condition tree is loaded into it, the module's list statement is
 * turned into a sum query filtered by that tree, and the result is written to the cell. These
 * steps share FCellModule, CellModuleSource and CellQuery, so they work only in that order.
 * Deleting, copying and posting a summary also handle its cell rows and conditions, and printing
 * goes through a temporary table.
 */
#include "flights/summaries/Summary_DM.h"
#include "accounts/persons/Persons_DM.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "flights/common/MinutesText.h"
#include "flights/books/MoKn_DM.h"
#include "flights/books/PlKn_DM.h"
#include "flights/summaries/SummaryTexts.h"
#include "framework/DataUtils.h"
#include "framework/SearchCondStoreBDE_DM.h"
#include "framework/search/SearchCondSQLAdapt.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "framework/u_TaskManager.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include <QDialog>

namespace {
// The list statement of a cell module with the sum columns in place of its select list and
// without its ORDER BY: the conditions then name the same tables as in the module's filter.
QString SummarySumStatement(const QString& sql, const QString& columns)
{
    // Only words at parenthesis depth 0 count, so a subquery's FROM or ORDER is passed over. With
    // COUNT(*) AS Cnt as columns, "SELECT a, (SELECT b FROM c) FROM d WHERE e ORDER BY a" becomes
    // "SELECT COUNT(*) AS Cnt FROM d WHERE e".
    int depth = 0, from = -1, order = -1;
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // Quoted text is jumped over whole, so brackets and keywords inside it do not count;
            // an unclosed quote ends the scan with what was found so far.
            const int j = int(sql.indexOf(c, i + 1));
            if (j < 0) break;
            i = j;
            continue;
        }
        if (c == u'(') ++depth;
        else if (c == u')') --depth;
        // A word may start only where no letter, digit or underscore precedes, so the end of
        // DATE_FROM is not taken for FROM.
        if (depth != 0 || !c.isLetter() || (i > 0 && (sql[i - 1].isLetterOrNumber() || sql[i - 1] == u'_'))) continue;
        auto wordAt = [&](const char* w) {
            const int len = int(qstrlen(w));
            return sql.mid(i, len).compare(QLatin1String(w), Qt::CaseInsensitive) == 0
                   && (i + len >= n || !(sql[i + len].isLetterOrNumber() || sql[i + len] == u'_'));
        };
        if (from < 0 && wordAt("FROM")) from = i;
        else if (from >= 0 && wordAt("ORDER")) order = i;
    }
    // Without a top-level FROM there is nothing to rebuild and the statement goes back unchanged.
    if (from < 0) return sql;
    const int end = order > from ? order : n;
    return QStringLiteral("SELECT ") + columns + u' ' + sql.mid(from, end - from).trimmed();
}

QString SummaryBookTable(QChar source) { return source == u'P' ? QStringLiteral("PlKn") : QStringLiteral("MoKn"); }
} // namespace

void TSummaryValueDefs::AddList()
{
    if (Groups.empty()) AddGroup();
    Groups.back().emplace_back();
}

// Appends to the last list of the last group and opens either when missing. After AddGroup,
// AddDef, AddDef, AddList, AddDef the second definition is Get(0, 0, 1) and the third Get(0, 1,
// 0).
void TSummaryValueDefs::AddDef(TField* field, bool manual)
{
    if (Groups.empty() || Groups.back().empty()) AddList();
    Groups.back().back().push_back({field, manual});
}

// Gives null for any position out of range. The pointer leads into a vector: a later AddDef to the
// same list or a Clear can leave it dangling, so it is not to be kept.
TSummaryValueDef* TSummaryValueDefs::Get(int group, int list, int index)
{
    if (group < 0 || size_t(group) >= Groups.size()) return nullptr;
    auto& g = Groups[size_t(group)];
    if (list < 0 || size_t(list) >= g.size()) return nullptr;
    auto& l = g[size_t(list)];
    if (index < 0 || size_t(index) >= l.size()) return nullptr;
    return &l[size_t(index)];
}

TSummaryValueDef* TSummaryValueDefs::Find(const TField* field)
{
    for (auto& g : Groups)
        for (auto& l : g)
            for (auto& d : l)
                if (d.Field == field) return &d;
    return nullptr;
}

TDM_Summary::TDM_Summary(QObject* owner, int pattern) : TDM_Extend(owner), Pattern(pattern)
{
    T_Master->SetTableName(QStringLiteral("PRZaklad.DB"));
    T_Master->AddFields({IntegerField("PRZakladID", true), StringField("Organizace", 50), StringField("EvidencniCis", 10),
                         StringField("Sestavil", 25), StringField("Rok", 4), StringField("Nazev", 40),
                         IntegerField("VzorID")});
    const char* labels[][2] = {{"PRZakladID", "Číslo"}, {"Organizace", "Organizace"}, {"EvidencniCis", "Evidenční číslo"},
                               {"Sestavil", "Připravil"}, {"Rok", "Rok"}, {"Nazev", "Název přehledu"}};
    for (const auto& l : labels) T_Master->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    T_Master->SetIndexFieldNames(QStringLiteral("PRZakladID"));
    // The pattern number is stamped on each new header, because Q_Read lists only rows whose
    // VzorID matches; without it the summary would be missing from its own list.
    T_Master->OnNewRecord = [this](TDataSet& ds) {
        T_MasterNewRecord(ds);
        T_Master->FieldByName("VzorID").SetAsInteger(Pattern);
    };

    Store = new TDM_SearchCondStoreBDE(this);
    Store->setObjectName(QStringLiteral("Store"));
    Q_MoKn = NewSumQuery("Q_MoKn");
    Q_PlKn = NewSumQuery("Q_PlKn");
    Q_Persons = NewSumQuery("Q_Persons");

    Q_Read->SetSQL(QStringLiteral("SELECT PRZakladID, Nazev, Rok, Organizace, EvidencniCis, Sestavil FROM PRZaklad "
                                  "WHERE VzorID = %1 ORDER BY PRZakladID").arg(pattern));
    Q_Read->AddFields({IntegerField("PRZakladID"), StringField("Nazev", 40), StringField("Rok", 4),
                       StringField("Organizace", 50), StringField("EvidencniCis", 10), StringField("Sestavil", 25)});
    // The list takes its captions from the master's fields, so the labels above must be set before
    // this loop.
    for (int i = 0; i < Q_Read->FieldCount(); ++i) {
        TField* f = Q_Read->Fields(i);
        f->SetDisplayLabel(T_Master->FieldByName(f->FieldName()).DisplayLabel());
    }

    // the print rows of the summaries a report covers, linked to the list's rows
    T_Print = new TTable(this, QStringLiteral("T_PrehledTisk"), QStringLiteral("PrehledTisk"));
    T_Print->SetDatabaseName(QStringLiteral("Temp"));
    T_Print->AddFields({IntegerField("PRZakladID"), IntegerField("Poradi"), StringField("Blok", 70),
                        StringField("Polozka", 25), StringField("Hodnota", 25), StringField("Starty", 10),
                        StringField("Hodiny", 12)});
    T_Print->SetIndexFieldNames(QStringLiteral("PRZakladID;Poradi"));
    DS_Print = new TDataSource(this, T_Print);
    DS_Print->setObjectName(QStringLiteral("DS_PrehledTisk"));
}

TDM_Summary::~TDM_Summary()
{
    // The cell module's Sc_Read may still point to Store, so the module goes while Store, a child
    // object, is alive.
    FCellModule.reset();
    for (TTableCopy* t : OwnTables) {
        // An exception leaving a destructor would end the program, so a failed close is swallowed.
        try { t->Close(); } catch (...) {}
    }
}

TFilterQuery* TDM_Summary::NewSumQuery(const char* name)
{
    auto* q = new TFilterQuery(this, QString::fromLatin1(name));
    q->SetDatabaseName(QStringLiteral("data"));
    return q;
}

// The primary key travels with the data set as the property "Key", read back when tables are
// created; it equals the working order unless given. The new data set joins OwnTables only.
// CellTables has to receive it separately, and just once per physical table.
TTableCopy* TDM_Summary::NewCellTable(const QString& name, const QString& tableName, const QList<FieldSpec>& fields,
                                      const QString& order, const QString& key)
{
    auto* t = new TTableCopy(this, name, tableName);
    t->SetDatabaseName(QStringLiteral("data"));
    for (const FieldSpec& f : fields) t->AddField(f.Type, f.Name, f.Size, f.Required);
    t->SetIndexFieldNames(order);
    t->setProperty("Key", key.isEmpty() ? order : key);
    OwnTables << t;
    return t;
}

// Engine must be set before this call, since the store takes it over here. The store is also tied
// to the database name resolved now; whoever changes ModuleDatabaseName later has to bind the
// store again, as TransferSummaries does.
void TDM_Summary::DM_FinEvCreate()
{
    TDM_Extend::DM_FinEvCreate();
    AccessObject = 11;
    NumberWidth = 1;
    DocumentPrefix.clear();
    Store->SetEngine(Engine);
    Store->SetDatabaseName(TDBDataSet::ResolveDatabaseName(QStringLiteral("data"), ModuleDatabaseName));
}

QString TDM_Summary::GetCaption() { return QStringLiteral("Přehledy - Vzor %1").arg(Pattern); }
QString TDM_Summary::GetDocumentReportName() { return QStringLiteral("PrVzor%1").arg(Pattern); }

int TDM_Summary::SummaryId() const { return T_Master->FieldByName("PRZakladID").AsInteger(); }

// The cell tables are the module's own: no details or extensions of the base handle them.
void TDM_Summary::CollectDetails()
{
    // Calls the TDM_Main step directly, leaving out the one of TDM_Extend.
    TDM_Main::CollectDetails();
    for (TTableCopy* t : OwnTables) Details.removeAll(t);
    Extensions.clear();
}

void TDM_Summary::OpenDetails(bool enable)
{
    TDM_Extend::OpenDetails(enable);
    for (TTableCopy* t : OwnTables) {
        // A table that is already open keeps its state; the others are prepared before they open.
        if (!t->Active()) {
            PrepareDataSet(*t);
            OpenDataSet(*t);
        }
        if (enable) t->EnableControls();
    }
}

void TDM_Summary::CloseDetails(bool disable)
{
    TDM_Extend::CloseDetails(disable);
    for (TTableCopy* t : OwnTables) {
        // Pairs with EnableControls in OpenDetails, so both calls should get matching flags.
        if (disable) t->DisableControls();
        t->Close();
    }
}

void TDM_Summary::CreateTables()
{
    TDM_Extend::CreateTables();
    // the store's tables are shared with other users of the year; made when missing
    if (!ModuleDatabase().TableExists(QStringLiteral("PRPodmElement"))) Store->CreateTables();
}

void TDM_Summary::CreateDetailTables()
{
    TDM_Extend::CreateDetailTables();
    // Runs over CellTables, not OwnTables: several data sets may share a physical table, which is
    // to be created once.
    for (TTableCopy* t : CellTables) {
        PrepareDataSet(*t);
        if (!t->Exists()) t->CreateTable(t->property("Key").toString().split(u';'));
    }
}

void TDM_Summary::TransferDetailsToNew(const QString& sourceDatabase)
{
    TDM_Extend::TransferDetailsToNew(sourceDatabase);
    for (TTableCopy* t : CellTables) AppendFromSource(*t);
}

void TDM_Summary::CancelRecord()
{
    for (TTableCopy* t : OwnTables) {
        // Each pending row is cancelled on its own, so a failure in one table stops neither the
        // others nor the header's cancel below.
        try { if (t->Active() && (t->State() == dsEdit || t->State() == dsInsert)) t->Cancel(); } catch (...) {}
    }
    TDM_Extend::CancelRecord();
}

void TDM_Summary::PostDetails()
{
    TDM_Extend::PostDetails();
    const int id = SummaryId();
    for (TTableCopy* t : OwnTables) {
        if (!t->Active() || (t->State() != dsEdit && t->State() != dsInsert)) continue;
        // A row begun before it knew its summary gets the header's number here; a number already
        // present is kept.
        if (t->FieldByName("PRZakladID").IsNull()) t->FieldByName("PRZakladID").SetAsInteger(id);
        t->Post();
    }
}

// Manual cells lose their stored conditions: a typed value stays until a new condition is stored.
void TDM_Summary::BeforePost()
{
    TDM_Extend::BeforePost();
    TFltFieldProcessEvts e;
    // The starts partner is ignored, because the condition is kept under the hours cell.
    e.OnCell = [this](TTableCopy& t, TField& cell, TField*) {
        if (IsValueField(cell.FieldName()) && IsCellManual(t, cell.FieldName())) ProcessCellCondition(t, cell.FieldName());
    };
    ForEachValueField(e);
}

void TDM_Summary::AfterPost()
{
    TDM_Extend::AfterPost();
    // CreateCellModule tests the module before the source letter, so the letter left behind does
    // no matching on its own.
    FCellModule.reset();
}

void TDM_Summary::AfterCopy()
{
    TDM_Extend::AfterCopy();
    // The old key comes as a list or as a plain value; from a list the first element is the
    // number.
    const int source = OldKey.typeId() == QMetaType::QVariantList ? OldKey.toList().value(0).toInt() : OldKey.toInt();
    const int target = SummaryId();
    // Rows go before conditions, since CopyCellConditions asks for the cell keys of the target
    // summary. Both write past the open data sets, which therefore have to be refreshed before the
    // rows are put into edit.
    CopyCellRows(source, target);
    CopyCellConditions(source, target);
    for (TTableCopy* t : OwnTables) t->Refresh();
    EditCellRows();
}

void TDM_Summary::T_MasterBeforeDelete(TDataSet& ds)
{
    TDM_Extend::T_MasterBeforeDelete(ds);
    const int id = SummaryId();
    // The conditions go first: CellKeys works on the stored summary, and once its rows are deleted
    // the keys could no longer be found.
    for (const QString& key : CellKeys(ModuleDatabase(), id)) Store->DeleteConditions(key, id);
    DeleteCellRows(id);
}

void TDM_Summary::DeleteCellRows(int summaryId)
{
    for (auto it = CellTables.crbegin(); it != CellTables.crend(); ++it) // children first
        ModuleDatabase().Exec(QStringLiteral("DELETE FROM %1 WHERE PRZakladID = :K").arg(engine::PlainTableName((*it)->TableName())),
                              {{QStringLiteral("K"), summaryId}});
    // The rows were deleted by SQL, so the open data sets would still show them without a refresh.
    for (TTableCopy* t : OwnTables)
        if (t->Active()) t->Refresh();
}

// Copies inside the database, one statement per table: every stored column is taken as it is,
// except PRZakladID, which becomes the target number. As that number is part of the primary key,
// the copies do not collide with their originals.
void TDM_Summary::CopyCellRows(int sourceId, int targetId)
{
    for (TTableCopy* t : CellTables) {
        QStringList names, values;
        for (int i = 0; i < t->FieldCount(); ++i) {
            const TField* f = t->Fields(i);
            // Fields that are not stored have no column in the table and would break the
            // statement.
            if (!f->IsStored()) continue;
            names << f->FieldName();
            values << (f->FieldName() == QLatin1String("PRZakladID") ? QStringLiteral("CAST(:N AS INTEGER)") : f->FieldName());
        }
        const QString table = engine::PlainTableName(t->TableName());
        ModuleDatabase().Exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE PRZakladID = :O")
                                  .arg(table, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
                              {{QStringLiteral("N"), targetId}, {QStringLiteral("O"), sourceId}});
    }
}

// Each cell's tree is read under the source number and written under the target number.
void TDM_Summary::CopyCellConditions(int sourceId, int targetId)
{
    // The keys come from the target but also find the source's trees, so a key must depend on the
    // cell alone and never on the summary number.
    for (const QString& key : CellKeys(ModuleDatabase(), targetId)) {
        if (!Store->ConditionsExist(key, sourceId)) continue;
        TSearchConditions sc;
        sc.SearchCondStore = Store;
        sc.RootIndex = key;
        sc.ObjectID = sourceId;
        sc.LoadFromStore();
        sc.ObjectID = targetId;
        sc.SaveToStore();
    }
}

void TDM_Summary::ProcessCellCondition(TTableCopy& table, const QString& field)
{
    Store->DeleteConditions(GetConditionKey(table, field), SummaryId());
}

void TDM_Summary::NotifyBookConditions(bool on)
{
    // The flag is set before the callback, so the handler already reads the new state.
    BookCellsHaveConditions = on;
    if (OnBookConditionsChanged) OnBookConditionsChanged();
}

// The names returned here must match the column aliases that ApplyCellCondition puts into the sum
// query. A Cl field takes the count, a Le field ending in Ps the starts and one ending in Hod the
// flight time; anything else throws.
QString TDM_Summary::PrepareCellQuery(TTableCopy& table, const QString& field)
{
    if (field.startsWith(QLatin1String("Cl"))) return QStringLiteral("Cnt");
    if (field.startsWith(QLatin1String("Le")) && (field.endsWith(QLatin1String("Ps")) || field.endsWith(QLatin1String("Hod")))) {
        const QChar book = CellSource(table, field);
        if (book != u'M' && book != u'P') throw Exception(QString::fromUtf8(SSummaryUnknownBook));
        return field.endsWith(QLatin1String("Ps")) ? QStringLiteral("PocStartu") : QStringLiteral("CasLetu");
    }
    throw Exception(Format(SSummaryNoSumField, field));
}

void TDM_Summary::CreateCellModule(TTableCopy& table, const QString& field)
{
    // a pending edit (a book just chosen) counts
    if (table.State() == dsEdit || table.State() == dsInsert) table.UpdateRecord();
    const QChar source = CellSource(table, field);
    // Cells of one source share the module, so a walk does not build it again for each cell. A
    // change of source, such as from M to P, replaces both module and query.
    if (FCellModule && CellModuleSource == source) return;
    FCellModule.reset();
    TDM_Main* m = nullptr;
    if (source == u'C') {
        m = new TDM_Persons();
        CellQuery = Q_Persons;
    } else if (source == u'M') {
        m = new TDM_Mokn();
        CellQuery = Q_MoKn;
    } else if (source == u'P') {
        m = new TDM_PlKn();
        CellQuery = Q_PlKn;
    } else {
        throw Exception(Format(SSummaryNoCellModule, field));
    }
    // Ownership is taken before the setup calls, so an exception in them does not leak the module.
    FCellModule.reset(m);
    m->Engine = Engine;
    m->DM_FinEvCreate();
    m->ModuleDatabaseName = ModuleDatabaseName;
    CellModuleSource = source;
}

void TDM_Summary::FreeCellModule(const QString& field)
{
    // Freeing twice, or without a created module, is an error and throws.
    if (!FCellModule) throw Exception(Format(SSummaryModuleNotCreated, field));
    // A failed close must not keep the module alive, so the error is dropped and the reset
    // follows.
    try { FCellModule->CloseDatasets(false); } catch (...) {}
    FCellModule.reset();
    CellModuleSource = QChar();
    CellQuery = nullptr;
}

// Every group that ends must have a module, even if all its cells are manual, or FreeCellModule
// throws. The pattern's BeginCellGroup has to provide it.
void TDM_Summary::EndCellGroup(int) { FreeCellModule(QString()); }

// Needs a module from CreateCellModule, which is not checked here. The data sets open for the
// first cell only. Store, number and key are set before LoadFromStore because they say which tree
// is read.
void TDM_Summary::LoadCellCondition(TTableCopy& table, const QString& field)
{
    TDM_Main& m = *FCellModule;
    if (!m.IsOpen) m.OpenDatasets(false);
    m.Sc_Read->SearchCondStore = Store;
    m.Sc_Read->ObjectID = SummaryId();
    m.Sc_Read->RootIndex = GetConditionKey(table, field);
    m.Sc_Read->SetActive(true);
    m.Sc_Read->LoadFromStore();
}

void TDM_Summary::ApplyCellCondition()
{
    TDM_Main& m = *FCellModule;
    TFilterQuery& q = *CellQuery;
    const QChar source = CellModuleSource;
    QString columns = QStringLiteral("COUNT(*) AS Cnt");
    // SUM over no rows gives NULL, and COALESCE turns it into 0; COUNT needs no such care. Starts
    // and flight time come in one row, so a single run serves an hours cell and its partner.
    if (source != u'C') {
        const QString book = SummaryBookTable(source);
        columns = QStringLiteral("COALESCE(SUM(%1.CasLetu), 0) AS CasLetu, COALESCE(SUM(%1.PocStartu), 0) AS PocStartu, "
                                 "COALESCE(SUM(%1.AkrobDoba), 0) AS AkrobDoba").arg(book);
    }
    q.Close();
    PrepareDataSet(q);
    q.SetSQL(SummarySumStatement(m.Q_Read->SQL().join(u' '), columns));
    // The kept FROM and WHERE may use parameters of the module's list, so their values are carried
    // over. Those that stood only in the dropped parts are not found and are skipped.
    for (const TParam& p : static_cast<TQuery&>(*m.Q_Read).Params().List())
        if (TParam* n = static_cast<TQuery&>(q).Params().FindParam(p.Name)) *n = p;
    q.StoreBaseSQL();
    q.SetConditionMaster(m.T_Master);
    m.ScSQLA_Read->FilterQuery = &q;
    // The module's adapter is lent to the sum query for this one run; the destructor gives it back
    // to Q_Read even when Execute throws.
    struct TRestore { TDM_Main& M; ~TRestore() { M.ScSQLA_Read->FilterQuery = M.Q_Read; } } restore{m};
    m.ScSQLA_Read->Execute();
}

// Reads the row left by the last ApplyCellCondition, so that must have run for this very cell.
void TDM_Summary::ComputeCell(TTableCopy& table, TField& cell)
{
    const QString column = PrepareCellQuery(table, cell.FieldName());
    cell.SetAsInteger(CellQuery->FieldByName(column).AsInteger());
    // Only a value field carries a manual mark; a starts partner has none of its own and follows
    // its hours cell.
    if (IsValueField(cell.FieldName())) SetCellManual(table, cell.FieldName(), false);
}

void TDM_Summary::RecomputeAll()
{
    Recomputing = true;
    // Clears the flag on every way out, exceptions included.
    struct TClear { bool& B; ~TClear() { B = false; } } clear{Recomputing};
    TFltFieldProcessEvts e;
    e.OnBeginGroup = [this](int g) { BeginCellGroup(g); };
    e.OnEndGroup = [this](int g) { EndCellGroup(g); };
    e.OnCell = [this](TTableCopy& t, TField& cell, TField* partner) {
        // A manual cell leaves before its condition is loaded, and its starts partner keeps its
        // value too.
        if (IsCellManual(t, cell.FieldName())) return;
        LoadCellCondition(t, cell.FieldName());
        ApplyCellCondition();
        ComputeCell(t, cell);
        if (partner) ComputeCell(t, *partner);
    };
    try {
        ForEachValueField(e);
    } catch (...) {
        // An exception skips the end of the group, so the module is freed here and the progress
        // closed before the error goes on.
        FCellModule.reset();
        DoProgress(2, 0, QString());
        throw;
    }
    DoProgress(2, 0, QString());
}

// The order keeps value and condition together: the tree is edited, the cell computed, and the
// tree saved only if both went well. An error is held back until the module is freed and then
// thrown again. When edit returns false, neither the cell nor the store is changed.
bool TDM_Summary::EditCellCondition(TTableCopy& table, const QString& field, const std::function<bool(TDM_Main&)>& edit)
{
    CreateCellModule(table, field);
    const QChar source = CellModuleSource;
    bool ok = false;
    std::exception_ptr failure;
    try {
        LoadCellCondition(table, field);
        ok = edit(*FCellModule);
        if (ok) {
            ApplyCellCondition();
            // the starts partner first, then the cell
            const QString partner = field.endsWith(QLatin1String("Hod")) ? field.chopped(3) + QStringLiteral("Ps") : QString();
            // For a field LeXHod the last three letters are cut and Ps is added, giving LeXPs.
            // Other fields have an empty partner name and skip this step.
            if (TField* p = partner.isEmpty() ? nullptr : table.FindField(partner)) ComputeCell(table, *p);
            ComputeCell(table, table.FieldByName(field));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        FCellModule->CloseDatasets(false);
        // Saving comes after the computation, so a condition that cannot be evaluated never
        // reaches the store.
        if (ok && !failure) FCellModule->Sc_Read->SaveToStore();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    FCellModule.reset();
    CellModuleSource = QChar();
    CellQuery = nullptr;
    // Persons cells have no flight book, so they do not fix one.
    if (ok && !failure && source != u'C') NotifyBookConditions(true);
    if (failure) std::rethrow_exception(failure);
    return ok;
}

bool TDM_Summary::EditCellCondition(QWidget* owner, TTableCopy& table, const QString& field)
{
    const QChar source = CellSource(table, field);
    return EditCellCondition(table, field, [&](TDM_Main& m) {
        const TFilterClass cls = m.GetFilterClass();
        // A module without a filter dialog counts as cancelled.
        if (!cls) return false;
        bool accepted = false;
        RunTempAgendaTask(source == u'C' ? 1 : 5, [&]() -> QWidget* { return cls(owner, m.Sc_Read); },
                          [&](QWidget& w) { accepted = static_cast<QDialog&>(w).exec() == QDialog::Accepted; });
        return accepted;
    });
}

void TDM_Summary::MinutesText(TField& field, bool marksManual)
{
    SetMinutesText(field);
    if (!marksManual) return;
    // The handler set by SetMinutesText is copied before it is replaced. It runs first, so text it
    // rejects with an exception does not mark the cell manual.
    const auto plain = field.OnSetText;
    field.OnSetText = [this, plain](TField& f, const QString& text) {
        plain(f, text);
        if (auto* t = qobject_cast<TTableCopy*>(f.DataSet())) SetCellManual(*t, f.FieldName(), true);
    };
}

void TDM_Summary::NumberText(TField& field)
{
    field.OnSetText = [this](TField& f, const QString& text) {
        if (text.trimmed().isEmpty()) f.Clear();
        else {
            bool ok = false;
            const int v = text.trimmed().toInt(&ok);
            // toInt gives 0 for text that is no number, so its result is checked before the value
            // is stored.
            CheckFieldValue(f, false, !ok);
            f.SetAsInteger(v);
        }
        auto* t = qobject_cast<TTableCopy*>(f.DataSet());
        if (!t) return;
        // a typed starts value makes its hours cell manual
        QString cell = f.FieldName();
        // The mark belongs to the hours cell: LeXPs loses two letters and gains Hod, giving
        // LeXHod. Emptying the field marks it as well.
        if (!IsValueField(cell)) cell = cell.chopped(2) + QStringLiteral("Hod");
        SetCellManual(*t, cell, true);
    };
}

void TDM_Summary::BeforePrint()
{
    TDM_Extend::BeforePrint();
    T_Print->Close();
    T_Print->SetEngine(Engine);
    engine::Database& temp = T_Print->Database();
    // The table is made anew for each print, so no rows of an earlier one remain.
    if (temp.TableExists(QStringLiteral("PrehledTisk"))) temp.DeleteTable(QStringLiteral("PrehledTisk"));
    temp.CreateTable(T_Print->TableDefFromFields({QStringLiteral("PRZakladID"), QStringLiteral("Poradi")}));
    engine::Cursor c = ModuleDatabase().Query(QStringLiteral("SELECT PRZakladID FROM PRZaklad WHERE VzorID = :V"),
                                              {{QStringLiteral("V"), Pattern}});
    QList<int> ids;
    while (c.Next()) ids << int(c.Int(0));
    c.Close();
    for (int id : ids) {
        // Numbering starts again for every summary, so the first row gets Poradi 1, and the pair
        // of number and Poradi stays unique as the key demands.
        int n = 0;
        WritePrintRows(id, [&](const QString& block, const QString& item, const QString& value, const QVariant& starts,
                               const QVariant& minutes) {
            temp.Exec(QStringLiteral("INSERT INTO PrehledTisk (PRZakladID, Poradi, Blok, Polozka, Hodnota, Starty, Hodiny) "
                                     "VALUES (:K, :P, :B, :I, :V, :S, :H)"),
                      {{QStringLiteral("K"), id}, {QStringLiteral("P"), ++n}, {QStringLiteral("B"), block},
                       {QStringLiteral("I"), item}, {QStringLiteral("V"), value},
                       {QStringLiteral("S"), starts.isNull() ? QVariant() : QVariant(starts.toString())},
                       {QStringLiteral("H"), minutes.isNull() ? QVariant() : QVariant(MinutesToTimeText(minutes.toInt()))}});
        });
    }
    // The rows of all the pattern's summaries are in the table; this link shows those of the
    // list's current row.
    T_Print->SetMasterSource(DS_Read);
    T_Print->SetMasterFields(QStringLiteral("PRZakladID"));
    T_Print->Open();
    Details << T_Print;
}

void TDM_Summary::AfterPrint()
{
    // Undoes the entry made in BeforePrint, before the base class ends the print; an error while
    // closing does not keep that last step from running.
    Details.removeAll(T_Print);
    try {
        T_Print->Close();
        T_Print->SetMasterSource(nullptr);
    } catch (...) {
    }
    TDM_Extend::AfterPrint();
}

/*
 * Runs print jobs of a report: it hands the application's data sets to repMaster as sources, keeps
 * the report's templates in table Predlohy and answers the report's requests to load and save
 * them. A job sets its data module and parameters first, then SetReportName, which narrows
 * T_Layouts to one report, then SelectTemplate, and last an output call, which goes through
 * LoadForOutput. NewFlag decides whether a save from the designer creates a row or overwrites one.
 * Changes that move the main-template mark run in a transaction, so a failure leaves the former
 * main template in place. The functions at the end choose the rows of a job and filter the list to
 * them while it runs.
 */
#include "framework/print/Print_DM.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "framework/Extend_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/print/DataSetReportSource.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "platform/report/Sestava.h"
#include <QFile>
#include <QFileInfo>
#include <QSet>

using namespace Konstanty;

namespace {
TDM_Print* CurrentInstance = nullptr;
const QString SupportDb = QStringLiteral("Support");
const QString NewReportName = QStringLiteral("Nová sestava");
const QString ImportedText = QStringLiteral("Importováno");
} // namespace

std::function<int(int)>& PrintAccessLevel()
{
    // The static lives inside the function, so it is constructed at the first call and can be
    // installed during the start-up of other units, whatever their order.
    static std::function<int(int)> level;
    return level;
}

engine::TableDef LayoutsTableDef()
{
    // This one definition serves both CreateLayoutsTable and the fields that the constructor adds
    // to T_Layouts, so a changed field reaches the created table and the data set together.
    engine::TableDef def;
    def.Name = QStringLiteral("Predlohy");
    def.Fields = {{"Sestava", engine::FieldType::String, 8, true},
                  {"Nazev", engine::FieldType::String, 12, true},
                  {"Popis", engine::FieldType::Memo},
                  {"Hlavni", engine::FieldType::Boolean},
                  {"Predloha", engine::FieldType::Memo}};
    def.PrimaryKey = {"Sestava", "Nazev"};
    return def;
}

void CreateLayoutsTable(engine::Database& support) { support.CreateTable(LayoutsTableDef()); }

// The search ignores case and takes the first match, so "Seznam.PTS" and "Seznam.pts.bak" both
// give "Seznam". A name without the extension comes back unchanged.
QString CutLayoutName(const QString& name)
{
    const qsizetype at = name.indexOf(QLatin1String(".pts"), 0, Qt::CaseInsensitive);
    return at < 0 ? name : name.left(at);
}

TDM_Print::TDM_Print(QObject* owner) : TDM_Report(owner), repMaster(std::make_unique<TSestava>())
{
    T_Layouts = new TTableCopy(this, QStringLiteral("T_Layouts"), QStringLiteral("Predlohy.db"));
    T_Layouts->SetDatabaseName(SupportDb);
    for (const engine::FieldDef& f : LayoutsTableDef().Fields)
        T_Layouts->AddField(f.Type, f.Name, f.Size, f.Required);
    // The report key has to lead the index: SetReportName sets a range on that first field alone,
    // and LocateLayout searches by both fields.
    T_Layouts->SetIndexFieldNames(QStringLiteral("Sestava;Nazev"));
    T_Layouts->OnNewRecord = [this](TDataSet& ds) { T_LayoutsNewRecord(ds); };
    DS_Layouts = new TDataSource(this, T_Layouts);
    DS_Layouts->setObjectName(QStringLiteral("DS_Layouts"));
    Q_ClearHlavni = new TQuery(this, QStringLiteral("Q_ClearHlavni"));
    Q_ClearHlavni->SetDatabaseName(SupportDb);
    Q_ClearHlavni->SetSQL(QStringLiteral("UPDATE \"Predlohy.db\" SET Hlavni = 'F' WHERE Sestava = :Sestava"));

    // The three handlers capture this, and repMaster is owned by the module, so the module must
    // outlive any print, preview or design window that can still call them.
    repMaster->NactiPredlohu = [this](const QString& n, TPredloha& p) { return repMasterNactiPredlohu(n, p); };
    repMaster->UlozPredlohu = [this](const QString& n, const TPredloha& p) { return repMasterUlozPredlohu(n, p); };
    repMaster->UlozPredlohuJako = [this](const QString& n, const TPredloha& p) { return repMasterUlozPredlohuJako(n, p); };
    AskLayoutData = &AskLayoutDataInDialog;
    RunPrintDialog = [this] { ShowPrintSettings(*this); };
    // The former instance is remembered, so that a print module created while another exists hands
    // the place back when it is freed.
    PreviousInstance = CurrentInstance;
    CurrentInstance = this;
}

TDM_Print::~TDM_Print()
{
    if (CurrentInstance == this) CurrentInstance = PreviousInstance;
}

TDM_Print* TDM_Print::Instance() { return CurrentInstance; }

// Runs for each appended row, which is why the saving and importing code fills in the name and the
// contents but not the report key.
void TDM_Print::T_LayoutsNewRecord(TDataSet& ds) { ds.FieldByName("Sestava").SetAsString(ReportKey); }

bool TDM_Print::CanManageLayouts() const
{
    const auto& level = PrintAccessLevel();
    // Level 1, read only, is refused just as level 2 is; without an installed function the first
    // operand already gives false.
    return level && level(LayoutsAccessObject) == 0;
}

// ---- the job ----

void TDM_Print::SetParameters(const QStringList* params)
{
    if (params) SetParameters(*params);
}

void TDM_Print::SetParameters(const QStringList& params)
{
    // An empty list does not clear anything: the parameters of the earlier call stay in force.
    if (params.isEmpty()) return;
    Params = params;
}

void TDM_Print::SetDataModule(TDM_Read* module)
{
    TDM_Report::SetDataModule(module);
    if (!module) {
        // The cast picks the overload for a data source, since a bare nullptr would fit several
        // overloads. The call drops the sources of the former module.
        SetDataModule(static_cast<TDataSource*>(nullptr));
        return;
    }
    QList<TDataSet*> tables = module->Details;
    // Extension tables count as details too; one that is already listed among the details is not
    // added twice.
    if (auto* extend = qobject_cast<TDM_Extend*>(module))
        for (TTableCopy* t : extend->Extensions)
            if (!tables.contains(t)) tables << t;
    QList<TDataSource*> details;
    // A data source is taken when its data set is one of the collected tables. The list's own
    // DS_Read is left out here, because it becomes the master below.
    for (TDataSource* d : module->findChildren<TDataSource*>(QString(), Qt::FindDirectChildrenOnly))
        if (d != module->DS_Read && tables.contains(d->DataSet())) details << d;
    SetDataModule(module->DS_Read, details);
    // a document's template may name the stored table's fields: the table follows the
    // list's row while the job runs
    if (auto* main = qobject_cast<TDM_Main*>(module); main && !Sources.empty() && repMaster->MasterSource == Sources.front().get())
        static_cast<TDataSetReportSource*>(Sources.front().get())->AddFieldsOf(*main->T_Master);
}

void TDM_Print::SetDataModule(TDataSource* read, const QList<TDataSource*>& details)
{
    // The report holds bare pointers to the objects in Sources, so its details and master are
    // detached before the vector is cleared and the objects are freed.
    repMaster->ClearDetails();
    repMaster->MasterSource = nullptr;
    Sources.clear();
    if (read && read->DataSet()) {
        Sources.push_back(std::make_unique<TDataSetReportSource>(*read));
        repMaster->MasterSource = Sources.back().get();
    }
    for (TDataSource* d : details) {
        // Entries without a data set are passed over, so the report gets fewer details than the
        // list has entries.
        if (!d || !d->DataSet()) continue;
        Sources.push_back(std::make_unique<TDataSetReportSource>(*d));
        repMaster->AddDetail(Sources.back().get());
    }
}

namespace {
// The master table and extension tables of an editable module follow the list's row for
// the time of a print job; their own links come back afterwards, also on failure.
class TFollowList {
public:
    TFollowList() = default;
    void Follow(TDM_Read* module)
    {
        auto* main = qobject_cast<TDM_Main*>(module);
        // A module that is not editable, or whose list is closed, is left alone; nothing is saved
        // then and the destructor has nothing to do.
        if (!main || !main->Q_Read->Active()) return;
        const QString keys = main->Q_Read->strIndFieldNames();
        if (keys.isEmpty()) return;
        QList<TTable*> tables{main->T_Master};
        if (auto* extend = qobject_cast<TDM_Extend*>(main))
            for (TTableCopy* t : extend->Extensions) tables << t;
        for (TTable* t : tables) {
            // The old link is recorded before the table is touched, so a failure in the next two
            // calls is still undone by the destructor.
            Saved.append({t, t->MasterSource(), t->MasterFields()});
            t->SetMasterFields(keys);
            t->SetMasterSource(main->DS_Read);
        }
    }
    ~TFollowList()
    {
        for (const TLink& l : Saved) {
            // Each table has its own try block: a destructor must not throw, and one table that
            // fails to go back must not keep the rest from their links.
            try {
                l.Table->SetMasterSource(l.Source);
                l.Table->SetMasterFields(l.Fields);
            } catch (...) {
            }
        }
    }
    TFollowList(const TFollowList&) = delete;
    TFollowList& operator=(const TFollowList&) = delete;

private:
    struct TLink { TTable* Table; TDataSource* Source; QString Fields; };
    QList<TLink> Saved;
};
} // namespace

void TDM_Print::Execute(const QString& reportKey, bool listReport)
{
    Q_UNUSED(listReport);
    SetReportName(reportKey);
    // The object exists before Follow is called, so its destructor restores the tables even when
    // Follow stops halfway. The links last until Execute returns, so RunPrintDialog has to finish
    // its output before it comes back.
    TFollowList follow;
    follow.Follow(ReadModule);
    if (RunPrintDialog) RunPrintDialog();
}

void TDM_Print::SetReportName(const QString& reportKey)
{
    ReportKey = reportKey;
    repMaster->Key = reportKey;
    if (!T_Layouts->Active()) T_Layouts->Open();
    // With the same start and end key the range shows this report's templates alone. The loops
    // below that walk T_Layouts from First to Eof depend on it, as they do not compare the report
    // key.
    T_Layouts->SetRange({reportKey}, {reportKey});
    T_Layouts->First();
    // The parameter is set here once for later use; ImportLayout and SetMainLayout run the query
    // without setting it, so they need SetReportName to have been called before.
    Q_ClearHlavni->ParamByName("Sestava").SetAsString(reportKey);
}

QStringList TDM_Print::LayoutNames() const
{
    QStringList names;
    if (!T_Layouts->Active()) return names;
    // The walk moves the cursor that the template windows share, so the position is kept and set
    // again at the end.
    const TBookmark at = T_Layouts->GetBookmark();
    for (T_Layouts->First(); !T_Layouts->Eof(); T_Layouts->Next())
        names << T_Layouts->FieldByName("Nazev").AsString();
    if (!at.isEmpty()) T_Layouts->GotoBookmark(at);
    return names;
}

QString TDM_Print::MainLayoutName() const
{
    if (!T_Layouts->Active()) return {};
    const TBookmark at = T_Layouts->GetBookmark();
    QString name;
    // If several rows carry the mark, the first in index order wins. The cursor then returns to
    // the former row, which SetMainLayout relies on when it reads the name afterwards.
    for (T_Layouts->First(); !T_Layouts->Eof(); T_Layouts->Next())
        if (T_Layouts->FieldByName("Hlavni").AsBoolean()) {
            name = T_Layouts->FieldByName("Nazev").AsString();
            break;
        }
    if (!at.isEmpty()) T_Layouts->GotoBookmark(at);
    return name;
}

bool TDM_Print::LocateLayout(const QString& name)
{
    if (!T_Layouts->Active()) return false;
    // The name may come with or without the extension, but the key is looked up without it. On
    // success the cursor stays on the found row, and the callers read or edit that row.
    return T_Layouts->FindKey({ReportKey, CutLayoutName(name)});
}

void TDM_Print::PrintMainLayout()
{
    const QString main = MainLayoutName();
    if (main.isEmpty()) throw ESystemError(QString::fromUtf8(STemplateNotSet));
    SelectTemplate(main, 1, 9999);
}

void TDM_Print::SelectTemplate(const QString& name, int firstPage, int lastPage)
{
    repMaster->ReportName = name;
    repMaster->FirstPage = firstPage;
    repMaster->LastPage = lastPage;
}

void TDM_Print::LoadForOutput()
{
    repMaster->Parameters = Params;
    // The club's name heads every report.
    bool hasOrganization = false;
    for (const QString& p : Params)
        if (p.startsWith(QLatin1String("Organizace="), Qt::CaseInsensitive)) hasOrganization = true;
    if (!hasOrganization) {
        QString org;
        // Failing settings must not stop a print: the name stays empty, and the parameter is still
        // added so that the template finds it defined. A name given by the caller is kept.
        try { org = TMainSettings().GetOrganization(); } catch (const std::exception&) {}
        repMaster->Parameters << QStringLiteral("Organizace=") + org;
    }
    // The parameters have to be in place before this call. It is the step that asks for the
    // template by ReportName, so SelectTemplate must come earlier.
    repMaster->LoadTemplate();
}

QStringList TDM_Print::ExportReport(const QString& dir, const QString& fileName, int code)
{
    // The code is checked before anything is loaded, so a wrong one leaves the report as it was.
    if (code < 2 || code > 5) throw ESystemError(QString::fromUtf8(SReportExportFormatUnknown));
    LoadForOutput();
    return repMaster->ExportPages(dir, fileName, code);
}

void TDM_Print::SetBeforeEvents(const std::function<void()>& handler)
{
    repMaster->BeforePrint = repMaster->BeforeEdit = repMaster->BeforePreview = handler;
}

void TDM_Print::SetAfterEvents(const std::function<void()>& handler)
{
    repMaster->AfterPrint = repMaster->AfterEdit = repMaster->AfterPreview = handler;
}

void TDM_Print::NewReport(QWidget* parent)
{
    // With the flag set, the first save asks for a name and appends a row. The template is cleared
    // instead of loaded, because no stored row belongs to it yet.
    NewFlag = true;
    repMaster->ReportName = NewReportName;
    repMaster->Predloha.Clear();
    repMaster->Parameters = Params;
    repMaster->Design(parent);
}

namespace {
constexpr char PrintFolderKey[] = "Print";
constexpr char PrintFolderName[] = "LastFolder";
} // namespace

void TDM_Print::Print(QWidget* parent)
{
    LoadForOutput();
    // a print to a file proposes the folder of the last one
    TRegistry reg(RegRootKey::CurrentUser);
    const QString key = QString::fromLatin1(UserProductKey) + u'\\' + QLatin1String(PrintFolderKey);
    if (reg.OpenKeyReadOnly(key)) repMaster->OutputFolder = reg.ReadString(QLatin1String(PrintFolderName));
    reg.CloseKey();
    // The folder is compared with its value before the print, so the registry is written when the
    // user chose another folder and left alone otherwise.
    const QString before = repMaster->OutputFolder;
    repMaster->Print(parent);
    if (repMaster->OutputFolder != before && reg.OpenKey(key, true))
        reg.WriteString(QLatin1String(PrintFolderName), repMaster->OutputFolder);
}
void TDM_Print::Preview(QWidget* parent) { LoadForOutput(); repMaster->Preview(parent); }
void TDM_Print::SavePdf(const QString& path) { LoadForOutput(); repMaster->SavePdf(path); }
void TDM_Print::Design(QWidget* parent)
{
    // An existing template is opened, so a plain save must overwrite its row; a flag left over
    // from NewReport would send it to the name dialog.
    NewFlag = false;
    LoadForOutput();
    repMaster->Design(parent);
}

// ---- the report's requests ----

bool TDM_Print::repMasterNactiPredlohu(const QString& name, TPredloha& predloha)
{
    if (!LocateLayout(name)) {
        // A template that is not found is reported by false with an empty template, while stored
        // contents that cannot be read raise EReportError.
        predloha.Clear();
        return false;
    }
    QString error;
    if (!predloha.Load(T_Layouts->FieldByName("Predloha").AsString().toUtf8(), &error))
        throw EReportError(error);
    return true;
}

bool TDM_Print::PostLayout()
{
    try {
        T_Layouts->Post();
        return true;
    } catch (const engine::EEngineError& e) {
        // Cancel comes before the messages, so the table is no longer in edit or insert state
        // while they are shown. The caller learns of the failure by false and may ask again.
        T_Layouts->Cancel();
        if (e.ErrorCode() == engine::Code::KeyViolation)
            ShowError(QString::fromUtf8(STemplateNameDuplicate));
        else
            for (const engine::ErrorEntry& entry : e.Errors()) ShowError(entry.Message);
        return false;
    } catch (...) {
        // Errors of other kinds go on to the caller, but the pending row is dropped first here
        // too.
        T_Layouts->Cancel();
        throw;
    }
}

bool TDM_Print::repMasterUlozPredlohu(const QString& name, const TPredloha& predloha)
{
    // A new report has no row to overwrite, so its save turns into a save under a name.
    if (NewFlag) return repMasterUlozPredlohuJako(name, predloha);
    if (!LocateLayout(name)) return false;
    T_Layouts->Edit();
    T_Layouts->FieldByName("Predloha").SetAsString(QString::fromUtf8(predloha.Save()));
    return PostLayout();
}

bool TDM_Print::repMasterUlozPredlohuJako(const QString& kitName, const TPredloha& predloha)
{
    const QString cut = CutLayoutName(kitName);
    QString name = cut, popis;
    // For a stored template the dialog starts with its present name and description; a new one
    // offers just the cut name.
    if (!NewFlag && LocateLayout(cut)) {
        name = T_Layouts->FieldByName("Nazev").AsString();
        popis = T_Layouts->FieldByName("Popis").AsString();
    }
    const QString bytes = QString::fromUtf8(predloha.Save());
    // The loop runs until a row is posted or the user gives up. The entered name and description
    // are kept between rounds, so the dialog opens again with them.
    for (;;) {
        bool changed = false;
        if (!AskLayoutData(name, popis, changed)) return false;
        name = CutLayoutName(name);
        // A new report skips this search. If its name is already taken, the append fails on the
        // primary key, PostLayout shows the message and the loop asks for another name.
        if (!NewFlag && T_Layouts->FindKey({ReportKey, name})) {
            if (!changed) continue;          // the own name again: ask anew
            if (!AskYesNo(QString::fromUtf8(STemplateOverwriteQuestion))) return false;
            T_Layouts->Edit();
            T_Layouts->FieldByName("Popis").SetAsString(popis);
            T_Layouts->FieldByName("Predloha").SetAsString(bytes);
            if (!PostLayout()) return false;
        } else {
            T_Layouts->Append();
            T_Layouts->FieldByName("Nazev").SetAsString(name);
            T_Layouts->FieldByName("Popis").SetAsString(popis);
            T_Layouts->FieldByName("Hlavni").SetAsBoolean(false);
            T_Layouts->FieldByName("Predloha").SetAsString(bytes);
            if (!PostLayout()) continue;
        }
        break;
    }
    // The report goes on under the saved name and the flag is cleared, so the next plain save
    // overwrites this row.
    repMaster->ReportName = name;
    NewFlag = false;
    return true;
}

// ---- template management ----

template <class F> void TDM_Print::InSupportTransaction(F&& work)
{
    engine::Database& db = T_Layouts->Database();
    // Within a transaction that is already open the work simply joins it, and commit or rollback
    // is left to whoever started it.
    const bool own = !db.InTransaction();
    if (own) db.StartTransaction();
    try {
        work();
    } catch (...) {
        // A half-filled row is dropped before the rollback. The refresh afterwards makes the table
        // show the state that the rollback brought back.
        if (T_Layouts->State() == dsInsert || T_Layouts->State() == dsEdit) T_Layouts->Cancel();
        if (own) db.Rollback();
        T_Layouts->Refresh();
        throw;
    }
    if (own) db.Commit();
}

void TDM_Print::ImportLayout(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) throw ESystemError(f.errorString());
    const QByteArray bytes = f.readAll();
    // Only the last extension goes: "Seznam.pts" gives "Seznam", and "Seznam.2.pts" gives
    // "Seznam.2".
    const QString name = QFileInfo(fileName).completeBaseName();
    InSupportTransaction([&] {
        Q_ClearHlavni->ExecSQL();
        // The query changed the rows behind the open table's back, so the table is read again
        // before the append.
        T_Layouts->Refresh();
        T_Layouts->Append();
        T_Layouts->FieldByName("Nazev").SetAsString(name);
        T_Layouts->FieldByName("Popis").SetAsString(ImportedText);
        T_Layouts->FieldByName("Hlavni").SetAsBoolean(true);
        T_Layouts->FieldByName("Predloha").SetAsString(QString::fromUtf8(bytes));
        try {
            T_Layouts->Post();
        } catch (const engine::EEngineError& e) {
            if (e.ErrorCode() != engine::Code::KeyViolation) throw;
            T_Layouts->Cancel();
            // Throwing here, inside the transaction, also takes back the cleared marks, so a name
            // already in use leaves the former main template marked.
            throw ESystemError(Format(QString::fromUtf8(STemplateNameUsed), name));
        }
    });
}

void TDM_Print::ExportLayout(const QString& fileName)
{
    if (!T_Layouts->Active() || T_Layouts->IsEmpty()) return;
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw ESystemError(f.errorString());
    f.write(T_Layouts->FieldByName("Predloha").AsString().toUtf8());
    // The explicit flush turns a failed write into an exception; the closing by the destructor
    // could not report it.
    if (!f.flush()) throw ESystemError(f.errorString());
}

bool TDM_Print::DeleteLayout()
{
    if (!T_Layouts->Active() || T_Layouts->IsEmpty()) return false;
    if (!AskYesNo(QString::fromUtf8(STemplateDeleteQuestion))) return false;
    T_Layouts->Delete();
    return true;
}

bool TDM_Print::RenameLayout(const QString& name, const QString& popis)
{
    if (!T_Layouts->Active() || T_Layouts->IsEmpty()) return false;
    T_Layouts->Edit();
    T_Layouts->FieldByName("Nazev").SetAsString(CutLayoutName(name));
    T_Layouts->FieldByName("Popis").SetAsString(popis);
    // A name already used in this report ends here with a message and false, and the row keeps its
    // old name.
    return PostLayout();
}

void TDM_Print::SetMainLayout(const QString& name)
{
    if (!CanManageLayouts() || name.trimmed().isEmpty() || !LocateLayout(name)) return;
    if (MainLayoutName() == T_Layouts->FieldByName("Nazev").AsString()) {
        int mains = 0;
        for (T_Layouts->First(); !T_Layouts->Eof(); T_Layouts->Next())
            mains += T_Layouts->FieldByName("Hlavni").AsBoolean() ? 1 : 0;
        // Counting has left the cursor at the end of the table, so the template is searched again
        // before its name is read. With two or more marks the code goes on and leaves a single
        // one.
        LocateLayout(name);
        if (mains == 1) return;          // already the only main template
    }
    const QString nazev = T_Layouts->FieldByName("Nazev").AsString();
    try {
        InSupportTransaction([&] {
            Q_ClearHlavni->ExecSQL();
            T_Layouts->Refresh();
            // A row that is gone after the refresh raises an error, so the cleared marks are
            // rolled back too.
            if (!LocateLayout(nazev)) throw ESystemError(nazev);
            T_Layouts->Edit();
            T_Layouts->FieldByName("Hlavni").SetAsBoolean(true);
            T_Layouts->Post();
        });
    } catch (const engine::EEngineError&) {
        // a failing edit is dropped without a message
    } catch (const ESystemError&) {
    }
}

// ---- rows of a print job ----

TPrintRows PrintRowsFor(bool listReport, bool keyFilterActive, const QStringList* selected,
                        const QString& currentKey)
{
    if (keyFilterActive) return {};
    if (selected) {
        // An empty result stands for the whole list, as WholeList is true by default. One selected
        // row of a list report therefore prints everything, while three selected rows print those
        // three.
        if (listReport && selected->size() < 2) return {};
        if (!listReport && selected->isEmpty()) return {false, {currentKey}};
        return {false, *selected};
    }
    if (listReport) return {};
    return {false, {currentKey}};
}

QString KeyText(const TDataSet& ds, const QString& keyFields)
{
    QStringList parts;
    for (TField* f : ds.GetFieldList(keyFields)) parts << f->AsString();
    return parts.join(u';');
}

void PrintSelected(TDataSet& read, const QString& keyFields, bool listReport,
                   const QList<TBookmark>* selection, const std::function<void()>& job)
{
    if (!read.Active()) read.Open();
    const TBookmark at = read.GetBookmark();
    QStringList selectedKeys;
    if (selection)
        for (const TBookmark& bm : *selection) {
            read.GotoBookmark(bm);
            selectedKeys << KeyText(read, keyFields);
        }
    // Reading the selected keys has moved the cursor, so it returns first; the current key below
    // must come from the user's row.
    if (!at.isEmpty()) read.GotoBookmark(at);
    const TPrintRows rows = PrintRowsFor(listReport, false, selection ? &selectedKeys : nullptr,
                                         read.IsEmpty() ? QString() : KeyText(read, keyFields));
    auto back = [&] {
        // The job may have changed the data so that the bookmark no longer fits. Such a failure is
        // passed over, since it must not hide the job's own exception.
        try { if (!at.isEmpty()) read.GotoBookmark(at); } catch (const std::exception&) {}
    };
    if (rows.WholeList) {
        try {
            job();
        } catch (...) {
            back();
            throw;
        }
        back();
        return;
    }
    const TFilterRecordEvent saved = read.OnFilterRecord;
    const bool wasFiltered = read.Filtered();
    const QSet<QString> keys(rows.Keys.begin(), rows.Keys.end());
    auto restore = [&] {
        read.OnFilterRecord = saved;
        // The filter is switched off and on again, so the data set is filtered anew by the
        // restored handler.
        read.SetFiltered(false);
        if (wasFiltered) read.SetFiltered(true);
        back();
    };
    // The handler refers to local variables, so it must be taken off before this function returns;
    // restore does that on both ways out. The earlier handler is asked first, and a row it rejects
    // stays out even when its key is selected.
    read.OnFilterRecord = [&](TDataSet& ds, bool& accept) {
        if (saved) saved(ds, accept);
        if (accept) accept = keys.contains(KeyText(ds, keyFields));
    };
    read.SetFiltered(false);
    read.SetFiltered(true);
    try {
        job();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

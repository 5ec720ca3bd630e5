#include "maintenance/u_DBOperations.h"
#include "accounts/workhours/JobsTerms_DM.h"
#include "accounts/accounts/Konta_DM.h"
#include "core/Databases.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Prompter.h"
#include "core/Term_DM.h"
#include "core/u_InstanceParams.h"
#include "flights/pilotlogs/ActualFlights_DM.h"
#include "flights/aircraft/Ltd_DM.h"
#include "framework/CEIndxSelection_DM.h"
#include "framework/Main_DM.h"
#include "framework/TransferAdded_DM.h"
#include "framework/Waiting_f.h"
#include "framework/YearTables.h"
#include "maintenance/DirectoryFiles.h"
#include "maintenance/YearCloseTexts.h"
#include "maintenance/u_BackUpAndRestore.h"
#include "platform/Exception.h"
#include "platform/data/DBTables.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PgStore.h"
#include "stock/StockUnit_DM.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <algorithm>

namespace {

const char DboMarkerTable[] = "VLUzaverka"; // lives in a new year's directory until its closing ends

engine::Engine& DboEngine() { return engine::Engine::Default(); }
// the open year (its alias "data") unless the operation names its own
engine::Database& DboYear(const QString& alias = QStringLiteral("data")) { return DboEngine().GetDatabase(alias); }
QString DboThree(int number) { return PadLeftZeros(QString::number(number), 3); }
QString DboYearDir(const QString& dataDir, const QString& numberText) { return dataDir + TDirectoryMan::GetYearDirName(numberText); }
bool DboOnServer(const QString& dir) { return engine::IsServerPath(dir); }

// Whether the directory is there: a folder, a server schema (made by its first table).
bool DboDirExists(const QString& dir)
{
    if (!DboOnServer(dir))
        return QFileInfo::exists(dir);
    return DboEngine().ServerDirectoryExists(dir);
}

// The remains of a closing that was killed: its marker table is still there.
// keep: the probe's database handed back open (its connection for whoever opens the year next)
bool DboIsLeftover(const QString& dir, std::shared_ptr<TDirectoryDatabase>* keep = nullptr)
{
    if (!DboOnServer(dir) && !HasTablesFile(dir))
        return false;
    auto probe = std::make_shared<TDirectoryDatabase>(dir);
    const bool marked = probe->Db().TableExists(QString::fromLatin1(DboMarkerTable));
    if (keep)
        *keep = std::move(probe);
    return marked;
}

// A new year's folder holds this file from its first moment until its marker table is made.
QString DboMarkerFileOf(const QString& dir) { return QDir(dir).filePath(QString::fromLatin1(DboMarkerTable)); }

// The new year's folder of a closing killed before its period row: left empty, with the
// marker file (the year's file being placed) or with the marker table.
bool DboIsUnfinished(const QString& dir)
{
    if (!DboOnServer(dir)
        && (QDir(dir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
            || QFileInfo::exists(DboMarkerFileOf(dir))))
        return true;
    if (DboOnServer(dir) && TDirectoryDatabase(dir).Db().TableNames().isEmpty())
        return true; // the schema of a closing cut before its marker table
    return DboIsLeftover(dir);
}

void DboRemoveDir(const QString& dir, const QString& numberText)
{
    if (!DboOnServer(dir)) {
        DirectoryMan->DeleteYearDir(numberText);
        return;
    }
    DboEngine().RemoveServerDirectory(dir); // the schema with its tables and its listing
}

// The new year's directory with its marker: the marker file from the folder's first moment
// until the marker table is made. made: the folder is there (to be removed on a failure);
// placed: it got the empty year's file, whose tables then need not be made. The directory's
// database is handed back open, so that the year's alias takes over its connection and the
// schema is read once. step names the points in between.
std::unique_ptr<TDirectoryDatabase> DboMakeDir(const QString& dir, const QString& numberText, bool& made, bool& placed,
                                               const std::function<void(const QString&)>& step)
{
    placed = false;
    made = true;
    const bool folder = !DboOnServer(dir);
    if (folder) {
        DirectoryMan->CreateYearDir(numberText);
        step(QStringLiteral("DirectoryMade"));
        QFile mark(DboMarkerFileOf(dir));
        if (!mark.open(QIODevice::WriteOnly) || mark.write(numberText.toLatin1()) != numberText.size() || !mark.flush())
            throw Exception(Format(SFileWriteFailed, QDir::toNativeSeparators(mark.fileName()), mark.errorString()));
        mark.close();
        step(QStringLiteral("DirectoryMarked"));
        placed = PlaceEmptyYearFile(dir);
        step(QStringLiteral("YearFilePlaced"));
    }
    auto d = std::make_unique<TDirectoryDatabase>(dir);
    engine::TableDef marker;
    marker.Name = QString::fromLatin1(DboMarkerTable);
    marker.Fields = {engine::FieldDef(QStringLiteral("Obdobi"), engine::FieldType::Integer)};
    d->Db().CreateTable(marker);
    if (folder)
        QFile::remove(DboMarkerFileOf(dir)); // the table marks it from here on
    return d;
}

void DboRollbackIfOpen(const QString& alias)
{
    try {
        if (engine::Database* db = DboEngine().FindDatabase(alias); db && db->IsConnected() && db->InTransaction())
            db->Rollback();
    } catch (...) {
    }
}

template <class M> std::unique_ptr<M> DboModule()
{
    auto m = std::make_unique<M>();
    m->DM_FinEvCreate();
    return m;
}

// The program's open data sets on the year directory, closed while the tables are rebuilt.
class TDboClosedDataSets {
public:
    explicit TDboClosedDataSets(const QString& yearDir)
    {
        QList<QObject*> roots;
        for (QWidget* w : QApplication::topLevelWidgets())
            roots << w;
        if (qApp)
            roots << qApp;
        QSet<TDBDataSet*> seen;
        for (QObject* root : roots)
            for (TDBDataSet* ds : root->findChildren<TDBDataSet*>()) {
                if (seen.contains(ds) || !ds->Active())
                    continue;
                seen.insert(ds);
                try {
                    if (ds->Database().Path() != yearDir)
                        continue;
                } catch (...) {
                    continue;
                }
                ds->DisableControls();
                ds->Close();
                Closed << ds;
            }
    }
    ~TDboClosedDataSets()
    {
        for (int i = int(Closed.size()) - 1; i >= 0; --i) {
            TDBDataSet* ds = Closed[i];
            if (!ds)
                continue;
            try {
                ds->Open();
                ds->EnableControls();
                ds->Refresh();
            } catch (const std::exception& e) {
                ds->EnableControls();
                ShowError(QString::fromUtf8(SDataSetReopenFailed).arg(ErrorText(e), ds->objectName()));
            }
        }
    }

private:
    QList<QPointer<TDBDataSet>> Closed;
};

} // namespace

// ---------------------------------------------------------------- TDataSetAlone

TDataSetAlone::TDataSetAlone()
{
    Support = &DboEngine().GetDatabase(QStringLiteral("Support"));
    Handle = Support->UseTable(QStringLiteral("Obdobi"), true);
}

TDataSetAlone::~TDataSetAlone()
{
    try {
        if (Support && Support->IsConnected())
            Support->ReleaseTable(Handle);
    } catch (...) {
    }
}

// ---------------------------------------------------------------- TBlockingProgress

TBlockingProgress::TBlockingProgress()
{
    Form = GetWaitingForm();
    WasModal = Form->windowModality() == Qt::ApplicationModal;
    if (!WasModal) {
        const bool visible = Form->isVisible();
        if (visible)
            Form->hide();
        Form->setWindowModality(Qt::ApplicationModal);
        if (visible)
            Form->show();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TBlockingProgress::~TBlockingProgress()
{
    QApplication::restoreOverrideCursor();
    if (!WasModal && WaitingFormUsers() > 1) {
        Form->hide();
        Form->setWindowModality(Qt::NonModal);
    }
    ReleaseWaitingForm();
}

// ---------------------------------------------------------------- TDBOperations

TDBOperations::TDBOperations(QObject* owner) : QObject(owner) { setObjectName(QStringLiteral("DBOperations")); }

void TDBOperations::Step(const QString& name)
{
    if (OnStep)
        OnStep(name);
}

QStringList TDBOperations::CloseYearSteps()
{
    QStringList steps{QStringLiteral("ActualizeCurrent"), QStringLiteral("Directory"), QStringLiteral("DirectoryMade"),
                      QStringLiteral("DirectoryMarked"), QStringLiteral("YearFilePlaced"), QStringLiteral("OldYear"),
                      QStringLiteral("Term"), QStringLiteral("Tables"), QStringLiteral("Rules")};
    steps << YearCarryStepNames();
    steps << QStringLiteral("DualCurrency") << QStringLiteral("Activate") << QStringLiteral("JobsTerm")
          << QStringLiteral("Finish") << QStringLiteral("Commit");
    return steps;
}

TYearData OpenYearData() { return {GetDataRootDir(), QStringLiteral("data")}; }

void TDBOperations::ActualizeCurrent(const TYearData& data, const TInstanceParams* params)
{
    Step(QStringLiteral("ActualizeCurrent"));
    DboModule<TDM_Ltd>()->ActualAll(params);
    {
        // the members' flight totals of every person
        TDM_CEIndxSelection selection;
        selection.ClearSelection();
        selection.T_CEKontaVyb->Close();
        DboYear(data.YearDatabase).Exec(QStringLiteral("INSERT INTO :Temp:CEKontaVyb (Indx, Param1) SELECT Indx, Indx FROM Lide"));
        TDM_ActualFlights flights;
        flights.Execute();
    }
    auto stock = DboModule<TDM_StockRegister>();
    stock->NoQuestion = true;
    stock->ActualSupplyNoAsk();
}

void TDBOperations::CloseYear(const TYearData& data, const QString& newName, const TInstanceParams* params)
{
    if (!DM_Term || !DM_Data)
        throw Exception(QStringLiteral("Období nejsou načtena."));
    // A server may take long over the whole year; one given up is not asked again before the
    // end, the exclusive use's release included (the next start removes what is left).
    const engine::LongServerWork longWork;
    TDataSetAlone alone;
    DM_Term->RequireNewTermName(newName);
    TBlockingProgress progress;
    TfrmWaiting& w = progress.Window();
    w.Start(0, QString::fromUtf8(SActualizeProgress));
    ActualizeCurrent(data, params);
    DM_Term->SetCreatingNewYear(true);

    const TTerm& current = DM_Term->GetCurrentTerm();
    const int oldNumber = current.GetNumber();
    const QString oldName = current.GetName();
    const QString oldText = current.GetNumberText();
    const int newNumber = DM_Term->GetLastTermNumber() + 1;
    const QString newText = DboThree(newNumber);
    const QString newDir = DboYearDir(data.DataDir, newText);
    engine::Database& support = DboEngine().GetDatabase(QStringLiteral("Support"));
    bool dirMade = false;
    bool tablesPlaced = false;
    bool numberStored = false;
    std::unique_ptr<TDirectoryDatabase> made;
    std::unique_ptr<TDM_PreviousData> previous;
    try {
        Step(QStringLiteral("Directory"));
        if (DboDirExists(newDir)) {
            if (!DboIsUnfinished(newDir))
                throw Exception(QString::fromUtf8(SYearDirExists).arg(QDir::toNativeSeparators(newDir)));
            DboRemoveDir(newDir, newText); // what a killed closing left
        }
        made = DboMakeDir(newDir, newText, dirMade, tablesPlaced, [this](const QString& name) { Step(name); });

        Step(QStringLiteral("OldYear"));
        previous = std::make_unique<TDM_PreviousData>();
        previous->SetYearDirectory(oldText);
        DboEngine().GetDatabase(QStringLiteral("OldYear")).TableNames(); // the old year must open

        // The period row stays in a transaction until the end: a kill leaves it to the undo.
        Step(QStringLiteral("Term"));
        support.StartTransaction();
        DM_Term->CreateNextTerm(newName);
        DM_Term->GetCurrentTerm().Activate(true);

        Step(QStringLiteral("Tables"));
        w.Start(20, QString::fromUtf8(SNewTablesProgress));
        if (!tablesPlaced)
            CreateYearDatabaseFromCatalogue(DboYear(data.YearDatabase));
        made.reset();
        w.Complete();

        Step(QStringLiteral("Rules"));
        w.Start(220, QString::fromUtf8(STablePropertiesProgress));
        RebuildYearTables(
            DboYear(data.YearDatabase), [&w](int done, int total, const QString&) { w.SetPosition(done * 220 / std::max(1, total)); },
            true);
        w.SetPosition(220);

        const QStringList carrySteps = YearCarryStepNames();
        w.Start(int(carrySteps.size()), QString::fromUtf8(SCodeListsTransferProgress));
        int carried = 0;
        TYearCarry carry{QStringLiteral("OldYear"), data.YearDatabase, oldName, newNumber, params};
        carry.Recomputed = true; // ActualizeCurrent above
        RunYearCarrySteps(carry, [&](const QString& name) {
            Step(name);
            const char* text = carried == 0 ? SCodeListsTransferProgress : SAccountTablesProgress;
            w.StepTo(carried++, QString::fromUtf8(text));
        });
        w.Complete();

        Step(QStringLiteral("DualCurrency"));
        {
            TDM_DualCurrencyParams dual;
            dual.OpenParams();
            if (params)
                dual.LoadFromParams(*params);
            dual.ApplyParams();
        }
        Step(QStringLiteral("Activate"));
        DM_Term->GetCurrentTerm().Activate(false);
        previous.reset();

        Step(QStringLiteral("JobsTerm"));
        {
            TDM_JobsTerms terms;
            terms.CreateFirstTerm();
        }
        // The new period is this user's working period from the commit on; a kill before it
        // leaves a number without a row, which the next start puts right.
        Step(QStringLiteral("Finish"));
        DM_Term->StoreWorkingNumber();
        numberStored = true;
        Step(QStringLiteral("Commit"));
        support.Commit();
    } catch (...) {
        made.reset();
        previous.reset();
        DM_Term->SetCreatingNewYear(false);
        DboRollbackIfOpen(data.YearDatabase);
        DboRollbackIfOpen(QStringLiteral("Support"));
        try {
            DM_Term->SwitchTerm(oldNumber);
            if (numberStored)
                DM_Term->StoreWorkingNumber();
        } catch (...) {
        }
        if (dirMade) {
            try {
                DboRemoveDir(newDir, newText);
            } catch (...) {
            }
        }
        throw;
    }
    // Done: the marker goes; one left by a kill here is dropped at the next start.
    Step(QStringLiteral("Committed"));
    try {
        DboYear(data.YearDatabase).DeleteTable(QString::fromLatin1(DboMarkerTable));
    } catch (...) {
    }
    DM_Term->SetCreatingNewYear(false);
    DM_Term->SwitchTerm(newNumber);
}

std::shared_ptr<void> TDBOperations::RemoveUnfinishedClosing()
{
    if (!DM_Term)
        return {};
    engine::Database& support = DboEngine().GetDatabase(QStringLiteral("Support"));
    int use = 0;
    try {
        use = support.UseTable(QStringLiteral("Obdobi")); // no closing runs while this is held
    } catch (const engine::EEngineError&) {
        return {}; // a closing of another workstation is running
    }
    struct TRelease {
        engine::Database& Db;
        int Use;
        ~TRelease()
        {
            try {
                Db.ReleaseTable(Use);
            } catch (...) {
            }
        }
    } release{support, use};
    const int last = DM_Term->GetLastTermNumber();
    std::shared_ptr<TDirectoryDatabase> lastYear;
    for (const int n : {last, last + 1}) {
        const QString text = DboThree(n);
        const QString dir = DboYearDir(GetDataRootDir(), text);
        if (n < 1 || !DboDirExists(dir) || !(n <= last ? DboIsLeftover(dir, &lastYear) : DboIsUnfinished(dir)))
            continue;
        if (n <= last) { // committed: only the marker stayed
            TDirectoryDatabase done(dir);
            done.Db().DeleteTable(QString::fromLatin1(DboMarkerTable));
            continue;
        }
        DboRemoveDir(dir, text);
        if (DM_Term->GetCurrentTerm().GetNumber() == n)
            DM_Term->GetCurrentTerm().SetNumber(last); // stored just before the kill
    }
    return lastYear;
}

std::shared_ptr<void> TDBOperations::RemoveInterruptedWork()
{
    std::shared_ptr<void> lastYear = RemoveUnfinishedClosing();
    TBackupAndRestore::RemoveKilledRuns();
    return lastYear;
}

void ConvertCurrentYearTables()
{
    if (!DM_Term || DM_Term->IsCreatingNewYear())
        return;
    const QStringList refused = ConvertYearTablesUnlessCurrent(DboYear());
    if (!refused.isEmpty())
        ShowWarning(Format(QString::fromUtf8(SYearRulesRefused), refused.join(QStringLiteral("\n"))));
}

void TDBOperations::RecreateIndexes()
{
    TDataSetAlone alone;
    const engine::LongServerWork longWork;
    TBlockingProgress progress;
    TfrmWaiting& w = progress.Window();
    w.Start(220, QString::fromUtf8(STablePropertiesProgress));
    engine::Database& year = DboYear();
    TDboClosedDataSets closed(year.Path());
    RebuildYearTables(year, [&w](int done, int total, const QString&) { w.SetPosition(done * 220 / std::max(1, total)); });
    w.SetPosition(220);
}

void TDBOperations::AddYear(bool actualize, bool transfer)
{
    if (actualize) {
        TBlockingProgress progress;
        progress.Window().Start(0, QString::fromUtf8(SActualizeProgress));
        ActualizeCurrent(OpenYearData(), nullptr);
    }
    const TTerm& current = DM_Term->GetCurrentTerm();
    const int n = current.GetNumber();
    const QString oldText = current.GetNumberText();
    Step(QStringLiteral("Switch"));
    DM_Term->SwitchTerm(n + 1);
    if (!transfer)
        return;
    TInstanceParams params;
    DM_Term->GetCurrentTerm().WriteCurrencyParams(params);
    DM_Term->SwitchTerm(n);
    Step(QStringLiteral("Accounts"));
    DboModule<TDM_Kont>()->ActualAll(&params);
    DM_Term->SwitchTerm(n + 1);
    TDM_PreviousData previous;
    previous.SetYearDirectory(oldText);
    TransferInitialStates(&params);
}

void TDBOperations::TransferAddedCodeListItems()
{
    TBlockingProgress progress;
    TfrmWaiting& w = progress.Window();
    w.Start(1, QString::fromUtf8(SAddedCodesProgress));
    Step(QStringLiteral("AddedCodeItems"));
    RunYearAddedCodes(); // the agendas' code lists in their registered order
    w.Step();
}

void TDBOperations::TransferInitialStates(const TInstanceParams* params)
{
    TBlockingProgress progress;
    TfrmWaiting& w = progress.Window();
    TransferAddedCodeListItems();
    const QString text = QString::fromUtf8(SOpeningBalancesProgress);
    const QList<TYearOpeningEntry>& entries = YearOpeningEntries();
    w.Start(int(std::count_if(entries.begin(), entries.end(), [](const TYearOpeningEntry& e) { return bool(e.Module); })), text);
    TYearOpening opening;
    opening.OldDatabase = QStringLiteral("OldYear");
    opening.NewDatabase = QStringLiteral("data");
    opening.PeriodName = DM_Term->GetCurrentTerm().GetName();
    opening.NewPeriod = DM_Term->GetCurrentTerm().GetNumber();
    opening.Params = params;
    int done = 0;
    for (const TYearOpeningEntry& e : entries) {
        if (!e.Module) {
            e.Run(opening);
            continue;
        }
        const std::unique_ptr<TDM_Main> m = e.Module();
        Step(e.Name);
        // a module's added rows and opening states all or none: a failure keeps the other
        // modules' rows
        RunInTransaction(m->ModuleDatabase(), [&] {
            m->TransferAddedToNew();
            m->TransferOpeningStates(opening.OldDatabase, false, params, opening.PeriodName);
        });
        w.StepTo(++done, text);
    }
}

// ---------------------------------------------------------------- TYearManager

void TYearManager::AddYears(int position, bool actualize, bool transfer)
{
    const int wanted = position + 1;
    if (wanted < 1 || wanted > DM_Term->GetLastTermNumber())
        throw Exception(QString::fromUtf8(SNoNewerYear));
    if (DM_Term->GetCurrentTerm().GetNumber() < wanted) {
        // recomputing and carrying over write the shared years: the data set alone meanwhile
        std::unique_ptr<TDataSetAlone> alone;
        std::unique_ptr<TBlockingProgress> progress;
        if (actualize || transfer) {
            alone = std::make_unique<TDataSetAlone>();
            progress = std::make_unique<TBlockingProgress>();
        }
        TDBOperations ops;
        ops.OnStep = OnStep;
        while (DM_Term->GetCurrentTerm().GetNumber() < wanted)
            ops.AddYear(actualize, transfer);
    } else {
        DM_Term->SwitchTerm(wanted);
    }
}

/*
 * Opens an aircraft's books, its board log and the components list in windows. The Show functions
 * build a data module locally, give it the engine, call DM_FinEvCreate, open its datasets and then
 * pass a plain pointer to a view made through RunTempAgendaTask. The module stays owned by the
 * Show function, so the view's exec has to return before that function does. The views add print
 * menu actions that look up the current module when clicked. The filter dialogs of the log modules
 * are chosen here as well.
 */
#include "flights/records/LtdLogView_f.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "flights/common/LogDateFlt_f.h"
#include "flights/records/Agregaty_DM.h"
#include "flights/records/LtdBook_DM.h"
#include "flights/records/LtdLog_DM.h"
#include "framework/Filter_f.h"
#include "framework/search/SearchCondSQLAdapt.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TaskManager.h"
#include <QAction>
#include <QPushButton>

TLtdLogView::TLtdLogView(QWidget* parent) : TDataView(parent)
{
    setObjectName(QStringLiteral("LtdLogView"));
    pmnuPrintItem->setVisible(false);
    mnuPrintList->setText(QString::fromUtf8("palubního deníku"));
    connect(mnuPrintList, &QAction::triggered, this, [this] {
        RunShowingErrors([this] {
            // The module is looked up at the click because none is set while the constructor runs;
            // with a module of another type the click prints nothing.
            if (auto* log = qobject_cast<TDM_Log*>(DataModule())) log->PrintLog();
        });
    });
    resize(980, 560);
}

void TLtdLogView::SetDataModule(TDM_Read* module) { TDataView::SetDataModule(module); }

TAgregatyView::TAgregatyView(QWidget* parent) : TDataView(parent)
{
    setObjectName(QStringLiteral("AgregatyView"));
    pmnuPrintItem->setVisible(false);
    connect(mnuPrintList, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintDefault(true); }); });
    resize(1000, 520);
}

void TAgregatyView::SetDataModule(TDM_Read* module) { TDataView::SetDataModule(module); }

TLtdCounterLogView::TLtdCounterLogView(QWidget* parent) : TDataView(parent)
{
    setObjectName(QStringLiteral("LtdCounterLogView"));
    mnuPrintList->setText(QStringLiteral("knihy"));
    // the book's own report under its title
    connect(pmnuPrintItem, &QAction::triggered, this, [this] {
        RunShowingErrors([this] {
            if (auto* book = qobject_cast<TDM_LtdCounterLog*>(DataModule())) book->PrintBook();
        });
    });
    connect(mnuPrintList, &QAction::triggered, this, [this] {
        RunShowingErrors([this] {
            if (auto* log = qobject_cast<TDM_Log*>(DataModule())) {
                // The list is passed by pointer, so it has to live until Print returns.
                const QStringList params = {log->GetCaption()};
                log->Print(QStringLiteral("KnihyLtd"), true, &params);
            }
        });
    });
    resize(980, 560);
}

// The module must not be null: its Q_Read is used right after the base call.
void TLtdCounterLogView::SetDataModule(TDM_Read* module)
{
    TDataView::SetDataModule(module);
    // the first row (initial values, no date) leads, then the days as built
    module->Q_Read->RestoreOrderBy();
    if (auto* book = qobject_cast<TDM_LtdCounterLog*>(module)) {
        pmnuPrintItem->setText(book->Title.toLower());
        pmnuPrintItem->setVisible(true);
    }
}

void ShowAircraftBook(QWidget* parent, engine::Engine* engine, const QString& registration, const QString& book, int kind)
{
    // Any negative kind gives the log of all counters; 0 and above goes to NewAircraftBook.
    std::unique_ptr<TDM_LtdCounterLog> log =
        kind < 0 ? std::unique_ptr<TDM_LtdCounterLog>(new TDM_LtdAllCountersLog) : NewAircraftBook(kind);
    log->Engine = engine;
    log->DM_FinEvCreate();
    log->SetAircraft(registration, book);
    log->OpenDatasets(true);
    log->OpenLog();
    RunTempAgendaTask(2, [parent]() -> QWidget* { return new TLtdCounterLogView(parent); }, [&](QWidget& w) {
        auto& view = static_cast<TLtdCounterLogView&>(w);
        view.SetDataModule(log.get());
        view.exec();
    });
}

void ShowBoardLog(QWidget* parent, engine::Engine* engine, const QString& registration, const QString& book, bool printOnly)
{
    // Case is ignored, so "m" and "M" both mean the motor book; a letter other than M or P throws
    // before any module is built.
    const bool motor = book.compare(QLatin1String("M"), Qt::CaseInsensitive) == 0;
    if (!motor && book.compare(QLatin1String("P"), Qt::CaseInsensitive) != 0)
        throw Exception(QString::fromUtf8("Neznámé označení letové knihy"));
    TDM_LtdLog log(motor);
    log.Engine = engine;
    log.DM_FinEvCreate();
    log.Prepare(registration, registration);
    log.OpenDatasets(true);
    log.OpenLog();
    // Printing needs no window, so this path ends before a task is started.
    if (printOnly) {
        log.PrintLog();
        return;
    }
    RunTempAgendaTask(2, [parent, motor]() -> QWidget* {
        return motor ? static_cast<QWidget*>(new TLtdMotLog(parent)) : new TLtdGliLog(parent);
    }, [&](QWidget& w) {
        // Both window classes derive from TLtdLogView, so the cast to the shared base holds for
        // either book.
        auto& view = static_cast<TLtdLogView&>(w);
        view.SetDataModule(&log);
        log.AfterOpenLog();
        view.exec();
    });
}

void ShowComponents(QWidget* parent, engine::Engine* engine)
{
    TDM_Agregaty components;
    components.Engine = engine;
    components.DM_FinEvCreate();
    components.OpenDatasets(true);
    // the filter first (its OK runs the check); the window only on OK
    TFilterClass filter = components.GetFilterClass();
    std::unique_ptr<QDialog> dlg(filter(parent, components.Sc_Read));
    // Cancel leaves before Execute and before any window is made; the unique_ptr deletes the
    // dialog on this path.
    if (dlg->exec() != QDialog::Accepted) return;
    // Deletes the dialog now; otherwise it would live on until the components window is closed.
    dlg.reset();
    components.ScSQLA_Read->Execute();
    RunTempAgendaTask(2, [parent]() -> QWidget* { return new TAgregatyView(parent); }, [&](QWidget& w) {
        auto& view = static_cast<TAgregatyView&>(w);
        view.SetDataModule(&components);
        view.exec();
    });
}

TFilterClass TDM_LtdLog::GetFilterClass()
{
    return LogDateFilterClass(T_Condition, Motor ? QString::fromUtf8("Filtr palubního deníku letounu")
                                                 : QString::fromUtf8("Filtr palubního deníku kluzáku"));
}

TFilterClass TDM_LtdCounterLog::GetFilterClass() { return LogDateFilterClass(T_Condition, FilterTitle()); }

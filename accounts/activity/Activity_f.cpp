/*
 * Shows the statements of a bill store in a dialog, exports their lines to dBASE files, and runs
 * the two jobs that fill such a store. ShowAccountActivity and PrintPersonBills follow one path:
 * ask for parameters, store the list's selection, generate under the progress window, then open a
 * local TDM_BillStore on the result. The first prints it or hands it to TActivity through
 * SetStore, the second prints it. The window borrows the store, which its caller must keep alive
 * while the dialog runs.
 */
#include "accounts/activity/Activity_f.h"
#include "accounts/activity/AccountJournal_DM.h"
#include "accounts/activity/ActivityTexts.h"
#include "accounts/common/AllItemsFlt_f.h"
#include "accounts/activity/BillGeneratorParam_f.h"
#include "accounts/activity/BillStore_DM.h"
#include "framework/ModuleHooks.h"
#include "framework/Waiting_f.h"
#include "framework/export/Export_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

// Replaceable at run time, so an export can be driven without a dialog. Cancelling and choosing no
// file both return an empty string, which ExportLines takes as "do nothing". The default suffix
// adds "dbf" to a name typed without an extension.
std::function<QString(QWidget*, const QString&)> TActivity::AskExportFile = [](QWidget* parent, const QString& title) {
    QFileDialog dlg(parent, title, QString(), QStringLiteral("dBASE (*.dbf)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("dbf"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    return dlg.selectedFiles().first();
};

// Builds the widgets without any data; they stay unbound until SetStore. The button handlers may
// therefore run with no store, which is why they test Store first.
TActivity::TActivity(QWidget* parent) : TAKGeneral(parent)
{
    setObjectName(QStringLiteral("Activity"));
    setWindowTitle(QString::fromUtf8(SActivityCaption));
    resize(900, 680);
    auto* root = new QVBoxLayout(this);
    const auto edit = [this](const char* name) {
        auto* e = new TDBEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        // The fields can be clicked, for instance to copy a value, but the Tab key skips them.
        e->setFocusPolicy(Qt::ClickFocus);
        return e;
    };
    auto* head = new QGridLayout;
    // Each logical column takes two grid columns, label then field: column 3 puts its label in
    // grid column 6 and its edit in 7.
    const auto put = [&](QGridLayout* g, int row, int col, const char* label, TDBEdit* e) {
        auto* l = new QLabel(QString::fromUtf8(label), this);
        l->setBuddy(e);
        g->addWidget(l, row, col * 2);
        g->addWidget(e, row, col * 2 + 1);
    };
    dedIndex = edit("dedIndex");
    dedName = edit("dedName");
    dedOpening = edit("dedOpening");
    dedFrom = edit("dedFrom");
    dedTo = edit("dedTo");
    put(head, 0, 0, "Index", dedIndex);
    put(head, 0, 1, "Příjmení a jméno", dedName);
    put(head, 0, 2, "Konto počátek", dedOpening);
    put(head, 1, 0, "Datum od", dedFrom);
    put(head, 1, 1, "Datum do", dedTo);
    root->addLayout(head);
    auto* totals = new QGroupBox(this);
    auto* tg = new QGridLayout(totals);
    dedFinOut = edit("dedFinOut");
    dedFinIn = edit("dedFinIn");
    dedFlightOut = edit("dedFlightOut");
    dedFlightIn = edit("dedFlightIn");
    dedStockOut = edit("dedStockOut");
    dedStockIn = edit("dedStockIn");
    dedIn = edit("dedIn");
    dedOut = edit("dedOut");
    dedTotal = edit("dedTotal");
    put(tg, 0, 0, "Finance výdej", dedFinOut);
    put(tg, 1, 0, "Finance příjem", dedFinIn);
    put(tg, 0, 1, "Prolétáno výdej", dedFlightOut);
    put(tg, 1, 1, "Prolétáno příjem", dedFlightIn);
    put(tg, 0, 2, "Skladový výdej", dedStockOut);
    put(tg, 1, 2, "Skladový příjem", dedStockIn);
    put(tg, 0, 3, "Příjem celkem", dedIn);
    put(tg, 1, 3, "Výdej celkem", dedOut);
    put(tg, 2, 3, "Konto aktuální", dedTotal);
    root->addWidget(totals);
    const auto grid = [&](const char* name, const char* title) {
        auto* label = new QLabel(QString::fromUtf8(title), this);
        auto* g = new TDBGrid(this);
        g->setObjectName(QString::fromLatin1(name));
        g->SetMultiSelect(true);
        // The "&" letter in the title moves the focus to the grid through this link.
        label->setBuddy(g);
        root->addWidget(label);
        root->addWidget(g, 1); // each a third of the free height
        return g;
    };
    dgrFinance = grid("dgrFinance", "&Finanční pohyby");
    dgrFlights = grid("dgrFlights", "&Nalétáno");
    dgrStock = grid("dgrStock", "&Skladové pohyby");
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // Buttons in a QDialog are auto-default unless told otherwise, so Enter could press one of
        // them by accident.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnPrev = button("btnPrev", "< &Předchozí");
    btnNext = button("btnNext", "&Další >");
    buttons->addStretch();
    btnPrint = button("btnPrint", "&Tisk");
    btnExport = button("btnExport", "&Export");
    btnClose = button("btnClose", "&Zavřít");
    root->addLayout(buttons);
    pmnuExport = new QMenu(this);
    const struct { const char* text; int kind; } items[] = {
        {"&finančních pohybů", 1}, {"&letových pohybů", 2}, {"&skladových pohybů", 3}};
    for (const auto& i : items) {
        QAction* a = pmnuExport->addAction(QString::fromUtf8(i.text));
        // The kind is copied into both lambdas because the items array is gone once the
        // constructor returns, long before the action is triggered.
        connect(a, &QAction::triggered, this, [this, kind = i.kind] { RunShowingErrors([this, kind] { ExportLines(kind); }); });
    }
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnExport, &QPushButton::clicked, this,
            [this] { pmnuExport->popup(btnExport->mapToGlobal(QPoint(0, btnExport->height()))); });
    connect(btnPrint, &QPushButton::clicked, this, [this] {
        RunShowingErrors([this] {
            if (Store) Store->Print(QStringLiteral("AktivCl"), true, nullptr);
        });
    });
    // Only the cursor of Q_Read moves; the edits are bound to the same store through DS_Read, so
    // nothing is copied here by hand.
    connect(btnPrev, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { if (Store) Store->Q_Read->Prior(); }); });
    connect(btnNext, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { if (Store) Store->Q_Read->Next(); }); });
}

// Expects a non-null store whose datasets are already open, since it looks up fields and counts
// records at once. The pointer is kept but not owned.
void TActivity::SetStore(TDM_BillStore* store)
{
    Store = store;
    const struct { TDBEdit* e; const char* field; } bound[] = {
        {dedIndex, "Ident"}, {dedName, "Oznaceni"}, {dedOpening, "Konto_pocatek"}, {dedFrom, "Datum_od"}, {dedTo, "Datum_do"},
        {dedFinOut, "Finance_vydej"}, {dedFinIn, "Finance_prijem"}, {dedFlightOut, "Naletano_vydej"},
        {dedFlightIn, "Naletano_prijem"}, {dedStockOut, "Skladovy_vydej"}, {dedStockIn, "Skladovy_prijem"},
        {dedIn, "Celkem_prijem"}, {dedOut, "Celkem_vydej"}, {dedTotal, "Celkem"}};
    for (const auto& b : bound) {
        b.e->SetDataSource(store->DS_Read);
        b.e->SetDataField(QString::fromLatin1(b.field));
    }
    // The amounts get grouped thousands and two decimals; the index, the name and the two dates
    // keep their own format.
    for (const char* f : {"Konto_pocatek", "Finance_vydej", "Finance_prijem", "Naletano_vydej", "Naletano_prijem",
                          "Skladovy_vydej", "Skladovy_prijem", "Celkem_prijem", "Celkem_vydej", "Celkem"})
        store->Q_Read->FieldByName(f).DisplayFormat = QStringLiteral("#,##0.00");
    dgrFinance->SetDataSource(store->DS_FAFinance);
    dgrFlights->SetDataSource(store->DS_FALetKn);
    dgrStock->SetDataSource(store->DS_FASKPohyb);
    for (TDBGrid* g : {dgrFinance, dgrFlights, dgrStock}) g->ApplyColumnWidths();
    // With one statement or none there is nowhere to move, so both navigation buttons disappear.
    const bool several = store->Q_Read->RecordCount() > 1;
    btnPrev->setVisible(several);
    btnNext->setVisible(several);
}

// Writes the lines of one grid to a file the user picks. The kind selects title, grid and the
// store's export together: 2 gives titles[1], the flights title, and dgrFlights. Any kind outside
// 1 to 3 is ignored, which also keeps the array index in range.
void TActivity::ExportLines(int kind)
{
    if (!Store || kind < 1 || kind > 3) return;
    const char* titles[] = {SExportFinanceTitle, SExportFlightsTitle, SExportStockTitle};
    const QString path = AskExportFile ? AskExportFile(this, QString::fromUtf8(titles[kind - 1])) : QString();
    if (path.isEmpty()) return;
    TDBGrid* grid = kind == 1 ? dgrFinance : kind == 2 ? dgrFlights : dgrStock;
    // The store gets a pointer to the grid's own selection, not a copy, so it must not keep it
    // beyond this call.
    Store->MarkedLines = &grid->SelectedRows();
    // The destructor clears the pointer on every way out, including an exception from Export.
    struct Reset { TDM_BillStore* s; ~Reset() { s->MarkedLines = nullptr; } } reset{Store};
    const QFileInfo fi(path);
    // The store takes folder and file name separately: "/data/lety.dbf" is passed as "/data" and
    // "lety.dbf".
    Store->Export(fi.absolutePath(), fi.fileName(), kind);
    ShowExportResult(path);
}

namespace {
// Runs a generation with the shared progress window, released also on failure.
void ActivityWithProgress(const std::function<void(TProgressReport)>& run)
{
    TfrmWaiting* waiting = GetWaitingForm();
    // Declared after the form is obtained, so a failure in GetWaitingForm releases nothing. The
    // callback below holds the bare form pointer and must not be called once run has returned.
    struct Release { ~Release() { ReleaseWaitingForm(); } } release;
    run([waiting](int kind, int value, const QString& text) { waiting->ProgressEvent(kind, value, text); });
}
} // namespace

void ShowAccountActivity(TDM_Read& accounts, bool print)
{
    TDateTimeRange range;
    // Cancelling leaves before the selection is stored or anything is generated.
    if (!AskDocumentDates(range, false)) return;
    // Has to come before Extract, which works on the stored selection.
    accounts.StoreSelection(print);
    TDM_ActivityGenerator generator;
    generator.Engine = accounts.Engine;
    // A bound the user left out keeps the generator's date invalid, which it reads as open on that
    // side.
    if (range.HasMinimum()) generator.DateFrom = range.Minimum().date();
    if (range.HasMaximum()) generator.DateTo = range.Maximum().date();
    ActivityWithProgress([&](TProgressReport progress) {
        generator.Progress = std::move(progress);
        generator.Extract();
    });
    // Created only after the generation has finished, so that the datasets open on the finished
    // work tables.
    TDM_BillStore store;
    store.Engine = accounts.Engine;
    store.DM_FinEvCreate();
    store.OpenDatasets(true);
    if (print) {
        store.Print(QStringLiteral("AktivCl"), true, nullptr);
        return;
    }
    // If the list's parent is not a widget, the cast gives null and the window simply has no
    // parent.
    TActivity window(qobject_cast<QWidget*>(accounts.parent()));
    window.SetStore(&store);
    // Blocks until the window is closed. The store was declared before the window, so it is
    // destroyed after it.
    window.exec();
}

void PrintPersonBills(TDM_Read& persons)
{
    TBillGeneratorParam params;
    // Cancelling the parameters dialog leaves the stored selection and the work tables as they
    // were.
    if (!TBillGeneratorParam::Show(params)) return;
    persons.StoreSelection(true);
    TDM_BillGenerator generator;
    generator.Engine = persons.Engine;
    params.Apply(generator);
    // Set after Apply, so bills leave out the movements that credit the account whatever the
    // parameters put there.
    generator.Income = false;
    ActivityWithProgress([&](TProgressReport progress) {
        generator.Progress = std::move(progress);
        generator.Execute();
    });
    TDM_BillStore store;
    store.Engine = persons.Engine;
    store.DM_FinEvCreate();
    store.OpenDatasets(true);
    store.Print(QStringLiteral("FaktCl"), true, nullptr);
}

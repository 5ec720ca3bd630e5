/*
 * Shows the book's documents with the account rows of the current one in a second grid below.
 * SetDataModule connects both grids to the module, and the buttons pass import, check, print and
 * export on to it through RunShowingErrors, which receives whatever they throw. Work that needs
 * the book's own methods goes through BookModule, which is null for any other module, and then
 * nothing happens.
 */
#include "accounts/money/VnejPohView_f.h"
#include "framework/export/Export_DM.h"
#include "accounts/money/VnejPoh_DM.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "framework/ModuleHooks.h"
#include "framework/drdbgrid.h"
#include "platform/data/DBTables.h"
#include "platform/ui/DBGrid.h"
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TVnejPohView::TVnejPohView(QWidget* parent) : TRecordView(parent)
{
    resize(1060, 580);
    auto* data = qobject_cast<QVBoxLayout*>(pnlData->layout());
    lblDetail = new QLabel(QStringLiteral("Plátci"), pnlData);
    lblDetail->setObjectName(QStringLiteral("lblDetail"));
    dgrDetail = new TDBGrid(pnlData);
    dgrDetail->setObjectName(QStringLiteral("dgrDetail"));
    dgrDetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgrDetail->horizontalHeader()->setStretchLastSection(true);
    dgrDetail->setMinimumHeight(90);
    lblDetail->setBuddy(dgrDetail);
    // The label and grid join the layout only if the panel has a vertical one. The stretch factors
    // 3 and 1 give the documents three quarters of the spare height.
    if (data) {
        data->setStretchFactor(dgrRecords, 3);
        data->addWidget(lblDetail);
        data->addWidget(dgrDetail, 1);
    }
    auto make = [this](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, pnlMenu);
        b->setObjectName(name);
        b->setMinimumWidth(96);
        b->setAutoDefault(false);
        // Inserts before the last three items of the menu, whatever precedes them. With 8 items
        // Import goes to position 5; the count is then 9, so Kontrola goes to 6, directly after
        // it.
        MenuLayout->insertWidget(MenuLayout->count() - 3, b);
        return b;
    };
    btnImport = make(QStringLiteral("Import"), QStringLiteral("btnImport"));
    btnCheck = make(QStringLiteral("Kontrola"), QStringLiteral("btnCheck"));
    connect(btnImport, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnImportClick(); }); });
    connect(btnCheck, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnCheckClick(); }); });
    connect(mnuPrintList, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintBook(true); }); });
    connect(pmnuPrintItem, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintBook(false); }); });
    // the export asks whether the account rows go with the documents
    disconnect(btnExport, &QPushButton::clicked, this, nullptr);
    // Has to follow the disconnect above, which removes every connection from this button to this
    // object and would take this one too.
    connect(btnExport, &QPushButton::clicked, this, [this] {
        RunShowingErrors([this] {
            QFileDialog dlg(this, QStringLiteral("Exportovat do"), QString(), QStringLiteral("dBASE (*.dbf)"));
            dlg.setAcceptMode(QFileDialog::AcceptSave);
            dlg.setDefaultSuffix(QStringLiteral("dbf"));
            if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) ExportBook(dlg.selectedFiles().first());
        });
    });
    // a filter re-reads the list: the accounts of its current row follow
    connect(btnSelect, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { RefreshDetail(); }); });
}

TDM_VnejPoh* TVnejPohView::BookModule() const { return qobject_cast<TDM_VnejPoh*>(DataModule()); }

void TVnejPohView::SetDataModule(TDM_Read* module)
{
    TRecordView::SetDataModule(module);
    if (TDM_VnejPoh* m = BookModule()) {
        // The lower grid shows the module's read-only detail, not the table the record dialog
        // edits.
        m->SetReadDetail(m->DS_Payments);
        dgrDetail->SetDataSource(m->DS_ReadDetail);
    }
}

void TVnejPohView::SetEditable(bool editable)
{
    TRecordView::SetEditable(editable);
    // The editable flag does not count here: the import needs a registered opener and an access
    // value of 0 for object 30.
    btnImport->setEnabled(StatementImportAvailable() && AccessRights().GetAccess(30) == 0);
}

void TVnejPohView::btnImportClick()
{
    TDM_VnejPoh* m = BookModule();
    if (!m) return;
    // Returns when the import is over, so the list and its account rows are read again afterwards
    // and show the booked documents.
    m->OpenImport();
    m->RefreshRead();
}

void TVnejPohView::btnCheckClick()
{
    if (TDM_VnejPoh* m = BookModule()) m->CheckAllDistributed();
}

void TVnejPohView::PrintBook(bool list)
{
    TDM_Read* m = DataModule();
    if (!m) return;
    // The caption is taken at the time of printing, so one report serves both the bank and the
    // cash book.
    const QStringList params{QStringLiteral("Nadpis=") + m->GetCaption()};
    m->Print(list ? m->GetListReportName() : m->GetDocumentReportName(), list, &params);
}

void TVnejPohView::ExportBook(const QString& filePath)
{
    TDM_Read* m = DataModule();
    if (!m) return;
    // The question contains the label's text, so changing lblDetail changes the question as well.
    // The answer becomes 1 or 0, which the module's Export uses to choose between rows with
    // accounts and documents alone.
    const bool withShares = AskYesNo(Format(SExportTableQuestion, lblDetail->text()));
    const QFileInfo fi(filePath);
    m->Export(fi.absolutePath(), fi.fileName(), withShares ? 1 : 0);
    ShowExportResult(filePath);
}

void TVnejPohView::RefreshDetail()
{
    // A closed detail is left closed; refreshing it would need an open data set.
    if (TDM_VnejPoh* m = BookModule(); m && m->T_ReadDetail->Active()) m->T_ReadDetail->Refresh();
}

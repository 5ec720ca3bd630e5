/*
 * Shows the staged statement documents of one book and starts the work on them. The commands fetch
 * the TDM_VnpohIm behind the window and leave the work to it: a chosen file goes through
 * ImportFile with the waiting form reporting progress, and booking returns a result that is shown
 * as text. Handlers run inside RunShowingErrors. OpenStatementImport builds the module for a book
 * and shows the window.
 */
#include "accounts/statements/VnejPohImView_f.h"
#include "accounts/statements/VnpohIm_DM.h"
#include "core/Prompter.h"
#include "framework/ModuleHooks.h"
#include "framework/Waiting_f.h"
#include "framework/drdbgrid.h"
#include <QAction>
#include <QFileDialog>
#include <QPushButton>
#include <QVBoxLayout>

TVnejPohImView::TVnejPohImView(QWidget* parent) : TRecordView(parent)
{
    resize(1100, 560);
    btnInsert->setText(QStringLiteral("Naplnit"));
    // The null slot drops whatever clicked connections the button has to this window, so a click
    // runs the import alone.
    disconnect(btnInsert, &QPushButton::clicked, this, nullptr);
    connect(btnInsert, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnNaplnitClick(); }); });
    btnZauctovat = new QPushButton(QStringLiteral("Zaúčtovat"), pnlMenu);
    btnZauctovat->setObjectName(QStringLiteral("btnZauctovat"));
    btnZauctovat->setMinimumWidth(96);
    btnZauctovat->setAutoDefault(false);
    MenuLayout->insertWidget(MenuLayout->indexOf(btnDelete) + 1, btnZauctovat);
    connect(btnZauctovat, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnZauctovatClick(); }); });
    connect(mnuPrintList, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintStaged(true); }); });
    connect(pmnuPrintItem, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintStaged(false); }); });
}

QString TVnejPohImView::FileFilter() { return QStringLiteral("XML (*.xml);;DBase (*.dbf);;Paradox (*.db)"); }

TDM_VnpohIm* TVnejPohImView::ImportModule() const { return qobject_cast<TDM_VnpohIm*>(DataModule()); }

void TVnejPohImView::SetDataModule(TDM_Read* module)
{
    // ImportModule casts the module held by the base, so the base has to receive it first; a
    // module of another type or null leaves the title alone.
    TRecordView::SetDataModule(module);
    if (TDM_VnpohIm* m = ImportModule()) setWindowTitle(m->GetCaption());
}

void TVnejPohImView::SetEditable(bool editable)
{
    TRecordView::SetEditable(editable);
    btnZauctovat->setEnabled(editable);
}

void TVnejPohImView::btnNaplnitClick()
{
    QFileDialog dlg(this, QStringLiteral("Import"), QString(), FileFilter());
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    ImportFrom(dlg.selectedFiles().first());
}

void TVnejPohImView::ImportFrom(const QString& path)
{
    TDM_VnpohIm* m = ImportModule();
    if (!m) return;
    TfrmWaiting* w = GetWaitingForm();
    // Runs on a throw from ImportFile as well. OnProgress is emptied before the form is released
    // because the callback holds a bare pointer to that form, while the module lives on.
    struct TRelease {
        TDM_VnpohIm* M;
        ~TRelease()
        {
            M->OnProgress = {};
            ReleaseWaitingForm();
        }
    } release{m};
    m->OnProgress = [w](int kind, int value, const QString& text) { w->ProgressEvent(kind, value, text); };
    m->ImportFile(path);
    m->RefreshRead();
}

void TVnejPohImView::btnZauctovatClick()
{
    TDM_VnpohIm* m = ImportModule();
    if (!m) return;
    ShowInfo(m->BookImported().Text());
}

void TVnejPohImView::PrintStaged(bool list)
{
    TDM_Read* m = DataModule();
    if (!m) return;
    const QStringList params{QStringLiteral("Nadpis=") + m->GetCaption()};
    m->Print(list ? m->GetListReportName() : m->GetDocumentReportName(), list, &params);
}

void OpenStatementImport(TDM_VnejPoh& book, QWidget* parent)
{
    TVnejPohImView view(parent);
    // The window on the stack is the module's parent, so the module goes with it. The agenda must
    // be set before OpenDatasets, since it chooses the tables, the SQL and the Banka parameter.
    auto* m = new TDM_VnpohIm(&view);
    m->Engine = book.Engine;
    m->DM_FinEvCreate();
    m->SetAgenda(book.GetAgenda());
    m->SetBook(&book);
    m->OpenDatasets(true);
    view.SetDataModule(m);
    view.exec();
}

/*
 * Lists the templates of the current report and runs the add, remove, rename, import and export
 * commands on the print module. The list holds names only: before a command that works on an
 * existing template, LocateLayout is called with the selected name, and the module's next call
 * relies on that position. Commands that change the set of templates and leave the dialog open
 * fill the list again from the module.
 */
#include "framework/print/Layouts_f.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "framework/print/LayoutData_f.h"
#include "framework/print/Print_DM.h"
#include "framework/u_TTableCopy.h"
#include "platform/ui/Guard.h"
#include <QFileDialog>
#include <QGridLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
const QString FileFilter = QStringLiteral("Tiskové sestavy SINEA (*.pts);;Všechny soubory (*)");
}

TLayouts::TLayouts(TDM_Print& module, QWidget* parent) : TAk_dialog(parent), M(module)
{
    setWindowTitle(QStringLiteral("Předlohy"));
    auto* grid = new QGridLayout(ClientArea());
    grdLayouts = new QListWidget(ClientArea());
    memPopis = new QPlainTextEdit(ClientArea());
    memPopis->setReadOnly(true);
    memPopis->setMaximumHeight(80);
    grid->addWidget(grdLayouts, 0, 0, 6, 1);
    grid->addWidget(memPopis, 6, 0, 1, 2);
    int row = 0;
    // Each call puts its button into the next row of column 1. The click handler copies the method
    // pointer, because it runs long after this lambda and its references to local variables are
    // gone.
    auto button = [&](const QString& text, void (TLayouts::*slot)()) {
        auto* b = new QPushButton(text, ClientArea());
        grid->addWidget(b, row++, 1);
        connect(b, &QPushButton::clicked, this, [this, slot] { Guarded([&] { (this->*slot)(); }); });
        b->setEnabled(M.CanManageLayouts());
        return b;
    };
    btnPridat = button(QStringLiteral("&Přidat"), &TLayouts::Add);
    btnVyjmout = button(QStringLiteral("&Vyjmout"), &TLayouts::Remove);
    btnPrejmenovat = button(QStringLiteral("Pře&jmenovat"), &TLayouts::Rename);
    btnImport = button(QStringLiteral("&Import"), &TLayouts::Import);
    btnExport = button(QStringLiteral("&Export"), &TLayouts::Export);
    connect(grdLayouts, &QListWidget::currentRowChanged, this, [this] { ShowCurrent(); });
    Reload(M.MainLayoutName());
}

QString TLayouts::CurrentLayout() const
{
    const QListWidgetItem* item = grdLayouts->currentItem();
    return item ? item->text() : QString();
}

void TLayouts::Reload(const QString& select)
{
    grdLayouts->clear();
    grdLayouts->addItems(M.LayoutNames());
    const auto found = grdLayouts->findItems(select, Qt::MatchExactly);
    // Without a match the first row is chosen. In an empty list row 0 doesn't exist, so nothing is
    // selected and CurrentLayout returns an empty string.
    grdLayouts->setCurrentRow(found.isEmpty() ? 0 : grdLayouts->row(found.first()));
    // Called directly as well, since currentRowChanged isn't emitted when the row stays the same,
    // for example when the list was empty and still is.
    ShowCurrent();
}

void TLayouts::ShowCurrent()
{
    const QString name = CurrentLayout();
    // The description is read from the row that LocateLayout has found, so the order of the two
    // conditions and the read must stay. No selection or no such row empties the box.
    memPopis->setPlainText(!name.isEmpty() && M.LocateLayout(name)
                               ? M.T_Layouts->FieldByName("Popis").AsString() : QString());
}

void TLayouts::Add()
{
    // This dialog is closed first, so the new report gets the parent widget as its own parent and
    // not the dialog that has just been hidden.
    reject();
    M.NewReport(parentWidget());
}

void TLayouts::Remove()
{
    if (CurrentLayout().isEmpty() || !M.LocateLayout(CurrentLayout())) return;
    // The deleted name can't be selected any more, so Reload gets none and falls back to the first
    // row. When DeleteLayout returns false the list and its selection stay as they are.
    if (M.DeleteLayout()) Reload();
}

void TLayouts::Rename()
{
    const QString name = CurrentLayout();
    if (name.isEmpty() || !M.LocateLayout(name)) return;
    TLayoutData dlg(this);
    dlg.SetData(name, M.T_Layouts->FieldByName("Popis").AsString());
    if (dlg.Execute() != QDialog::Accepted) return;
    // The new name is selected after the refill, because the old one is no longer there to be
    // found.
    if (M.RenameLayout(dlg.Name(), dlg.Popis())) Reload(dlg.Name());
}

void TLayouts::Import()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Import předlohy z souboru ..."),
                                                      TMainSettings::GetProgramDir(), FileFilter);
    if (file.isEmpty()) return;
    M.ImportLayout(file);
    Reload(M.MainLayoutName());
}

void TLayouts::Export()
{
    const QString name = CurrentLayout();
    if (name.isEmpty() || !M.LocateLayout(name)) return;
    QFileDialog dlg(this, QStringLiteral("Export předlohy do souboru ..."), TMainSettings::GetProgramDir(), FileFilter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // Added by Qt only when the typed file name has no suffix of its own.
    dlg.setDefaultSuffix(QStringLiteral("pts"));
    dlg.selectFile(name + QStringLiteral(".pts"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    M.ExportLayout(dlg.selectedFiles().first());
}

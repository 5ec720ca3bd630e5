/*
 * Puts the web export on the common backup window: the constructor changes the inherited captions,
 * adds a day and a check box, and hands the TBO_SelfCareExport object to the base through
 * SetBackUp. Opening the window copies that object's settings into the controls; the button copies
 * them back and then runs the inherited BackupClick. RunWebExport stores the persons' selection
 * before the window opens, because the export works on it.
 */
#include "maintenance/SelfCareExport_f.h"
#include "accounts/persons/PersonsView_f.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "framework/EditControls.h"
#include "framework/Read_DM.h"
#include "maintenance/SelfCareExport.h"
#include "maintenance/WebExportTexts.h"
#include "platform/ui/Guard.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSelfCareExport::TSelfCareExport(QWidget* parent) : TfrmBackup(parent), Export(new TBO_SelfCareExport(this))
{
    setObjectName(QStringLiteral("SelfCareExport"));
    setWindowTitle(QStringLiteral("Export dat pro Web"));
    lblFileName->setText(QStringLiteral("Soubor s daty pro web"));
    lblLastArchiveDateCaption->setText(QString::fromUtf8("Datum posledního exportu"));
    btnBackup->setText(QStringLiteral("Exportovat"));
    FileFilter = QString::fromUtf8("Databáze pro web (*.db);;Všechny soubory (*)");
    DefaultSuffix = QStringLiteral("db");

    auto* form = new QFormLayout;
    edtMaxDate = new TEditDate(this);
    edtMaxDate->setObjectName(QStringLiteral("edtMaxDate"));
    edtMaxDate->setMaximumWidth(110);
    form->addRow(QString::fromUtf8(SWebMaxDateCaption), edtMaxDate);
    chbPilotLogsSummary = new QCheckBox(QString::fromUtf8("Exportovat zápisníky pilotů v kumulované formě"), this);
    chbPilotLogsSummary->setObjectName(QStringLiteral("chbPilotLogsSummary"));
    form->addRow(chbPilotLogsSummary);
    if (auto* main = qobject_cast<QVBoxLayout*>(layout())) main->insertLayout(1, form);

    // Drops whatever was connected to the click before, so that one click runs ExportClick alone
    // and no export starts with the controls not yet read.
    disconnect(btnBackup, &QPushButton::clicked, nullptr, nullptr);
    connect(btnBackup, &QPushButton::clicked, this, Guard([this] { ExportClick(); }));
    SetBackUp(Export, QStringLiteral("Components Data\\SelfCare"));
}

void TSelfCareExport::showEvent(QShowEvent* e)
{
    TfrmBackup::showEvent(e);
    // An invalid day means none is set; the field then keeps what it has.
    if (Export->GetMaxDate().isValid()) edtMaxDate->SetDate(Export->GetMaxDate());
    chbPilotLogsSummary->setChecked(Export->GetPilotLogsSummary());
}

void TSelfCareExport::ExportClick()
{
    // The day is required: without one the focus goes to the field and the exception ends the
    // click before anything reaches Export.
    if (edtMaxDate->IsEmpty()) {
        edtMaxDate->setFocus();
        throw Exception(Format(SFieldRequired, QString::fromUtf8(SWebMaxDateCaption)));
    }
    edtMaxDate->Validate();
    Export->SetMaxDate(edtMaxDate->GetDate());
    Export->SetPilotLogsSummary(chbPilotLogsSummary->isChecked());
    // Must be set before BackupClick, as the question is asked during the export.
    Export->OnFileExists = [] { return AskYesNo(QString::fromUtf8(SWebFileExists)); };
    BackupClick();
}

void RunWebExport(TPersonsView& view)
{
    TDM_Read* persons = view.DataModule();
    if (!persons) return;
    persons->StoreSelection(true);
    TSelfCareExport w(&view);
    w.exec();
}

/*
 * Wires a document table, its payer and note tables and a read-only list query into one module,
 * with a dialog that edits the document. The module's constructor defines fields and links,
 * DM_FinEvCreate adds the numbering settings, and PostDetails can check the payers. The dialog
 * creates its edits before any module is known, and SetDataModule then fills in their captions.
 */
#pragma once
// A small agenda for the framework's tests: a book of documents (Kniha) with payer rows
// (Platci) and a one-to-one note table (KnihaExt).
#include "framework/DataDialog_f.h"
#include "framework/Extend_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TPayments.h"
#include "platform/ui/DBControls.h"
#include <QLabel>
#include <QGridLayout>

class TDM_TestBook : public TDM_Extend {
    Q_OBJECT
public:
    explicit TDM_TestBook(QObject* owner = nullptr) : TDM_Extend(owner)
    {
        T_Master->SetTableName("Kniha.DB");
        T_Master->AddFields({StringField("CisDokl", 10, true), DateField("Datum"), StringField("Popis", 30),
                             CurrencyField("Castka")});
        T_Master->FieldByName("CisDokl").SetDisplayLabel("Číslo dokladu");
        T_Master->FieldByName("Castka").SetDisplayLabel("Částka");
        T_Master->SetIndexFieldNames("CisDokl");
        T_Platci = new TPayments(this, "T_Platci", "Platci.DB");
        T_Platci->SetDatabaseName("data");
        T_Platci->AddFields({StringField("Doklad", 10), StringField("Indx", 5, true), FloatField("Podil"),
                             CurrencyField("Cena")});
        T_Platci->SetIndexFieldNames("Doklad;Indx");
        // The payers follow the current document: CisDokl is matched with Doklad, the leading
        // field of the index, so on MO-040001 only rows with that Doklad show, in Indx order. The
        // index must keep Doklad first.
        T_Platci->SetMasterSource(DS_Master);
        T_Platci->SetMasterFields("CisDokl");
        T_Platci->MasterAmountField = "Castka";
        T_Platci->LogicalName = "Plátci";
        T_Platci->SetSynchronize(true);
        T_Ext = new TTableCopy(this, "T_Ext", "KnihaExt.DB");
        T_Ext->SetDatabaseName("data");
        T_Ext->AddFields({StringField("CisDokl", 10, true), StringField("Poznamka", 40)});
        T_Ext->SetIndexFieldNames("CisDokl");
        T_Ext->setProperty("Tag", 1);
        Q_Read->SetSQL("SELECT CisDokl, Datum, Popis, Castka FROM Kniha.DB ORDER BY CisDokl");
        Q_Read->AddFields({StringField("CisDokl", 10), DateField("Datum"), StringField("Popis", 30), CurrencyField("Castka")});
        // Q_Read has field objects of its own, so captions given to T_Master have to be set here
        // again.
        Q_Read->FieldByName("CisDokl").SetDisplayLabel("Číslo dokladu");
        Q_Read->FieldByName("Castka").SetDisplayLabel("Částka");
        Q_Read->FieldByName("Castka").DisplayFormat = "#,##0.00";
        Q_Read->FieldByName("Popis").SetDisplayWidth(36);
    }
    TPayments* T_Platci;
    TTableCopy* T_Ext;
    bool CheckPayers = true;
    // Set from outside; GetDataDlgClass hands it on unchanged.
    TDataDlgClass DialogClass;

    void DM_FinEvCreate() override
    {
        TDM_Extend::DM_FinEvCreate();
        // With MO-040001 to MO-040003 stored, the next insert is numbered MO-040004.
        DocumentPrefix = "MO";
        NumberWidth = 4;
        AccessObject = 5;
    }
    QString GetCaption() override { return QStringLiteral("Kniha dokladů"); }
    TDataDlgClass GetDataDlgClass() override { return DialogClass; }
    void PostDetails() override
    {
        if (CheckPayers) T_Platci->CheckFullyDistributed();
    }
};

class TTestBookDlg : public TDataDlg {
    Q_OBJECT
public:
    explicit TTestBookDlg(QWidget* owner = nullptr) : TDataDlg(owner)
    {
        // The cast is unchecked: the base constructor must already have given ClientArea a
        // QGridLayout.
        auto* grid = static_cast<QGridLayout*>(ClientArea()->layout());
        // Row 0 is left alone; Datum, Popis and Castka take rows 1 to 3.
        int row = 1;
        for (const char* f : {"Datum", "Popis", "Castka"}) {
            auto* e = new TDBEdit(ClientArea());
            e->setObjectName(QStringLiteral("dedt") + f);
            e->SetDataSource(DS_Master);
            e->SetDataField(f);
            Edits << e;
            Labels << new QLabel(ClientArea());
            grid->addWidget(Labels.last(), row, 0);
            grid->addWidget(e, row++, 1);
        }
        dedtKey->SetDataField("CisDokl");
        resize(420, 170);
    }
    void SetDataModule(TDM_Main* module) override
    {
        TDataDlg::SetDataModule(module);
        // Labels and Edits are filled in step, so one index serves both. An edit without a field
        // keeps its empty label.
        for (int i = 0; i < Edits.size(); ++i)
            if (Edits[i]->Field()) Labels[i]->setText(Edits[i]->Field()->DisplayLabel());
    }
    QList<TDBEdit*> Edits;
    QList<QLabel*> Labels;
    // Shared by all instances and raised on each show event, so compare it with a value taken
    // beforehand.
    static inline int Shown = 0;
protected:
    void showEvent(QShowEvent* e) override { ++Shown; TDataDlg::showEvent(e); }
};

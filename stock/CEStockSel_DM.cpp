/*
 * Copies the keys and level of stock units, row by row, from the read module's list query into a
 * work table in Temp. PrepareTable has to run before Execute or ProcessRecord, since both only
 * append and would add to rows left from an earlier run. SetDataModule hands over the engine that
 * the table opens with.
 */
#include "stock/CEStockSel_DM.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/DBTables.h"
#include "stock/StockUnit_DM.h"

TDM_CEStockSel::TDM_CEStockSel(QObject* owner) : TDM_Report(owner)
{
    T_CESkladyVyb = new TTable(this, QStringLiteral("T_CESkladyVyb"), QStringLiteral("CESkladyVyb.DB"));
    T_CESkladyVyb->SetDatabaseName(QStringLiteral("Temp"));
    T_CESkladyVyb->AddFields({IntegerField("JedID"), IntegerField("JedVytvoreno"), IntegerField("Uroven")});
}

TDM_CEStockSel::~TDM_CEStockSel()
{
    // An exception that left a destructor would end the program.
    try {
        T_CESkladyVyb->Close();
    } catch (...) {
    }
}

void TDM_CEStockSel::PrepareTable()
{
    // A table that does not exist yet ends in the catch too, where it is created from the three
    // fields added in the constructor.
    try {
        T_CESkladyVyb->Close();
        T_CESkladyVyb->EmptyTable();
        T_CESkladyVyb->Open();
    } catch (...) {
        T_CESkladyVyb->Close();
        if (T_CESkladyVyb->Exists()) T_CESkladyVyb->DeleteTable();
        T_CESkladyVyb->CreateTable();
        T_CESkladyVyb->Open();
    }
}

void TDM_CEStockSel::SetDataModule(TDM_Read* module)
{
    TDM_Report::SetDataModule(module);
    Units = qobject_cast<TDM_StockUnit*>(module);
    // "Temp" of the module's session
    if (module && module->Engine && !T_CESkladyVyb->Active()) T_CESkladyVyb->SetEngine(module->Engine);
}

void TDM_CEStockSel::Execute(const QString&, bool)
{
    TFilterQuery& read = *ReadModule->Q_Read;
    if (!T_CESkladyVyb->Active()) T_CESkladyVyb->Open();
    read.DisableControls();
    // The destructor turns the controls back on even when a row throws halfway.
    struct Enable { TFilterQuery& q; ~Enable() { q.EnableControls(); } } enable{read};
    for (read.First(); !read.Eof(); read.Next()) AddCurrentUnit();
}

void TDM_CEStockSel::AddCurrentUnit()
{
    TFilterQuery& read = *ReadModule->Q_Read;
    T_CESkladyVyb->Append();
    try {
        T_CESkladyVyb->FieldByName("JedID").SetAsInteger(read.FieldByName("JedID").AsInteger());
        T_CESkladyVyb->FieldByName("JedVytvoreno").SetAsInteger(read.FieldByName("JedVytvoreno").AsInteger());
        T_CESkladyVyb->FieldByName("Uroven").SetAsInteger(read.FieldByName("Uroven").AsInteger());
        T_CESkladyVyb->Post();
    } catch (...) {
        T_CESkladyVyb->Cancel();
        throw;
    }
}

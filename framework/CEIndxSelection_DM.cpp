/*
 * Fills one temporary table with account keys taken from the rows of a list module's query, and
 * reads a lone key back from it. The rows arrive either one by one, through Execute and
 * ProcessRecord, or in one batch move through CopyAll. Both paths share the cached name of the
 * query's key field, and the list module must be set before either runs. CopyAll empties the table
 * first, while Execute adds to whatever is there, so a fresh selection needs ClearSelection before
 * it.
 */
#include "framework/CEIndxSelection_DM.h"
#include "framework/DataUtils.h"
#include "framework/Read_DM.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/DBTables.h"

TDM_CEIndxSelection::TDM_CEIndxSelection(QObject* owner) : TDM_Report(owner)
{
    T_CEKontaVyb = new TTable(this, QStringLiteral("T_CEKontaVyb"), QStringLiteral("CEKontaVyb.DB"));
    T_CEKontaVyb->SetDatabaseName(QStringLiteral("Temp"));
    T_CEKontaVyb->AddFields({StringField("Indx", 5), StringField("Param1", 25)});
    bmAll = new TSimpleBMove(this);
    bmAll->setObjectName(QStringLiteral("bmAll"));
    bmAll->Destination = T_CEKontaVyb;
}

TDM_CEIndxSelection::~TDM_CEIndxSelection()
{
    // An exception leaving a destructor would end the program, so a failed close is dropped here.
    try {
        T_CEKontaVyb->Close();
    } catch (...) {
    }
}

void TDM_CEIndxSelection::SetDataModule(TDM_Read* module)
{
    TDM_Report::SetDataModule(module);
    // With the query still closed the name stays empty, and Key() reads it on first use.
    KeyField = module && module->Q_Read->Active() ? module->Q_Read->strIndFieldNames() : QString();
    // "Temp" of the module's session
    if (module && module->Engine && !T_CEKontaVyb->Active()) T_CEKontaVyb->SetEngine(module->Engine);
}

const QString& TDM_CEIndxSelection::Key()
{
    if (KeyField.isEmpty()) {
        if (!ReadModule->Q_Read->Active()) ReadModule->Q_Read->Open();
        KeyField = ReadModule->Q_Read->strIndFieldNames();
    }
    return KeyField;
}

void TDM_CEIndxSelection::ClearSelection()
{
    T_CEKontaVyb->Close();
    if (T_CEKontaVyb->Exists())
        T_CEKontaVyb->EmptyTable();
    else
        T_CEKontaVyb->CreateTable();
    T_CEKontaVyb->Open();
}

void TDM_CEIndxSelection::Execute(const QString&, bool)
{
    TFilterQuery& read = *ReadModule->Q_Read;
    if (!T_CEKontaVyb->Active()) T_CEKontaVyb->Open();
    read.DisableControls();
    try {
        for (read.First(); !read.Eof(); read.Next()) ProcessRecord(QString());
    } catch (...) {
        read.EnableControls();
        throw;
    }
    read.EnableControls();
}

void TDM_CEIndxSelection::ProcessRecord(const QString&)
{
    // Key() may open the list query, so it is resolved before a row is appended.
    const QString key = ReadModule->Q_Read->FieldByName(Key()).AsString();
    T_CEKontaVyb->Append();
    try {
        T_CEKontaVyb->FieldByName("Indx").SetAsString(key);
        T_CEKontaVyb->FieldByName("Param1").SetAsString(key);
        T_CEKontaVyb->Post();
    } catch (...) {
        T_CEKontaVyb->Cancel();
        throw;
    }
}

void TDM_CEIndxSelection::CopyAll()
{
    bmAll->Source = ReadModule->Q_Read;
    bmAll->Mappings = {QStringLiteral("Indx=%1").arg(Key()), QStringLiteral("Param1=%1").arg(Key())};
    // Clearing leaves the table open, and because of that the batch move refreshes it afterwards.
    ClearSelection();
    bmAll->Execute();
}

QString TDM_CEIndxSelection::GetSingleIndex()
{
    if (!T_CEKontaVyb->Active()) {
        if (!T_CEKontaVyb->Exists()) return {};
        T_CEKontaVyb->Open();
    } else {
        T_CEKontaVyb->Refresh();
    }
    if (T_CEKontaVyb->RecordCount() != 1) return {};
    T_CEKontaVyb->First();
    return T_CEKontaVyb->FieldByName("Indx").AsString();
}

#pragma once
// What the money documents share (internal movements, bank and cash books): the document
// table with its amount split over account rows, an account module of their own for the
// names and the account chooser, the new-document defaults and the default VAT rate.
#include "framework/Main_DM.h"

class TDM_Kont;
class TPayments;

// The integer "VATRateBasic" under the machine key "Options\VATReport"; 0 when the key or
// the value cannot be read.
int ReadDefaultVATRate();

class TDM_FinDoc : public TDM_Main {
    Q_OBJECT
public:
    explicit TDM_FinDoc(QObject* owner = nullptr);

    // The account module of the documents' account rows (names, chooser); made by the
    // create handler, owned and freed by this module.
    TDM_Kont* AccountModule() const { return Accounts; }
    int DefaultVATRate = 0;
    // The account tables of a document, in declaration order.
    const QList<TPayments*>& ShareTables() const { return Shares; }

    void DM_FinEvCreate() override;
    // The account module's data sets first (its account table is the names' lookup).
    void OpenDatasets(bool enable) override;
    void CloseDatasets(bool disable) override;

protected:
    // CisDokl, Datum, Popis, Castka, [Vyber], Evidencni, SazbaDPH, MimoFakt.
    void AddDocumentFields(bool direction, bool required, const QString& outOfInvoicingLabel);
    // The list query's fields of the same columns ("Evid_poh_mimo_DPH", "Evid_poh_mimo_fakt").
    void AddReadFields(bool direction);
    // An account table of the document: Doklad, Indx, Podil, Cena and the looked-up name.
    TPayments* AddShareTable(const QString& name, const QString& tableName, const QString& logicalName,
                             TDataSource*& source);
    // Persistent fields of an account table whose names the account module gives.
    void AddShareFields(TTable& table);
    // The same fields with the names looked up in accounts (a table of the module's own).
    static void AddAccountRowFields(TTable& table, TDataSet* accounts);
    void T_MasterNewRecordDocument(TDataSet& ds);
    void T_MasterCastkaChange(TField& field);

private:
    TDM_Kont* Accounts = nullptr;
    QList<TPayments*> Shares;
    QList<TTable*> NameTables; // tables whose Oznaceni looks up the account module's table
};

// Display of the direction flag Vyber: false "Příjem", true "Výdej".
QString DirectionText(bool expense);

#pragma once
// Filters of the money documents: number, date and amount intervals, the flags and the VAT
// rate of the document, and conditions on its account rows (share, amount, account with
// the account chooser).
#include "framework/Filter_f.h"
#include "framework/QueryPanels.h"

class TDM_FinEv;
class TDM_VnejPoh;
class TDM_VnpohIm;
class TDM_Read;
class TTable;

class TDataFinFlt : public TFilter {
    Q_OBJECT
public:
    explicit TDataFinFlt(QWidget* owner = nullptr, TDM_Read* module = nullptr);

    // The chosen account into the panel (chooser over all accounts, agenda 13).
    void qpnlAccountButtonClick(TQueryPanel_listtable& panel);

protected:
    // Panels of the document table: number, date, amount; flags and VAT rate.
    void AddDocumentPanels(TTable& document);
    void AddFlagPanels(TTable& document);
    // Share, amount and account of an account table (the account with the chooser).
    void AddSharePanels(TTable& shares, const QString& prefix, bool accountFirst);
    // A panel on an account field of a table, with the account chooser.
    TQueryPanel_listtable* AccountPanel(TTable& table, const QString& name, const QString& field = QStringLiteral("Indx"));
    TDM_Read* Module = nullptr;
};

// "Filtr": internal movements, their payees and payers.
class TFinEvFlt : public TDataFinFlt {
    Q_OBJECT
public:
    TFinEvFlt(QWidget* owner, TSearchConditions* conditions, TDM_FinEv* module);
};

// "Filtr vnějších finančních pohybů": bank and cash documents and their accounts.
class TVnejPohFlt : public TDataFinFlt {
    Q_OBJECT
public:
    TVnejPohFlt(QWidget* owner, TSearchConditions* conditions, TDM_VnejPoh* module);
};

// "Filtr importu": staged documents of the statement import, their account rows and the
// account found in the description.
class TVnejPohImFlt : public TDataFinFlt {
    Q_OBJECT
public:
    TVnejPohImFlt(QWidget* owner, TSearchConditions* conditions, TDM_VnpohIm* module);
};

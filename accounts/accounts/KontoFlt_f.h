#pragma once
// The account filter: index range (both ends with the account chooser), days opened and
// closed, current and opening balance intervals, as condition panels of the filter dialog.
#include "framework/Filter_f.h"
#include "framework/QueryPanels.h"
#include <functional>
#include <memory>

class QWidget;
class TDM_Read;
class TTable;
namespace engine { class Engine; }

// An account index range: typed numbers are padded to three characters ("7" -> "007").
class TAccountIndexPanel : public TQueryPanel_IntList {
    Q_OBJECT
public:
    explicit TAccountIndexPanel(QWidget* parent = nullptr, const QString& name = {});
    QString EncodeValue(const QString& text) const override;
};

class TDM_NabKont;

// The account chooser as a task of agenda 13 over the given list (by default a fresh
// TDM_NabKont of all accounts) on the session of the given module; the chosen index,
// empty on cancel.
QString ChooseAccountIndex(TDM_Read* sessionModule, QWidget* owner, std::unique_ptr<TDM_NabKont> list = {});
// A list panel on an account field, completed from KontaOzn; its button puts the index
// chosen in the account chooser (over makeList's list, by default all accounts) into it.
TQueryPanel_listtable* NewAccountListPanel(const QString& name, TField& field, TDM_Read* sessionModule, QWidget* owner,
                                           std::function<std::unique_ptr<TDM_NabKont>()> makeList = {});

class TKontoFlt : public TFilter {
    Q_OBJECT
public:
    explicit TKontoFlt(QWidget* owner = nullptr);
    // The usual set-up: the module's conditions and its account table.
    TKontoFlt(QWidget* owner, TSearchConditions* conditions, TDM_Read* module, TTable& accounts);

    TAccountIndexPanel* QueryPanel_Indx;
    TQueryPanel_date *QueryPanel_Den_Zvdn, *QueryPanel_Den_Uknc;
    TQueryPanel_interval *QueryPanel_Stav_Akt, *QueryPanel_Stav_Poc;

    // Binds the panels to the fields of the account table of the filtered module.
    virtual void BindFields(TTable& accounts);
    // The module whose session the chooser's list uses.
    void SetDataModule(TDM_Read* module) { Module = module; }

    // The account chooser over all accounts; the chosen index, empty on cancel.
    QString ChooseAccount();

protected:
    // The conditions, the module and the binding of the panels.
    void SetUp(TSearchConditions* conditions, TDM_Read* module, TTable& accounts);

private:
    TDM_Read* Module = nullptr;
};

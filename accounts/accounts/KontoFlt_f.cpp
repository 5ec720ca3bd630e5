/*
 * Builds the account filter dialogs and runs the modal choosers for accounts and balance dates. A
 * filter is made in two steps: its constructor creates the panels, then SetUp attaches conditions,
 * module and table fields to them. ChooseAccountIndex is the shared way to pick an account, used
 * by the filter buttons, the list panels and AssignExistingAccount; an empty result means nothing
 * was chosen. The TDM_Kont methods that open dialogs are here as well, among them the takeover of
 * an existing account.
 */
#include "accounts/accounts/KontoFlt_f.h"
#include "accounts/accounts/Konta_DM.h"
#include "accounts/common/AllItemsFlt_f.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/accounts/NabKont_DM.h"
#include "accounts/accounts/NabKont_f.h"
#include "accounts/accounts/OthersFlt_f.h"
#include "accounts/accounts/Others_DM.h"
#include "core/Konstanty.h"
#include "framework/DataDialog_f.h"
#include "framework/EditControls.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TaskManager.h"
#include "platform/data/DBTables.h"
#include <QLineEdit>

TAccountIndexPanel::TAccountIndexPanel(QWidget* parent, const QString& name) : TQueryPanel_IntList(parent, name)
{
    // Leaving either end of the interval pads the typed index; the text is set again only if
    // padding changed it.
    for (tButtonEdit* e : {EditFrom, EditTo})
        e->OnExit = [](tButtonEdit& edit) {
            const QString padded = PadAccountIndex(edit.Text());
            if (padded != edit.Text()) edit.SetText(padded);
        };
}

// Pads once more when the condition is encoded, so a text that has not gone through OnExit still
// has the stored form.
QString TAccountIndexPanel::EncodeValue(const QString& text) const { return PadAccountIndex(text); }

TKontoFlt::TKontoFlt(QWidget* owner) : TFilter(owner)
{
    setWindowTitle(QStringLiteral("Filtr konta"));
    QueryPanel_Indx = new TAccountIndexPanel(nullptr, QStringLiteral("QueryPanel_Indx"));
    QueryPanel_Den_Zvdn = new TQueryPanel_date(nullptr, QStringLiteral("QueryPanel_Den_Zvdn"));
    QueryPanel_Den_Uknc = new TQueryPanel_date(nullptr, QStringLiteral("QueryPanel_Den_Uknc"));
    QueryPanel_Stav_Akt = new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_Stav_Akt"));
    QueryPanel_Stav_Poc = new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_Stav_Poc"));
    for (TParentPanel* p : std::initializer_list<TParentPanel*>{QueryPanel_Indx, QueryPanel_Den_Zvdn, QueryPanel_Den_Uknc,
                                                                 QueryPanel_Stav_Akt, QueryPanel_Stav_Poc})
        objMainPanel->AddPanel(p);
    // Makes one handler per end of the interval: true fills the lower end, false the upper. An
    // empty index from a cancelled chooser leaves the present text alone.
    const auto choose = [this](bool from) {
        return [this, from](TQueryPanel_IntList& panel) {
            const QString index = ChooseAccount();
            if (index.isEmpty()) return;
            if (from) panel.SetFromText(index);
            else panel.SetToText(index);
        };
    };
    QueryPanel_Indx->OnButtonFromClick = choose(true);
    QueryPanel_Indx->OnButtonToClick = choose(false);
    resize(660, 300);
}

TKontoFlt::TKontoFlt(QWidget* owner, TSearchConditions* conditions, TDM_Read* module, TTable& accounts)
    : TKontoFlt(owner)
{
    // While this constructor runs, the virtual BindFields resolves to TKontoFlt's own version. A
    // descendant with more panels must therefore build on the one-argument constructor and call
    // SetUp from its own body, as TOthersFlt does.
    SetUp(conditions, module, accounts);
}

void TKontoFlt::SetUp(TSearchConditions* conditions, TDM_Read* module, TTable& accounts)
{
    fSetSearchConditions(conditions);
    SetDataModule(module);
    BindFields(accounts);
}

void TKontoFlt::BindFields(TTable& accounts)
{
    QueryPanel_Indx->SetField(&accounts.FieldByName("Indx"));
    QueryPanel_Den_Zvdn->SetField(&accounts.FieldByName("Den_Zvdn"));
    QueryPanel_Den_Uknc->SetField(&accounts.FieldByName("Den_Uknc"));
    QueryPanel_Stav_Akt->SetField(&accounts.FieldByName("Stav_Akt"));
    QueryPanel_Stav_Poc->SetField(&accounts.FieldByName("Stav_Poc"));
}

QString TKontoFlt::ChooseAccount() { return ChooseAccountIndex(Module, this); }

TQueryPanel_listtable* NewAccountListPanel(const QString& name, TField& field, TDM_Read* sessionModule, QWidget* owner,
                                           std::function<std::unique_ptr<TDM_NabKont>()> makeList)
{
    // The panel is created without a parent, so the caller has to place it or delete it.
    auto* p = new TQueryPanel_listtable(nullptr, name);
    p->SetField(&field);
    p->SetShowNegation(true);
    p->SetLookUp(QStringLiteral("KontaOzn.DB"), QStringLiteral("data"), QStringLiteral("Indx"), QStringLiteral("Indx"));
    p->Edit->LookUp()->LookUpEngine = sessionModule ? sessionModule->Engine : nullptr;
    // The handler keeps plain pointers to the module and the owner, so both must outlive the
    // panel's use. makeList is a factory because ChooseAccountIndex takes over and destroys the
    // module it gets, so each click needs a fresh one.
    p->Edit->OnButtonClick = [p, sessionModule, owner, makeList](tButtonEdit&) {
        const QString index = ChooseAccountIndex(sessionModule, owner, makeList ? makeList() : nullptr);
        if (!index.isEmpty()) p->SetValueText(index);
    };
    return p;
}

QString ChooseAccountIndex(TDM_Read* sessionModule, QWidget* owner, std::unique_ptr<TDM_NabKont> list)
{
    // The module outlives the chooser, whose columns are saved when it is finished.
    std::unique_ptr<TDM_NabKont> m = list ? std::move(list) : std::make_unique<TDM_NabKont>();
    m->Engine = sessionModule ? sessionModule->Engine : nullptr;
    m->DM_FinEvCreate();
    // Set after DM_FinEvCreate, so the session's database name wins over one assigned during that
    // call.
    if (sessionModule) m->ModuleDatabaseName = sessionModule->ModuleDatabaseName;
    // Declared after m, so the data sets are closed before the module is destroyed, whichever way
    // the function ends. Exceptions are swallowed because one leaving a destructor would end the
    // program.
    struct R { TDM_NabKont& m; ~R() { try { m.CloseDatasets(true); } catch (...) {} } } close{*m};
    QString result;
    RunTempAgendaTask(13, [owner]() -> QWidget* { return new TNabKont(owner); }, [&](QWidget& w) {
        auto& chooser = static_cast<TNabKont&>(w);
        m->OpenDatasets(true);
        chooser.SetAccountModule(m.get());
        // The index is taken from the current row, so an accepted chooser over an empty or closed
        // query still gives an empty result.
        if (chooser.exec() == QDialog::Accepted && m->Q_Read->Active() && !m->Q_Read->IsEmpty())
            result = m->Q_Read->FieldByName("Indx").AsString();
    });
    return result;
}

TOthersFlt::TOthersFlt(QWidget* owner) : TKontoFlt(owner)
{
    setWindowTitle(QStringLiteral("Filtr ostatních kont"));
    QueryPanel_Oznaceni = new TQueryPanel_text(nullptr, QStringLiteral("QueryPanel_Oznaceni"));
    objMainPanel->AddPanel(QueryPanel_Oznaceni);
}

TOthersFlt::TOthersFlt(QWidget* owner, TSearchConditions* conditions, TDM_Read* module, TTable& accounts)
    : TOthersFlt(owner)
{
    SetUp(conditions, module, accounts); // here BindFields reaches the name panel too
}

void TOthersFlt::BindFields(TTable& accounts)
{
    // The base binds the five common panels first; only the name panel is added here.
    TKontoFlt::BindFields(accounts);
    QueryPanel_Oznaceni->SetField(&accounts.FieldByName("Oznaceni"));
}

std::function<bool(TAllItemsFlt&)> TDM_Kont::ShowDateDialog;

bool TDM_Kont::AskBalanceDate()
{
    bool ok = false;
    RunTempAgendaTask(13, [] { return new TAllItemsFlt(); }, [&](QWidget& w) {
        auto& dialog = static_cast<TAllItemsFlt&>(w);
        dialog.SetUpperLimitOnly(UpperLimitOnly);
        dialog.SetRange(Range);
        ok = ShowDateDialog ? ShowDateDialog(dialog) : dialog.Execute() == QDialog::Accepted;
        // On cancel the earlier HasDateLimit and DateLimit stay as they were, so callers must stop
        // on false before computing.
        if (!ok) return;
        // An empty maximum only turns the flag off and leaves the old DateLimit in place, so the
        // date has a meaning only while HasDateLimit is true.
        HasDateLimit = !dialog.IsMaxDateEmpty();
        if (HasDateLimit) DateLimit = dialog.GetMaxDate();
    });
    return ok;
}

TFilterClass TDM_Others::GetFilterClass()
{
    // The factory captures the module and reads T_Master when it is called, so it must not be used
    // after the module is gone.
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* {
        return new TOthersFlt(owner, conditions, this, *T_Master);
    };
}

void TDM_Kont::AssignExistingAccount()
{
    // The other accounts (no person, aircraft or organisation) to choose from.
    const QString chosen = ChooseAccountIndex(this, nullptr, std::make_unique<TDM_Others>());
    if (chosen.isEmpty()) return;

    TakingOver = true;
    const bool filtered = T_Master->Filtered();
    // Undoes the preparation on every exit, also when the account is not found. It is declared
    // before the dialog, so the dialog is destroyed first; the filter is put back only in browse
    // state, leaving an unfinished edit alone.
    struct R {
        TDM_Kont& m; bool filtered;
        ~R() {
            m.TakingOver = false;
            try { if (m.T_Master->State() == dsBrowse) m.T_Master->SetFiltered(filtered); } catch (...) {}
        }
    } restore{*this, filtered};
    // The chosen account does not belong to this kind yet, so a filter on the master table could
    // hide it from the key search.
    T_Master->SetFiltered(false);
    OpenMaster(false);
    if (!FindMasterKey(chosen)) throw Exception(QString::fromUtf8(SRecordAlreadyDeleted));
    Operation = opEdit;
    // Opened before the first change, so that CancelRecord can take back the master edit together
    // with the inserted extension rows.
    StartTransactionIfNone();
    try {
        T_Master->Edit();
        // no extension row of this kind exists yet: the edit started none
        for (TTableCopy* e : Extensions)
            if (e->State() == dsEdit) e->Cancel();
        InsertExtensions();
    } catch (...) {
        CancelRecord();
        throw;
    }
    std::unique_ptr<TDataDlg> dialog(GetDataDlgClass()(nullptr));
    dialog->SetDataModule(this);
    try {
        dialog->exec();
    } catch (...) {
        // Cancels only if the transaction is still open: the dialog may have committed or rolled
        // back before the exception.
        if (InTransaction()) CancelRecord();
        throw;
    }
    // A dialog that closed without finishing the record leaves a transaction or an edit behind;
    // both are dropped here so the account keeps its former state.
    if (InTransaction() || T_Master->State() != dsBrowse) CancelRecord();
}

/*
 * Builds the windows of the parachute book: the drop dialog with its grid of jumpers, the jumper
 * dialog, the filter, the list window and the entry point from a flight. Both dialogs edit records
 * held by a TDM_PaKn module, which the caller has to open and put into insert or edit state before
 * showing them. A TParaRules object in each dialog runs a rule when a field is left; the rule
 * calls the module to recompute, and AfterRule refreshes what is shown. The pilot and jumper
 * shares live in the module, not in data fields, so the jumper dialog copies them to and from
 * plain edits.
 */
#include "flights/para/PaKnDlg_f.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/accounts/KontoFlt_f.h"
#include "accounts/accounts/NabKont_DM.h"
#include "accounts/accounts/NabPilot_DM.h"
#include "core/Databases.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Prompter.h"
#include "core/WorkingDate.h"
#include "flights/common/CodeListChoice.h"
#include "flights/books/Kniha_DM.h"
#include "flights/books/MoKn_DM.h"
#include "flights/books/NabLtd_DM.h"
#include "flights/para/PaKn_DM.h"
#include "flights/para/PaPriceListView_f.h"
#include "flights/para/PaPriceList_DM.h"
#include "flights/para/ParaTexts.h"
#include "flights/common/RateTypes_f.h"
#include "framework/DBEditControls.h"
#include "framework/EditControls.h"
#include "platform/engine/Engine.h"
#include "framework/QueryPanels.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "framework/u_TaskManager.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Prompter.h"
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {
// Two decimals and a decimal comma whatever the system locale: 12.5 gives "12,50".
QString ParaMoneyText(Currency c) { return c.ToString(2).replace(QLatin1Char('.'), QLatin1Char(',')); }

// Three decimals at most, with trailing zeros cut: 33.3333 gives "33,333" and 12.5 gives "12,5".
// The loop goes on only while a point is left, so "100.000" ends as "100" and its own zeros are
// not eaten.
QString ParaPercentText(double v)
{
    QString t = QString::number(v, 'f', 3);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.')))) t.chop(1);
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

// Accepts a comma or a point, and an empty text counts as 0. Only a text that is not a number
// throws here; the limits 0 and 100 are just quoted in the message, and a number outside them is
// returned to the caller as it is.
double ParaParsePercent(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return 0;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok) throw Exception(QString::fromUtf8(SParaRangeError).arg(0).arg(100));
    return v;
}

// Ordinary and no-break spaces are removed first, so a grouped amount such as "1 250,50" reads as
// 1250.50. An empty text gives a default Currency; anything else that does not parse throws with
// the field's caption in the message.
Currency ParaParseAmount(const QString& text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0xA0));
    if (t.isEmpty()) return Currency();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    Currency c;
    if (!Currency::TryParse(t, c)) throw Exception(Format(SFieldInvalid, QStringLiteral("Hradí pilot")));
    return c;
}

// The motor book's aircraft offered by the chooser.
class TParaAircraftList : public TDM_NabLtd {
public:
    void DM_FinEvCreate() override
    {
        TDM_NabLtd::DM_FinEvCreate();
        SetBook(QStringLiteral("M"));
    }
};

// A widget holds one layout, so a grid already on the area is reused and a new one is made only
// when none is found. The drop dialog relies on this to go on below the rows that are already
// there.
QGridLayout* ParaGrid(QWidget* area)
{
    auto* g = qobject_cast<QGridLayout*>(area->layout());
    if (!g) g = new QGridLayout(area);
    return g;
}
} // namespace

// ---------------------------------------------------------------------------------------

void TParaRules::OnLeave(QWidget* edit, std::function<void()> rule)
{
    // One rule per edit: registering the same edit again replaces its earlier rule. The edit then
    // reports its events to eventFilter(), which decides when the rule runs.
    Rules.insert(edit, std::move(rule));
    edit->installEventFilter(this);
}

// Runs when a field loses the focus, and is called directly by the choosers after they put a value
// in. The typed text goes to the record first, then the rule runs, so a rule can read the new
// value from the data field.
void TParaRules::Leave(QWidget* edit)
{
    auto* e = qobject_cast<TDBEdit*>(edit);
    // A rule may open a message box or move the focus, which would send FocusOut to a field again.
    // The flag makes eventFilter() ignore those until this call is done.
    InLeave = true;
    try {
        if (e && e->DataLink().IsModified() && e->DataLink().Editing()) e->DataLink().UpdateRecord();
        // An edit without a rule yields an empty function, so for it this method only writes the
        // pending text to the record.
        if (auto rule = Rules.value(edit)) rule();
    } catch (const EAbort&) {
    } catch (const std::exception& ex) {
        // refused here: the edit does not offer the same text again as it loses the focus
        if (e && e->DataLink().IsModified()) e->DataLink().Reset();
        // Shown only after the link was reset, because the message box itself takes the focus from
        // the edit.
        ShowError(ExceptionMessage(ex));
        // corrected where it was typed: the field left meanwhile runs no rule on the way back
        QTimer::singleShot(0, edit, [this, edit] {
            // The timer fires after InLeave was cleared below, so the flag has to be raised again
            // around setFocus(). The edit is the timer's context object, so nothing runs if it is
            // destroyed before that.
            InLeave = true;
            edit->setFocus();
            InLeave = false;
        });
    }
    // Reached after a refused or aborted rule as well, so AfterRule also refreshes the display
    // when the value was not accepted.
    InLeave = false;
    if (AfterRule) AfterRule();
}

// Watches only and swallows nothing: every path passes the event on to the base class, so the edit
// still handles its own loss of focus.
bool TParaRules::eventFilter(QObject* o, QEvent* e)
{
    // The visibility test keeps rules from running while the dialog is being closed or has not
    // been shown yet; Enabled is switched off by the jumper dialog before it commits or cancels.
    if (e->type() != QEvent::FocusOut || !Enabled || InLeave || !Dialog->isVisible() || !Rules.contains(o))
        return QObject::eventFilter(o, e);
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
    // a message box or a pop-up took the focus: the field is not left
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return QObject::eventFilter(o, e);
    // Qt has already switched the focus when it sends FocusOut, so focusWidget() below is the
    // control being entered, not the one being left.
    auto* edit = qobject_cast<QWidget*>(o);
    // "Zpět" leaves whatever the field holds: the change is dropped, no rule runs
    if (QApplication::focusWidget() == Dialog->Button2) {
        if (auto* db = qobject_cast<TDBEdit*>(edit)) db->DataLink().Reset();
        return QObject::eventFilter(o, e);
    }
    Leave(edit);
    return QObject::eventFilter(o, e);
}

// ---------------------------------------------------------------------------------------
// Jumper dialog

TPaKnPara::TPaKnPara(QWidget* owner, TDM_PaKn* module, int mode) : TAk_dialog(owner), Module(module), Mode(mode)
{
    // Mode is 0 for a new jumper, 1 for an existing one and 2 for a copy, as TPaKnDlg passes it.
    // In modes 0 and 2 the jumper and rate rules run even when their field was not touched; in
    // mode 1 they need a change.
    setObjectName(QStringLiteral("TPaKnPara"));
    setWindowTitle(QStringLiteral("Vložení/Oprava parašutisty"));
    Rules = new TParaRules(this);
    QGridLayout* g = ParaGrid(ClientArea());
    TDataSource* ds = module->DS_Para;
    int row = 0;
    const auto label = [&](const char* text, int r, int c) { g->addWidget(new QLabel(QString::fromUtf8(text), ClientArea()), r, c); };
    const auto buttonEdit = [&](const char* field, const char* name) {
        auto* b = new tButtonDBEdit(ClientArea());
        b->setObjectName(QString::fromLatin1(name));
        b->SetDataSource(ds);
        b->SetDataField(QString::fromLatin1(field));
        return b;
    };
    const auto edit = [&](const char* field, const char* name) {
        auto* e = new TDBEdit(ClientArea());
        e->setObjectName(QString::fromLatin1(name));
        e->SetDataSource(ds);
        e->SetDataField(QString::fromLatin1(field));
        return e;
    };
    const auto text = [&](const char* field) {
        auto* t = new TDBText(ClientArea());
        t->SetDataSource(ds);
        t->SetDataField(QString::fromLatin1(field));
        return t;
    };
    label("Parašutista", row, 0);
    bdedtIndx = buttonEdit("Indx", "bdedtIndx");
    g->addWidget(bdedtIndx, row, 1);
    dtxtIndxOzn = text("IndxOzn");
    g->addWidget(dtxtIndxOzn, row++, 2, 1, 2);
    label("Úkol", row, 0);
    dedtUkol = edit("Ukol", "dedtUkol");
    g->addWidget(dedtUkol, row, 1);
    label("Výška seskoku", row, 2);
    dedtVyska = edit("Vyska", "dedtVyska");
    g->addWidget(dedtVyska, row++, 3);
    label("Ceník seskoků", row, 0);
    bdedtCenik = buttonEdit("Cenik", "bdedtCenik");
    g->addWidget(bdedtCenik, row++, 1);
    label("Sazba", row, 0);
    bdedtSazba = buttonEdit("Sazba", "bdedtSazba");
    g->addWidget(bdedtSazba, row, 1);
    label("Název sazby", row, 2);
    dtxtSazNazev = text("SazNazev");
    g->addWidget(dtxtSazNazev, row++, 3);
    label("Za let. hod.", row, 0);
    dedtSazLetH = edit("SazLetH", "dedtSazLetH");
    g->addWidget(dedtSazLetH, row, 1);
    label("Za start", row, 2);
    dedtSazStart = edit("SazStart", "dedtSazStart");
    g->addWidget(dedtSazStart, row++, 3);
    label("Za moto hod.", row, 0);
    dedtSazMotH = edit("SazMotH", "dedtSazMotH");
    g->addWidget(dedtSazMotH, row, 1);
    label("Poč. minut letu", row, 2);
    dedtPocMinut = edit("PocMinut", "dedtPocMinut");
    dedtPocMinut->setReadOnly(true);
    g->addWidget(dedtPocMinut, row++, 3);
    label("Sazba DPH", row, 0);
    dedtSazbaDPH = edit("SazbaDPH", "dedtSazbaDPH");
    dedtSazbaDPH->setReadOnly(true);
    g->addWidget(dedtSazbaDPH, row, 1);
    label("Cena seskoku", row, 2);
    dedtCena = edit("Cena", "dedtCena");
    g->addWidget(dedtCena, row++, 3);
    label("Za seskok", row, 0);
    dedtZaSesk = edit("ZaSesk", "dedtZaSesk");
    g->addWidget(dedtZaSesk, row, 1);
    label("Příjemce za seskok", row, 2);
    bdedtIndxZaSesk = buttonEdit("IndxZaSesk", "bdedtIndxZaSesk");
    g->addWidget(bdedtIndxZaSesk, row++, 3);
    dtxtIndxZaSeskOzn = text("IndxZaSeskOzn");
    g->addWidget(dtxtIndxZaSeskOzn, row++, 3);
    dchbVDanDokl = new TDBCheckBox(ClientArea());
    dchbVDanDokl->setText(QStringLiteral("Vn. daň. dokl."));
    dchbVDanDokl->SetDataSource(ds);
    dchbVDanDokl->SetDataField(QStringLiteral("VDanDokl"));
    g->addWidget(dchbVDanDokl, row, 0);
    dchbFakturace = new TDBCheckBox(ClientArea());
    dchbFakturace->setObjectName(QStringLiteral("dchbFakturace"));
    dchbFakturace->setText(QStringLiteral("Fakturace"));
    dchbFakturace->SetDataSource(ds);
    dchbFakturace->SetDataField(QStringLiteral("Fakturace"));
    g->addWidget(dchbFakturace, row, 1);
    label("Číslo faktury", row, 2);
    dedtCisFakt = edit("CisFakt", "dedtCisFakt");
    g->addWidget(dedtCisFakt, row++, 3);
    // shares
    const auto plain = [&](const char* name, bool readOnly) {
        // These edits have no data source. ShowShares() fills them from the module's shares, and
        // the rules or DoValidate() carry their text back.
        auto* e = new QLineEdit(ClientArea());
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        return e;
    };
    // a share block: the share and what it pays, then the payer with its chooser and name
    const auto shareBlock = [&](const char* shareCaption, const char* paysCaption, const char* payerCaption,
                                QLineEdit*& share, QLineEdit*& pays, QLineEdit*& payer, QLabel*& payerName,
                                const char* names[3], bool readOnly) {
        label(shareCaption, row, 0);
        share = plain(names[0], readOnly);
        g->addWidget(share, row, 1);
        label(paysCaption, row, 2);
        pays = plain(names[1], readOnly);
        g->addWidget(pays, row++, 3);
        label(payerCaption, row, 0);
        // The payer stays editable even in a block whose share and amount are read only.
        payer = plain(names[2], false);
        auto* button = new QToolButton(ClientArea());
        button->setText(QStringLiteral("..."));
        auto* h = new QHBoxLayout;
        h->addWidget(payer);
        h->addWidget(button);
        g->addLayout(h, row, 1);
        payerName = new QLabel(ClientArea());
        g->addWidget(payerName, row++, 2, 1, 2);
        // Here payer refers to the member pointer that the caller passed in, so the captured
        // reference stays valid after this helper returns. Passing a local pointer instead would
        // leave it dangling by the time the button is clicked.
        connect(button, &QToolButton::clicked, this, [this, &payer] { ChooseAccountInto(payer, 0); });
    };
    const char* pilotNames[3] = {"edtPodilPilot", "edtHradiPilot", "edtPlatcePilot"};
    shareBlock("Podíl za pilota", "Hradí pilot", "Plátce za pilota", edtPodilPilot, edtHradiPilot, edtPlatcePilot,
               lblPlatcePilotOzn, pilotNames, false);
    const char* paraNames[3] = {"edtPodilPara", "edtHradiPara", "edtPlatcePara"};
    // The user enters the pilot's part only. The jumper's share and amount are read back from the
    // module after Complete() has run, which is why both edits are read only.
    shareBlock("Podíl za para", "Hradí parašutista", "Plátce za parašutistu", edtPodilPara, edtHradiPara,
               edtPlatcePara, lblPlatceParaOzn, paraNames, true);
    label("Poznámka", row, 0);
    dmemPoznamka = new TDBMemo(ClientArea());
    dmemPoznamka->SetDataSource(ds);
    dmemPoznamka->SetDataField(QStringLiteral("Poznamka"));
    dmemPoznamka->setMaximumHeight(60);
    g->addWidget(dmemPoznamka, row++, 1, 1, 3);

    bdedtIndx->OnButtonClick = [this](tButtonDBEdit&) { ChooseAccountInto(bdedtIndx->Edit(), 0); };
    bdedtIndxZaSesk->OnButtonClick = [this](tButtonDBEdit&) { ChooseAccountInto(bdedtIndxZaSesk->Edit(), 0); };
    bdedtCenik->OnButtonClick = [this](tButtonDBEdit&) { RunShowingErrors([this] { ChoosePriceList(); }); };
    bdedtSazba->OnButtonClick = [this](tButtonDBEdit&) { RunShowingErrors([this] { ChooseRate(); }); };
    // textEdited is emitted for typing but not for setText(), so the refresh in ShowShares() does
    // not raise these flags. Code that sets a value for the user has to raise the flag itself, as
    // ChoosePriceList() does.
    connect(edtPodilPilot, &QLineEdit::textEdited, this, [this] { PercentChanged = true; });
    connect(edtHradiPilot, &QLineEdit::textEdited, this, [this] { AmountChanged = true; });
    connect(dedtVyska, &QLineEdit::textEdited, this, [this] { HeightChanged = true; });
    connect(bdedtCenik->Edit(), &QLineEdit::textEdited, this, [this] { ListChanged = true; });
    connect(dchbFakturace, &QCheckBox::toggled, this, [this](bool on) {
        dedtCisFakt->setEnabled(on && !Module->IsBilled());
        // The box is bound to data and can also toggle while a row is merely being displayed. The
        // state test keeps that from writing to a record in browse state, and the null test avoids
        // changing a number that is already empty.
        if (!on && Module->T_Para->State() != dsBrowse && !Module->T_Para->FieldByName("CisFakt").IsNull())
            Module->T_Para->FieldByName("CisFakt").Clear();
    });

    const auto jumperRule = [this] {
        // An existing jumper is left alone unless the index was really changed, so tabbing through
        // the dialog does not recompute a stored record.
        if (!bdedtIndx->HasChanged && Mode == 1) return;
        bdedtIndx->HasChanged = false;
        try {
            Module->JumperChanged();
        } catch (const EChargeNotFound&) {
            QTimer::singleShot(0, bdedtSazba->Edit(), [this] { bdedtSazba->Edit()->setFocus(); });
            throw;
        }
    };
    Rules->OnLeave(bdedtIndx->Edit(), jumperRule);
    Rules->OnLeave(bdedtSazba->Edit(), [this] {
        if (!bdedtSazba->HasChanged && Mode == 1) return;
        bdedtSazba->HasChanged = false;
        Module->JumperRateChanged();
    });
    Rules->OnLeave(dedtVyska, [this] {
        if (!HeightChanged) return;
        // Cleared before the call, so if the module refuses the height the rule does not run again
        // until the text is edited once more.
        HeightChanged = false;
        Module->HeightChanged();
    });
    // The three rate values have no flag for a change: RateValuesChanged() runs each time one of
    // them is left.
    for (TDBEdit* e : {dedtSazLetH, dedtSazStart, dedtSazMotH}) Rules->OnLeave(e, [this] { Module->RateValuesChanged(); });
    Rules->OnLeave(bdedtCenik->Edit(), [this] {
        if (!ListChanged) return;
        ListChanged = false;
        Module->PriceListChanged();
    });
    Rules->OnLeave(edtPodilPilot, [this] {
        // The edit shows a rounded text, so parsing it back without a change would alter the
        // share: 33.33333 is shown as "33,333" and would be stored as 33.333. The amount below is
        // guarded in the same way.
        if (!PercentChanged) return;
        PercentChanged = false;
        Module->GetShare(TBPayments::Pilot).SetPercent(ParaParsePercent(edtPodilPilot->text()));
        Module->Shares()->Complete();
    });
    Rules->OnLeave(edtHradiPilot, [this] {
        if (!AmountChanged) return;
        AmountChanged = false;
        Module->GetShare(TBPayments::Pilot).SetAmount(ParaParseAmount(edtHradiPilot->text()));
        // The pilot's part can be given as a percentage or as an amount. Either one is set on the
        // pilot's share first, then Complete() is called so that the shares agree again before
        // ShowShares() displays them.
        Module->Shares()->Complete();
    });
    for (QLineEdit* e : {edtPlatcePilot, edtPlatcePara})
        Rules->OnLeave(e, [e] {
            // Only the text is normalised here. The payers reach the module when DoValidate()
            // hands both texts to CheckJumper().
            if (!e->text().trimmed().isEmpty()) e->setText(PadAccountIndex(e->text().trimmed()));
        });
    Rules->AfterRule = [this] { ShowShares(); };
    SetOKEnabled(module->CanModify());
    resize(620, 520);
}

QString TPaKnPara::AccountName(const QString& index) const
{
    QString name;
    // An empty index or a module without a pilot chooser gives an empty name, which clears the
    // label beside the payer.
    if (!index.trimmed().isEmpty() && Module->PilotChooser()) Module->PilotChooser()->FindAccountName(index.trimmed(), name);
    return name;
}

void TPaKnPara::ShowShares()
{
    // Runs on show and after each rule. A field that has the focus is skipped, so a refresh does
    // not overwrite what the user is typing.
    if (!Module->Shares()) return;
    TBPayment& pilot = Module->GetShare(TBPayments::Pilot);
    TBPayment& para = Module->GetShare(TBPayments::Jumper);
    if (!edtPodilPilot->hasFocus()) edtPodilPilot->setText(ParaPercentText(pilot.GetPercent()));
    if (!edtHradiPilot->hasFocus()) edtHradiPilot->setText(ParaMoneyText(pilot.GetAmount()));
    edtPodilPara->setText(ParaPercentText(para.GetPercent()));
    edtHradiPara->setText(ParaMoneyText(para.GetAmount()));
    // The jumper's payer follows the module, but only when the module has one, so an account typed
    // by hand is not wiped by an empty value. The pilot's payer is not touched here; showEvent()
    // loads it once.
    if (!edtPlatcePara->hasFocus() && !para.GetAccount().isEmpty()) edtPlatcePara->setText(para.GetAccount());
    lblPlatcePilotOzn->setText(AccountName(edtPlatcePilot->text()));
    lblPlatceParaOzn->setText(AccountName(edtPlatcePara->text()));
    const bool list = !Module->T_Para->FieldByName("Cenik").AsString().trimmed().isEmpty();
    // The price of the jump can be typed only when a price list is chosen; without one the field
    // is read only.
    dedtCena->setReadOnly(!list);
}

void TPaKnPara::showEvent(QShowEvent* e)
{
    TAk_dialog::showEvent(e);
    // Each showing starts with no pending change. Otherwise a flag raised earlier would make a
    // rule recompute an existing jumper when an untouched field is left.
    bdedtIndx->HasChanged = false;
    bdedtSazba->HasChanged = false;
    PercentChanged = AmountChanged = HeightChanged = ListChanged = false;
    if (Module->Shares()) {
        // Loaded before ShowShares(), which looks up the two payer names from the texts of these
        // edits.
        edtPlatcePilot->setText(Module->GetShare(TBPayments::Pilot).GetAccount());
        edtPlatcePara->setText(Module->GetShare(TBPayments::Jumper).GetAccount());
    }
    ShowShares();
    const bool billed = Module->IsBilled();
    dchbFakturace->setEnabled(!billed);
    // The invoice number can be edited only if the jumper is not billed yet and invoicing is
    // switched on, the same condition the check box handler applies later.
    dedtCisFakt->setEnabled(!billed && Module->T_Para->FieldByName("Fakturace").AsBoolean());
    bdedtIndx->Edit()->setFocus();
}

void TPaKnPara::ChooseAccountInto(QWidget* edit, int kind)
{
    Q_UNUSED(kind);
    RunShowingErrors([&] {
        const QString index = ChooseAccountIndex(Module, this, std::make_unique<TDM_NabPilot>());
        if (index.isEmpty()) return;
        // This test has to come first: a TDBEdit is a QLineEdit too, and the plain branch would
        // set its text without telling the data link.
        if (auto* e = qobject_cast<TDBEdit*>(edit)) {
            // Edit() puts the record into edit state and Modified() marks the new text as pending.
            // Without both, Leave() would not see anything to write and the chosen account would
            // stay only on the screen.
            e->DataLink().Edit();
            e->setText(index);
            e->DataLink().Modified();
            if (e == bdedtIndx->Edit()) bdedtIndx->HasChanged = true;
            e->setFocus();
            Rules->Leave(e);
            if (e == bdedtIndxZaSesk->Edit()) {
                // The recipient's edit has no rule of its own, but choosing a recipient has to
                // recompute the jumper. The flag is raised because in mode 1 the jumper rule would
                // otherwise return at once.
                bdedtIndx->HasChanged = true;
                Rules->Leave(bdedtIndx->Edit());
            }
        } else if (auto* l = qobject_cast<QLineEdit*>(edit)) {
            l->setText(index);
            Rules->Leave(l);
        }
    });
}

void TPaKnPara::ChoosePriceList()
{
    QString chosen;
    if (!RunPriceListView(this, *Module->GetPriceList(), &chosen)) return;
    Module->T_Para->FieldByName("Cenik").SetAsString(chosen);
    // The list was written straight to the data field, so no textEdited arrived; without the flag
    // the price list rule would do nothing.
    ListChanged = true;
    Rules->Leave(bdedtCenik->Edit());
}

void TPaKnPara::ChooseRate()
{
    RunCodeListChooser<TSprSaz>(Module->Engine, [&](TSprSaz& list) {
        // An empty or closed rate list has no current row to read, so the field keeps its value.
        if (!list.Table1->Active() || list.Table1->IsEmpty()) return;
        Module->T_Para->FieldByName("Sazba").SetAsString(list.Table1->FieldByName(QStringLiteral("Oznaceni")).AsString());
        bdedtSazba->HasChanged = true;
    });
    // Runs whether or not a rate was picked. For an existing jumper the rule then returns at once,
    // as HasChanged was not raised; for a new or copied one the rate is recomputed.
    Rules->Leave(bdedtSazba->Edit());
}

void TPaKnPara::DoValidate()
{
    // The field being typed in may not have lost the focus yet, so its text is written to the
    // record before the check. This covers the edits inside the button edits too, as
    // findChildren() searches all levels. No rules are run here.
    for (QWidget* w : findChildren<TDBEdit*>())
        if (auto* e = static_cast<TDBEdit*>(w); e->DataLink().IsModified() && e->DataLink().Editing()) e->DataLink().UpdateRecord();
    QString focus;
    try {
        Module->CheckJumper(edtPlatcePilot->text(), edtPlatcePara->text(), focus);
    } catch (...) {
        // CheckJumper() names the offending field in focus before it throws. "Vyska" leads to the
        // jump height, for example, and a name that is not listed, or none, leads to the price.
        QWidget* target = focus == QLatin1String("PodilPilot") ? static_cast<QWidget*>(edtPodilPilot)
                          : focus == QLatin1String("Indx")     ? bdedtIndx->Edit()
                          : focus == QLatin1String("Vyska")    ? static_cast<QWidget*>(dedtVyska)
                          : focus == QLatin1String("Sazba")    ? bdedtSazba->Edit()
                          : focus == QLatin1String("IndxZaSesk") ? bdedtIndxZaSesk->Edit()
                                                               : static_cast<QWidget*>(dedtCena);
        // Delayed until control is back in the event loop, so the focus is set after the exception
        // has left this method.
        QTimer::singleShot(0, target, [target] { target->setFocus(); });
        throw;
    }
    // Read from the module after the check has passed. The drop dialog keeps it and offers it as
    // the pilot's payer for the next new jumper.
    PilotPayer = Module->GetShare(TBPayments::Pilot).GetAccount();
}

void TPaKnPara::DoCommit()
{
    // Posting and closing move the focus; with the rules still on, a field left on the way could
    // recompute or change the record being saved.
    Rules->Enabled = false;
    try {
        Module->PostJumper();
    } catch (...) {
        Rules->Enabled = true;
        // If the failed post left the row in browse state, it is reopened so the user can correct
        // it and try again. An error from reopening is swallowed, because the one to report is the
        // posting error rethrown below.
        if (Module->T_Para->State() == dsBrowse && !Module->T_Para->IsEmpty()) {
            try { Module->EditJumper(); } catch (...) {}
        }
        throw;
    }
}

void TPaKnPara::DoCancel()
{
    // The rules go off first, so the loss of focus while closing cannot run one on a record that
    // has been cancelled.
    Rules->Enabled = false;
    Module->CancelJumper();
}

// ---------------------------------------------------------------------------------------
// Drop dialog

TPaKnDlg::TPaKnDlg(QWidget* owner) : TDataDlg(owner)
{
    setObjectName(QStringLiteral("TPaKnDlg"));
    setWindowTitle(QStringLiteral("Vložení/Oprava výsadku"));
    lblKey->setText(QStringLiteral("Číslo dokladu"));
    dedtKey->SetDataField(QStringLiteral("CisDokl"));
    Rules = new TParaRules(this);
    QGridLayout* g = ParaGrid(ClientArea());
    // Goes on below the rows that the base dialog has already placed in the grid.
    int row = g->rowCount();
    const auto label = [&](const char* text, int r, int c) { g->addWidget(new QLabel(QString::fromUtf8(text), ClientArea()), r, c); };
    const auto edit = [&](const char* field, const char* name) {
        auto* e = new TDBEdit(ClientArea());
        e->setObjectName(QString::fromLatin1(name));
        e->SetDataSource(DS_Master);
        e->SetDataField(QString::fromLatin1(field));
        return e;
    };
    label("Datum", row, 0);
    bdedtDatum = new tButtonDBEdit(ClientArea());
    bdedtDatum->setObjectName(QStringLiteral("bdedtDatum"));
    bdedtDatum->SetDataSource(DS_Master);
    bdedtDatum->SetDataField(QStringLiteral("Datum"));
    g->addWidget(bdedtDatum, row++, 1);
    label("Imatrikulace", row, 0);
    bdedtImatrikulace = new tButtonDBEdit(ClientArea());
    bdedtImatrikulace->setObjectName(QStringLiteral("bdedtImatrikulace"));
    bdedtImatrikulace->SetDataSource(DS_Master);
    bdedtImatrikulace->SetDataField(QStringLiteral("Imatrikulace"));
    g->addWidget(bdedtImatrikulace, row, 1);
    label("Typ", row, 2);
    lblTyp = new QLabel(ClientArea());
    g->addWidget(lblTyp, row++, 3);
    label("Číslo dokladu letu", row, 0);
    edtCisDoklMoKn = new QLineEdit(ClientArea());
    edtCisDoklMoKn->setObjectName(QStringLiteral("edtCisDoklMoKn"));
    edtCisDoklMoKn->setReadOnly(true);
    g->addWidget(edtCisDoklMoKn, row++, 1);
    label("Čas startu", row, 0);
    dedtCasStartu = edit("CasStartu", "dedtCasStartu");
    g->addWidget(dedtCasStartu, row, 1);
    label("Čas přist.", row, 2);
    dedtCasPrist = edit("CasPrist", "dedtCasPrist");
    g->addWidget(dedtCasPrist, row++, 3);
    label("Čas letu", row, 0);
    dedtCasLetu = edit("CasLetu", "dedtCasLetu");
    g->addWidget(dedtCasLetu, row, 1);
    label("P.startů", row, 2);
    dedtPocStartu = edit("PocStartu", "dedtPocStartu");
    g->addWidget(dedtPocStartu, row++, 3);
    label("Počet Mhod", row, 0);
    dedtPocMHod = edit("PocMHod", "dedtPocMHod");
    g->addWidget(dedtPocMHod, row++, 1);
    grdPara = new TDBGrid(ClientArea());
    grdPara->setObjectName(QStringLiteral("grdPara"));
    // A jumper is changed through the jumper dialog, where the rules and checks run, and not by
    // typing into a cell.
    grdPara->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPara->horizontalHeader()->setStretchLastSection(true);
    grdPara->setMinimumHeight(160);
    auto* buttons = new QVBoxLayout;
    btnVlozit = new QPushButton(QStringLiteral("Vložit"), ClientArea());
    btnOpravit = new QPushButton(QStringLiteral("Opravit"), ClientArea());
    btnKopirovat = new QPushButton(QStringLiteral("Kopírovat"), ClientArea());
    btnVyjmout = new QPushButton(QStringLiteral("Vyjmout"), ClientArea());
    for (auto [b, name] : {std::pair{btnVlozit, "btnVlozit"}, std::pair{btnOpravit, "btnOpravit"},
                           std::pair{btnKopirovat, "btnKopirovat"}, std::pair{btnVyjmout, "btnVyjmout"}}) {
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog Enter presses an auto-default button, so without this Enter in a field could
        // insert or remove a jumper.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    g->addWidget(grdPara, row, 0, 1, 4);
    g->addLayout(buttons, row++, 4);
    // row was already advanced, so row - 1 is the row of the jumper grid; it takes all the spare
    // height when the window grows.
    g->setRowStretch(row - 1, 1);
    label("Poznámka", row, 0);
    dmemPoznamka = new TDBMemo(ClientArea());
    dmemPoznamka->SetDataSource(DS_Master);
    dmemPoznamka->SetDataField(QStringLiteral("Poznamka"));
    dmemPoznamka->setMaximumHeight(50);
    g->addWidget(dmemPoznamka, row++, 1, 1, 3);

    // An exception must not escape from a slot into Qt's event loop, so each handler runs inside
    // RunShowingErrors().
    connect(btnVlozit, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnVlozitClick(); }); });
    connect(btnOpravit, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnOpravitClick(); }); });
    connect(btnKopirovat, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnKopirovatClick(); }); });
    connect(btnVyjmout, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnVyjmoutClick(); }); });
    connect(grdPara, &QAbstractItemView::doubleClicked, this, [this] { RunShowingErrors([this] { btnOpravitClick(); }); });
    bdedtImatrikulace->OnButtonClick = [this](tButtonDBEdit&) {
        RunShowingErrors([this] {
            if (!Drop()) return;
            const QString index = ChooseAccountIndex(Drop(), this, std::make_unique<TParaAircraftList>());
            if (index.isEmpty()) return;
            Drop()->T_Master->FieldByName("Imatrikulace").SetAsString(index);
            // Runs the same check as after typing a registration, and AfterRule then refreshes the
            // type label.
            Rules->Leave(bdedtImatrikulace->Edit());
        });
    };
    bdedtDatum->OnButtonClick = [this](tButtonDBEdit&) {
        RunShowingErrors([this] {
            if (!Drop()) return;
            TField& f = Drop()->T_Master->FieldByName("Datum");
            // A date still only in the edit box is written to the field first, so the working date
            // is taken from what the user sees. An empty date leaves the working date as it is.
            if (bdedtDatum->Edit()->DataLink().IsModified()) bdedtDatum->Edit()->DataLink().UpdateRecord();
            if (!f.IsNull() && WorkingDate) WorkingDate->SetDate(f.AsDateTime().date());
        });
    };
    Rules->OnLeave(bdedtImatrikulace->Edit(), [this] {
        const QString reg = Drop()->T_Master->FieldByName("Imatrikulace").AsString().trimmed();
        if (!reg.isEmpty()) Drop()->AircraftChooser()->CheckAircraft(reg);
    });
    // All three texts are passed on each time, whichever field was left, so the module can work
    // out the missing or dependent one from the others.
    const auto times = [this] {
        Drop()->CompleteDropTimes(dedtCasStartu->text(), dedtCasPrist->text(), dedtCasLetu->text());
    };
    Rules->OnLeave(dedtCasStartu, times);
    Rules->OnLeave(dedtCasPrist, times);
    Rules->OnLeave(dedtCasLetu, [this, times] {
        // The times are completed before repricing, so the jumpers are priced with the new flight
        // time. Leaving the start or landing time alone does not reprice them.
        times();
        Drop()->RepriceJumpers();
    });
    for (TDBEdit* e : {dedtPocStartu, dedtPocMHod}) Rules->OnLeave(e, [this] { Drop()->RepriceJumpers(); });
    Rules->AfterRule = [this] { UpdateType(); };
    resize(760, 560);
}

TPaKnDlg::~TPaKnDlg()
{
    // The callback captures this dialog, and the module may outlive it, as in
    // OpenDropFromFlight(). Left in place, the next post would call into a destroyed object.
    if (Drop()) Drop()->SetBeforePostEvent({});
}

TDM_PaKn* TPaKnDlg::Drop() const { return qobject_cast<TDM_PaKn*>(DataModule()); }

void TPaKnDlg::SetDataModule(TDM_Main* module)
{
    TDataDlg::SetDataModule(module);
    if (!Drop()) return;
    grdPara->SetDataSource(Drop()->DS_Para);
    Drop()->SetBeforePostEvent([this](TDataSet&) {
        // The fields are checked only for posts made while the dialog is on screen; a post from
        // code with the dialog hidden goes through without this check.
        if (isVisible()) Drop()->CheckDropFields();
    });
}

void TPaKnDlg::UpdateType()
{
    if (!Drop()) return;
    QString name;
    const QString reg = Drop()->T_Master->FieldByName("Imatrikulace").AsString().trimmed();
    if (!reg.isEmpty()) {
        // A type is matched on both its index and its creation value, so the index alone does not
        // decide. No matching aircraft or an empty name leaves the label blank.
        engine::Cursor c = Drop()->ModuleDatabase().Query(
            QStringLiteral("SELECT T.Nazev FROM Letadla L INNER JOIN TypyLtd T ON (T.\"Index\" = L.Typ AND T.Vytvoreno = L.TypVytvoreno) "
                           "WHERE L.Imatrikulace = :I"),
            {{QStringLiteral("I"), reg}});
        if (c.Next() && !c.IsNull(0)) name = c.Text(0).trimmed();
    }
    lblTyp->setText(name);
}

void TPaKnDlg::showEvent(QShowEvent* e)
{
    TDataDlg::showEvent(e);
    TDM_PaKn* m = Drop();
    if (!m) return;
    const QString motor = m->GetMotorFlight();
    // The drop's own flight number comes first; a drop without one shows the current document
    // number of the motor book, if the module has that book.
    edtCisDoklMoKn->setText(motor.isEmpty() && m->MotorBook() ? m->MotorBook()->T_Master->FieldByName("CisDokl").AsString() : motor);
    const bool editing = fGetOperation() == opEdit;
    // The flight's data is locked when the drop is shared, and also when an existing drop already
    // carries a flight number. A new drop that is not shared stays editable even if it has a
    // flight number.
    const bool editable = editing ? motor.isEmpty() && !m->IsShared() : !m->IsShared();
    for (QWidget* w : std::initializer_list<QWidget*>{bdedtDatum, bdedtImatrikulace, dedtCasStartu, dedtCasPrist, dedtCasLetu,
                                                     dedtPocStartu, dedtPocMHod})
        w->setEnabled(editable);
    const bool canModify = m->CanModify();
    for (QPushButton* b : {btnVlozit, btnOpravit, btnKopirovat, btnVyjmout}) b->setEnabled(canModify);
    // The payer offered for the next jumper is remembered only while the dialog stays open, so it
    // does not carry over to another drop.
    PilotPayer.clear();
    UpdateType();
    // A disabled edit cannot take the focus, so with locked flight data the dialog starts on the
    // insert button.
    if (editable) bdedtDatum->Edit()->setFocus();
    else btnVlozit->setFocus();
}

int TPaKnDlg::ShowJumper(int mode)
{
    // The caller must already have inserted, opened or copied the jumper row, as the dialog edits
    // the module's current one. RunJumperDialog, when set, replaces the modal run and has to
    // return a dialog result.
    TPaKnPara dlg(this, Drop(), mode);
    const int result = RunJumperDialog ? RunJumperDialog(dlg) : dlg.Execute();
    if (result == QDialog::Accepted) PilotPayer = dlg.PilotPayer;
    return result;
}

void TPaKnDlg::btnVlozitClick()
{
    TDM_PaKn* m = Drop();
    // The document number may still be only in the edit box, and posting the drop next would miss
    // it.
    if (dedtKey->DataLink().IsModified()) dedtKey->DataLink().UpdateRecord();
    PostInsertedMaster(); // the drop's number first: a clash is told as the number's
    m->InsertJumper();
    // Offers the payer of the last accepted jumper, so it need not be typed for each one. A shared
    // drop does not get this default.
    if (!m->IsShared() && !PilotPayer.isEmpty()) m->GetShare(TBPayments::Pilot).SetAccount(PilotPayer);
    ShowJumper(0);
}

void TPaKnDlg::btnOpravitClick()
{
    TDM_PaKn* m = Drop();
    if (m->T_Para->IsEmpty()) return;
    m->EditJumper();
    ShowJumper(1);
}

void TPaKnDlg::btnKopirovatClick()
{
    TDM_PaKn* m = Drop();
    if (m->T_Para->IsEmpty()) return;
    m->CopyJumper();
    // The copied row exists before the dialog opens. On cancel the dialog first drops its edits
    // through CancelJumper(), then the row itself is deleted here.
    if (ShowJumper(2) != QDialog::Accepted) {
        // Cancel leaves no copy behind
        m->DeleteJumper();
    }
}

void TPaKnDlg::btnVyjmoutClick()
{
    TDM_PaKn* m = Drop();
    if (m->T_Para->IsEmpty()) return;
    if (AskYesNo(QString::fromUtf8(SDeleteItemQuestion))) m->DeleteJumper();
}

void TPaKnDlg::DoCommit()
{
    try {
        TDataDlg::DoCommit();
    } catch (const EChargeNotFound&) {
        // No charge was found for the drop, so the user is led to the aircraft registration. The
        // exception goes on to the caller, which still has to treat the commit as failed.
        QTimer::singleShot(0, bdedtImatrikulace->Edit(), [this] { bdedtImatrikulace->Edit()->setFocus(); });
        throw;
    }
}

TDataDlgClass DropDialogClass()
{
    return [](QWidget* owner) -> TDataDlg* { return new TPaKnDlg(owner); };
}

// ---------------------------------------------------------------------------------------
// Filter

TPaknFlt::TPaknFlt(QWidget* owner, TSearchConditions* conditions, TDM_PaKn* module) : TFilter(owner)
{
    setWindowTitle(QStringLiteral("Filtr"));
    resize(640, 420);
    fSetSearchConditions(conditions);
    TPanelsMother* m = objMainPanel;
    // Ties a panel to its table field before handing it to the main panel, and returns it with its
    // own type, so that a chooser can be attached to its edit.
    const auto add = [m](auto* p, TField* f) {
        p->SetField(f);
        m->AddPanel(p);
        return p;
    };
    TTableCopy& t = *module->T_Master;
    add(new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_CisDokl")), t.FindField(QStringLiteral("CisDokl")));
    add(new TQueryPanel_date(nullptr, QStringLiteral("querypanel_date1")), t.FindField(QStringLiteral("Datum")));
    add(new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_Imatrikulace")), t.FindField(QStringLiteral("Imatrikulace")));
    add(new TQueryPanel_intervaltime(nullptr, QStringLiteral("QueryPanel_CasLetu")), t.FindField(QStringLiteral("CasLetu")));
    // The jumper and price list conditions use fields of T_Para, while those above use the drop's
    // own table, so one filter can combine both.
    auto* jumper = add(new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_Indx")), module->T_Para->FindField(QStringLiteral("Indx")));
    jumper->Edit->OnButtonClick = [this, jumper, module](tButtonEdit&) {
        RunShowingErrors([&] {
            const QString index = ChooseAccountIndex(module, this, std::make_unique<TDM_NabPilot>());
            // An empty index means nothing was chosen, and the condition already typed is kept.
            if (!index.isEmpty()) jumper->Edit->SetText(index);
        });
    };
    auto* list = add(new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_Cenik")), module->T_Para->FindField(QStringLiteral("Cenik")));
    list->Edit->OnButtonClick = [this, list, module](tButtonEdit&) {
        RunShowingErrors([&] {
            QString chosen;
            if (RunPriceListView(this, *module->GetPriceList(), &chosen)) list->Edit->SetText(chosen);
        });
    };
}

TFilterClass DropFilterClass(TDM_PaKn* module)
{
    // The module is captured as a plain pointer, so it has to live as long as the returned
    // function and the filters made by it.
    return [module](QWidget* owner, TSearchConditions* conditions) -> QDialog* { return new TPaknFlt(owner, conditions, module); };
}

// ---------------------------------------------------------------------------------------
// List window

TPaKnView::TPaKnView(QWidget* parent) : TRecordView(parent)
{
    setObjectName(QStringLiteral("TPaKnView"));
    setWindowTitle(QStringLiteral("Para kniha"));
    resize(960, 560);
    btnVyuctovani = new QPushButton(QStringLiteral("Vyúčtování"), pnlMenu);
    btnVyuctovani->setObjectName(QStringLiteral("btnVyuctovani"));
    btnVyuctovani->setAutoDefault(false);
    btnVyuctovani->setMinimumWidth(96);
    // Placed before the last three items of the menu: with 8 items the index is 5.
    MenuLayout->insertWidget(MenuLayout->count() - 3, btnVyuctovani);
    connect(btnVyuctovani, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnVyuctovaniClick(); }); });
    mnuPrintList->setText(QStringLiteral("knihy"));
    pmnuPrintItem->setText(QStringLiteral("výsadku"));
    // The first argument of PrintDefault() tells the two actions apart: true prints the book,
    // false the drop. Drop() is tested on each click because the window may have no module of this
    // type.
    connect(mnuPrintList, &QAction::triggered, this, [this] { RunShowingErrors([this] { if (Drop()) Drop()->PrintDefault(true, nullptr); }); });
    connect(pmnuPrintItem, &QAction::triggered, this, [this] { RunShowingErrors([this] { if (Drop()) Drop()->PrintDefault(false, nullptr); }); });
}

TDM_PaKn* TPaKnView::Drop() const { return qobject_cast<TDM_PaKn*>(DataModule()); }

void TPaKnView::SetDataModule(TDM_Read* module)
{
    TRecordView::SetDataModule(module);
    // Worked out once, when the module is set, so OpenBilling has to be assigned before that or
    // the button stays disabled.
    btnVyuctovani->setEnabled(AccessRights().GetAccess(10) < 2 && OpenBilling != nullptr);
}

void TPaKnView::FormShow()
{
    TRecordView::FormShow();
    // The module asks through this callback and takes the answer from confirm. The lambda captures
    // nothing, so it stays valid even if the module outlives the window.
    if (TDM_PaKn* m = Drop())
        m->OnDeleteLinked = [](int, const QString& number, bool& confirm) {
            confirm = AskYesNo(Format(QString::fromUtf8(SParaDeleteLinkedQuestion), number));
        };
}

void TPaKnView::btnVyuctovaniClick()
{
    if (OpenBilling) OpenBilling(*this);
}

// ---------------------------------------------------------------------------------------
// From the flight dialog

void OpenDropFromFlight(TDM_Kniha& book, const TFlightBasic& flight)
{
    // For a book other than the motor book motor is null: the number stays empty, a new drop is
    // inserted and nothing is written back to the flight.
    auto* motor = qobject_cast<TDM_Mokn*>(&book);
    const QString number = motor ? motor->GetDropDocument() : QString();
    const TFurtherYearDatabase further(book.Engine, book.ModuleDatabaseName);
    auto drop = std::make_unique<TDM_PaKn>();
    // The engine, the database name and the choosers are set before DM_FinEvCreate(), so they are
    // already in place when the module sets itself up and opens its tables.
    drop->Engine = book.Engine;
    drop->ModuleDatabaseName = further.Name();
    drop->UseMotorBookChoosers(&book);
    drop->DM_FinEvCreate();
    drop->OpenMaster(false);
    // Closes the tables on every way out, exceptions included. It is declared after drop and
    // before the dialog, so the dialog goes first, then the tables close, then the module is
    // freed. Errors are swallowed because an exception leaving a destructor would end the program.
    struct C { TDM_PaKn* d; ~C() { try { d->CloseMaster(false); } catch (...) {} } } close{drop.get()};
    if (number.isEmpty()) drop->InsertRecord();
    else drop->EditByKey(number);
    const bool isNew = number.isEmpty();
    // Needs a current record, so it comes after the insert or the opening by number.
    drop->SetMotorFlight(flight);
    TPaKnDlg dlg;
    dlg.SetDataModule(drop.get());
    int result = QDialog::Rejected;
    if (TaskManager) {
        TaskManager->SetTempAgenda(8);
        // A local object, so the previous agenda comes back even if the dialog throws.
        struct A { ~A() { TaskManager->RestoreAgenda(); } } restore;
        result = dlg.Execute();
    } else {
        result = dlg.Execute();
    }
    if (result != QDialog::Accepted) return;
    // Only a new drop has to be linked to its flight. The flight is then marked as invoiced
    // through the parachute book; a drop that was linked earlier leaves these fields as they are.
    if (isNew && motor) {
        motor->LinkDrop(drop->T_Master->FieldByName("CisDokl").AsString());
        TField& f = [&]() -> TField& { return motor->T_Master->FieldByName("Fakturace"); }();
        f.SetAsBoolean(true);
        motor->T_Master->FieldByName("VDanDokl").SetAsBoolean(false);
        motor->T_Master->FieldByName("CisFakt").SetAsString(QStringLiteral("PARA kniha"));
    }
    // Comes last, so the snapshot includes the link and the billing fields set above.
    if (motor) motor->SnapshotFlight();
}

TDataDlgClass TDM_PaKn::GetDataDlgClass() { return DropDialogClass(); }

TFilterClass TDM_PaKn::GetFilterClass() { return DropFilterClass(this); }

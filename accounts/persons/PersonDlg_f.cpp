/*
 * Edits one person in a single form: the account, the person row, the check dates, four detail
 * lists and the login password. The constructor builds the controls, SetDataModule binds them, and
 * showEvent fills what no field feeds, such as rate names, flight totals and the remembered texts.
 * Leaving the rate or a membership date compares it with those texts and may recompute the work
 * obligation. ValidateRecord brings pending edits into the records, and PostRecord saves the login
 * before the account and removes a new login if the account fails.
 */
#include "accounts/persons/PersonDlg_f.h"
#include "accounts/accounts/KontoFlt_f.h"
#include "accounts/persons/PersonCodeLists_f.h"
#include "accounts/persons/Persons_DM.h"
#include "core/DBUser_DM.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Prompter.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include "framework/ModuleHooks.h"
#include "accounts/persons/PersonFlightTotals.h"
#include "accounts/persons/PersonsView_f.h"
#include "accounts/persons/PersonTexts.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace {
QPushButton* SmallButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // In a QDialog an auto-default button can be pressed by Enter in an edit; these must react to
    // a click alone.
    b->setAutoDefault(false);
    return b;
}

// The value chosen in a shared code-list window of agenda 13 (OK), empty otherwise.
template <class T> QString ChooseCode(QWidget* owner)
{
    // The window is shared, so it is released and not deleted. The return value is formed before
    // the guard runs, so SelectedValue is read while the window is still held.
    T* w = AcquireSingeltonForm<T>(owner, 13);
    struct R { TSingeltonForm* f; ~R() { ReleaseSingeltonForm(f); } } release{w};
    return w->exec() == QDialog::Accepted ? w->SelectedValue : QString();
}
} // namespace

TPersonRateChoosers& PersonRateChoosers()
{
    // Built on the first call, so code that installs the choosers finds it whatever the order in
    // which the program's statics are set up.
    static TPersonRateChoosers choosers;
    return choosers;
}

TPersonDlg::TPersonDlg(QWidget* owner) : TKontoDlg(owner)
{
    setWindowTitle(QStringLiteral("Vložení/Oprava dat"));
    lblName->setText(QStringLiteral("Příjmení"));
    QWidget* inner = ScrollBox->widget();
    // Names the field but sets no source; SetDataModule finds the edits under the scroll area and
    // binds them. A width of 0 leaves the edit free to grow.
    auto edit = [&](const char* field, const char* name, int width = 0) {
        auto* e = new TDBEdit(inner);
        e->setObjectName(QString::fromLatin1(name));
        e->SetDataField(QString::fromLatin1(field));
        if (width) e->setMaximumWidth(width);
        return e;
    };
    auto row = [&](const char* label, QWidget* w) { ScrollLayout->addRow(QString::fromUtf8(label), w); };
    auto pair = [&](QWidget* a, QWidget* b) {
        auto* box = new QWidget(inner);
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(a);
        l->addWidget(b, 1);
        return box;
    };

    dedtFirstName = edit("Jmeno", "dedtFirstName");
    // Goes to the top, above the base dialog's name row, which holds the surname here.
    ScrollLayout->insertRow(0, QStringLiteral("Jméno"), dedtFirstName);
    row("Titul", dedtTitul = edit("Titul", "dedtTitul", 90));
    row("Datum narození", dedtDatNar = edit("Dat_Nar", "dedtDatNar", 110));
    row("Místo Narození", dedtMisNar = edit("Mis_Nar", "dedtMisNar"));
    row("Číslo OP", dedtCOP = edit("COP", "dedtCOP", 150));
    row("Rodné Číslo", dedtROC = edit("ROC", "dedtROC", 150));
    row("Profese", dedtProfese = edit("Profese", "dedtProfese"));
    row("Zaměstnavatel", dedtZamestnav = edit("Zamestnav", "dedtZamestnav"));
    // The prefix edit gets a statement of its own because C++ fixes no order between the two
    // arguments of pair; this way it is made before the number edit.
    dedtTelZamPred = edit("Tel_Zam_Pred", "dedtTelZamPred", 60);
    row("Tel. zaměstnání 1", pair(dedtTelZamPred, dedtTelZam = edit("Tel_Zam", "dedtTelZam")));
    dedtTelZam2Pred = edit("Tel_Zam2_Pred", "dedtTelZam2Pred", 60);
    row("Tel. zaměstnání 2", pair(dedtTelZam2Pred, dedtTelZam2 = edit("Tel_Zam2", "dedtTelZam2")));
    dedtTelDomuPred = edit("Tel_Domu_Pred", "dedtTelDomuPred", 60);
    row("Telefon Domů", pair(dedtTelDomuPred, dedtTelDomu = edit("Tel_Domu", "dedtTelDomu")));
    dedtMobilPred = edit("Mobil_Pred", "dedtMobilPred", 60);
    row("Mobilní telefon", pair(dedtMobilPred, dedtMobil = edit("Mobil", "dedtMobil")));
    row("Bydliště - ulice", dedtBydUl = edit("Byd_Ul", "dedtBydUl"));
    row("Bydliště - město", dedtBydMes = edit("Byd_Mes", "dedtBydMes"));
    row("PSČ", dedtPsc = edit("Psc", "dedtPsc", 70));
    row("Doklad Přijetí", dedtDoklZal = edit("Dokl_Zal", "dedtDoklZal"));
    row("Doklad Odchodu", dedtDoklZrus = edit("Dokl_Zrus", "dedtDoklZrus"));
    dmemPozn = new TDBMemo(inner);
    dmemPozn->setObjectName(QStringLiteral("dmemPozn"));
    dmemPozn->SetDataField(QStringLiteral("Pozn"));
    dmemPozn->setMaximumHeight(60);
    row("Poznámka", dmemPozn);
    row("E-Mail", dedtEMail = edit("EMail", "dedtEMail"));
    row("Mobilní E-Mail", dedtMobilEMail = edit("MobilEMail", "dedtMobilEMail"));
    chkZalPlat = new TDBCheckBox(inner);
    chkZalPlat->setObjectName(QStringLiteral("chkZalPlat"));
    chkZalPlat->setText(QStringLiteral("Platí zálohově"));
    chkZalPlat->SetDataField(QStringLiteral("Zal_Plat"));
    row("", chkZalPlat);

    // Rates: typed, or chosen in the code lists the flights install.
    btnLetSaz = SmallButton(QStringLiteral("..."), QStringLiteral("btnLetSaz"), inner);
    btnClenSaz = SmallButton(QStringLiteral("..."), QStringLiteral("btnClenSaz"), inner);
    // Read once, while the dialog is built: a chooser installed later does not enable the button
    // of a dialog that already exists.
    btnLetSaz->setEnabled(bool(PersonRateChoosers().FlightRate));
    btnClenSaz->setEnabled(bool(PersonRateChoosers().MemberRate));
    // The label is passed by reference, so the call also fills the member that ShowRateNames
    // writes to.
    const auto rate = [&](TDBEdit* e, QPushButton* b, QLabel*& name, const char* objectName) {
        auto* box = new QWidget(inner);
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        name = new QLabel(inner);
        name->setObjectName(QString::fromLatin1(objectName));
        l->addWidget(e);
        l->addWidget(b);
        l->addWidget(name, 1);
        return box;
    };
    row("Letová sazba", rate(dedtLetSaz = edit("Let_Saz", "dedtLetSaz", 40), btnLetSaz, lblLetSazName, "lblLetSazName"));
    row("Členská sazba", rate(dedtClenSaz = edit("Clen_Saz", "dedtClenSaz", 40), btnClenSaz, lblClenSazName, "lblClenSazName"));
    dedtLetyPlati = edit("LetyPlati", "dedtLetyPlati", 70);
    btnLetyPlati = SmallButton(QStringLiteral("..."), QStringLiteral("btnLetyPlati"), inner);
    lblLetyPlatiName = new QLabel(inner);
    {
        auto* box = new QWidget(inner);
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(dedtLetyPlati);
        l->addWidget(btnLetyPlati);
        l->addWidget(lblLetyPlatiName, 1);
        row("Lety platí", box);
    }
    row("Prac. povinnost v tomto roce", dedtBrigHod = edit("Brig_hod", "dedtBrigHod", 90));
    row("Odpracováno z povinnosti hod.", dedtPovinSplnen = edit("PovinSplnenCelHod", "dedtPovinSplnen", 90));
    SetControlEditable(dedtPovinSplnen, false); // written by the work-hours closing
    edtRocniPovinnost = new QLineEdit(inner);
    edtRocniPovinnost->setObjectName(QStringLiteral("edtRocniPovinnost"));
    edtRocniPovinnost->setMaximumWidth(90);
    SetControlEditable(edtRocniPovinnost, false);
    row("Roční prac. povinnost", edtRocniPovinnost);
    chkClen = new TDBCheckBox(inner);
    chkClen->setObjectName(QStringLiteral("chkClen"));
    chkClen->setText(QStringLiteral("Člen klubu"));
    // Bound here because SetDataModule goes through the TDBEdit controls and does not touch this
    // box. It shows the account's membership mark and cannot be clicked.
    chkClen->SetDataSource(DS_Master);
    chkClen->SetDataField(QStringLiteral("Clen"));
    chkClen->setEnabled(false);
    row("", chkClen);

    // Detail grids, each with its buttons.
    auto group = [&](const char* title, TDBGrid*& grid, std::initializer_list<QPushButton**> buttons,
                     std::initializer_list<const char*> captions, std::initializer_list<const char*> names) {
        auto* box = new QGroupBox(QString::fromUtf8(title), inner);
        auto* l = new QHBoxLayout(box);
        grid = new TDBGrid(box);
        // Rows are changed through the buttons beside the grid, not by typing into cells.
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->setMinimumHeight(90);
        grid->setMaximumHeight(120);
        l->addWidget(grid, 1);
        auto* col = new QVBoxLayout;
        // Captions and names advance together with the buttons and have no end check, so the three
        // lists of a call must be equally long.
        auto c = captions.begin();
        auto n = names.begin();
        for (QPushButton** b : buttons) {
            *b = SmallButton(QString::fromUtf8(*c++), QString::fromLatin1(*n++), box);
            col->addWidget(*b);
        }
        col->addStretch(1);
        l->addLayout(col);
        ScrollLayout->addRow(box);
    };
    group("Průkazy způsobilosti a kvalifikace", grdPruk, {&btnPrukAdd, &btnPrukEdit, &btnPrukDelete},
          {"Přidat", "Opravit", "Vyjmout"}, {"btnPrukAdd", "btnPrukEdit", "btnPrukDelete"});
    group("Ostatní zařazení a kvalifikace", grdKvalif, {&btnKvalifAdd, &btnKvalifDelete}, {"Přidat", "Vyjmout"},
          {"btnKvalifAdd", "btnKvalifDelete"});
    group("Zařazení v odbornosti", grdOdbo, {&btnOdboAdd, &btnOdboDelete}, {"Přidat", "Vyjmout"},
          {"btnOdboAdd", "btnOdboDelete"});
    group("Typy členství", grdClenstvi, {&btnClenstviAdd, &btnClenstviDelete}, {"Přidat", "Vyjmout"},
          {"btnClenstviAdd", "btnClenstviDelete"});

    // Checks: done, valid until, grade.
    {
        auto* box = new QGroupBox(QStringLiteral("Přezkoušení"), inner);
        auto* g = new QGridLayout(box);
        const char* cols[] = {"Provedeno", "Platí do", "Hodn."};
        for (int c = 0; c < 3; ++c) g->addWidget(new QLabel(QString::fromUtf8(cols[c]), box), 0, c + 1);
        const char* rows[][2] = {{"Motorové", "Mot"}, {"Bezmotorové", "Bez"}, {"Para", "Par"},
                                 {"Roční skolení", "RSk"}, {"Dispečera AFIS", "AFI"}};
        // Row 0 holds the column headings and column 0 the kinds of check, so the edits start at
        // 1, 1.
        int r = 1;
        for (const auto& rw : rows) {
            g->addWidget(new QLabel(QString::fromUtf8(rw[0]), box), r, 0);
            const char* suffix[] = {"_pr", "_pl", "_oh"};
            for (int c = 0; c < 3; ++c) {
                auto* e = new TDBEdit(box);
                // The field is the row's mark plus the column's suffix: "Mot" and "_pr" give
                // Mot_pr, edited by the control dedtMot_pr. Changing a mark here therefore changes
                // which field is bound.
                const QString field = QString::fromLatin1(rw[1]) + QString::fromLatin1(suffix[c]);
                e->setObjectName(QStringLiteral("dedt") + field);
                e->SetDataField(field);
                e->setMaximumWidth(c == 2 ? 40 : 110);
                g->addWidget(e, r, c + 1);
                // Membership in CheckEdits is what makes SetDataModule bind the edit to the checks
                // and not to the person row.
                CheckEdits << e;
            }
            ++r;
        }
        ScrollLayout->addRow(box);
    }

    // The member's login: the stored password is never shown.
    edtPassword = new QLineEdit(inner);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPasswordConfirm = new QLineEdit(inner);
    edtPasswordConfirm->setObjectName(QStringLiteral("edtPasswordConfirm"));
    edtPasswordConfirm->setEchoMode(QLineEdit::Password);
    for (QLineEdit* e : {edtPassword, edtPasswordConfirm}) e->setMaximumWidth(200);
    FlightTotals = new TPersonFlightTotals(inner);
    ScrollLayout->addRow(FlightTotals);
    row("Heslo", edtPassword);
    row("Potvrzení hesla", edtPasswordConfirm);

    btnEMail = new QPushButton(QStringLiteral("E-Mail"), PnlControl);
    btnEMail->setObjectName(QStringLiteral("btnEMail"));
    btnEMail->setAutoDefault(false);
    btnEMail->setMinimumWidth(96);
    btnEMail->setEnabled(bool(PersonFlightServices().Mail));
    connect(btnEMail, &QPushButton::clicked, this, [this] {
        RunShowingErrors([this] { if (Persons()) PersonFlightServices().Mail(this, *Persons(), false); });
    });
    // Inserted before the last item of the control panel, which keeps its place at the end.
    if (auto* l = qobject_cast<QBoxLayout*>(PnlControl->layout())) l->insertWidget(l->count() - 1, btnEMail);

    // Qt does not support exceptions leaving a slot, so each action runs inside RunShowingErrors.
    // The function is copied into the connection and outlives this constructor.
    auto on = [this](QPushButton* b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [f] { RunShowingErrors(f); });
    };
    on(btnPrukAdd, [this] { btnPrukAddClick(); });
    on(btnPrukEdit, [this] { btnPrukEditClick(); });
    // Persons() is asked at the click and not now, because the module is set after construction.
    // The detail buttons use the result unchecked, so the dialog has to hold a TDM_Persons when
    // they are pressed.
    on(btnPrukDelete, [this] { btnDetailDeleteClick(*Persons()->T_Pruk); });
    on(btnKvalifAdd, [this] { btnKvalifAddClick(); });
    on(btnKvalifDelete, [this] { btnDetailDeleteClick(*Persons()->T_Kvalifik); });
    on(btnOdboAdd, [this] { btnOdboAddClick(); });
    on(btnOdboDelete, [this] { btnDetailDeleteClick(*Persons()->T_Odbo); });
    on(btnClenstviAdd, [this] { btnClenstviAddClick(); });
    on(btnClenstviDelete, [this] { btnDetailDeleteClick(*Persons()->T_Clenstvi); });
    on(btnLetyPlati, [this] { btnLetyPlatiClick(); });
    on(btnLetSaz, [this] { ChooseRate(PersonRateChoosers().FlightRate, QStringLiteral("Let_Saz")); });
    on(btnClenSaz, [this] {
        ChooseRate(PersonRateChoosers().MemberRate, QStringLiteral("Clen_Saz"));
        // A value set by the program emits no editingFinished, so the follow-up is called by hand.
        // After a cancelled choice it finds the text unchanged and just refreshes the names.
        ClenSazLeft();
    });
    // editingFinished also comes when an edit is left unchanged; the handlers of the rate and the
    // dates therefore compare with the remembered texts before they ask anything.
    connect(dedtLetyPlati, &QLineEdit::editingFinished, this, [this] { ShowPayerName(); });
    connect(dedtLetSaz, &QLineEdit::editingFinished, this, [this] { RunShowingErrors([this] { ShowRateNames(); }); });
    connect(dedtClenSaz, &QLineEdit::editingFinished, this, [this] { RunShowingErrors([this] { ClenSazLeft(); }); });
    connect(dedtDenZvdn, &QLineEdit::editingFinished, this, [this] { RunShowingErrors([this] { DenZvdnLeft(); }); });
    connect(dedtDenUknc, &QLineEdit::editingFinished, this, [this] { RunShowingErrors([this] { DenUkncLeft(); }); });
    resize(660, 720);
}

// LoadedUser deletes a TDBUser, whose full type has to be known where the destructor is compiled;
// this file includes it.
TPersonDlg::~TPersonDlg() = default;

// Null while the module is unset or of another class; several callers rely on that to do nothing.
TDM_Persons* TPersonDlg::Persons() const { return qobject_cast<TDM_Persons*>(DataModule()); }

// Sorts the edits among three sources: checks, account and person. An edit added to the form goes
// to the person row unless it is in CheckEdits or named below, so a new account field has to be
// added to that condition. Without a persons module the person, check and detail controls are
// detached.
void TPersonDlg::SetDataModule(TDM_Main* module)
{
    TKontoDlg::SetDataModule(module);
    TDM_Persons* m = Persons();
    TDataSource* osob = m ? m->DS_Osob : nullptr;
    // The search is recursive and so reaches the edits inside the paired rows and the checks box.
    for (TDBEdit* e : ScrollBox->widget()->findChildren<TDBEdit*>()) {
        if (CheckEdits.contains(e)) e->SetDataSource(m ? m->DS_Prezkous : nullptr);
        else if (e == dedtLetyPlati || e == dedtDenZvdn || e == dedtDenUknc || e == dedtStavAkt || e == dedtStavPoc)
            e->SetDataSource(DS_Master);
        else e->SetDataSource(osob);
    }
    dmemPozn->SetDataSource(osob);
    chkZalPlat->SetDataSource(osob);
    grdPruk->SetDataSource(m ? m->DS_Pruk : nullptr);
    grdKvalif->SetDataSource(m ? m->DS_Kvalifik : nullptr);
    grdOdbo->SetDataSource(m ? m->DS_Odbo : nullptr);
    grdClenstvi->SetDataSource(m ? m->DS_Clenstvi : nullptr);
}

// Asked twice: showEvent opens or locks the password edits by it, and PostRecord asks again and
// leaves the login alone when it no longer holds.
bool TPersonDlg::PasswordsEditable() const { return NewestPeriodCurrent(); }

void TPersonDlg::showEvent(QShowEvent* e)
{
    // the name edit is the surname while the dialog is shown
    if (TDM_Persons* m = Persons()) {
        // Source and field are switched before the base class handles the event; hideEvent
        // switches them back to the account's name.
        dedtName->SetDataSource(m->DS_Osob);
        dedtName->SetDataField(QStringLiteral("Prijmeni"));
    }
    TKontoDlg::showEvent(e);
    // The dialog can be shown again for another person, so a password typed earlier must not
    // remain.
    edtPassword->clear();
    edtPasswordConfirm->clear();
    const bool editable = PasswordsEditable();
    for (QLineEdit* p : {edtPassword, edtPasswordConfirm}) SetControlEditable(p, editable);
    // Drops the user of the previous showing; otherwise PostRecord would give the new password to
    // that person's login.
    LoadedUser.reset();
    TDM_Persons* m = Persons();
    const QString login = m ? m->T_Master->FieldByName("Login").AsString() : QString();
    if (editable && !login.isEmpty()) {
        TDBUsers& users = AcquireDBUsers();
        struct R { ~R() { ReleaseDBUsers(); } } release;
        auto user = std::make_unique<TDBUser>();
        user->SetLogin(login);
        // A login without a stored user leaves LoadedUser null, and PostRecord then creates a
        // user.
        if (users.Module().UserExists(*user)) {
            users.Module().LoadUser(*user);
            LoadedUser = std::move(user);
        }
    }
    ShowPayerName();
    ShowRateNames();
    // Taken once the edits show the current record, so that later changes are measured against
    // what was loaded.
    RememberObligationInputs();
    if (m) FlightTotals->ShowAccount(m->Engine, m->ModuleDatabaseName, m->T_Master->FieldByName("Indx").AsString());
}

void TPersonDlg::hideEvent(QHideEvent* e)
{
    // Undoes the switch made in showEvent, so a hidden dialog has the account's name in this edit
    // again.
    dedtName->SetDataSource(DS_Master);
    dedtName->SetDataField(QStringLiteral("Oznaceni"));
    TKontoDlg::hideEvent(e);
}

// Looks up the typed index, not the stored field, so the name is right before the record is saved.
// A blank or unknown index, or a database without the accounts table, clears the label.
void TPersonDlg::ShowPayerName()
{
    TDM_Persons* m = Persons();
    QString name;
    const QString payer = dedtLetyPlati->text().trimmed();
    if (m && !payer.isEmpty() && m->ModuleDatabase().TableExists(QStringLiteral("KontaOzn"))) {
        engine::Cursor c = m->ModuleDatabase().Query(QStringLiteral("SELECT Oznaceni FROM KontaOzn WHERE Indx = :Indx"),
                                                     {{QStringLiteral("Indx"), payer}});
        if (c.Next()) name = c.Text(0);
    }
    lblLetyPlatiName->setText(name);
}

void TPersonDlg::ShowRateNames()
{
    TDM_Persons* m = Persons();
    if (!m) return;
    // Works from the texts in the edits, so it also serves while a rate is still being changed.
    lblLetSazName->setText(m->FlightRate(dedtLetSaz->text()).Name);
    const TPersonRate member = m->MemberRate(dedtClenSaz->text());
    lblClenSazName->setText(member.Name);
    // A rate without yearly hours shows a blank, not zero. Otherwise there is one decimal in Czech
    // style: 12.5 appears as "12,5".
    edtRocniPovinnost->setText(member.YearlyHours.isNull()
                                   ? QString()
                                   : QLocale(QLocale::Czech, QLocale::CzechRepublic).toString(member.YearlyHours.toDouble(), 'f', 1));
}

void TPersonDlg::RememberObligationInputs()
{
    // Trimmed like the texts compared later, so added spaces do not count as a change.
    RememberedClenSaz = dedtClenSaz->text().trimmed();
    RememberedDenZvdn = dedtDenZvdn->text().trimmed();
    RememberedDenUknc = dedtDenUknc->text().trimmed();
}

void TPersonDlg::RecomputeObligationFromEdits()
{
    TDM_Persons* m = Persons();
    // RecomputeObligation is given no values, so texts still waiting in the edits go into their
    // fields first. A blank date is not pushed. Callers have checked that Persons() is not null.
    if (dedtClenSaz->DataLink().IsModified()) dedtClenSaz->DataLink().UpdateRecord();
    for (TDBEdit* e : {dedtDenZvdn, dedtDenUknc})
        if (!e->text().trimmed().isEmpty() && e->DataLink().IsModified()) e->DataLink().UpdateRecord();
    m->RecomputeObligation();
}

void TPersonDlg::ClenSazLeft()
{
    ShowRateNames();
    const QString now = dedtClenSaz->text().trimmed();
    if (now == RememberedClenSaz || !Persons()) return;
    // Remembered before the question, so a refusal is not followed by the same question each time
    // the edit is left.
    RememberedClenSaz = now;
    // With no obligation entered there is nothing to overwrite, and it is computed without asking.
    // If the edit holds, say, 40, the user decides.
    if (dedtBrigHod->text().trimmed().isEmpty() || AskYesNo(QString::fromUtf8(SRecomputeObligationQuestion)))
        RecomputeObligationFromEdits();
}

namespace {
// The typed date when it is a valid one that differs from the remembered text's date.
bool PersonDateChanged(const QString& text, const QString& remembered)
{
    QDate now, before;
    // A blank or unfinished date is not a change, so leaving such an edit raises no question.
    if (!TryTextToDate(text, now) || !now.isValid()) return false;
    // Dates are compared, not texts: the same day written in another way is no change. A
    // remembered text without a readable date makes any valid date a change.
    return !TryTextToDate(remembered, before) || before != now;
}
} // namespace

void TPersonDlg::DenZvdnLeft()
{
    const QString now = dedtDenZvdn->text().trimmed();
    if (!PersonDateChanged(now, RememberedDenZvdn) || !Persons()) return;
    // Without a member rate no recomputation is offered; the new day is just taken as the one to
    // compare with next time.
    if (dedtClenSaz->text().trimmed().isEmpty()) {
        RememberedDenZvdn = now;
        return;
    }
    // Work-hour accounts bring an extra question first. Refusing it puts the old day back and
    // leaves the remembered text as it is, so typing the new day again asks again.
    if (Persons()->HasWorkHourAccounts() && !AskYesNo(QString::fromUtf8(SObligationAlreadyComputed))) {
        // the day stays as it was, also where the edit has written it already
        QDate before;
        TField& field = DS_Master->DataSet()->FieldByName("Den_Zvdn");
        // If the remembered text was blank or no date, the field becomes empty again.
        if (TryTextToDate(RememberedDenZvdn, before) && before.isValid()) field.SetValue(before);
        else field.Clear();
        dedtDenZvdn->DataLink().Reset();
        return;
    }
    RememberedDenZvdn = now;
    // Refusing here keeps the new day and leaves the obligation unchanged, unlike the refusal
    // above.
    if (AskYesNo(QString::fromUtf8(SRecomputeObligationQuestion))) RecomputeObligationFromEdits();
}

void TPersonDlg::DenUkncLeft()
{
    const QString now = dedtDenUknc->text().trimmed();
    if (!PersonDateChanged(now, RememberedDenUknc) || !Persons()) return;
    // Set before the question, as for the rate. This day has no extra question about work-hour
    // accounts and is not put back on refusal.
    RememberedDenUknc = now;
    if (!dedtClenSaz->text().trimmed().isEmpty() && AskYesNo(QString::fromUtf8(SRecomputeObligationQuestion)))
        RecomputeObligationFromEdits();
}

void TPersonDlg::AfterActual()
{
    TDM_Persons* m = Persons();
    if (!m) return;
    // Without a date limit an empty QDate is passed. The totals are shown afterwards so that they
    // reflect the update.
    m->ActualFlightsOfCurrent(m->HasDateLimit ? m->DateLimit : QDate());
    FlightTotals->ShowAccount(m->Engine, m->ModuleDatabaseName, m->T_Master->FieldByName("Indx").AsString());
}

void TPersonDlg::ValidateRecord()
{
    TDM_Persons* m = Persons();
    // The base class checks and posts records, so the person and check rows must have received the
    // texts of their controls before it is called. Rows that are not being edited are skipped.
    for (TDataSet* ds : std::initializer_list<TDataSet*>{m->T_Osob, m->T_Prezkous})
        if (ds->State() == dsEdit || ds->State() == dsInsert) ds->UpdateRecord();
    TKontoDlg::ValidateRecord();
    // Two blank passwords are equal and pass; PostRecord then keeps the stored one. A mismatch
    // stops the save by an exception, with the focus in the first edit.
    if (edtPassword->text() != edtPasswordConfirm->text()) {
        edtPassword->setFocus();
        throw Exception(QString::fromUtf8(SPasswordMismatch));
    }
}

// A login and an account are saved separately, with no common transaction here, so the order does
// the work: user first, then account, and a newly created user is deleted if the account cannot be
// stored.
void TPersonDlg::PostRecord()
{
    TDM_Persons* m = Persons();
    const QString password = edtPassword->text();
    if (password.isEmpty() || !PasswordsEditable()) {
        TKontoDlg::PostRecord(); // the login and its password stay as they are
        return;
    }
    TDBUsers& users = AcquireDBUsers();
    struct R { ~R() { ReleaseDBUsers(); } } release;
    std::unique_ptr<TDBUser> created;
    // The user loaded by showEvent is reused. A new one is made when the account had no login or
    // its login had no stored user.
    TDBUser* user = LoadedUser.get();
    if (!user) {
        created = std::make_unique<TDBUser>();
        // The name is built from two values of the account, so both must be filled in the master
        // by now.
        created->SetLogin(MemberLoginName(int(m->T_Master->FieldByName("Vytvoreno").AsInteger()),
                                          m->T_Master->FieldByName("Indx").AsString()));
        created->Root = false;
        created->HashPswd = true;
        user = created.get();
    }
    user->SetPassword(password);
    try {
        users.Module().SaveUser(*user);
    } catch (const EAbort&) {
        // EAbort is a quiet cancel and passes unchanged; the other standard exceptions become one
        // message about the login.
        throw;
    } catch (const std::exception&) {
        edtPassword->setFocus();
        throw Exception(QString::fromUtf8(SDBUserCreateFailed));
    }
    // For a user that already existed the account's Login stays the same, so nothing has to be
    // written or undone.
    if (!created) {
        TKontoDlg::PostRecord();
        return;
    }
    TField& login = m->T_Master->FieldByName("Login");
    // Written into the open record before posting, so the account is stored together with the name
    // of its login.
    login.SetAsString(created->GetLogin());
    try {
        TKontoDlg::PostRecord();
    } catch (...) {
        // the account was not stored: neither is its new login
        try { users.Module().DeleteUser(*created); } catch (...) {}
        // Login can be emptied just while the record is still open. Both clean-up steps swallow
        // their own errors, so the caller receives the one that stopped the posting.
        try { if (m->T_Master->State() != dsBrowse) login.Clear(); } catch (...) {}
        throw;
    }
    // A second save in the same showing then changes this user's password and does not create
    // another.
    LoadedUser = std::move(created);
}

void TPersonDlg::PostNewPersonFirst()
{
    TDM_Persons* m = Persons();
    if (m->T_Master->State() == dsInsert) {
        // Calls the base check by name and so passes over this class's own one: differing
        // passwords do not prevent adding a detail row.
        TKontoDlg::ValidateRecord();
        PostInsertedMaster();
    }
    // Opens the check row again if it is merely being browsed, so its edits can go on being
    // filled. An empty table is left alone.
    if (m->T_Prezkous->State() == dsBrowse && !m->T_Prezkous->IsEmpty()) m->T_Prezkous->Edit();
}

void TPersonDlg::AddDetailRow(TTable& table, const QString& field, const QVariant& value)
{
    // A failed Post, for instance of a qualification the person already has under the key
    // InCl;Kval, must not leave the table in an unfinished insert. The row is cancelled and the
    // first error goes on to the caller.
    table.Insert();
    try {
        table.FieldByName(field).SetValue(value);
        table.Post();
    } catch (...) {
        try { table.Cancel(); } catch (...) {}
        throw;
    }
}

void TPersonDlg::btnPrukAddClick()
{
    // The detail row belongs to the account, so a new account is posted before the row is
    // inserted.
    PostNewPersonFirst();
    TTable& t = *Persons()->T_Pruk;
    // The dialog expects a table already in insert or edit state; it ends that state itself by
    // posting or cancelling.
    t.Insert();
    TPruk dlg(this, &t);
    dlg.Execute();
}

void TPersonDlg::btnPrukEditClick()
{
    TTable& t = *Persons()->T_Pruk;
    // With no row selected the button does nothing.
    if (!t.Active() || t.IsEmpty()) return;
    t.Edit();
    TPruk dlg(this, &t);
    dlg.Execute();
}

void TPersonDlg::btnDetailDeleteClick(TTable& table)
{
    if (!table.Active() || table.IsEmpty()) return;
    if (!AskYesNo(QString::fromUtf8(SDeleteItemQuestion))) return;
    // The row is deleted on the answer yes, without waiting for the person to be saved.
    table.Delete();
}

void TPersonDlg::btnKvalifAddClick()
{
    // Comes before the chooser, so a new person is already stored even if the choice is then
    // cancelled.
    PostNewPersonFirst();
    const QString value = ChooseCode<TSprKvalif>(this);
    if (!value.isEmpty()) AddDetailRow(*Persons()->T_Kvalifik, QStringLiteral("Kval"), value);
}

void TPersonDlg::btnOdboAddClick()
{
    PostNewPersonFirst();
    const QString value = ChooseCode<TSprOdbo>(this);
    if (!value.isEmpty()) AddDetailRow(*Persons()->T_Odbo, QStringLiteral("Odbor"), value);
}

void TPersonDlg::btnClenstviAddClick()
{
    PostNewPersonFirst();
    const QString value = ChooseCode<TSprTypyClen>(this);
    if (value.isEmpty()) return;
    Persons()->T_TypyClen->Refresh(); // the code list may have new types
    // The list hands back the type's number as text, so "7" is stored as the integer 7.
    AddDetailRow(*Persons()->T_Clenstvi, QStringLiteral("TypyClenID"), value.toInt());
}

void TPersonDlg::ChooseRate(const std::function<QString(QWidget*)>& choose, const QString& field)
{
    if (!choose) return;
    const QString mark = choose(this);
    TDM_Persons* m = Persons();
    if (mark.isEmpty() || !m) return;
    TDataSet* ds = m->DS_Osob->DataSet();
    // A field can be set in an open record only, so a browsed person is put into edit state first.
    // Nothing is opened if the choice was cancelled.
    if (ds->State() == dsBrowse) ds->Edit();
    ds->FieldByName(field).SetAsString(mark);
}

void TPersonDlg::btnLetyPlatiClick()
{
    const QString index = ChooseAccountIndex(DataModule(), this);
    if (index.isEmpty()) return;
    TDataSet* ds = DS_Master->DataSet();
    // Unlike ChooseRate this does not open the record: while the account is not being edited the
    // choice is dropped.
    if (ds->State() != dsEdit && ds->State() != dsInsert) return;
    ds->FieldByName("LetyPlati").SetAsString(index);
    // Setting the field does not emit editingFinished, so the name is refreshed by hand.
    ShowPayerName();
}

// Works on the current row of a table that the caller has already put into insert or edit state.
// The dialog has its own source with AutoEdit off, so typing does not open a record by itself.
TPruk::TPruk(QWidget* owner, TTable* table) : TAk_dialog(owner), Table(table)
{
    setWindowTitle(QStringLiteral("Vložení průkazu"));
    auto* source = new TDataSource(this, table);
    source->AutoEdit = false;
    auto* form = new QFormLayout(ClientArea());
    auto edit = [&](const char* field, const char* name) {
        auto* e = new TDBEdit(ClientArea());
        e->setObjectName(QString::fromLatin1(name));
        e->SetDataSource(source);
        e->SetDataField(QString::fromLatin1(field));
        return e;
    };
    dedtNazev = edit("Nazev", "dedtNazev");
    btnNazev = SmallButton(QStringLiteral("..."), QStringLiteral("btnNazev"), ClientArea());
    auto* box = new QWidget(ClientArea());
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(dedtNazev, 1);
    l->addWidget(btnNazev);
    form->addRow(QStringLiteral("Název"), box);
    form->addRow(QStringLiteral("Číslo"), dedtCislo = edit("Cislo", "dedtCislo"));
    form->addRow(QStringLiteral("Platnost do"), dedtPlatdo = edit("Platdo", "dedtPlatdo"));
    form->addRow(QStringLiteral("Prodloužen do"), dedtPrezk = edit("Prezk", "dedtPrezk"));
    chkKval = new TDBCheckBox(ClientArea());
    chkKval->setObjectName(QStringLiteral("chkKval"));
    chkKval->setText(QStringLiteral("Je držitelem kvalifikace"));
    chkKval->SetDataSource(source);
    chkKval->SetDataField(QStringLiteral("Kval"));
    form->addRow(QString(), chkKval);
    connect(btnNazev, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnNazevClick(); }); });
    resize(380, 180);
}

void TPruk::btnNazevClick()
{
    const QString value = ChooseCode<TSprPruk>(this);
    if (value.isEmpty()) return;
    // The name goes into the field and not into the edit, so DoValidate sees it like a typed one.
    Table->FieldByName("Nazev").SetAsString(value);
}

void TPruk::DoValidate()
{
    // The pending texts are written first because the check for the name reads the field, not the
    // edit. A name of spaces counts as missing.
    for (TDBEdit* e : {dedtNazev, dedtCislo, dedtPlatdo, dedtPrezk})
        if (e->DataLink().IsModified()) e->DataLink().UpdateRecord();
    if (chkKval->DataLink().IsModified()) chkKval->DataLink().UpdateRecord();
    if (Table->FieldByName("Nazev").AsString().trimmed().isEmpty())
        CheckControlValue(dedtNazev, QStringLiteral("Název"), true, false);
}

void TPruk::DoCommit() { Table->Post(); }

void TPruk::DoCancel()
{
    // After a successful post nothing is open; otherwise the cancel removes the inserted row or
    // restores the old values.
    if (Table->State() == dsInsert || Table->State() == dsEdit) Table->Cancel();
}

TDataDlgClass TDM_Persons::GetDataDlgClass()
{
    // The function captures nothing, so it can be used independently of this module; the dialog
    // receives its module later through SetDataModule.
    return [](QWidget* owner) -> TDataDlg* { return new TPersonDlg(owner); };
}

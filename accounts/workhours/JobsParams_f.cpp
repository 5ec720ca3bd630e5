/*
 * Edits the calculation parameters of the work hours, held as a record of T_BHParametry. Most
 * controls are bound to that record, while the unit buttons and the last period number are filled
 * by hand when the dialog is shown. Showing it also locks what may no longer change and applies
 * the rule of the common work duty. Changes stay in the record until DoCommit stores the remaining
 * edits and posts, or DoCancel drops them.
 */
#include "accounts/workhours/JobsParams_f.h"
#include "accounts/workhours/JobsTerms_DM.h"
#include "core/PomProc.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TTableCopy.h"
#include "platform/ui/DBControls.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

TJobsParams::TJobsParams(QWidget* owner, engine::Engine* engine) : TAk_dialog(owner), Module(new TDM_JobsParams)
{
    // The engine has to be set before Open(), which reads the parameters.
    Module->Engine = engine;
    Module->Open();
    TTableCopy* t = Module->T_BHParametry;
    // With no parameters yet, a new record is started so the controls have something to edit;
    // DoCancel discards it again.
    if (t->IsEmpty()) t->Insert();
    setWindowTitle(QStringLiteral("Parametry výpočtu"));
    auto* form = new QFormLayout(ClientArea());
    const auto edit = [&](const char* field, const char* name) {
        auto* e = new TDBEdit(ClientArea());
        e->setObjectName(QString::fromUtf8(name));
        e->SetDataSource(Module->DS_BHParametry);
        e->SetDataField(QString::fromUtf8(field));
        return e;
    };
    const auto check = [&](const char* field, const char* text, const char* name) {
        auto* c = new TDBCheckBox(ClientArea());
        c->setObjectName(QString::fromUtf8(name));
        c->setText(QString::fromUtf8(text));
        c->SetDataSource(Module->DS_BHParametry);
        c->SetDataField(QString::fromUtf8(field));
        return c;
    };
    const auto hours = [&](TDBEdit* e) {
        auto* w = new QWidget(ClientArea());
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(e);
        h->addWidget(new QLabel(QStringLiteral("hod."), w));
        return w;
    };
    form->addRow(QStringLiteral("Kolik měsíců trvá období"), dedtObdobDelka = edit("ObdobDelka", "dedtObdobDelka"));
    // A plain line edit, because the number comes from the module's LastTermNumber and not from a
    // field; showEvent fills it.
    edtLastTerm = new QLineEdit(ClientArea());
    edtLastTerm->setObjectName(QStringLiteral("edtLastTerm"));
    edtLastTerm->setReadOnly(true);
    form->addRow(QStringLiteral("Naposledy založené obd."), edtLastTerm);
    form->addRow(QStringLiteral("Odměna v Kč za jednotku"), dedtCenaJedn = edit("CenaJedn", "dedtCenaJedn"));
    rgHranOdmenJedn = new QGroupBox(QStringLiteral("Jednotka pro výpočet odměn"), ClientArea());
    rgHranOdmenJedn->setObjectName(QStringLiteral("rgHranOdmenJedn"));
    auto* units = new QHBoxLayout(rgHranOdmenJedn);
    rbHodiny = new QRadioButton(QStringLiteral("Hodiny"), rgHranOdmenJedn);
    rbBody = new QRadioButton(QStringLiteral("Body"), rgHranOdmenJedn);
    units->addWidget(rbHodiny);
    units->addWidget(rbBody);
    form->addRow(rgHranOdmenJedn);
    for (auto [button, unit] : {std::pair{rbHodiny, "H"}, std::pair{rbBody, "B"}})
        connect(button, &QRadioButton::toggled, this, [this, unit](bool on) {
            TTableCopy* p = Module->T_BHParametry;
            // Changing the choice makes both buttons emit toggled. Going from Hodiny to Body, the
            // false from rbHodiny is ignored and the true from rbBody writes "B". Signals caused
            // by ShowUnit, or arriving while the group is locked, must not touch the record.
            if (!on || ShowingUnit || !rgHranOdmenJedn->isEnabled()) return;
            RunShowingErrors([p, unit] {
                // A field can only be written during an insert or edit, so a browsed record is
                // switched to edit first; a newly inserted one is already writable.
                if (p->State() == dsBrowse) p->Edit();
                p->FieldByName("HranOdmenJedn").SetAsString(QString::fromLatin1(unit));
            });
        });
    form->addRow(QStringLiteral("Počet bodů za hodinu - průměr"), dedtBodZaHodPrum = edit("BodZaHodPrum", "dedtBodZaHodPrum"));
    chkOdmenCentral = check("OdmenCentral", "Výpočet odměny podle jednotné pracovní povinnosti", "chkOdmenCentral");
    form->addRow(chkOdmenCentral);
    // By their labels, PovinnostHod applies to past periods and HranOdmenHod to the current one.
    form->addRow(QStringLiteral("Pracovní povinnost pro minulá období "), hours(dedtPovinnostHod = edit("PovinnostHod", "dedtPovinnostHod")));
    form->addRow(QStringLiteral("Pracovní povinnost pro aktuální období"), hours(dedtHranOdmenHod = edit("HranOdmenHod", "dedtHranOdmenHod")));
    chkProplatSDluh = check("ProplatSDluh", "Proplácet i v případě, že nebylo odpracováno více než byl dluh hodin", "chkProplatSDluh");
    form->addRow(chkProplatSDluh);
    // Uses clicked, not toggled: it is emitted for user actions only, so loading the record into
    // the check box does not run the rule. showEvent calls it instead.
    connect(chkOdmenCentral, &QCheckBox::clicked, this, [this] { RunShowingErrors([this] { ApplyCentralRule(); }); });
    resize(520, 320);
}

TJobsParams::~TJobsParams() = default;

// Changes the title only; fields and rules are the same in both modes.
void TJobsParams::SetClosingMode(bool closing)
{
    setWindowTitle(closing ? QStringLiteral("Uzávěrka - potvrzení parametrů") : QStringLiteral("Parametry brigádnické evidence"));
}

void TJobsParams::ShowUnit()
{
    const QString unit = Module->T_BHParametry->FieldByName("HranOdmenJedn").AsString();
    // Raises ShowingUnit for the rest of this method and lowers it on any way out. Without it,
    // merely displaying the stored unit would fire the toggled handlers and put the record into
    // edit.
    struct R { bool& b; R(bool& x) : b(x) { b = true; } ~R() { b = false; } } showing{ShowingUnit};
    rbHodiny->setChecked(unit == QLatin1String("H"));
    rbBody->setChecked(unit == QLatin1String("B"));
}

void TJobsParams::showEvent(QShowEvent* e)
{
    TAk_dialog::showEvent(e);
    SetOKEnabled(Module->CanModify());
    edtLastTerm->setText(QString::number(Module->LastTermNumber));
    // fixed once the year has a second period
    const bool fixed = Module->LastTermNumber > 1;
    ShowUnit();
    rgHranOdmenJedn->setEnabled(!fixed);
    RunShowingErrors([this] { ApplyCentralRule(); });
    dedtObdobDelka->DataLink().ReadOnly = fixed;
    SetControlEditable(dedtObdobDelka, !fixed);
}

// When the box is off, both duty values are cleared and their edits locked; when it is on, they
// are only unlocked, so values cleared earlier do not come back. The null test keeps a record with
// nothing to clear out of edit state. As showEvent also calls this, opening the dialog can itself
// start an edit if the box is off and a value is still stored.
void TJobsParams::ApplyCentralRule()
{
    const bool on = chkOdmenCentral->isChecked();
    TTableCopy* p = Module->T_BHParametry;
    for (const char* f : {"PovinnostHod", "HranOdmenHod"}) {
        if (on || p->FieldByName(f).IsNull()) continue;
        if (p->State() == dsBrowse) p->Edit();
        p->FieldByName(f).Clear();
    }
    for (TDBEdit* e : {dedtPovinnostHod, dedtHranOdmenHod}) {
        e->DataLink().ReadOnly = !on;
        SetControlEditable(e, on);
    }
}

// An edit that still has the focus may hold text not yet in the record, so modified edits are
// stored before Post().
void TJobsParams::DoCommit()
{
    for (TDBEdit* e : findChildren<TDBEdit*>())
        if (e->DataLink().Field() && e->DataLink().IsModified()) {
            if (Module->T_BHParametry->State() == dsBrowse) Module->T_BHParametry->Edit();
            e->DataLink().UpdateRecord();
        }
    Module->Post();
}

void TJobsParams::DoCancel()
{
    TTableCopy* t = Module->T_BHParametry;
    // In browse state there is no pending change to cancel.
    if (t->State() == dsInsert || t->State() == dsEdit) t->Cancel();
}

// Mode 1 shows the closing title; every other value shows the ordinary one. The result is that of
// Execute().
int EditJobsParams(QWidget* owner, int mode)
{
    TJobsParams dlg(owner);
    dlg.SetClosingMode(mode == 1);
    return dlg.Execute();
}

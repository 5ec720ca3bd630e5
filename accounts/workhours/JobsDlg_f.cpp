/*
 * Builds the entry form for one work record and keeps that record up to date while it is typed.
 * The controls are bound to fields of the dataset behind DS_Master, so values travel through their
 * data links. Leaving an hours, points or account edit reaches eventFilter, which has the typed
 * text stored first and then has the points recomputed or the account checked. ValidateRecord goes
 * through the same steps for the whole record, because the last edit may not have lost focus yet.
 * The calculation and the hours check themselves belong to TDM_Jobs.
 */
#include "accounts/workhours/JobsDlg_f.h"
#include "accounts/workhours/Jobs_DM.h"
#include "accounts/accounts/KontoFlt_f.h"
#include "accounts/accounts/NabKont_DM.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "framework/DBEditControls.h"
#include "framework/u_TTableCopy.h"
#include "platform/ui/DBControls.h"
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

TJobsDlg::TJobsDlg(QWidget* owner) : TDataDlg(owner)
{
    setWindowTitle(QStringLiteral("Vložení/Oprava pracovní činnosti"));
    dedtKey->SetDataField(QStringLiteral("CisDokl"));
    // The cast is unchecked: the client area must already have a grid layout. Rows are appended
    // below whatever it holds, since row() takes the current rowCount() as its index.
    auto* grid = static_cast<QGridLayout*>(ClientArea()->layout());
    const auto row = [&](const QString& label, QWidget* w) {
        const int r = grid->rowCount();
        grid->addWidget(new QLabel(label, ClientArea()), r, 0);
        grid->addWidget(w, r, 1);
    };
    const auto edit = [&](const char* field, const char* name) {
        auto* e = new TDBEdit(ClientArea());
        e->setObjectName(QString::fromUtf8(name));
        e->SetDataSource(DS_Master);
        e->SetDataField(QString::fromUtf8(field));
        // Edits made here are all watched, but eventFilter acts on just two of them, OdmenitHod
        // and OdmenitBodZaHod.
        e->installEventFilter(this);
        return e;
    };
    const auto button = [&](const char* field, const char* name) {
        auto* e = new tButtonDBEdit(ClientArea());
        e->setObjectName(QString::fromUtf8(name));
        e->SetDataSource(DS_Master);
        e->SetDataField(QString::fromUtf8(field));
        e->SetButtonCaption(QStringLiteral("..."));
        return e;
    };
    const auto name = [&](const char* field, const char* objName) {
        auto* t = new TDBText(ClientArea());
        t->setObjectName(QString::fromUtf8(objName));
        t->SetDataSource(DS_Master);
        t->SetDataField(QString::fromUtf8(field));
        t->setMinimumWidth(160);
        return t;
    };
    dedtDatum = button("Datum", "dedtDatum");
    dedtDatum->OnButtonClick = [this](tButtonDBEdit&) { RunShowingErrors([this] { DateButtonClick(); }); };
    row(QStringLiteral("Datum"), dedtDatum);
    // One pass per account. In the first, the button edit is bound to KontoBrig, the text beside
    // it to KontoBrigOzn, and the two members are filled through target and nameTarget.
    // AccountExit and ValidateRecord build the name field by adding "Ozn" to the account field, so
    // new fields here must keep that pattern.
    for (auto [field, objName, label, nameField, nameObj, target, nameTarget] :
         {std::tuple{"KontoBrig", "dedtKontoBrig", "Konto pracovníka", "KontoBrigOzn", "lblKontoBrigOzn", &dedtKontoBrig,
                     &lblKontoBrigOzn},
          std::tuple{"KontoDebet", "dedtKontoDebet", "Konto debetní", "KontoDebetOzn", "lblKontoDebetOzn", &dedtKontoDebet,
                     &lblKontoDebetOzn}}) {
        tButtonDBEdit* e = button(field, objName);
        e->OnButtonClick = [this](tButtonDBEdit& b) { RunShowingErrors([this, &b] { AccountButtonClick(b); }); };
        // The inner edit gets the focus events, so the filter is installed on it and eventFilter
        // compares against Edit(), not against the button edit.
        e->Edit()->installEventFilter(this);
        auto* box = new QWidget(ClientArea());
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(e);
        *nameTarget = name(nameField, nameObj);
        h->addWidget(*nameTarget, 1);
        row(QString::fromUtf8(label), box);
        *target = e;
    }
    dedtPopis = edit("Popis", "dedtPopis");
    dedtPopis->setMaxLength(50);
    row(QStringLiteral("Popis"), dedtPopis);
    dedtPovinnostHod = edit("PovinnostHod", "dedtPovinnostHod");
    row(QStringLiteral("Odpracováno z povinnosti"), dedtPovinnostHod);
    dedtCisObdobi = edit("CisObdobi", "dedtCisObdobi");
    dedtCisObdobi->setReadOnly(true);
    dedtCisObdobi->setEnabled(false);
    row(QStringLiteral("Číslo období"), dedtCisObdobi);
    auto* bonus = new QWidget(ClientArea());
    auto* h = new QHBoxLayout(bonus);
    h->setContentsMargins(0, 0, 0, 0);
    dedtOdmenitHod = edit("OdmenitHod", "dedtOdmenitHod");
    dedtOdmenitBodZaHod = edit("OdmenitBodZaHod", "dedtOdmenitBodZaHod");
    dedtOdmenitBod = edit("OdmenitBod", "dedtOdmenitBod");
    // Not for typing: ComputePoints runs when either of the two edits before it is left, and again
    // in ValidateRecord.
    dedtOdmenitBod->setReadOnly(true);
    h->addWidget(dedtOdmenitHod);
    h->addWidget(new QLabel(QStringLiteral("hodin po"), bonus));
    h->addWidget(dedtOdmenitBodZaHod);
    h->addWidget(new QLabel(QStringLiteral("bodech, t.j."), bonus));
    h->addWidget(dedtOdmenitBod);
    h->addWidget(new QLabel(QStringLiteral("bodů"), bonus));
    row(QStringLiteral("K proplacení odpracováno"), bonus);
    dmemPoznamka = new TDBMemo(ClientArea());
    dmemPoznamka->setObjectName(QStringLiteral("dmemPoznamka"));
    dmemPoznamka->SetDataSource(DS_Master);
    dmemPoznamka->SetDataField(QStringLiteral("Poznamka"));
    row(QStringLiteral("Poznámka"), dmemPoznamka);
    resize(560, 380);
}

// Unchecked cast, valid only while the dialog is attached to a TDM_Jobs. Before a module is
// attached the result is null, which is why eventFilter tests DataModule() first.
TDM_Jobs* TJobsDlg::Jobs() const { return static_cast<TDM_Jobs*>(DataModule()); }

// The base class runs first so that the date edit ends up with the focus, each time the dialog is
// shown.
void TJobsDlg::showEvent(QShowEvent* e)
{
    TDataDlg::showEvent(e);
    dedtDatum->Edit()->setFocus();
}

// Qt calls an event filter before the watched edit handles the event itself, so the typed text may
// still be only in the control; the branches store it before reading the record. Nothing is done
// without a data module or while the dialog is not visible. The event then goes on to the base
// class.
bool TJobsDlg::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusOut && DataModule() && isVisible()) {
        if (o == dedtOdmenitHod || o == dedtOdmenitBodZaHod)
            RunShowingErrors([this, o] {
                auto* edit = static_cast<TDBEdit*>(o);
                TDataSet* ds = DS_Master->DataSet();
                // Moving the focus through a record that is merely browsed must not change it, so
                // points are recomputed only during an insert or edit.
                if (ds->State() != dsInsert && ds->State() != dsEdit) return;
                if (edit->DataLink().IsModified()) edit->DataLink().UpdateRecord();
                Jobs()->ComputePoints();
            });
        else if (o == dedtKontoBrig->Edit())
            RunShowingErrors([this] { AccountExit(*dedtKontoBrig); });
        else if (o == dedtKontoDebet->Edit())
            RunShowingErrors([this] { AccountExit(*dedtKontoDebet); });
    }
    return TDataDlg::eventFilter(o, e);
}

QString TJobsDlg::CaptionOf(const tButtonDBEdit& edit) const
{
    return &edit == dedtKontoBrig ? QStringLiteral("Konto pracovníka") : QStringLiteral("Konto debetní");
}

// The text on screen is put into the field first, so SetWorkingDate gets the date just typed and
// not the one stored earlier. With an empty date the module is not called.
void TJobsDlg::DateButtonClick()
{
    TDBEdit* e = dedtDatum->Edit();
    TField* f = e->Field();
    if (!f) return;
    f->SetText(e->text());
    if (!f->IsNull()) Jobs()->SetWorkingDate(f->AsDate());
}

// An empty index means no account was chosen, and the field keeps its value.
void TJobsDlg::AccountButtonClick(tButtonDBEdit& edit)
{
    const QString index = ChooseAccountIndex(Jobs(), this);
    if (index.isEmpty()) return;
    edit.Edit()->Field()->SetAsString(index);
}

// The text is stored first, because the name field can only be judged against the index now in the
// record. An empty account may be left freely here; ValidateRecord is what demands one. For
// KontoDebet the name is read from KontoDebetOzn, and an empty name is taken as an index without
// an account.
void TJobsDlg::AccountExit(tButtonDBEdit& edit)
{
    TDataSet* ds = DS_Master->DataSet();
    if (ds->State() != dsInsert && ds->State() != dsEdit) return;
    if (edit.Edit()->DataLink().IsModified()) edit.Edit()->DataLink().UpdateRecord();
    TField* f = edit.Edit()->Field();
    if (f->IsNull()) return;
    const QString nameField = f->FieldName() + QStringLiteral("Ozn");
    if (ds->FieldByName(nameField).AsString().isEmpty()) CheckControlValue(edit.Edit(), CaptionOf(edit), false, true);
}

// The search covers nested children too, so edits inside the row boxes are reached. Edits without
// a field are skipped, and unmodified ones are not written again.
void TJobsDlg::StoreEdits()
{
    for (TDBEdit* e : findChildren<TDBEdit*>())
        if (e->DataLink().Field() && e->DataLink().IsModified()) e->DataLink().UpdateRecord();
}

// Stores the edits before the base class and the module look at the record, and recomputes the
// points because saving need not move the focus out of an hours edit. Missing values are checked
// before account names, so an empty account is reported as missing rather than as unknown.
void TJobsDlg::ValidateRecord()
{
    StoreEdits();
    TDataDlg::ValidateRecord();
    TDM_Jobs* m = Jobs();
    m->ComputePoints();
    TDataSet& ds = *m->T_Master;
    if (ds.FieldByName("Datum").IsNull()) CheckControlValue(dedtDatum->Edit(), QStringLiteral("Datum"), true, false);
    for (tButtonDBEdit* e : {dedtKontoBrig, dedtKontoDebet}) {
        TField* f = e->Edit()->Field();
        if (f->IsNull() || f->AsString().isEmpty()) CheckControlValue(e->Edit(), CaptionOf(*e), true, false);
        if (ds.FieldByName(f->FieldName() + QStringLiteral("Ozn")).AsString().isEmpty())
            CheckControlValue(e->Edit(), CaptionOf(*e), false, true);
    }
    // Whatever CheckHours throws, the focus goes to the duty hours and the same exception is
    // passed on, so the caller still sees the validation fail.
    try {
        m->CheckHours();
    } catch (...) {
        dedtPovinnostHod->setFocus();
        throw;
    }
}

// The factory captures nothing, so it does not depend on this module staying alive; the dialog it
// creates belongs to the given owner.
TDataDlgClass TDM_Jobs::GetDataDlgClass()
{
    return [](QWidget* owner) -> TDataDlg* { return new TJobsDlg(owner); };
}

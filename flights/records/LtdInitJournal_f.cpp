/*
 * Runs the dialog that adds or edits one DenikPoc counter record of an aircraft, and finds the
 * previous year's counters that such a record can link to. The controls work straight on the
 * module's current record: radio buttons, spin box and link combo write to it as they change,
 * while typed text is pushed in by CommitEdits before validation. On confirmation DoValidate has
 * to run before DoCommit, because the checks and the post both read the record and not the
 * controls. DoCancel drops whatever has been written to the record so far. The type (hours or
 * starts) and the source (initial value or link) together decide which fields are enabled and
 * which are cleared.
 */
#include "flights/records/LtdInitJournal_f.h"
#include "accounts/common/AccountsCommon.h"
#include "core/Databases.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Prompter.h"
#include "flights/aircraft/Ltd_DM.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineError.h"
#include "platform/ui/DBControls.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

// Returns pairs of Index and Nazev, the Index being what ProvazatNa stores. Only counters of the
// requested type are read, so an hours counter is never offered a starts counter. A year without
// the DenikPoc table gives an empty list, not an error.
QList<QPair<int, QString>> PreviousYearCounters(engine::Database& oldYear, const QString& registration, bool starts)
{
    QList<QPair<int, QString>> out;
    if (!oldYear.TableExists(QStringLiteral("DenikPoc"))) return out;
    engine::Cursor c = oldYear.Query(QStringLiteral("SELECT \"Index\", Nazev FROM DenikPoc WHERE Imatrikulace = :Imatrikulace "
                                                    "AND ProPStartu = :Starts ORDER BY Poradi, \"Index\""),
                                     {{QStringLiteral("Imatrikulace"), registration}, {QStringLiteral("Starts"), starts}});
    while (c.Next()) out.append({int(c.Int(0)), c.Text(1)});
    return out;
}

// Returns null when there is no earlier period or its directory cannot be read; callers must then
// do without linking. The default engine has its "OldYear" alias redirected here as a side effect,
// whereas another engine is only asked for the alias it already has.
engine::Database* PreviousYearDatabase(engine::Engine* engine)
{
    engine::Engine& e = engine ? *engine : engine::Engine::Default();
    const int period = CurrentPeriodNumber();
    if (period <= 1) return nullptr;
    // an engine of its own brings its own "OldYear"
    if (&e != &engine::Engine::Default()) return e.FindDatabase(QStringLiteral("OldYear"));
    static auto* previous = new TDM_PreviousData(nullptr); // lives with the program, as the alias does
    // The directory is the previous period number padded to three digits: period 12 gives 11 and
    // so "011".
    try {
        // pointed again each time: the alias may still name the year of an earlier period
        previous->SetYearDirectory(PadLeftZeros(QString::number(period - 1), 3));
        // The table names are not used. Asking for them touches the directory now, so a missing
        // year ends in the catch below and not later, when the dialog queries it.
        e.GetDatabase(QStringLiteral("OldYear")).TableNames();
    } catch (const std::exception&) {
        return nullptr; // the year's directory is not there
    }
    return e.FindDatabase(QStringLiteral("OldYear"));
}

// Builds the controls from the record's present values first and connects the radio handlers last,
// so that opening the dialog changes nothing in the record. The caller must have the module
// positioned on the record to edit; oldYear may be null, which turns linking off.
TLtdInitJournal::TLtdInitJournal(QWidget* owner, TDM_Ltd* module, int mode, engine::Database* oldYear)
    : TAk_dialog(owner), Module(module), Mode(mode), OldYear(oldYear)
{
    setWindowTitle(QString::fromUtf8("Vložení/Oprava údajů v knihách letadla"));
    setObjectName(QStringLiteral("TLtdInitJournal"));
    TDataSource* src = module->DS_DenikPoc;
    TTable& t = *module->T_DenikPoc;
    auto* grid = new QGridLayout(ClientArea());
    int row = 0;
    const auto label = [&](const char* text) { return new QLabel(QString::fromUtf8(text), ClientArea()); };
    const auto edit = [&](const char* field, const char* name) {
        auto* e = new TDBEdit(ClientArea());
        e->setObjectName(QString::fromLatin1(name));
        e->SetDataSource(src);
        e->SetDataField(QString::fromLatin1(field));
        return e;
    };
    spnPoradi = new QSpinBox(ClientArea());
    spnPoradi->setObjectName(QStringLiteral("spnPoradi"));
    spnPoradi->setRange(0, 9999);
    spnPoradi->setValue(t.FieldByName("Poradi").AsInteger());
    // Connected after setValue, so showing the stored order does not write it back. The state
    // check keeps the handler from assigning to a record that is not being edited or inserted.
    connect(spnPoradi, &QSpinBox::valueChanged, this, [this](int v) {
        TTable& d = *Module->T_DenikPoc;
        if (d.State() == dsEdit || d.State() == dsInsert) d.FieldByName("Poradi").SetAsInteger(v);
    });
    grid->addWidget(label("Pořadí"), row, 0);
    grid->addWidget(spnPoradi, row++, 1);
    lblNazev = label("Název");
    dedtNazev = edit("Nazev", "dedtNazev");
    grid->addWidget(lblNazev, row, 0);
    grid->addWidget(dedtNazev, row++, 1, 1, 3);
    cmbZarazeni = new TDBLookupComboBox(ClientArea());
    cmbZarazeni->setObjectName(QStringLiteral("cmbZarazeni"));
    cmbZarazeni->SetDataSource(src);
    cmbZarazeni->SetDataField(QStringLiteral("Zarazeni"));
    auto* kinds = new TDataSource(this, module->T_DenZaraz);
    cmbZarazeni->SetListSource(kinds, QStringLiteral("Index"), QStringLiteral("Nazev"));
    cmbZarazeni->installEventFilter(this);
    grid->addWidget(label("Zařazení"), row, 0);
    grid->addWidget(cmbZarazeni, row++, 1, 1, 3);
    chkPocitatAkrob = new TDBCheckBox(ClientArea());
    chkPocitatAkrob->setObjectName(QStringLiteral("chkPocitatAkrob"));
    chkPocitatAkrob->setText(QString::fromUtf8("Násobit akrobatickým koef."));
    chkPocitatAkrob->SetDataSource(src);
    chkPocitatAkrob->SetDataField(QStringLiteral("PocitatAkrob"));
    chkVDeniku = new TDBCheckBox(ClientArea());
    chkVDeniku->setObjectName(QStringLiteral("chkVDeniku"));
    chkVDeniku->setText(QString::fromUtf8("Zobrazit v deníku"));
    chkVDeniku->SetDataSource(src);
    chkVDeniku->SetDataField(QStringLiteral("VDeniku"));
    grid->addWidget(chkPocitatAkrob, row, 1);
    grid->addWidget(chkVDeniku, row++, 2, 1, 2);
    dedtStartDat = edit("StartDat", "dedtStartDat");
    grid->addWidget(label("Platnost od"), row, 0);
    grid->addWidget(dedtStartDat, row++, 1);

    auto* type = new QGroupBox(QString::fromUtf8("Typ údaje"), ClientArea());
    auto* tl = new QHBoxLayout(type);
    rbHours = new QRadioButton(QString::fromUtf8("Počet hodin"), type);
    rbStarts = new QRadioButton(QString::fromUtf8("Počet startů / dnů v provozu"), type);
    rbHours->setObjectName(QStringLiteral("rbHours"));
    rbStarts->setObjectName(QStringLiteral("rbStarts"));
    tl->addWidget(rbHours);
    tl->addWidget(rbStarts);
    grid->addWidget(type, row++, 0, 1, 4);
    (t.FieldByName("ProPStartu").AsBoolean() ? rbStarts : rbHours)->setChecked(true);

    rbInitial = new QRadioButton(QString::fromUtf8("Zadat počáteční hodnotu"), ClientArea());
    rbLink = new QRadioButton(QString::fromUtf8("Provázat na údaj min. období"), ClientArea());
    rbInitial->setObjectName(QStringLiteral("rbInitial"));
    rbLink->setObjectName(QStringLiteral("rbLink"));
    // These two buttons lie directly in the client area, so the group makes them exclusive; the
    // type buttons are exclusive through their own group box.
    auto* choice = new QButtonGroup(this);
    choice->addButton(rbInitial);
    choice->addButton(rbLink);
    grid->addWidget(rbInitial, row, 0, 1, 2);
    grid->addWidget(rbLink, row++, 2, 1, 2);
    lblPHodin = label("Poč. hodin");
    dedtPHodin = edit("PHodin", "dedtPHodin");
    lblPStartu = label("Poč. startů");
    dedtPStartu = edit("PStartu", "dedtPStartu");
    grid->addWidget(lblPHodin, row, 0);
    grid->addWidget(dedtPHodin, row, 1);
    grid->addWidget(lblPStartu, row, 2);
    grid->addWidget(dedtPStartu, row++, 3);
    lblPHodinKor = label("Korekce poč. hodin");
    dedtPHodinKor = edit("PHodinKor", "dedtPHodinKor");
    lblPStartuKor = label("Korekce poč. startů");
    dedtPStartuKor = edit("PStartuKor", "dedtPStartuKor");
    grid->addWidget(lblPHodinKor, row, 0);
    grid->addWidget(dedtPHodinKor, row, 1);
    grid->addWidget(lblPStartuKor, row, 2);
    grid->addWidget(dedtPStartuKor, row++, 3);
    lblProvazat = label("Údaj min. období");
    cmbProvazat = new QComboBox(ClientArea());
    cmbProvazat->setObjectName(QStringLiteral("cmbProvazat"));
    grid->addWidget(lblProvazat, row, 0);
    grid->addWidget(cmbProvazat, row++, 1, 1, 3);

    // The link choice is preselected only for mode 1, a positive ProvazatNa and an available
    // previous year. In all other cases the dialog opens on the initial value.
    const bool linked = Mode == 1 && t.FieldByName("ProvazatNa").AsInteger() > 0;
    (linked && OldYear ? rbLink : rbInitial)->setChecked(true);
    FillPrevious();
    // One connection per pair is enough: choosing the other button unchecks this one, which also
    // emits toggled, so each switch runs the handler once.
    connect(rbHours, &QRadioButton::toggled, this, [this] { RunShowingErrors([this] { TypeChanged(); }); });
    connect(rbLink, &QRadioButton::toggled, this, [this] { RunShowingErrors([this] { ChoiceChanged(); }); });
    // The activated signal comes only from a choice by the user, so refilling or resetting the
    // combo in code leaves ProvazatNa alone.
    connect(cmbProvazat, &QComboBox::activated, this, [this] {
        TTable& d = *Module->T_DenikPoc;
        if (d.State() == dsEdit || d.State() == dsInsert) d.FieldByName("ProvazatNa").SetValue(cmbProvazat->currentData());
    });
    UpdateEnabling();
    SetOKEnabled(module->CanModify());
    SettingUp = false;
    dedtNazev->setFocus();
    resize(520, 360);
}

bool TLtdInitJournal::Starts() const { return rbStarts->isChecked(); }

// Rebuilds the list for the type now selected and then reselects the record's link. If ProvazatNa
// is 7 and the list holds only 2 and 5, findData gives -1 and nothing is selected, but the record
// keeps its 7.
void TLtdInitJournal::FillPrevious()
{
    cmbProvazat->clear();
    if (OldYear)
        for (const auto& [index, name] : PreviousYearCounters(*OldYear, Module->T_Master->FieldByName("Indx").AsString(), Starts()))
            cmbProvazat->addItem(name, index);
    const QVariant current = Module->T_DenikPoc->FieldByName("ProvazatNa").Value();
    cmbProvazat->setCurrentIndex(current.isNull() ? -1 : cmbProvazat->findData(current.toInt()));
}

// Initial values need both the initial choice and the matching type. Corrections depend on the
// type alone, so they stay editable for a linked counter too.
void TLtdInitJournal::UpdateEnabling()
{
    const bool initial = rbInitial->isChecked(), starts = Starts();
    rbLink->setEnabled(OldYear != nullptr);
    for (QWidget* w : std::initializer_list<QWidget*>{lblPHodin, dedtPHodin}) w->setEnabled(initial && !starts);
    for (QWidget* w : std::initializer_list<QWidget*>{lblPStartu, dedtPStartu}) w->setEnabled(initial && starts);
    for (QWidget* w : std::initializer_list<QWidget*>{lblPHodinKor, dedtPHodinKor}) w->setEnabled(!starts);
    for (QWidget* w : std::initializer_list<QWidget*>{lblPStartuKor, dedtPStartuKor}) w->setEnabled(starts);
    for (QWidget* w : std::initializer_list<QWidget*>{lblProvazat, cmbProvazat}) w->setEnabled(!initial && OldYear);
    // starts and days share the fields; the texts follow the kind
    const bool days = Module->T_DenikPoc->FieldByName("Zarazeni").AsInteger() == 16;
    // Zarazeni is one higher than the counter kind: 16 means kind 15, CounterKindFlightDays, so
    // these fields then hold days in operation.
    lblPStartu->setText(QString::fromUtf8(days ? "Poč. dnů v provozu" : "Poč. startů"));
    lblPStartuKor->setText(QString::fromUtf8(days ? "Korekce poč. dnů v prov." : "Korekce poč. startů"));
}

// The record is changed before the list is refilled, because FillPrevious reads ProvazatNa back to
// choose the selected entry.
void TLtdInitJournal::TypeChanged()
{
    TTable& d = *Module->T_DenikPoc;
    if (!SettingUp && (d.State() == dsEdit || d.State() == dsInsert)) {
        d.FieldByName("ProPStartu").SetAsBoolean(Starts());
        // Both the initial value and the correction of the type being left are emptied. Switching
        // from hours to starts clears PHodin and PHodinKor, so the record never carries figures of
        // both types.
        const QStringList other = Starts() ? QStringList{QStringLiteral("PHodin"), QStringLiteral("PHodinKor")}
                                           : QStringList{QStringLiteral("PStartu"), QStringLiteral("PStartuKor")};
        for (const QString& f : other) d.FieldByName(f).Clear();
        // The old link points to a counter of the other type, which the refilled list no longer
        // contains. Before the dialog is shown the link is kept.
        if (isVisible()) d.FieldByName("ProvazatNa").Clear();
    }
    FillPrevious();
    UpdateEnabling();
}

// Keeps the two sources exclusive in the record: a link empties both initial values, an initial
// value empties the link. Corrections are left as they are, since they apply in either case.
void TLtdInitJournal::ChoiceChanged()
{
    TTable& d = *Module->T_DenikPoc;
    if (!SettingUp && (d.State() == dsEdit || d.State() == dsInsert)) {
        if (rbLink->isChecked()) {
            d.FieldByName("PHodin").Clear();
            d.FieldByName("PStartu").Clear();
        } else {
            d.FieldByName("ProvazatNa").Clear();
            cmbProvazat->setCurrentIndex(-1);
        }
    }
    UpdateEnabling();
}

// Delete in the kind combo sets Zarazeni to null, giving a way back to no kind. The key is
// consumed even when the record is not being edited, so the combo never handles it itself.
bool TLtdInitJournal::eventFilter(QObject* o, QEvent* e)
{
    if (o == cmbZarazeni && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        TTable& d = *Module->T_DenikPoc;
        if (d.State() == dsEdit || d.State() == dsInsert) d.FieldByName("Zarazeni").Clear();
        return true;
    }
    return TAk_dialog::eventFilter(o, e);
}

// Text still in an edit may not have reached the record, for instance when the dialog is confirmed
// with the focus in that edit. Only modified edits are written, which leaves untouched fields as
// they were.
void TLtdInitJournal::CommitEdits()
{
    for (TDBEdit* e : findChildren<TDBEdit*>())
        if (e->DataLink().IsModified()) e->DataLink().UpdateRecord();
}

// The commit must come first, as the null tests below look at the record. Only a null field is
// passed on to CheckControlValue; an entered 0 is a value and passes.
void TLtdInitJournal::DoValidate()
{
    CommitEdits();
    // Asked in mode 1 only. Refusing raises EAbort before the checks; the edits are then in the
    // record but not posted.
    if (Mode == 1 && !AskYesNo(QString::fromUtf8(SAircraftChangeQuestion))) throw EAbort();
    TTable& d = *Module->T_DenikPoc;
    if (rbInitial->isChecked()) {
        if (!Starts() && d.FieldByName("PHodin").IsNull()) CheckControlValue(dedtPHodin, lblPHodin, true, false);
        if (Starts() && d.FieldByName("PStartu").IsNull()) CheckControlValue(dedtPStartu, lblPStartu, true, false);
    } else if (d.FieldByName("ProvazatNa").IsNull()) {
        CheckControlValue(cmbProvazat, lblProvazat, true, false);
    }
}

void TLtdInitJournal::DoCommit()
{
    TTable& d = *Module->T_DenikPoc;
    if (d.State() != dsEdit && d.State() != dsInsert) return;
    // TypeChanged writes the type only when it is switched. A new record left on the preselected
    // type would otherwise be posted without ProPStartu having been set.
    d.FieldByName("ProPStartu").SetAsBoolean(Starts());
    try {
        d.Post();
    } catch (const engine::EEngineError&) {
        dedtNazev->setFocus();
        throw;
    }
}

// Also undoes what the handlers wrote to the record at once, such as the order or cleared values.
// An exception from Cancel does not leave this method.
void TLtdInitJournal::DoCancel()
{
    TTable& d = *Module->T_DenikPoc;
    try {
        if (d.State() == dsInsert || d.State() == dsEdit) d.Cancel();
    } catch (...) {
    }
}

/*
 * Edits one rate row of an aircraft, the current row of T_Sazby in the aircraft module. The
 * controls are bound to DS_Sazby, so values go straight into that row; the rate type can also be
 * picked from a code list. DoCommit flushes pending text and posts, while DoCancel drops the
 * changes. The code here does not put the row into insert or edit state, so that has to be done
 * before the dialog runs.
 */
#include "flights/aircraft/Sazby_f.h"
#include "flights/common/CodeListChoice.h"
#include "flights/aircraft/Ltd_DM.h"
#include "flights/common/RateTypes_f.h"
#include "framework/DBEditControls.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/EngineError.h"
#include "platform/ui/DBControls.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

TSazby::TSazby(QWidget* owner, TDM_Ltd* module) : TAk_dialog(owner), Module(module)
{
    setWindowTitle(QStringLiteral("Sazba letadla"));
    TDataSource* src = module->DS_Sazby;
    auto* form = new QFormLayout(ClientArea());
    edtTypSazby = new tButtonDBEdit(ClientArea());
    edtTypSazby->setObjectName(QStringLiteral("edtTypSazby"));
    edtTypSazby->SetDataSource(src);
    edtTypSazby->SetDataField(QStringLiteral("Typ sazby"));
    edtTypSazby->SetButtonCaption(QStringLiteral("…"));
    edtTypSazby->OnButtonClick = [this](tButtonDBEdit&) { btnTypSazbyClick(); };
    form->addRow(QStringLiteral("Typ sazby"), edtTypSazby);
    // Adds a bound edit to the form. With a unit, as for "Koef" and its "%", the edit is narrowed
    // to 70 pixels and shares its row with a label; without one it fills the row.
    auto edit = [&](const char* field, const char* label, const char* name, const char* unit = nullptr) {
        auto* e = new TDBEdit(ClientArea());
        e->setObjectName(QString::fromUtf8(name));
        e->SetDataSource(src);
        e->SetDataField(QString::fromUtf8(field));
        if (unit) {
            auto* row = new QHBoxLayout;
            e->setMaximumWidth(70);
            row->addWidget(e);
            row->addWidget(new QLabel(QString::fromUtf8(unit), ClientArea()));
            row->addStretch(1);
            form->addRow(QString::fromUtf8(label), row);
        } else {
            form->addRow(QString::fromUtf8(label), e);
        }
        return e;
    };
    dedtNazevSazby = edit("NazevSazby", "Název sazby", "dedtNazevSazby");
    // Shown for information only: it can neither be changed nor take the focus by Tab or mouse.
    dedtNazevSazby->setReadOnly(true);
    dedtNazevSazby->setFocusPolicy(Qt::NoFocus);
    dedtLetHod = edit("Letová hod", "Za Let. hodinu", "dedtLetHod");
    dedtZaStart = edit("Za start", "Za start", "dedtZaStart");
    dedtMotorHod = edit("Motorová hod", "Za motor. hod.", "dedtMotorHod");
    dedtZaNavijak = edit("Za naviják", "Za naviják", "dedtZaNavijak");
    dedtKoef = edit("Koef", "Koeficient podílu vlekaře při vleku", "dedtKoef", "%");
    dedtPodPilPara = edit("PodPilPara", "Koef. podílu vysazovače při výsadku", "dedtPodPilPara", "%");
    dedtZaSesk = edit("ZaSesk", "Za seskok", "dedtZaSesk");
    dedtZaInstrHod = edit("ZaInstrHod", "Za Let. hodinu pro instruktora", "dedtZaInstrHod");
    dedtZaInstrStart = edit("ZaInstrStart", "Za start pro instruktora", "dedtZaInstrStart");
    chkInstrPriSolo = new TDBCheckBox(ClientArea());
    chkInstrPriSolo->setObjectName(QStringLiteral("chkInstrPriSolo"));
    chkInstrPriSolo->setText(QStringLiteral("Instruktorovi účtovat odměnu i při sólo letu"));
    chkInstrPriSolo->SetDataSource(src);
    chkInstrPriSolo->SetDataField(QStringLiteral("InstrPriSolo"));
    form->addRow(QString(), chkInstrPriSolo);
    // Without the right to modify, OK is disabled but the values can still be viewed.
    SetOKEnabled(module->CanModify());
    edtTypSazby->Edit()->setFocus();
    resize(430, 390);
}

// Runs the rate type list on the engine of T_Sazby, so both work with the same data connection.
void TSazby::btnTypSazbyClick()
{
    TTable* rates = Module->T_Sazby;
    RunCodeListChooser<TSprSaz>(&rates->Engine(), [&](TSprSaz& list) {
        // Nothing is written when no type was picked or the rate is not being edited, since a
        // field can be set only in insert or edit state.
        if (list.SelectedValue.isEmpty() || (rates->State() != dsEdit && rates->State() != dsInsert)) return;
        rates->FieldByName(QStringLiteral("Typ sazby")).SetAsString(list.SelectedValue);
        if (Module->T_TypySaz->Active()) Module->T_TypySaz->Refresh(); // a type added in the list meanwhile
    });
}

void TSazby::DoCommit()
{
    // findChildren searches the whole dialog, so an edit added to the form later is flushed too,
    // with no list to maintain here.
    for (TDBEdit* e : findChildren<TDBEdit*>())
        if (e->DataLink().IsModified()) e->DataLink().UpdateRecord();
    try {
        Module->T_Sazby->Post();
    } catch (const engine::EEngineError&) {
        // a second row of the same type: the dialog stays open at the type
        edtTypSazby->Edit()->setFocus();
        // Rethrown so that the caller learns that the row was not stored.
        throw;
    }
}

// The state check lets it be called when nothing is pending; a newly inserted rate disappears, an
// existing one returns to its stored values.
void TSazby::DoCancel()
{
    TTable* t = Module->T_Sazby;
    if (t->State() == dsInsert || t->State() == dsEdit) t->Cancel();
}

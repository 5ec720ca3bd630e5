/*
 * Edits one aerobatic coefficient with its validity dates, directly in the current record of the
 * module's table. The dates and the coefficient go through data-bound edits, while the check box
 * is copied by hand: read in the constructor, written in DoCommit. DoValidate brings pending text
 * into the record and checks it, DoCommit posts the record and DoCancel drops the changes.
 */
#include "flights/records/LtdAkrob_f.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "flights/aircraft/Ltd_DM.h"
#include "flights/records/TechRecTexts.h"
#include "framework/u_TTableCopy.h"
#include "platform/ui/DBControls.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

// The table chosen here and the data source chosen below must follow the same test of part, or the
// edits would show one table while the commit posts another.
TLtdAkrob::TLtdAkrob(QWidget* owner, TDM_Ltd* module, int part)
    : TAk_dialog(owner), Table(part == 2 ? module->T_LtdAkrobMot : module->T_LtdAkrobVrt)
{
    setWindowTitle(QString::fromUtf8("Vložení/oprava koeficientu akrobacie"));
    setObjectName(QStringLiteral("TLtdAkrob"));
    TDataSource* src = part == 2 ? module->DS_LtdAkrobMot : module->DS_LtdAkrobVrt;
    auto* grid = new QGridLayout(ClientArea());
    int row = 0;
    // Each call takes the next grid row through the shared row counter, so the order of the calls
    // is the order on screen.
    const auto edit = [&](const char* field, const char* label, const char* name, QLabel*& lbl, const char* unit = nullptr) {
        lbl = new QLabel(QString::fromUtf8(label), ClientArea());
        auto* e = new TDBEdit(ClientArea());
        e->setObjectName(QString::fromLatin1(name));
        e->SetDataSource(src);
        e->SetDataField(QString::fromLatin1(field));
        e->setMaximumWidth(110);
        lbl->setBuddy(e);
        grid->addWidget(lbl, row, 0);
        grid->addWidget(e, row, 1);
        if (unit) grid->addWidget(new QLabel(QString::fromUtf8(unit), ClientArea()), row, 2);
        ++row;
        return e;
    };
    dedtStartDat = edit("StartDat", "Platnost od", "dedtStartDat", lblStartDat);
    dedtEndDat = edit("EndDat", "Platnost do", "dedtEndDat", lblEndDat);
    dedtKoef = edit("Koef", "Koeficient", "dedtKoef", lblKoef, "%");
    chkMetdNavys = new QCheckBox(QString::fromUtf8("Navýšení akrobacie počítat z doby akrobacie."), ClientArea());
    chkMetdNavys->setObjectName(QStringLiteral("chkMetdNavys"));
    grid->addWidget(chkMetdNavys, row++, 0, 1, 3);
    auto* note = new QLabel(QString::fromUtf8(SAerobaticMethodNote).trimmed(), ClientArea());
    note->setWordWrap(true);
    grid->addWidget(note, row++, 0, 1, 3);
    grid->setColumnStretch(3, 1);
    // A stored value other than 1 shows as unticked and is written back as 0 on commit.
    chkMetdNavys->setChecked(Table->FieldByName("MetdNavys").AsInteger() == 1);
    SetOKEnabled(module->CanModify());
    dedtStartDat->setFocus();
    resize(380, 200);
}

void TLtdAkrob::DoValidate()
{
    // Text just typed may still sit in the edit. Without this step the checks below would judge
    // the record's old values.
    for (TDBEdit* e : {dedtStartDat, dedtEndDat, dedtKoef})
        if (e->DataLink().IsModified()) e->DataLink().UpdateRecord();
    if (Table->FieldByName("StartDat").IsNull()) CheckControlValue(dedtStartDat, lblStartDat, true, false);
    if (Table->FieldByName("Koef").IsNull()) CheckControlValue(dedtKoef, lblKoef, true, false);
    TField& from = Table->FieldByName("StartDat");
    TField& to = Table->FieldByName("EndDat");
    // An empty end date is allowed and skips this test. Equal dates pass, which makes a validity
    // of one day.
    if (!to.IsNull() && to.AsDateTime().date() < from.AsDateTime().date()) {
        dedtEndDat->setFocus();
        throw Exception(Format(QString::fromUtf8(SValidityRangeInvalid), from.DisplayText(), to.DisplayText()));
    }
}

void TLtdAkrob::DoCommit()
{
    if (Table->State() != dsEdit && Table->State() != dsInsert) return;
    // The check box reaches the record only here, so this has to come before Post.
    Table->FieldByName("MetdNavys").SetAsInteger(chkMetdNavys->isChecked() ? 1 : 0);
    Table->Post();
}

void TLtdAkrob::DoCancel()
{
    // Nothing is pending in other states, so there is nothing to cancel.
    if (Table->State() == dsInsert || Table->State() == dsEdit) Table->Cancel();
}

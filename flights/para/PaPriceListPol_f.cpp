/*
 * Edits one item row of a price list through two data-bound edits and writes it when the dialog is
 * committed. The edits work on the current row of the module's T_PaCenikPol by way of
 * DS_PaCenikPol. Nothing here starts an insert or an edit and that source has AutoEdit off, so the
 * caller puts the row into the right state first. DoCommit ends in Post, DoCancel drops whatever
 * is still pending.
 */
#include "flights/para/PaPriceListPol_f.h"
#include "flights/para/PaPriceList_DM.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Prompter.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/EngineError.h"
#include "platform/ui/DBControls.h"
#include <QFormLayout>

TPaPriceListPol::TPaPriceListPol(QWidget* owner, TDM_PaPriceList* module) : TAk_dialog(owner), Module(module)
{
    setWindowTitle(QStringLiteral("Položka ceníku"));
    auto* form = new QFormLayout(ClientArea());
    auto edit = [&](const char* field, const char* label, const char* name) {
        auto* e = new TDBEdit(ClientArea());
        e->setObjectName(QString::fromUtf8(name));
        e->SetDataSource(module->DS_PaCenikPol);
        e->SetDataField(QString::fromUtf8(field));
        form->addRow(QString::fromUtf8(label), e);
        return e;
    };
    dedtVyska = edit("Vyska", "Výška", "dedtVyska");
    dedtCena = edit("Cena", "Cena", "dedtCena");
    SetOKEnabled(module->CanModify());
    resize(300, 110);
}

void TPaPriceListPol::showEvent(QShowEvent* e)
{
    TAk_dialog::showEvent(e);
    dedtVyska->setFocus();
}

void TPaPriceListPol::DoCommit()
{
    // Text still in an edit is pushed into the record first; otherwise the null test and Post
    // would work on the old values.
    for (TDBEdit* e : {dedtVyska, dedtCena})
        if (e->DataLink().IsModified()) e->DataLink().UpdateRecord();
    TTableCopy* t = Module->T_PaCenikPol;
    if (t->FieldByName("Cena").IsNull()) {
        dedtCena->setFocus();
        CheckFieldValue(t->FieldByName("Cena"), true, false);
    }
    try {
        t->Post();
    } catch (const engine::EEngineError& e) {
        // Only a duplicate key is turned into a message here, and EAbort then ends the commit.
        // Other engine errors go on unchanged.
        if (e.ErrorCode() != engine::Code::KeyViolation) throw;
        dedtVyska->setFocus();
        ShowError(QString::fromUtf8(SDuplicateIndex));
        throw EAbort();
    }
}

void TPaPriceListPol::DoCancel()
{
    TTableCopy* t = Module->T_PaCenikPol;
    if (t->State() == dsInsert || t->State() == dsEdit) t->Cancel();
}

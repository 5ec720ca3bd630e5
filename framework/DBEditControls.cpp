/*
 * Implements edits bound to a data field: one with a side button, one that completes typed text
 * from a lookup table, and one for times. The button wrapper watches the keys of its inner edit
 * through an event filter, so its callbacks run before the edit handles a key. The lookup and time
 * edits override key handling and pass on to the base edit what they do not take themselves.
 * Before changing a value they ask the data link for edit mode and leave the field alone when that
 * is refused.
 */
#include "framework/DBEditControls.h"
#include "framework/EditControls.h"
#include "platform/data/DBTables.h"
#include "platform/ui/Guard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

tButtonDBEdit::tButtonDBEdit(QWidget* parent) : tButtonDBEdit(parent, new TDBEdit) {}

tButtonDBEdit::tButtonDBEdit(QWidget* parent, TDBEdit* edit) : QWidget(parent), FEdit(edit), FButton(new QToolButton)
{
    SetUpButtonEdit(this, FEdit, FButton, [this] { ButtonClick(); });
    // textChanged also fires when code sets the text, so HasChanged does not prove that the user
    // typed.
    connect(FEdit, &QLineEdit::textChanged, this, Guard([this] {
        HasChanged = true;
        if (OnChange) OnChange(*this);
    }));
}

void tButtonDBEdit::SetButtonCaption(const QString& text) { FButton->setText(text); }

void tButtonDBEdit::SetButtonEnabled(bool on)
{
    // The caller's wish is kept apart from the button's real state, so it survives a spell of
    // being disabled or read-only and can be applied again later.
    FButtonEnabled = on;
    FButton->setEnabled(on && isEnabled() && !FEdit->isReadOnly());
}

void tButtonDBEdit::SetReadOnly(bool on)
{
    FEdit->setReadOnly(on);
    SetButtonEnabled(FButtonEnabled);
}

void tButtonDBEdit::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange)
        FButton->setEnabled(FButtonEnabled && isEnabled() && !FEdit->isReadOnly());
    QWidget::changeEvent(e);
}

void tButtonDBEdit::ButtonClick()
{
    if (OnButtonClick) OnButtonClick(*this);
    FEdit->setFocus();
}

bool tButtonDBEdit::eventFilter(QObject* o, QEvent* e)
{
    if (o != FEdit || e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    bool swallow = false;
    Guarded([&] {
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && OnButtonClick) {
            OnButtonClick(*this);
            swallow = true;
        } else if (FirstSpaceClick && k->text() == u" " && FEdit->text().trimmed().isEmpty() && OnButtonClick) {
            OnButtonClick(*this);
            swallow = true;
        }
        // This runs even after a click was handled above. The handler gets a copy of the first
        // character: setting it to null swallows the key, while any other change to it has no
        // effect on what is typed.
        if (OnKeyPress && !k->text().isEmpty()) {
            QChar c = k->text()[0];
            OnKeyPress(*this, c);
            if (c.isNull()) swallow = true;
        }
    });
    return swallow;
}

// --- lookup ---

TDBEditLookUp::TDBEditLookUp(QWidget* parent) : TDBEdit(parent), Table(new TTable(this)) {}

bool TDBEditLookUp::OpenLookUp()
{
    // An open table is used as it stands, so a new table name or filter takes effect only after
    // the table has been closed.
    if (Table->Active())
        return true;
    TField* f = Field();
    auto* ds = f ? qobject_cast<TDBDataSet*>(f->DataSet()) : nullptr;
    if (!ds || LookUpTableName.isEmpty())
        return false;
    Table->SetEngine(&ds->Engine());
    Table->SetDatabaseName(ds->DatabaseName());
    Table->SetTableName(LookUpTableName);
    Table->SetFilter(LookUpTableFilter);
    Table->SetFiltered(LookUpTableFiltered);
    Table->Open();
    return true;
}

QString TDBEditLookUp::ResultField() const
{
    TField* f = Field();
    if (f->FieldKind() == fkLookup)
        return f->LookupResultField;
    return Table->FieldCount() > 0 ? Table->Fields(0)->FieldName() : QString();
}

void TDBEditLookUp::TakeRow()
{
    TField* f = Field();
    TDataSet* ds = f->DataSet();
    if (f->FieldKind() == fkLookup) {
        const QStringList keys = SplitFieldNames(f->KeyFields);
        const QStringList lkeys = SplitFieldNames(f->LookupKeyFields);
        // Key fields pair up by position with the lookup table's keys. The lookup field itself is
        // not written, only the keys it depends on.
        for (int i = 0; i < keys.size() && i < lkeys.size(); ++i)
            ds->FieldByName(keys[i]).SetValue(Table->FieldByName(lkeys[i]).Value());
    } else {
        f->SetValue(Table->Fields(0)->Value());
    }
}

void TDBEditLookUp::keyPressEvent(QKeyEvent* e)
{
    TField* f = Field();
    const QString typed = e->text();
    if (!f || LookUpTableName.isEmpty() || isReadOnly()) {
        TDBEdit::keyPressEvent(e);
        return;
    }
    const bool lookup = f->FieldKind() == fkLookup;
    bool done = false;
    Guarded([&] {
        if (!OpenLookUp())
            return;
        // The shown text of a lookup field belongs to another table, so deleting a character makes
        // no sense there; the whole reference is cleared instead. Plain fields fall through to
        // ordinary deletion.
        if (lookup && (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace)) {
            if (!DataLink().Edit()) return;
            for (const QString& k : SplitFieldNames(f->KeyFields))
                f->DataSet()->FieldByName(k).Clear();
            done = true;
            return;
        }
        if (typed.size() != 1 || !typed[0].isPrint())
            return;
        // Builds the text as it would look after this key, with any selection replaced, and
        // searches with that before the box is touched.
        QString t = text();
        int pos = cursorPosition();
        if (hasSelectedText()) {
            pos = selectionStart();
            t.remove(pos, selectedText().size());
        }
        t.insert(pos, typed);
        const QString result = ResultField();
        TField* col = Table->FindField(result);
        if (!col || (!lookup && col->Size() > 0 && t.size() > col->Size()))
            return;
        // Without a match a lookup field beeps and drops the key, since it can hold only values
        // from the table. A plain field accepts the key as free text.
        if (!Table->Locate(result, t, loCaseInsensitive | loPartialKey)) {
            if (lookup) {
                QApplication::beep();
                done = true;
            }
            return;
        }
        if (!DataLink().Edit())
            return;
        if (lookup) {
            TakeRow();
        } else {
            setText(col->AsString());
            DataLink().Modified();
        }
        const int len = int(text().size());
        // Selects the completed tail backwards, leaving the caret behind the typed character.
        // Typing "p" into an empty box that completes to "Praha" gives setSelection(5, -4): "raha"
        // is selected, and the next key replaces it, so the following search is for "P" plus that
        // key.
        setSelection(len, pos + 1 - len);
        done = true;
    });
    if (!done)
        TDBEdit::keyPressEvent(e);
}

bool TDBEditLookUp::SelectDefault()
{
    // The column is looked for first because not every lookup table has to have it; Locate runs
    // only when it exists.
    if (!Field() || !OpenLookUp() || !Table->FindField(QStringLiteral("Hlavni")) || !Table->Locate(QStringLiteral("Hlavni"), true))
        return false;
    if (!DataLink().Edit())
        return false;
    TakeRow();
    selectAll();
    return true;
}

TBtnDBEditLookUp::TBtnDBEditLookUp(QWidget* parent) : tButtonDBEdit(parent, new TDBEditLookUp) {}

// --- time ---

TDBEditTime::TDBEditTime(QWidget* parent) : TDBEdit(parent) { setProperty(OwnCaretProperty, true); }

void TDBEditTime::keyPressEvent(QKeyEvent* e)
{
    if (e->text().size() == 1 && !isReadOnly() && Field()) {
        const QChar ch = e->text()[0];
        const int at = hasSelectedText() ? selectionStart() : cursorPosition();
        // Only a digit or sign typed exactly at MinutesPos can shift the hours. At other places,
        // or when TypeHourChar declines, the key is handled as in a normal edit.
        if (at == MinutesPos && (ch.isDigit() || ch == u'+' || ch == u'-')) {
            bool taken = false;
            Guarded([&] {
                if (!DataLink().Edit()) return;
                taken = TypeHourChar(*this, MinutesPos, ch);
                if (taken) DataLink().Modified();
            });
            if (taken) return;
        }
    }
    TDBEdit::keyPressEvent(e);
}

void TDBEditTime::focusInEvent(QFocusEvent* e)
{
    // The base class goes first, since its focus handling may move the caret or select the text.
    // Afterwards the caret stands at MinutesPos, where the first typed digit counts as an hour.
    TDBEdit::focusInEvent(e);
    deselect();
    setCursorPosition(MinutesPos);
}

TBtnDBEditTime::TBtnDBEditTime(QWidget* parent) : tButtonDBEdit(parent, new TDBEditTime)
{
    FirstSpaceClick = false;
    TimeEdit()->setFixedWidth(52 + 20);
}

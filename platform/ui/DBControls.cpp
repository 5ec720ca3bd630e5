/*
 * Controls that show one field of a data set and, except for the label, write typed or chosen
 * values back to it, together with the caret handling of masked line edits. Each control holds a
 * TFieldDataLink whose callbacks fill the control from the field and the field from the control.
 * On a user's change Link.Edit() comes first; it may show the field again, so the new value is put
 * back before Link.Modified() marks it and Link.UpdateRecord() writes it. The Showing flag tells a
 * control's own updates from the user's.
 */
#include "platform/ui/DBControls.h"
#include <QApplication>
#include <algorithm>
#include "platform/ui/Guard.h"
#include "platform/data/DbExceptions.h"
#include <QFocusEvent>
#include <QTimer>

// Translates one character at a time: "!99:99;1;_" gives "00:00;_", and "99/99/0000" gives
// "00.00.9999;_". Letters and brackets that are literals in the edit mask but have a meaning in
// Qt's are escaped with a backslash.
QString QtInputMask(const QString& editMask)
{
    if (editMask.isEmpty())
        return {};
    const QStringList parts = editMask.split(';');
    const QString mask = parts.value(0);
    // A missing third part means "_", while one that is there but empty becomes a space at the
    // end.
    const QString blank = parts.size() > 2 ? parts[2] : QStringLiteral("_");
    QString out;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        // An escaped character is copied with its backslash and skipped, so that it is not
        // translated as a mask character.
        if (c == '\\' && i + 1 < mask.size()) { out += '\\'; out += mask[++i]; continue; }
        // "<>" ends the case conversion, which Qt writes as "!". It has to be tested before the
        // "!" of the edit mask is dropped.
        if (c == '<' && i + 1 < mask.size() && mask[i + 1] == '>') { out += '!'; ++i; continue; }
        if (c == '!') continue;         // leading blanks trimmed: no Qt counterpart
        if (c == '0') out += '9';       // required digit
        else if (c == '9') out += '0';  // optional digit
        else if (c == '/') out += '.';  // the date separator
        else if (c == 'L') out += 'A';
        else if (c == 'l') out += 'a';
        else if (c == 'A') out += 'N';
        else if (c == 'a') out += 'n';
        else if (c == 'C') out += 'X';
        else if (c == 'c') out += 'x';
        else if (QStringLiteral("nNxXhHbBdD[]{}").contains(c)) { out += '\\'; out += c; }
        else out += c;                  // '#', '>', '<', ':' and literals mean the same
    }
    return out + ';' + (blank.isEmpty() ? QStringLiteral(" ") : blank.left(1));
}

QString FitToEditMask(const QString& editMask, const QString& text)
{
    // "!" right-aligns the value: "9:10" in "!99:99" is "09:10", not "9_:10"
    if (!editMask.startsWith(u'!') || text.isEmpty()) return text;
    const QString mask = editMask.section(u';', 0, 0).mid(1);
    // Counts the places of the shown text, literals included: "99:99" has 5, so "9:10" with its 4
    // characters gets one "0" in front. Case marks take no place, and an escaped character takes
    // one together with its backslash.
    int positions = 0;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'<' || c == u'>') continue;
        if (c == u'\\') ++i;
        ++positions;
    }
    // The first mask character alone chooses the filling: a zero before a digit place, a space
    // otherwise. Text that already fills the mask is returned as it is.
    const bool digit = !mask.isEmpty() && (mask[0] == u'9' || mask[0] == u'0' || mask[0] == u'#');
    return text.size() >= positions ? text : QString(positions - text.size(), digit ? u'0' : u' ') + text;
}

namespace {
// The blank character of a Qt input mask ("99:99;_" -> '_'; a space without one).
QChar MaskBlank(const QString& mask)
{
    const QString blank = mask.section(u';', 1, 1);
    return blank.isEmpty() ? QChar(u' ') : blank[0];
}
} // namespace

int FirstEditablePosition(const QLineEdit& edit)
{
    const QString mask = edit.inputMask();
    if (mask.isEmpty()) return edit.cursorPosition();
    const QString format = mask.section(u';', 0, 0);
    const QChar blank = MaskBlank(mask);
    const QString shown = edit.displayText();
    // i walks the mask and place the shown text; they drift apart at case marks and backslashes,
    // which are not shown. With "00:00;_" showing "12:__" the result is 3; with "12:30" no blank
    // is found and it is 0, the first place that takes typing.
    int first = -1, place = 0;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'>' || c == u'<' || c == u'!') continue;
        // A literal is stepped over even when it looks like the blank character, as nothing can be
        // typed there.
        const bool literal = c == u'\\' || !QStringLiteral("AaNnXx90DdHhBb#").contains(c);
        if (c == u'\\') ++i;
        if (!literal) {
            if (first < 0) first = place;
            if (place < shown.size() && shown[place] == blank) return place;
        }
        ++place;
    }
    // A mask made of literals alone leaves first at -1, which becomes 0.
    return std::max(first, 0);
}

namespace {
class TMaskedEditCaret : public QObject {
public:
    using QObject::QObject;
    // Always returns false, so the edit still handles the event itself. The caret is moved by a
    // zero timer that runs after that handling; with the edit as its context, the timer is dropped
    // if the edit is deleted first.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        const QEvent::Type type = e->type();
        if (type != QEvent::FocusIn && type != QEvent::MouseButtonRelease) return false;
        auto* edit = qobject_cast<QLineEdit*>(o);
        if (!edit || edit->inputMask().isEmpty() || edit->property(OwnCaretProperty).toBool()) return false;
        if (type == QEvent::MouseButtonRelease) {
            // after the edit placed the caret at the click
            QTimer::singleShot(0, edit, [edit] {
                // A click at the end of "12:__" moves the caret from 5 back to 3. A click before
                // the first blank, a selection made by dragging and a full edit are left alone.
                const int first = FirstEditablePosition(*edit);
                if (!edit->hasSelectedText() && edit->cursorPosition() > first && HasBlank(*edit))
                    edit->setCursorPosition(first);
            });
            return false;
        }
        // Focus by mouse is left to the button release, which comes later and knows where the
        // click put the caret.
        if (static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason) return false;
        // after the edit's own focus handling (which may show its value or place the caret)
        QTimer::singleShot(0, edit, [edit] {
            if (!edit->hasFocus() || edit->hasSelectedText()) return;
            const int first = FirstEditablePosition(*edit);
            // The negative length selects backwards, so the caret ends at the first place: "12:30"
            // gives setSelection(5, -5), with everything selected and the caret at 0.
            if (HasBlank(*edit)) edit->setCursorPosition(first);
            else edit->setSelection(edit->displayText().size(), -(edit->displayText().size() - first));
        });
        return false;
    }
    // FirstEditablePosition also returns a place when the edit is full, so the character there has
    // to be compared with the blank.
    static bool HasBlank(const QLineEdit& edit)
    {
        const int first = FirstEditablePosition(edit);
        const QString mask = edit.inputMask();
        const QChar blank = MaskBlank(mask);
        return first < edit.displayText().size() && edit.displayText()[first] == blank;
    }
};
} // namespace

void InstallMaskedEditCaret(QCoreApplication& app)
{
    // Later calls do nothing, since a second filter would handle every event twice. The
    // application owns the filter as its parent.
    static TMaskedEditCaret* filter = nullptr;
    if (filter) return;
    filter = new TMaskedEditCaret(&app);
    app.installEventFilter(filter);
}

namespace {
// Runs while a control shows a value, so its own change signals are not taken as typing.
struct ShowScope {
    bool& Flag;
    explicit ShowScope(bool& f) : Flag(f) { Flag = true; }
    // Clears the flag instead of restoring it, so an inner scope on the same flag also ends the
    // outer one. FillList therefore has ShowValue, which opens its own scope, as its last step.
    ~ShowScope() { Flag = false; }
};
bool Editable(TFieldDataLink& l) { return l.Field() && l.CanModify(); }

// A money edit takes what its field holds, the same at every font and whatever width a
// grid gives the field: an amount with more digits than the stored field's width is refused
// before it reaches the field; a long amount scrolls in the edit.
void CheckShownWhole(QLineEdit& edit, const TField& field)
{
    const bool money = field.DataType() == TFieldType::Currency || field.DataType() == TFieldType::Bcd;
    const QString typed = edit.text().trimmed();
    // A field with its own OnSetText is left out, as the conversion below need not be the one it
    // uses; an empty text has no digits to count.
    if (!money || field.OnSetText || typed.isEmpty()) return;
    // The digits are counted in the formatted value, not in the typed text, so separators and the
    // sign do not count: "31 793,30" has 7 digits and passes a width of 7 but not of 6.
    const QString shown = field.FormatValue(field.Convert(typed), true);
    const auto digits = std::count_if(shown.cbegin(), shown.cend(), [](QChar c) { return c.isDigit(); });
    if (digits > field.StoredWidth())
        DatabaseError(QStringLiteral("Hodnota %1 se do pole %2 nevejde celá").arg(typed, field.DisplayLabel()));
}
} // namespace

// ---------------------------------------------------------------- TDBEdit

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent)
{
    Link.OnDataChange = [this] { Show(); };
    Link.OnEditingChange = [this] { Show(); };
    // The check comes first, so a refused amount leaves the field untouched. Both steps need a
    // field.
    Link.OnUpdateData = [this] {
        CheckShownWhole(*this, *Link.Field());
        Link.Field()->SetText(text());
    };
    // textEdited comes from the user's typing only, not from setText.
    connect(this, &QLineEdit::textEdited, this, Guard([this](const QString& typed) {
        if (Showing) return;
        // Taken before Link.Edit(), which may show the field again and move the caret; setText
        // also puts it at the end.
        const int caret = cursorPosition();
        if (!Editable(Link) || !Link.Edit()) { Show(); return; }
        {
            ShowScope s(Showing); // going into edit shows the field again: keep what was typed
            setText(typed);
            setCursorPosition(caret);
        }
        Link.Modified();
    }));
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (!Leaving) Commit(); // leaving the edit commits in focusOutEvent
    });
}

// Returns true when there is nothing to write, and also while another commit is still running, so
// a nested call does not write or report the value again.
bool TDBEdit::Commit()
{
    if (Committing || !Link.IsModified() || !Link.Editing()) return true;
    Committing = true;
    bool refused = false;
    try {
        Link.UpdateRecord();
    } catch (...) {
        refused = true;
        // Reported while Committing is still set, because the message takes the focus and leads
        // into focusOutEvent.
        HandleException(std::current_exception());
    }
    Committing = false;
    // A hidden or disabled edit cannot take the focus back. The caller still learns of the refusal
    // from the result.
    if (refused && isVisible() && isEnabled()) setFocus(Qt::OtherFocusReason);
    return !refused;
}

// The mask and the length limit are set before the text, because QLineEdit fits a text to both as
// it is set. Without a field the edit is empty, unmasked and read-only.
void TDBEdit::Show()
{
    ShowScope s(Showing);
    TField* f = Link.Field();
    setInputMask(f ? QtInputMask(f->EditMask) : QString());
    if (f && f->DataType() == TFieldType::String && f->Size() > 0) setMaxLength(f->Size());
    // the edit text while typing into it, the formatted value otherwise ("31 793,30")
    const bool typing = Link.Editing() && Link.CanModify() && hasFocus();
    // a masked edit always holds the edit text, the mask is its format
    const bool masked = f && !f->EditMask.isEmpty();
    setText(!f ? QString() : FitToEditMask(f->EditMask, typing || masked ? f->Text() : f->DisplayText()));
    // Calls the base method, so the field's own state does not overwrite HeldReadOnly.
    QLineEdit::setReadOnly(HeldReadOnly || !f || !Link.CanModify());
}

void TDBEdit::setReadOnly(bool on)
{
    HeldReadOnly = on;
    QLineEdit::setReadOnly(on);
}

void TDBEdit::changeEvent(QEvent* e)
{
    // Show() raises the same event with Showing set; taking it here would turn a field's passing
    // read-only state into the window's.
    if (e->type() == QEvent::ReadOnlyChange && !Showing) HeldReadOnly = isReadOnly(); // set through QLineEdit
    QLineEdit::changeEvent(e);
}

void TDBEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // With the focus, a field in editing shows its edit text instead of the formatted value. A
    // typed value not yet written is not overwritten.
    if (Link.Field() && !Link.IsModified()) Show();
    // entered by key or opened on: typing replaces the value (a masked edit places its caret
    // through the application's filter, a click where it was clicked)
    const Qt::FocusReason reason = e->reason();
    // Coming back from a popup, such as the context menu, must keep the selection the user had.
    if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason && inputMask().isEmpty()
        && !property(OwnCaretProperty).toBool())
        selectAll();
}

void TDBEdit::GiveUp()
{
    if (Link.IsModified()) Link.Reset();
}

void GiveUpTypedValues(QWidget& root)
{
    // Searches all levels below root, but finds only TDBEdit; memos and boxes keep what they hold.
    for (TDBEdit* e : root.findChildren<TDBEdit*>()) e->GiveUp();
}

void TDBEdit::focusOutEvent(QFocusEvent* e)
{
    // Qt has already set the new focus widget when this event arrives; it is null when the focus
    // leaves the application. Giving up has to come before Commit(), which then finds nothing to
    // write.
    const QWidget* to = QApplication::focusWidget();
    if (to && to != this && to->property(GivesUpEditsProperty).toBool()) GiveUp();
    // the message box of a refused value takes the focus too: no second attempt then
    if (!Committing) Commit();
    // the value as the field took it (a padded index, a completed date); a refused text
    // stays for correcting
    if (!Link.IsModified() && Link.Field()) Show();
    // The base handler can emit editingFinished, whose slot would commit again and report a
    // refused value a second time.
    Leaving = true;
    QLineEdit::focusOutEvent(e);
    Leaving = false;
}

// ---------------------------------------------------------------- TDBMemo

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    // setPlainText emits textChanged as typing does, so without Showing each shown record would be
    // taken for an edit.
    Link.OnDataChange = [this] {
        ShowScope s(Showing);
        setPlainText(Link.Field() ? Link.Field()->AsString() : QString());
        QPlainTextEdit::setReadOnly(HeldReadOnly || !Link.Field() || !Link.CanModify());
    };
    Link.OnUpdateData = [this] { Link.Field()->SetAsString(toPlainText()); };
    connect(this, &QPlainTextEdit::textChanged, this, Guard([this] {
        if (Showing) return;
        const QString typed = toPlainText();
        if (!Editable(Link) || !Link.Edit()) return;
        // Only when going into edit has replaced the text is it put back, with the caret at the
        // end; otherwise the caret stays where the user types.
        if (toPlainText() != typed) {
            ShowScope s(Showing);
            setPlainText(typed);
            moveCursor(QTextCursor::End);
        }
        Link.Modified();
    }));
}

void TDBMemo::setReadOnly(bool on)
{
    HeldReadOnly = on;
    QPlainTextEdit::setReadOnly(on);
}

void TDBMemo::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ReadOnlyChange && !Showing) HeldReadOnly = isReadOnly(); // set through QPlainTextEdit
    QPlainTextEdit::changeEvent(e);
}

void TDBMemo::focusOutEvent(QFocusEvent* e)
{
    // The only place where the memo itself starts writing; typing just marks the value as
    // modified.
    Guarded([this] { if (Link.IsModified() && Link.Editing()) Link.UpdateRecord(); });
    QPlainTextEdit::focusOutEvent(e);
}

// ---------------------------------------------------------------- TDBText

TDBText::TDBText(QWidget* parent) : QLabel(parent)
{
    // No OnUpdateData here: the label only reads the formatted value.
    Link.OnDataChange = [this] { setText(Link.Field() ? Link.Field()->DisplayText() : QString()); };
}

// ---------------------------------------------------------------- TDBCheckBox

TDBCheckBox::TDBCheckBox(QWidget* parent) : QCheckBox(parent)
{
    // the values are the field's text (its display and entry rules) when SetAnoNeValues says so
    const auto ByText = [this] { return property("vlValuesByText").toBool(); };
    // The property is read at each call, so it can be set after the box is made. Text is compared
    // without regard to case: "t" checks a box whose ValueChecked is "T", and any other text or no
    // field leaves it unchecked.
    Link.OnDataChange = [this, ByText] {
        ShowScope s(Showing);
        TField* f = Link.Field();
        bool on = false;
        if (f && f->DataType() == TFieldType::Boolean) on = f->AsBoolean();
        else if (f) on = (ByText() ? f->DisplayText() : f->AsString()).compare(ValueChecked, Qt::CaseInsensitive) == 0;
        setChecked(on);
        QCheckBox::setEnabled(!HeldDisabled && f && Link.CanModify());
    };
    // Follows the same three cases as the showing, so that a written value reads back as the same
    // state.
    Link.OnUpdateData = [this, ByText] {
        TField* f = Link.Field();
        if (f->DataType() == TFieldType::Boolean) f->SetAsBoolean(isChecked());
        else if (ByText()) f->SetText(isChecked() ? ValueChecked : ValueUnchecked);
        else f->SetAsString(isChecked() ? ValueChecked : ValueUnchecked);
    };
    connect(this, &QCheckBox::toggled, this, Guard([this](bool on) {
        if (Showing) return;
        // A refused click has already changed the box; Reset() drops it in favour of the field's
        // value.
        if (!Editable(Link) || !Link.Edit()) { Link.Reset(); return; }
        { ShowScope s(Showing); setChecked(on); }
        // A click is a complete value, so it is written at once and does not wait for the focus to
        // leave.
        Link.Modified();
        Link.UpdateRecord();
    }));
}

void TDBCheckBox::setEnabled(bool on)
{
    HeldDisabled = !on;
    QCheckBox::setEnabled(on);
}

// Enabling or disabling a parent raises this event too. WA_ForceDisabled is Qt's mark of a widget
// disabled by itself, which keeps the two apart.
void TDBCheckBox::changeEvent(QEvent* e)
{
    // set through QWidget: the box's own state, not a parent's
    if (e->type() == QEvent::EnabledChange && !Showing) HeldDisabled = testAttribute(Qt::WA_ForceDisabled);
    QCheckBox::changeEvent(e);
}

// ---------------------------------------------------------------- TDBComboBox

TDBComboBox::TDBComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    Link.OnDataChange = [this] {
        ShowScope s(Showing);
        setCurrentText(Link.Field() ? Link.Field()->Text() : QString());
    };
    Link.OnUpdateData = [this] { Link.Field()->SetText(currentText()); };
    // currentTextChanged comes for typing, for choosing and for the control's own setCurrentText;
    // Take() leaves the last out by Showing.
    connect(this, &QComboBox::currentTextChanged, this, Guard([this](const QString&) { Take(); }));
}

void TDBComboBox::Take()
{
    if (Showing) return;
    // Kept before Link.Edit(), which may put the field's old text back into the box.
    const QString chosen = currentText();
    if (!Editable(Link) || !Link.Edit()) { Link.Reset(); return; }
    { ShowScope s(Showing); setCurrentText(chosen); }
    Link.Modified();
    // A text from the list is written at once; one still being typed is only marked as modified.
    // With "Praha" as the only item, "Pra" waits and "Praha" is written. findText distinguishes
    // upper and lower case.
    if (!isEditable() || findText(currentText()) >= 0) Link.UpdateRecord();
}

// ---------------------------------------------------------------- TDBLookupComboBox

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent)
{
    Link.OnDataChange = [this] { ShowValue(); };
    Link.OnUpdateData = [this] {
        const int i = currentIndex();
        // No chosen row writes an empty QVariant. The range check also covers an index without a
        // key.
        Link.Field()->SetValue(i >= 0 && i < Keys.size() ? Keys[i] : QVariant());
    };
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, Guard([this](int i) { Take(i); }));
}

void TDBLookupComboBox::SetListSource(TDataSource* src, const QString& keyField, const QString& listField)
{
    // Only the pointer is kept, so the source must live as long as FillList() may be called. Later
    // changes of its rows appear after another FillList().
    ListSource = src;
    KeyField = keyField;
    ListField = listField;
    FillList();
}

void TDBLookupComboBox::FillList()
{
    // clear() and addItem() change the current index, which would otherwise be written into the
    // field as a choice.
    ShowScope s(Showing);
    clear();
    // Keys runs parallel to the items, Keys[i] being the key of item i, so the two are emptied and
    // filled together. A missing or closed data set leaves both empty.
    Keys.clear();
    TDataSet* ds = ListSource ? ListSource->DataSet() : nullptr;
    if (ds && ds->Active()) {
        TField& key = ds->FieldByName(KeyField);
        TField& text = ds->FieldByName(ListField);
        for (int row = 0; row < ds->RecordCount(); ++row) {
            // Selects the row that key and text then read, so it must come before both.
            TDataSet::RowScope scope(*ds, row);
            Keys << key.Value();
            addItem(text.DisplayText());
        }
    }
    ShowValue();
}

void TDBLookupComboBox::ShowValue()
{
    ShowScope s(Showing);
    TField* f = Link.Field();
    int index = -1;
    if (f && !f->IsNull()) {
        const QVariant have = f->Value();
        // The first match wins when keys repeat. Comparing as text as well lets a number 5 find a
        // key stored as "5".
        for (int i = 0; i < Keys.size() && index < 0; ++i)
            if (Keys[i] == have || Keys[i].toString() == have.toString()) index = i;
    }
    // A null field or a value not in the list gives -1, which shows no row; the field keeps its
    // value, as Showing is set.
    setCurrentIndex(index);
    QComboBox::setEnabled(!HeldDisabled && f && Link.CanModify());
}

void TDBLookupComboBox::setEnabled(bool on)
{
    HeldDisabled = !on;
    QComboBox::setEnabled(on);
}

void TDBLookupComboBox::changeEvent(QEvent* e)
{
    // set through QWidget: the box's own state, not a parent's
    if (e->type() == QEvent::EnabledChange && !Showing) HeldDisabled = testAttribute(Qt::WA_ForceDisabled);
    QComboBox::changeEvent(e);
}

void TDBLookupComboBox::Take(int index)
{
    if (Showing) return;
    // A refused choice has already moved the index, so the row of the field's value is shown
    // again. After a successful Edit() the chosen index is set once more, because OnUpdateData
    // reads the key from currentIndex().
    if (!Editable(Link) || !Link.Edit()) { ShowValue(); return; }
    { ShowScope s(Showing); setCurrentIndex(index); }
    Link.Modified();
    Link.UpdateRecord();
}

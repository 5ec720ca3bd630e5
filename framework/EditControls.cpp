/*
 * Provides edit controls for looked-up values, dates and times, and a host that joins an edit with
 * a "..." button. The lookup edit keeps a table's current row in step with its text, so the key is
 * read from that row instead of being stored. The date edit completes a partly typed date when
 * focus leaves and then checks it. The time edit converts between masked text and minutes, and its
 * long form lets digits push in from the right. Callbacks from Qt events run through Guard or
 * Guarded.
 */
#include "framework/EditControls.h"
#include "core/PomProc.h"
#include "core/WorkingDate.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Guard.h"
#include "platform/Clock.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

namespace {
bool IsSeparator(QChar c) { return (c >= u'*' && c <= u'/') || c == u':' || c == u'?'; }

// The text of a masked edit with its blank character shown as a space.
QString Shown(const QLineEdit& e)
{
    // displayText keeps the mask's blanks and separators, so character positions in the result
    // match caret positions. The blank character is the one after the mask's last semicolon.
    QString t = e.displayText();
    const QString mask = e.inputMask();
    const int semi = int(mask.lastIndexOf(u';'));
    if (semi >= 0 && semi + 1 < mask.size() && mask[semi + 1] != u' ')
        t.replace(mask[semi + 1], u' ');
    return t;
}

// Shows a text given with spaces for blank places.
void SetShown(QLineEdit& e, QString t)
{
    const QString mask = e.inputMask();
    const int semi = int(mask.lastIndexOf(u';'));
    if (semi >= 0 && semi + 1 < mask.size())
        t.replace(u' ', mask[semi + 1]);
    e.setText(t);
}
} // namespace

// Types into the hours as a calculator does: with the caret on the last hours place, the digits
// move left and the new one enters at the right. With lastHourPos 4, "   12:30" and a typed 3
// become "  123:30". When all places are full the leftmost digit falls out, so "12345" and 6 give
// "23456". False means the key was not handled and the caller should process it normally.
bool TypeHourChar(QLineEdit& edit, int lastHourPos, QChar ch)
{
    const int at = edit.hasSelectedText() ? edit.selectionStart() : edit.cursorPosition();
    if (edit.isReadOnly() || at != lastHourPos || !(ch.isDigit() || ch == u'+' || ch == u'-'))
        return false;
    const QString t = Shown(edit);
    if (t.size() <= lastHourPos)
        return false;
    QString hours = t.left(lastHourPos + 1);
    // A blank or a lone 0 is overwritten instead of pushed left, so typing 7 over "0" gives "7"
    // and not "07".
    if (hours[lastHourPos] != u' ' && hours.trimmed() != u"0")
        hours = hours.mid(1) + ch;
    else
        hours[lastHourPos] = ch;
    SetShown(edit, hours + t.mid(lastHourPos + 1));
    // Selects the last hours digit backwards, which leaves the caret before it at lastHourPos,
    // ready for the next digit to enter the same way.
    edit.setSelection(lastHourPos + 1, -1);
    return true;
}

// Fills in the missing parts of a date from def. With 7 March 2024 as def, "5" gives "05.03.2024",
// "5.4" gives "05.04.2024" and "5.4.99" gives "05.04.2099". Text without a digit gives an empty
// string. The result is not checked to be a real date; that is left to the caller.
QString CompleteDateText(const QString& text, const QDate& def)
{
    QString s;
    for (QChar c : text)
        if (c.isDigit() || IsSeparator(c)) s += c;
    bool blank = true;
    for (QChar c : s) blank = blank && !c.isDigit();
    if (blank)
        return {};
    int first = -1;
    for (int i = 0; i < s.size() && first < 0; ++i)
        if (IsSeparator(s[i])) first = i;
    // A day typed alone gets a separator after it, so the code below can split it like any other
    // text.
    if (first < 0) {
        s += u'.';
        first = int(s.size()) - 1;
    }
    QString day = s.left(first);
    if (day.size() == 1) day.prepend(u'0');
    const QString rest = s.mid(first + 1);
    int second = -1;
    for (int i = 0; i < rest.size() && second < 0; ++i)
        if (IsSeparator(rest[i])) second = i;
    QString month = second < 0 ? rest : rest.left(second);
    // Without a month the default month and year are both taken, and anything typed for the year
    // is ignored.
    if (month.isEmpty())
        return day + u'.' + QString::asprintf("%.2d", def.month()) + u'.' + QString::number(def.year());
    if (month.size() == 1) month.prepend(u'0');
    QString year = second < 0 ? QString() : rest.mid(second + 1);
    year.remove(QChar(u'.'));
    const QString dy = QString::number(def.year()).rightJustified(4, u'0');
    // A short year takes its leading digits from the default year: "5" with 2024 becomes "202" and
    // "5", so 2025.
    if (year.size() < 4) year = dy.left(4 - year.size()) + year;
    return day + u'.' + month + u'.' + year;
}

// --- button edit ---

tButtonEdit::tButtonEdit(QWidget* parent) : tButtonEdit(parent, new QLineEdit) {}

// Lays out the edit and the button inside the host; adding them to the host's layout makes the
// host their parent and owner. The host must override eventFilter to use the edit's events.
void SetUpButtonEdit(QWidget* host, QLineEdit* edit, QToolButton* button, const std::function<void()>& click)
{
    auto* lay = new QHBoxLayout(host);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(edit, 1);
    lay->addWidget(button);
    button->setText(QStringLiteral("..."));
    button->setFixedWidth(19);
    // The button takes no focus, so clicking it does not count as leaving the edit and does not
    // run OnExit.
    button->setFocusPolicy(Qt::NoFocus);
    host->setFocusProxy(edit);
    edit->installEventFilter(host);
    QObject::connect(button, &QToolButton::clicked, host, Guard(click));
}

tButtonEdit::tButtonEdit(QWidget* parent, QLineEdit* edit) : QWidget(parent), FEdit(edit), FButton(new QToolButton)
{
    SetUpButtonEdit(this, FEdit, FButton, [this] { ButtonClick(); });
    connect(FEdit, &QLineEdit::textChanged, this, Guard([this] { if (OnChange) OnChange(*this); }));
}

void tButtonEdit::SetReadOnly(bool on)
{
    FEdit->setReadOnly(on);
    FButton->setEnabled(!on);
}

void tButtonEdit::ButtonClick()
{
    if (OnButtonClick) OnButtonClick(*this);
    FEdit->setFocus();
}

// Reports the edit's loss of focus through OnExit and lets the event continue, as the edit needs
// it too.
bool tButtonEdit::eventFilter(QObject* o, QEvent* e)
{
    if (o == FEdit && e->type() == QEvent::FocusOut && OnExit)
        Guarded([this] { OnExit(*this); });
    return QWidget::eventFilter(o, e);
}

// --- lookup table and lookup edits ---

QString TLookUpTable::KeyText() const
{
    return Active() && !IsEmpty() ? FieldByName(KeyFieldName).AsString() : QString();
}

QString TLookUpTable::LookUpText() const
{
    return Active() && !IsEmpty() ? FieldByName(GetLookUpFieldName()).AsString() : QString();
}

// Moves to a row by its lookup text, ignoring case; with prefix the text may be just the
// beginning. A closed table gives false.
bool TLookUpTable::LocateText(const QString& text, bool prefix)
{
    return Active() && Locate(GetLookUpFieldName(), text, loCaseInsensitive | (prefix ? loPartialKey : 0));
}

bool TLookUpTable::LocateKey(const QString& key)
{
    return Active() && Locate(KeyFieldName, key);
}

TEditLookUp::TEditLookUp(QWidget* parent) : QLineEdit(parent), Table(new TLookUpTable(this))
{
    connect(this, &QLineEdit::textChanged, this, Guard([this] { TextChanged(); }));
}

bool TEditLookUp::LookUpActive() const { return Table->Active(); }

// Opens the table on first need. The settings are handed over only here, so changing them while
// the table is open has no effect. False means the table name or key field is not set.
bool TEditLookUp::OpenLookUp()
{
    if (Table->Active())
        return true;
    if (LookUpTableName.isEmpty() || KeyFieldName.isEmpty())
        return false;
    if (LookUpEngine) Table->SetEngine(LookUpEngine);
    Table->SetDatabaseName(LookUpDatabaseName);
    Table->SetTableName(LookUpTableName);
    Table->KeyFieldName = KeyFieldName;
    Table->LookUpFieldName = LookUpFieldName;
    Table->SetFilter(LookUpTableFilter);
    Table->SetFiltered(LookUpTableFiltered);
    Table->Open();
    return true;
}

// The comparison is exact, including case, and is made against the table's current row only.
bool TEditLookUp::IsValid() const
{
    return !text().isEmpty() && text() == Table->LookUpText();
}

// Completes typed text from the table. With "Pr" in the edit and "Praha" in the table, typing "a"
// finds "Praha", shows it whole and selects "ha". When no row matches, the key goes to the normal
// handling.
void TEditLookUp::keyPressEvent(QKeyEvent* e)
{
    const QString typed = e->text();
    if (!isReadOnly() && typed.size() == 1 && typed[0].isPrint()) {
        bool done = false;
        Guarded([&] {
            if (!OpenLookUp())
                return;
            QString t = text();
            int pos = cursorPosition();
            if (hasSelectedText()) {
                pos = selectionStart();
                t.remove(pos, selectedText().size());
            }
            t.insert(pos, typed);
            if (!Table->LocateText(t, true))
                return;
            const QString full = Table->LookUpText();
            // The flag keeps TextChanged from searching again and from calling OnChange, which is
            // called once below.
            Completing = true;
            setText(full);
            Completing = false;
            // The negative length selects backwards from the end: for "Praha" with the caret due
            // at 3 it is 5 and -2. The next typed character then replaces the proposed ending.
            setSelection(int(full.size()), pos + 1 - int(full.size()));
            if (OnChange) OnChange(*this);
            done = true;
        });
        if (done)
            return;
    }
    QLineEdit::keyPressEvent(e);
    // The search is for the whole text, not a prefix, so deleting does not bring the removed
    // ending back.
    if ((e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) && Table->Active())
        Guarded([this] { Table->LocateText(text(), false); });
}

void TEditLookUp::TextChanged()
{
    if (Completing)
        return;
    // The search is skipped when the current row already shows this text. SetValue by key depends
    // on it: with two rows of equal text, a new search could leave the row chosen by the key.
    if (OpenLookUp() && !IsValid())
        Table->LocateText(text(), false);
    if (OnChange) OnChange(*this);
}

TBtnEditLookUp::TBtnEditLookUp(QWidget* parent) : tButtonEdit(parent, new TEditLookUp)
{
    // This connection is made after the one in the base constructor, so ButtonClick runs first and
    // the code list opens afterwards.
    connect(Button(), &QToolButton::clicked, this, Guard([this] {
        if (!CodeListForm) return;
        QString key, text;
        if (CodeListForm(key, text)) SetValue(key, text);
    }));
}

// A given text takes precedence over the key, and both empty clear the edit. A value that cannot
// be located throws TEValueNotFound, also when the table could not be opened, as locating in a
// closed table fails.
void TBtnEditLookUp::SetValue(const QString& key, const QString& text)
{
    TEditLookUp* e = LookUp();
    if (text.isEmpty() && key.isEmpty()) {
        e->clear();
        return;
    }
    e->OpenLookUp();
    TLookUpTable* t = e->LookUpTable();
    if (!text.isEmpty()) {
        if (!t->LocateText(text, false))
            throw TEValueNotFound(QString::fromUtf8(EditText::ValueNotFound).arg(text));
        e->setText(text);
    } else {
        if (!t->LocateKey(key))
            throw TEValueNotFound(QString::fromUtf8(EditText::KeyNotFound).arg(key));
        e->setText(t->LookUpText());
    }
}

QString TBtnEditLookUp::GetKeyValue() const { return LookUp()->LookUpTable()->KeyText(); }

// Picks the first row found with Hlavni true. False is returned when the table cannot be opened,
// lacks that field or has no such row, and the text then stays as it was.
bool TBtnEditLookUp::SelectDefault()
{
    TEditLookUp* e = LookUp();
    if (!e->OpenLookUp())
        return false;
    TLookUpTable* t = e->LookUpTable();
    if (!t->FindField(QStringLiteral("Hlavni")) || !t->Locate(QStringLiteral("Hlavni"), true))
        return false;
    e->setText(t->LookUpText());
    e->selectAll();
    return true;
}

TField& TBtnEditLookUp::LookUpFieldByName(const QString& name) const
{
    TLookUpTable* t = LookUp()->LookUpTable();
    if (!t->Active())
        throw ELookUpNotOpen(QString::fromUtf8(EditText::LookUpNotOpen));
    return t->FieldByName(name);
}

// --- date edit ---

TEditDate::TEditDate(QWidget* parent) : QLineEdit(parent)
{
    setInputMask(QtInputMask(QStringLiteral("!99/99/9999;1; ")));
    setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 12);
}

// A date set on the control comes first, then the working date if there is one, then today.
QDate TEditDate::GetDefaultDate() const
{
    if (DefaultDate.isValid()) return DefaultDate;
    return WorkingDate ? WorkingDate->GetDate() : Today();
}

// The blank mask "  .  .    " trims to ".  .", so a single digit anywhere already makes the edit
// non-empty.
bool TEditDate::IsEmpty() const { return displayText().trimmed() == u".  ."; }

// An empty edit gives an invalid QDate without an error; text that is no date throws.
QDate TEditDate::GetDate() const
{
    if (IsEmpty())
        return {};
    QDate d;
    if (!TryTextToDate(displayText(), d))
        throw EInvalidDateValue(QString::fromUtf8(EditText::BadDate).arg(displayText().trimmed()));
    return d;
}

void TEditDate::SetDate(const QDate& d)
{
    setText(d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString());
}

QString TEditDate::ValueText() const
{
    return IsEmpty() ? QString() : GetDate().toString(FormatSettings().ShortDateFormat);
}

void TEditDate::Validate() const
{
    if (IsEmpty()) {
        if (Required)
            throw EInvalidDateValue(QString::fromUtf8(EditText::DateRequired));
        return;
    }
    // Called only for its exception; the date itself is not needed.
    GetDate();
}

void TEditDate::CompleteText()
{
    if (!IsEmpty())
        setText(CompleteDateText(displayText(), GetDefaultDate()));
}

void TEditDate::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    Guarded([this] {
        try {
            // Completion comes before the check, otherwise a day typed alone would be refused. On
            // failure the focus returns to the edit and OnExit is not called.
            CompleteText();
            Validate();
        } catch (...) {
            setFocus();
            throw;
        }
        if (OnExit) OnExit(*this);
    });
}

// --- time edit ---

TEditTime::TEditTime(QWidget* parent, TTimeType type) : QLineEdit(parent)
{
    SetTimeType(type);
}

void TEditTime::SetTimeType(TTimeType type)
{
    FType = type;
    // the long form places its caret itself (on the hours' last digit)
    setProperty(OwnCaretProperty, type == ttLong);
    // The masks have two or five hours places. SetMinutes pads to the same widths, and the caret
    // position 4 used below is the last of the five, so these must change together.
    setInputMask(QtInputMask(type == ttShort ? QStringLiteral("!99:99;1;_") : QStringLiteral("!99999:99;1;_")));
    setFixedWidth(fontMetrics().horizontalAdvance(type == ttShort ? QStringLiteral("00:000") : QStringLiteral("00000:000")) + 12);
}

QString TEditTime::MaskedText() const { return Shown(*this); }

// Returns -1 for an edit without a value, and SetMinutes takes any negative number as a request to
// clear, so an empty value survives the round trip.
int TEditTime::Minutes() const
{
    return HasValue() ? TimeTextToMinutes(MaskedText().remove(u' ')) : -1;
}

void TEditTime::SetMinutes(int minutes)
{
    if (minutes < 0) {
        clear();
        return;
    }
    const QString t = MinutesToTimeText(minutes);
    const int colon = int(t.indexOf(u':'));
    // The hours are padded on the left to fill the mask: "1:30" becomes " 1:30" in the short form
    // and "    1:30" in the long one.
    SetShown(*this, t.left(colon).rightJustified(FType == ttShort ? 2 : 5, u' ') + t.mid(colon));
}

void TEditTime::keyPressEvent(QKeyEvent* e)
{
    if (FType == ttLong && e->text().size() == 1 && TypeHourChar(*this, 4, e->text()[0]))
        return;
    QLineEdit::keyPressEvent(e);
}

void TEditTime::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (FType == ttLong) {
        deselect();
        // Set after the base handler, which places the caret in its own way; TypeHourChar accepts
        // digits only at this position.
        setCursorPosition(4);
    }
}

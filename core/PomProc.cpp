/*
 * Small stateless routines that turn stored or typed text into values for forms and back, and that
 * round and split amounts. Some converters answer unknown text with an empty string or false,
 * others raise Exception. The time routines read text through ParseTimeText, which puts the sign
 * on both parts so that totals in minutes add up. The CheckControlValue family ends in one
 * overload that focuses and raises, and the message variant catches what it raises. What has to
 * outlast a call is kept as a property on the widget itself.
 */
#include "core/PomProc.h"
#include "core/Konstanty.h"
#include "platform/Exception.h"
#include "core/u_InstanceParams.h"
#include "platform/data/Fields.h"
#include "platform/engine/EngineError.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Prompter.h"
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStringList>
#include <QTextEdit>
#include <cmath>
#include <numeric>

void SetAnoNeValues(TDBCheckBox* box)
{
    box->ValueChecked = QString::fromUtf8(AnoText);
    box->ValueUnchecked = QString::fromUtf8(NeText);
    box->setProperty("vlValuesByText", true); // read by the box's data link
}

QString BoolToAnoNe(bool value) { return value ? AnoText : NeText; }
QString BoolToTF(bool value) { return value ? TrueText : FalseText; }

QString TFToAnoNe(const QString& text)
{
    if (text == TrueText)
        return AnoText;
    if (text == FalseText)
        return NeText;
    return QString();
}

QString AnoNeToTF(const QString& text)
{
    if (text == AnoText)
        return TrueText;
    if (text == NeText)
        return FalseText;
    return QString();
}

QString IntToAnoNe(int value)
{
    if (value == 0)
        return NeText;
    if (value == 1)
        return AnoText;
    return QString();
}

// A bool has no third value for unknown text, so this raises where AnoNeToTF would return an empty
// text.
bool AnoNeToBool(const QString& text)
{
    if (text == AnoText)
        return true;
    if (text == NeText)
        return false;
    throw Exception(Format(SValueNotAllowed, text));
}

bool TFToBool(const QString& text)
{
    if (text == TrueText)
        return true;
    if (text == FalseText)
        return false;
    throw Exception(Format(SValueNotAllowed, text));
}

bool IsFlagA(const QString& text) { return text == "A"; }

QString PeriodColumnName(QChar column)
{
    switch (column.unicode()) {
    case 'A': return SPreviousPeriod;
    case 'B': return SCurrentPeriod;
    case 'C': return STotal;
    default: return QString();
    }
}

// Only the plain space character goes; tabs and no-break spaces stay in the text.
QString RemoveSpaces(const QString& text)
{
    QString s = text;
    s.remove(' ');
    return s;
}

bool IsDateTextFilled(const QString& text)
{
    const QString s = RemoveSpaces(text);
    // An input mask with nothing typed leaves only its two dots once the blanks are gone, which
    // counts as not filled.
    return !s.isEmpty() && s != "..";
}

bool TryTextToDate(const QString& text, QDate& date)
{
    // Reset first, so that every refusal below leaves the caller an invalid date and not an
    // earlier one.
    date = QDate();
    if (!IsDateTextFilled(text))
        return false;
    const QStringList parts = RemoveSpaces(text).split('.');
    // The count is tested before parts[2] is touched. The year needs four characters: "1.2.2024"
    // passes, "1.2.24" does not.
    if (parts.size() != 3 || parts[2].size() != 4)
        return false;
    bool okD = false, okM = false, okY = false;
    const QDate d(parts[2].toInt(&okY), parts[1].toInt(&okM), parts[0].toInt(&okD));
    if (!okD || !okM || !okY || !d.isValid())
        return false;
    date = d;
    return true;
}

// "7" at width 3 becomes "007". Text already longer than the width is not cut, and an empty text
// stays empty so that a missing value does not turn into zeros.
QString PadLeftZeros(const QString& text, int width)
{
    if (text.isEmpty())
        return text;
    return text.rightJustified(width, '0');
}

namespace {

// One side of the colon as a number; blank or a lone "-" counts as 0. The whole entry comes along
// in text only so that the error message can quote it.
int TimePart(const QString& part, const QString& text)
{
    const QString p = part.trimmed();
    if (p.isEmpty() || p == "-")
        return 0;
    bool ok = false;
    const int v = p.toInt(&ok);
    if (!ok)
        throw Exception(Format(SValueNotAllowed, text));
    return v;
}

} // namespace

// Text without a colon is taken as whole hours, so "5" is 5:00. Minutes are not limited to 59:
// "1:75" gives 1 and 75, which TimeTextToMinutes adds up to 135.
void ParseTimeText(const QString& text, int& hours, int& minutes)
{
    hours = minutes = 0;
    if (text.isEmpty() || text == TimeSeparator)
        return;
    QString s = text.trimmed();
    s.remove('_');
    const qsizetype colon = s.indexOf(':');
    hours = TimePart(colon < 0 ? s : s.left(colon), text);
    minutes = colon < 0 ? 0 : TimePart(s.mid(colon + 1), text);
    // The sign is taken from the text because "-0" parses to plain 0: "-0:45" gives 0 and -45,
    // "-1:30" gives -1 and -30, or -90 minutes in total.
    if (s.startsWith('-'))
        minutes = -minutes;
}

int TimeTextToMinutes(const QString& text)
{
    int h = 0, m = 0;
    ParseTimeText(text, h, m);
    return h * 60 + m;
}

QString MinutesToTimeText(int minutes)
{
    const int hours = minutes / 60;
    const int rest = std::abs(minutes % 60);
    const QString text = QString("%1:%2").arg(hours).arg(rest, 2, 10, QChar('0'));
    // Division truncates towards zero, so -90 gives hours -1 and rest 30, "-1:30". For -45 the
    // hours are 0 and carry no sign, so the minus is put in front by hand: "-0:45".
    return hours == 0 && minutes < 0 ? '-' + text : text;
}

bool IsTimeTextNonZero(const QString& text)
{
    // Text that is no time raises from ParseTimeText here too; it is not answered with false.
    int h = 0, m = 0;
    QString s = text;
    while (!s.isEmpty() && s[0].isSpace())
        s.remove(0, 1);
    ParseTimeText(s, h, m);
    return h > 0 || m > 0;
}

QString NormalizeEmptyTime(const QString& text)
{
    if (text == "00:00" || text == " 0:00" || text.trimmed() == TimeSeparator)
        return QString();
    return text;
}

// 3 starts and 75 minutes give "3 st/ 1:15".
QString FormatStartsAndTime(int starts, int minutes)
{
    return QString::number(starts) + " st/ " + MinutesToTimeText(minutes);
}

void CheckControlValue(QWidget* control, const QString& caption, bool empty, bool invalid)
{
    if (!empty && !invalid)
        return;
    // Focus has to move before the throw, which leaves the function. When both flags are set, the
    // empty message wins.
    if (control)
        control->setFocus();
    throw Exception(Format(empty ? SFieldRequired : SFieldInvalid, caption));
}

void CheckControlValue(QWidget* control, const QLabel* label, bool empty, bool invalid)
{
    QString caption = label ? label->text() : QString();
    // The accelerator mark of the label is not part of its caption.
    caption.replace("&&", QChar(0x1));
    // A doubled mark is a literal ampersand and is parked as character 1 while the single marks
    // are removed: "P&rice && fee" becomes "Price & fee".
    caption.remove('&');
    caption.replace(QChar(0x1), "&");
    CheckControlValue(control, caption, empty, invalid);
}

bool CheckControlValueMsg(QWidget* control, const QLabel* label, bool empty, bool invalid)
{
    // The raising overload does the work, so the focus is already on the control when the warning
    // appears.
    try {
        CheckControlValue(control, label, empty, invalid);
    } catch (const Exception& e) {
        ShowWarning(e.Message());
        return false;
    }
    return true;
}

void CheckFieldValue(const TField& field, bool empty, bool invalid)
{
    if (empty || invalid)
        throw Exception(Format(empty ? SFieldRequired : SFieldInvalid, field.DisplayLabel()));
}

void SetControlEditable(QWidget* control, bool editable)
{
    if (!control)
        return;
    // Colours come from the application's palette for this kind of widget; the control's own may
    // already be greyed by an earlier call and could not restore the editable look.
    const QPalette app = QApplication::palette(control);
    QPalette pal = control->palette();
    const auto background = [&] {
        pal.setColor(QPalette::Base, app.color(editable ? QPalette::Base : QPalette::Window));
    };
    const auto font = [&] {
        const QColor c = editable ? app.color(QPalette::WindowText) : QColor(Qt::gray);
        pal.setColor(QPalette::WindowText, c);
        pal.setColor(QPalette::ButtonText, c);
        pal.setColor(QPalette::Text, c);
    };
    // The original focus policy is remembered on the first call only. A second read-only call
    // would otherwise store the reduced policy, and the tab stop could never come back.
    const char* policyKey = "vlTabPolicy";
    if (!control->property(policyKey).isValid())
        control->setProperty(policyKey, int(control->focusPolicy()));
    const int policy = control->property(policyKey).toInt();
    // Dropping just the tab bit keeps click focus, so read-only text can still be selected and
    // copied.
    int lost = Qt::TabFocus;

    // The first matching branch decides, and the data-aware types stand before the plain Qt ones
    // so that their own setters are the ones called.
    if (auto* d = qobject_cast<TDBEdit*>(control)) {
        d->setReadOnly(!editable); // kept when the edit shows its field again
        background();
    } else if (auto* e = qobject_cast<QLineEdit*>(control)) {
        e->setReadOnly(!editable);
        background();
    } else if (auto* s = qobject_cast<QAbstractSpinBox*>(control)) {
        s->setReadOnly(!editable);
        background();
    } else if (auto* cb = qobject_cast<QComboBox*>(control)) {
        // A combo box has no read-only state: it stops taking input instead.
        if (cb->lineEdit())
            cb->lineEdit()->setReadOnly(!editable);
        // Mouse input is blocked here; the wider set of lost focus flags keeps tab and click from
        // bringing the keyboard in.
        cb->setAttribute(Qt::WA_TransparentForMouseEvents, !editable);
        lost = Qt::StrongFocus;
        background();
    } else if (qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QTextEdit*>(control)
               || qobject_cast<QAbstractItemView*>(control)) {
        control->setEnabled(editable);
        background();
    } else if (auto* b = qobject_cast<TDBCheckBox*>(control)) {
        b->setEnabled(editable); // kept when the box shows its field again
        font();
    } else if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)
               || qobject_cast<QGroupBox*>(control)) {
        control->setEnabled(editable);
        font();
    }
    control->setPalette(pal);
    // Editable restores the remembered policy. A control of no type listed above keeps its colours
    // and loses only its tab stop.
    control->setFocusPolicy(Qt::FocusPolicy(editable ? policy : policy & ~lost));
}

void SetControlsEditable(const QList<QWidget*>& controls, bool editable)
{
    for (QWidget* c : controls)
        SetControlEditable(c, editable);
}

void FillRoundingModes(QStringList& items, QStringList& values)
{
    // Both lists are appended to, not cleared, and run in parallel; the values are the mode
    // numbers that RoundByMode switches on, so the three must change together.
    items << RoundingHundredths << RoundingTenths << RoundingHalves << RoundingUnits;
    values << "0" << "1" << "2" << "3";
}

Currency RoundByMode(int mode, Currency amount)
{
    switch (mode) {
    case 0: return amount.Round(2);
    case 1: return amount.Round(1);
    // Half a unit in raw steps: 12.30 is 24.6 halves, rounds to 25 and gives 12.50.
    case 2: return amount.RoundToStep(Currency::Scale / 2);
    case 3: return amount.Round(0);
    default: return amount;
    }
}

void SplitVAT(int rate, int roundingFlag, Currency gross, Currency& vatPart, Currency& net)
{
    // gross / (1 + rate/100) * rate/100 = gross * rate / (100 + rate), rounded once.
    const int64_t step = roundingFlag == 0 ? Currency::Scale / 100 : Currency::Scale / 10;
    // The product is formed in 128 bits so that a large gross cannot overflow. With the step in
    // the divisor the quotient counts whole steps: 100.00 at 21 % is 17.355..., giving 17.36 in
    // hundredths or 17.4 in tenths.
    const __int128 num = __int128(gross.ToRaw()) * rate;
    const __int128 den = __int128(100 + rate) * step;
    vatPart = Currency::FromRaw(DivRoundEven(num, den) * step);
    // Net is the remainder and is not rounded separately, so the two parts add up to the gross
    // exactly.
    net = gross - vatPart;
}

void SplitVATFromFields(const TField& gross, TField& net, const TField& rate, TField& vat)
{
    // A null gross leaves both target fields with what they held; they are not cleared.
    if (gross.IsNull())
        return;
    Currency v, n;
    SplitVAT(rate.AsInteger(), 1, gross.AsCurrency(), v, n);
    vat.SetAsCurrency(v);
    net.SetAsCurrency(n);
}

// QObject cannot be copy-assigned, so the rates are copied singly and the owner stays as it is.
void TCurrencyExchangeRate::Assign(const TCurrencyExchangeRate& other)
{
    Rate = other.Rate;
    ReffRate = other.ReffRate;
}

void TCurrencyExchangeRate::LoadFromParams(const TInstanceParams& node)
{
    // The loop follows the saved parameters, not the properties, so an empty node leaves both
    // rates unchanged.
    for (int i = 0; i < node.GetParams().size(); ++i)
        node.RestoreProperty(this, i);
}

QString SqlDivRoundEven(const QString& num, const QString& den)
{
    // SQLite divides towards zero and gives the remainder the sign of num
    const QString q = QStringLiteral("((%1) / (%2))").arg(num, den);
    // Both expressions are repeated several times in the result, so they must give the same value
    // each time. 7 / 2 has quotient 3 and remainder 1, a tie on an odd quotient, and becomes 4; 5
    // / 2 stays 2; -7 / 2 becomes -4.
    const QString r = QStringLiteral("((%1) % (%2))").arg(num, den);
    return QStringLiteral("(%1 + CASE WHEN 2 * ABS(%2) > (%3) OR (2 * ABS(%2) = (%3) AND %1 % 2 <> 0) "
                          "THEN CASE WHEN %2 < 0 THEN -1 ELSE 1 END ELSE 0 END)")
        .arg(q, r, den);
}

bool RateRatio(double numerator, double denominator, qint64& num, qint64& den)
{
    // Written as a negated comparison so that NaN is refused as well.
    if (!(numerator > 0) || !(denominator > 0)) return false;
    num = std::llround(numerator * 1e6);
    den = std::llround(denominator * 1e6);
    // A tiny positive rate can round to 0 millionths and would leave a zero term. The outputs are
    // already written by then, so use them only after true. 24.5 to 1 is 24500000 / 1000000,
    // reduced by 500000 to 49 / 2.
    if (num <= 0 || den <= 0) return false;
    const qint64 g = std::gcd(num, den);
    num /= g;
    den /= g;
    return true;
}

QString ReferencedDeleteText(const engine::EEngineError& error)
{
    const QString plain = QString::fromUtf8(SRecordReferenced);
    // The engine's text is recognised by its exact opening words; any other message is replaced by
    // the short one, so the two wordings must stay in step.
    return error.Message().startsWith(plain + QStringLiteral(" (Tabulka ")) ? error.Message() : plain;
}

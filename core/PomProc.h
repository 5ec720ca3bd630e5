#pragma once
// Shared routines: booleans as text, times of flight as "h:mm", required and invalid
// values, the editable look of controls, rounding of prices and the VAT part of a price.
#include "platform/data/Currency.h"
#include <QList>
#include <QObject>
#include <QString>

class QDate;
class QLabel;
#include <QStringList>

namespace engine { class EEngineError; }
class QWidget;
class TInstanceParams;
class TDBCheckBox;
class TField;

// The box stores "Ano" checked and "Ne" unchecked through its field's text rules (a field
// that shows "T"/"F" as "Ano"/"Ne" thus keeps "T" and "F").
void SetAnoNeValues(TDBCheckBox* box);
QString BoolToAnoNe(bool value);
QString BoolToTF(bool value);
// "T"/"F" to "Ano"/"Ne" and back; any other text gives an empty text.
QString TFToAnoNe(const QString& text);
QString AnoNeToTF(const QString& text);
// 0 "Ne", 1 "Ano", anything else an empty text.
QString IntToAnoNe(int value);
// Exactly "Ano" or "Ne"; anything else raises "Hodnota %s není přípustná".
bool AnoNeToBool(const QString& text);
// Exactly "T" or "F" (the stored flags); anything else raises like AnoNeToBool.
bool TFToBool(const QString& text);
bool IsFlagA(const QString& text);
// 'A' "Minulé období", 'B' "Běžné období", 'C' "Celkem", other letters an empty text.
QString PeriodColumnName(QChar column);
QString RemoveSpaces(const QString& text);
bool IsDateTextFilled(const QString& text);
// A short date "d.M.yyyy" (blanks ignored); false with an invalid date otherwise.
bool TryTextToDate(const QString& text, QDate& date);
QString PadLeftZeros(const QString& text, int width);

// Times of flight, "h:mm" with the sign on the hours and two minute digits.
void ParseTimeText(const QString& text, int& hours, int& minutes);
int TimeTextToMinutes(const QString& text);
QString MinutesToTimeText(int minutes);
bool IsTimeTextNonZero(const QString& text);
QString NormalizeEmptyTime(const QString& text);
QString FormatStartsAndTime(int starts, int minutes);

// Focuses the control and raises "Pole %s musí mít hodnotu" (empty) or
// "Pole %s nemá korektní hodnotu" (invalid) with the label's text.
void CheckControlValue(QWidget* control, const QLabel* label, bool empty, bool invalid);
void CheckControlValue(QWidget* control, const QString& caption, bool empty, bool invalid);
// The same, shown as a warning instead of raised: false when something was wrong.
bool CheckControlValueMsg(QWidget* control, const QLabel* label, bool empty, bool invalid);
// The same for a field, with its display label and no focus change.
void CheckFieldValue(const TField& field, bool empty, bool invalid);

// Read-only or disabled look and no tab stop for a control that may not be edited.
void SetControlEditable(QWidget* control, bool editable);
void SetControlsEditable(const QList<QWidget*>& controls, bool editable);

// Names of the rounding modes and their values "0" to "3".
void FillRoundingModes(QStringList& items, QStringList& values);
// 0 hundredths, 1 tenths, 2 halves, 3 units, ties to even; other modes leave the amount.
Currency RoundByMode(int mode, Currency amount);
// VAT part of a gross price at a whole-percent rate, to hundredths when roundingFlag is 0,
// else to tenths; net = gross - VAT part.
void SplitVAT(int rate, int roundingFlag, Currency gross, Currency& vatPart, Currency& net);
// SplitVAT on fields, the VAT part to tenths; nothing when the gross field is null.
void SplitVATFromFields(const TField& gross, TField& net, const TField& rate, TField& vat);

// SQL text of the integer quotient num / den rounded to the nearest, ties to even; both
// are integer expressions and den is positive.
QString SqlDivRoundEven(const QString& num, const QString& den);
// A ratio of two positive rates as a reduced fraction of integers (six decimals of each);
// false when either rate is not positive.
bool RateRatio(double numerator, double denominator, qint64& num, qint64& den);

class TCurrencyExchangeRate : public QObject {
    Q_OBJECT
    Q_PROPERTY(double Rate MEMBER Rate)
    Q_PROPERTY(double ReffRate MEMBER ReffRate)
public:
    explicit TCurrencyExchangeRate(QObject* owner = nullptr) : QObject(owner) {}
    void Assign(const TCurrencyExchangeRate& other);
    // The two properties by name from a saved-parameter node.
    void LoadFromParams(const TInstanceParams& node);

    double Rate = 1.0;
    double ReffRate = 1.0;
};

// The refusal of a delete that rows of another table name: the table's own text when it
// names that table ("Na záznam je odkaz. Nemohu smazat (Tabulka X.DB)"), else the short one.
QString ReferencedDeleteText(const engine::EEngineError& error);

#pragma once
// Fields of a data set: one object per column of the current row, typed access, display
// properties and the field events.
#include "platform/data/Currency.h"
#include "platform/engine/TableDef.h"
#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <functional>

class TDataSet;
class TField;

using TFieldType = engine::FieldType;
enum TFieldKind { fkData, fkCalculated, fkLookup };

using TFieldNotifyEvent = std::function<void(TField& sender)>;
using TFieldGetTextEvent = std::function<void(TField& sender, QString& text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField& sender, const QString& text)>;

// Text forms of numbers and dates.
struct TFormatSettings {
    QChar DecimalSeparator = ',';
    QChar ThousandSeparator = QChar(0x00A0);
    QString ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");
};
TFormatSettings& FormatSettings();

// A column of a persistent field list, as module code writes it.
struct FieldSpec {
    QString Name;
    TFieldType Type = TFieldType::String;
    int Size = 0;
    bool Required = false;
};
inline FieldSpec StringField(const QString& n, int size, bool req = false) { return {n, TFieldType::String, size, req}; }
inline FieldSpec SmallIntField(const QString& n, bool req = false) { return {n, TFieldType::SmallInt, 0, req}; }
inline FieldSpec IntegerField(const QString& n, bool req = false) { return {n, TFieldType::Integer, 0, req}; }
inline FieldSpec AutoIncField(const QString& n) { return {n, TFieldType::AutoInc, 0, false}; }
inline FieldSpec FloatField(const QString& n, bool req = false) { return {n, TFieldType::Float, 0, req}; }
inline FieldSpec CurrencyField(const QString& n, bool req = false) { return {n, TFieldType::Currency, 0, req}; }
inline FieldSpec BCDField(const QString& n, bool req = false) { return {n, TFieldType::Bcd, 0, req}; }
inline FieldSpec DateField(const QString& n, bool req = false) { return {n, TFieldType::Date, 0, req}; }
inline FieldSpec TimeField(const QString& n, bool req = false) { return {n, TFieldType::Time, 0, req}; }
inline FieldSpec DateTimeField(const QString& n, bool req = false) { return {n, TFieldType::DateTime, 0, req}; }
inline FieldSpec BooleanField(const QString& n, bool req = false) { return {n, TFieldType::Boolean, 0, req}; }
inline FieldSpec MemoField(const QString& n) { return {n, TFieldType::Memo, 0, false}; }
inline FieldSpec BlobField(const QString& n) { return {n, TFieldType::Blob, 0, false}; }

class TField {
public:
    TField(TFieldType type, const QString& name, int size = 0);
    virtual ~TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet* DataSet() const { return Owner; }
    const QString& FieldName() const { return Name; }
    TFieldType DataType() const { return Type; }
    TFieldKind FieldKind() const { return Kind; }
    void SetFieldKind(TFieldKind kind) { Kind = kind; }
    bool IsStored() const { return Kind == fkData; }
    int Size() const { return FSize; }
    // Position in the data set's field list.
    int Index() const { return FIndex; }

    QString DisplayLabel() const { return Label.isEmpty() ? Name : Label; }
    void SetDisplayLabel(const QString& text) { Label = text; }
    QString DisplayName() const { return DisplayLabel(); }
    // Characters the field is shown in: as set (a grid column may be widened to its
    // caption), else its stored width.
    int DisplayWidth() const;
    void SetDisplayWidth(int chars) { Width = chars; }
    // Characters (digits of a number or an amount) the stored field holds, whatever width
    // it is shown in: a string's size, else its type's width.
    int StoredWidth() const;
    bool IsBlob() const { return Type == TFieldType::Memo || Type == TFieldType::Blob || Type == TFieldType::Graphic; }
    bool IsNumeric() const;

    bool Visible = true;
    bool Required = false;
    bool ReadOnly = false;
    QString EditMask;       // "!99:99;1;_" as module code writes it
    QString DisplayFormat;  // numbers "#,##0.00", dates "dd.mm.yyyy"
    QString EditFormat;
    QVariant MinValue;      // null = none
    QVariant MaxValue;
    int Tag = 0;

    // Lookup fields: the values of KeyFields located in LookupDataSet's LookupKeyFields
    // give LookupResultField.
    TDataSet* LookupDataSet = nullptr;
    QString KeyFields;
    QString LookupKeyFields;
    QString LookupResultField;

    TFieldNotifyEvent OnValidate;
    TFieldNotifyEvent OnChange;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

    // --- values of the data set's active row ---
    QVariant Value() const;
    void SetValue(const QVariant& value);
    QVariant AsVariant() const { return Value(); }
    bool IsNull() const;
    void Clear() { SetValue(QVariant()); }

    virtual QString AsString() const;
    virtual void SetAsString(const QString& text);
    int AsInteger() const { return int(AsLargeInt()); }
    void SetAsInteger(int v) { SetValue(qint64(v)); }
    qint64 AsLargeInt() const;
    double AsFloat() const;
    void SetAsFloat(double v) { SetValue(v); }
    Currency AsCurrency() const;
    void SetAsCurrency(Currency v);
    bool AsBoolean() const;
    void SetAsBoolean(bool v) { SetValue(v); }
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime& v) { SetValue(v); }
    QDate AsDate() const { return AsDateTime().date(); }
    QByteArray AsBytes() const;

    // Edit text and display text (OnGetText, DisplayFormat); setting Text runs OnSetText.
    QString Text() const { return GetText(false); }
    void SetText(const QString& text);
    QString DisplayText() const { return GetText(true); }
    // The text the field would show for a value (its OnGetText too), the row untouched.
    QString DisplayTextOf(const QVariant& value) const;

    // The value converted to this field's type (null stays null); raises on bad input.
    QVariant Convert(const QVariant& value) const;
    // Text of a value in this field's type without events.
    QString FormatValue(const QVariant& v, bool display) const { return FormatValue(v, display, nullptr); }
    // The same; short texts of numbers, money and dates are written into reuse's buffer
    // while no other string shares it (a grid's cell texts, each dropped after painting).
    QString FormatValue(const QVariant& v, bool display, QString* reuse) const;
    void Validate(const QVariant& newValue);

private:
    friend class TDataSet;
    QString GetText(bool display) const;
    [[noreturn]] void BadValue(const QString& text) const;

    TDataSet* Owner = nullptr;
    QString Name;
    TFieldType Type;
    TFieldKind Kind = fkData;
    int FSize = 0;
    int FIndex = -1;
    int Slot = -1;            // position in the row (data) or in the calculated values
    int Width = 0;
    QString Label;
    const QVariant* Validating = nullptr;
};

// Thin classes per type, so code can ask what a field is.
class TStringField : public TField { public: TStringField(const QString& n, int size) : TField(TFieldType::String, n, size) {} };
class TNumericField : public TField { public: using TField::TField; };
class TSmallintField : public TNumericField { public: explicit TSmallintField(const QString& n) : TNumericField(TFieldType::SmallInt, n) {} };
class TIntegerField : public TNumericField { public: explicit TIntegerField(const QString& n, TFieldType t = TFieldType::Integer) : TNumericField(t, n) {} };
class TAutoIncField : public TIntegerField { public: explicit TAutoIncField(const QString& n) : TIntegerField(n, TFieldType::AutoInc) {} };
class TFloatField : public TNumericField { public: explicit TFloatField(const QString& n, TFieldType t = TFieldType::Float) : TNumericField(t, n) {} };
class TCurrencyField : public TFloatField { public: explicit TCurrencyField(const QString& n) : TFloatField(n, TFieldType::Currency) {} };
class TBCDField : public TNumericField { public: explicit TBCDField(const QString& n) : TNumericField(TFieldType::Bcd, n) {} };
class TDateTimeField : public TField { public: explicit TDateTimeField(const QString& n, TFieldType t = TFieldType::DateTime) : TField(t, n) {} };
class TDateField : public TDateTimeField { public: explicit TDateField(const QString& n) : TDateTimeField(n, TFieldType::Date) {} };
class TTimeField : public TDateTimeField { public: explicit TTimeField(const QString& n) : TDateTimeField(n, TFieldType::Time) {} };
class TBooleanField : public TField { public: explicit TBooleanField(const QString& n) : TField(TFieldType::Boolean, n) {} };
class TBlobField : public TField { public: explicit TBlobField(const QString& n, TFieldType t = TFieldType::Blob) : TField(t, n) {} };
class TMemoField : public TBlobField { public: explicit TMemoField(const QString& n) : TBlobField(n, TFieldType::Memo) {} };

// A field object of the class that belongs to the type.
std::unique_ptr<TField> CreateField(TFieldType type, const QString& name, int size = 0);

// "A;B ; C" -> {"A","B","C"}
QStringList SplitFieldNames(const QString& names);

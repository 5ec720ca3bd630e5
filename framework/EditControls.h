#pragma once
// The program's own edit controls: a button edit, lookup edits that complete typed text
// from a code list, a date edit that completes partly typed dates, time edits.
#include "platform/Exception.h"
#include "platform/data/DBTables.h"
#include <QDate>
#include <QLineEdit>
#include <functional>

class QToolButton;

class TEValueNotFound : public Exception { public: using Exception::Exception; };
class ELookUpNotOpen : public Exception { public: using Exception::Exception; };
class EInvalidDateValue : public Exception { public: using Exception::Exception; };

namespace EditText {
inline const char* const ValueNotFound = "Hodnota %1 nenalezena ve vyhledávací tabulce";
inline const char* const KeyNotFound = "Klíčové hodnoty %1 nebyly nalezeny v číselníku";
inline const char* const LookUpNotOpen = "System error: Lookup tabulka není otevřena";
inline const char* const DateRequired = "Hodnota data je vyžadována";
inline const char* const BadDate = "Chybná hodnota data %1";
} // namespace EditText

// The caret stands on the hours' last digit: a digit, "+" or "-" shifts the hours left
// (or fills the place). True when the key was taken.
bool TypeHourChar(QLineEdit& edit, int lastHourPos, QChar ch);
// A partly typed date completed from the default date ("5" -> "05.03.2004" on 15.3.2004).
QString CompleteDateText(const QString& text, const QDate& defaultDate);

// Lays out an edit and its button "..." in host (the edit takes the focus) and wires the
// button's click.
void SetUpButtonEdit(QWidget* host, QLineEdit* edit, QToolButton* button, const std::function<void()>& click);

// An edit box with a button "..." on its right.
class tButtonEdit : public QWidget {
    Q_OBJECT
public:
    explicit tButtonEdit(QWidget* parent = nullptr);
    QLineEdit* Edit() const { return FEdit; }
    QToolButton* Button() const { return FButton; }
    QString Text() const { return FEdit->text(); }
    void SetText(const QString& t) { FEdit->setText(t); }
    bool ReadOnly() const { return FEdit->isReadOnly(); }
    void SetReadOnly(bool on);
    bool Modified() const { return !ReadOnly(); }
    void SetModified(bool on) { SetReadOnly(!on); }

    std::function<void(tButtonEdit&)> OnButtonClick;
    std::function<void(tButtonEdit&)> OnChange;
    std::function<void(tButtonEdit&)> OnExit;
    void ButtonClick();

protected:
    // The inner edit (descendants give their own kind).
    tButtonEdit(QWidget* parent, QLineEdit* edit);
    bool eventFilter(QObject* o, QEvent* e) override;
private:
    QLineEdit* FEdit;
    QToolButton* FButton;
};

// A table of a code list: the key and the lookup text of the current row.
class TLookUpTable : public TTable {
    Q_OBJECT
public:
    using TTable::TTable;
    QString KeyFieldName;
    QString GetLookUpFieldName() const { return LookUpFieldName.isEmpty() ? KeyFieldName : LookUpFieldName; }
    QString LookUpFieldName;
    QString KeyText() const;
    QString LookUpText() const;
    // First row whose lookup text starts with (prefix) or equals the text, case ignored.
    bool LocateText(const QString& text, bool prefix);
    bool LocateKey(const QString& key);
};

// An edit that completes typed text from its lookup table.
class TEditLookUp : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditLookUp(QWidget* parent = nullptr);
    TLookUpTable* LookUpTable() const { return Table; }
    QString LookUpTableName, LookUpDatabaseName, LookUpFieldName, KeyFieldName, LookUpTableFilter;
    bool LookUpTableFiltered = false;
    engine::Engine* LookUpEngine = nullptr;
    bool LookUpActive() const;
    // Opens the table with the edit's names when it is closed; false without names.
    bool OpenLookUp();
    // The box is not empty and equals the current row's lookup text.
    bool IsValid() const;
    std::function<void(TEditLookUp&)> OnChange;
protected:
    void keyPressEvent(QKeyEvent* e) override;
private:
    void TextChanged();
    TLookUpTable* Table;
    bool Completing = false;
};

class TBtnEditLookUp : public tButtonEdit {
    Q_OBJECT
public:
    explicit TBtnEditLookUp(QWidget* parent = nullptr);
    TEditLookUp* LookUp() const { return static_cast<TEditLookUp*>(Edit()); }
    // Text located as lookup text, else key located; neither clears the box.
    void SetValue(const QString& key, const QString& text);
    QString GetKeyValue() const;
    bool IsValid() const { return LookUp()->IsValid(); }
    // The first row marked "Hlavni"; false when none is.
    bool SelectDefault();
    TField& LookUpFieldByName(const QString& name) const;
    // The code list: answers the chosen row's key and text; false when cancelled.
    std::function<bool(QString& key, QString& text)> CodeListForm;
};

// Date edit: completes a partly typed date from the default date on leaving.
class TEditDate : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditDate(QWidget* parent = nullptr);
    bool Required = false;
    QDate GetDate() const;
    void SetDate(const QDate& d);
    // Empty when blank, else the date in the short form.
    QString ValueText() const;
    void SetDefaultDate(const QDate& d) { DefaultDate = d; }
    // The set default date, else the working date, else today.
    QDate GetDefaultDate() const;
    bool IsEmpty() const;
    void Validate() const;
    void CompleteText();
    std::function<void(TEditDate&)> OnExit;
protected:
    void focusOutEvent(QFocusEvent* e) override;
private:
    QDate DefaultDate;
};

enum TTimeType : int { ttShort, ttLong };

// Hours and minutes; ttLong has five hour places.
class TEditTime : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditTime(QWidget* parent = nullptr, TTimeType type = ttLong);
    TTimeType TimeType() const { return FType; }
    void SetTimeType(TTimeType type);
    QString EmptyText() const { return FType == ttShort ? QStringLiteral("  :  ") : QStringLiteral("     :  "); }
    // The text with blanks as spaces.
    QString MaskedText() const;
    bool HasValue() const { return MaskedText() != EmptyText(); }
    int Minutes() const;
    void SetMinutes(int minutes);
protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
private:
    TTimeType FType = ttLong;
};

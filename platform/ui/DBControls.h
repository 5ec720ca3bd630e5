#pragma once
// Edit controls bound to a field through DataSource and DataField.
#include "platform/data/DataSource.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

class QCoreApplication;

// Qt's input mask of an edit mask written as "!99:99;1;_". In the edit-mask notation "0" is a
// required and "9" an optional digit; in Qt's it is the other way round. "/" is the date separator.
QString QtInputMask(const QString& editMask);
// A value's text filled on the left to the width of a right-aligned ("!") edit mask.
QString FitToEditMask(const QString& editMask, const QString& text);

// The caret of a masked edit where typing is taken: entering a masked edit by key puts
// it on the first blank place (a full edit is selected from its start), a click behind the
// first blank puts it there. Installed once on the application, it serves every line edit.
// An edit with the property OwnCaretProperty set places its caret itself.
void InstallMaskedEditCaret(QCoreApplication& app);
inline constexpr char OwnCaretProperty[] = "OwnCaret";
// Where typing into a masked edit starts: its first blank place, else its first place.
int FirstEditablePosition(const QLineEdit& edit);

// A button with this property set (a dialog's "Zpět") gives up what the edit it takes the
// focus from holds: the typed value is dropped, not written into the field nor refused.
inline constexpr char GivesUpEditsProperty[] = "GivesUpEdits";
// Drops the typed values the bound edits below the widget hold and have not written into
// their fields (a dialog closed without OK).
void GiveUpTypedValues(QWidget& root);

class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    void SetDataSource(TDataSource* src) { Link.SetDataSource(src); }
    void SetDataField(const QString& name) { Link.SetFieldName(name); }
    TField* Field() const { return Link.Field(); }
    TFieldDataLink& DataLink() { return Link; }
    // Writes a typed value into the field; a refused one is shown once and the focus comes
    // back to the edit. False when refused.
    bool Commit();
    // Drops a typed value not yet written: the edit shows the field again.
    void GiveUp();
    // The window's read-only state (also set through QLineEdit): kept when the edit shows its
    // field again, which adds only the field's own (no field, a field or data set that
    // cannot be changed).
    void setReadOnly(bool on);
protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
private:
    void Show();
    TFieldDataLink Link;
    bool Showing = false;
    bool HeldReadOnly = false;
    bool Committing = false;
    bool Leaving = false;
};

class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);
    void SetDataSource(TDataSource* src) { Link.SetDataSource(src); }
    void SetDataField(const QString& name) { Link.SetFieldName(name); }
    TFieldDataLink& DataLink() { return Link; }
    // The window's read-only state, kept as TDBEdit keeps it.
    void setReadOnly(bool on);
protected:
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
private:
    TFieldDataLink Link;
    bool Showing = false;
    bool HeldReadOnly = false;
};

class TDBText : public QLabel {
    Q_OBJECT
public:
    explicit TDBText(QWidget* parent = nullptr);
    void SetDataSource(TDataSource* src) { Link.SetDataSource(src); }
    void SetDataField(const QString& name) { Link.SetFieldName(name); }
private:
    TFieldDataLink Link;
};

// Boolean fields, or string flags with ValueChecked/ValueUnchecked ("T"/"F").
class TDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget* parent = nullptr);
    void SetDataSource(TDataSource* src) { Link.SetDataSource(src); }
    void SetDataField(const QString& name) { Link.SetFieldName(name); }
    QString ValueChecked = QStringLiteral("T");
    QString ValueUnchecked = QStringLiteral("F");
    TFieldDataLink& DataLink() { return Link; }
    // The window's disabled state (also set through QWidget): kept when the box shows its
    // field again, which adds only the field's own.
    void setEnabled(bool on);
protected:
    void changeEvent(QEvent* e) override;
private:
    TFieldDataLink Link;
    bool Showing = false;
    bool HeldDisabled = false;
};

// A text field with a list of offered values.
class TDBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget* parent = nullptr);
    void SetDataSource(TDataSource* src) { Link.SetDataSource(src); }
    void SetDataField(const QString& name) { Link.SetFieldName(name); }
    TFieldDataLink& DataLink() { return Link; }
private:
    void Take();
    TFieldDataLink Link;
    bool Showing = false;
};

// Shows ListField of the rows of ListSource; choosing one writes its KeyField into DataField.
class TDBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);
    void SetDataSource(TDataSource* src) { Link.SetDataSource(src); }
    void SetDataField(const QString& name) { Link.SetFieldName(name); }
    void SetListSource(TDataSource* src, const QString& keyField, const QString& listField);
    // Re-reads the list rows.
    void FillList();
    TFieldDataLink& DataLink() { return Link; }
    // The window's disabled state, kept as TDBCheckBox keeps it.
    void setEnabled(bool on);
protected:
    void changeEvent(QEvent* e) override;
private:
    void ShowValue();
    void Take(int index);
    TFieldDataLink Link;
    TDataSource* ListSource = nullptr;
    QString KeyField, ListField;
    QVariantList Keys;
    bool Showing = false;
    bool HeldDisabled = false;
};

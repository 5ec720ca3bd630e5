#pragma once
// Data-aware forms of the edit controls: a button edit, a lookup edit that completes from a
// code-list table, and a time edit that shifts typed hours.
#include "platform/ui/DBControls.h"
#include <functional>

class QToolButton;
class TTable;

// A data-aware edit with a button on its right.
class tButtonDBEdit : public QWidget {
    Q_OBJECT
public:
    explicit tButtonDBEdit(QWidget* parent = nullptr);
    TDBEdit* Edit() const { return FEdit; }
    QToolButton* Button() const { return FButton; }
    void SetDataSource(TDataSource* src) { FEdit->SetDataSource(src); }
    void SetDataField(const QString& name) { FEdit->SetDataField(name); }
    void SetButtonCaption(const QString& text);
    void SetButtonEnabled(bool on);
    bool ReadOnly() const { return FEdit->isReadOnly(); }
    void SetReadOnly(bool on);
    QString Text() const { return FEdit->text(); }

    bool HasChanged = false;      // set on every change of the box; the owner clears it
    bool FirstSpaceClick = true;  // a space typed into an empty box clicks the button
    std::function<void(tButtonDBEdit&)> OnButtonClick;
    std::function<void(tButtonDBEdit&)> OnChange;
    std::function<void(tButtonDBEdit&, QChar& key)> OnKeyPress;
    void ButtonClick();

protected:
    tButtonDBEdit(QWidget* parent, TDBEdit* edit);
    bool eventFilter(QObject* o, QEvent* e) override;
    void changeEvent(QEvent* e) override;
private:
    TDBEdit* FEdit;
    QToolButton* FButton;
    bool FButtonEnabled = true;
};

// A data-aware edit completing from a lookup table in the bound data set's database. For a
// lookup field it completes the lookup result and writes the key fields; for a plain field
// it completes from the table's first column.
class TDBEditLookUp : public TDBEdit {
    Q_OBJECT
public:
    explicit TDBEditLookUp(QWidget* parent = nullptr);
    QString LookUpTableName, LookUpTableFilter;
    bool LookUpTableFiltered = false;
    TTable* LookUpTable() const { return Table; }
    // Writes the first row marked "Hlavni" into the field; false when none is.
    bool SelectDefault();
protected:
    void keyPressEvent(QKeyEvent* e) override;
private:
    bool OpenLookUp();
    QString ResultField() const;
    void TakeRow();
    TTable* Table;
};

class TBtnDBEditLookUp : public tButtonDBEdit {
    Q_OBJECT
public:
    explicit TBtnDBEditLookUp(QWidget* parent = nullptr);
    TDBEditLookUp* LookUp() const { return static_cast<TDBEditLookUp*>(Edit()); }
    bool SelectDefault() { return LookUp()->SelectDefault(); }
};

// A data-aware time edit: typed hours shift left on the place MinutesPos.
class TDBEditTime : public TDBEdit {
    Q_OBJECT
public:
    explicit TDBEditTime(QWidget* parent = nullptr);
    int MinutesPos = 4;
protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
};

class TBtnDBEditTime : public tButtonDBEdit {
    Q_OBJECT
public:
    explicit TBtnDBEditTime(QWidget* parent = nullptr);
    TDBEditTime* TimeEdit() const { return static_cast<TDBEditTime*>(Edit()); }
};

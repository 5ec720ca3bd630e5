/*
 * Declares the panels, their common base and the scrolling column that drives them. TParentPanel
 * fixes the course of storing and reading, and the kinds plug in through virtual methods: simple
 * ones supply just the text of their editor, intervals supply two texts and share the handling of
 * the bounds. A panel needs a field or handlers, and a condition set, before it can store
 * anything. TPanelsMother passes the set on, aligns captions and gaps, and enables or disables the
 * panels together with the whole filter.
 */
#pragma once
// Condition panels of the filter dialogs: one per filterable column, each writing its
// condition into a search condition set and reading it back.
#include "framework/search/QueryMisc.h"
#include <QFrame>
#include <QScrollArea>
#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;
class TBtnEditLookUp;
class TEditDate;
class TEditTime;
class TField;
class TFilterQuery;
class TSearchConditions;
class TSearchElementList;
struct TFieldIdent;
class tButtonEdit;
// The fixed underlying type makes this declaration complete enough for SetTimeType to take the
// enum by value without its header.
enum TTimeType : int;

namespace PanelText {
inline const char* const Negation = "Negace";
inline const char* const UnknownField = "Neznámé pole";
inline const char* const From = "  od  ";
inline const char* const To = "  do  ";
inline const char* const FilterActive = "Filtr Aktivní";
inline const char* const NotTableField = "Field is not the field of the table";
inline const char* const NotInCodeList = "Hodnota \"%1\" nenalezena v číselníku";
inline const char* const LookupNotFound = "Hodnota nenalezena v číselníku";
} // namespace PanelText

class TParentPanel : public QFrame {
    Q_OBJECT
public:
    explicit TParentPanel(QWidget* parent = nullptr, const QString& name = {});

    QCheckBox* ActiveCondition = nullptr;
    QCheckBox* Negation = nullptr;
    TField* Field() const { return FField; }
    // The caption that replaces the field's display label.
    void SetFixedCaption(const QString& caption);
    void SetShowNegation(bool on);
    void SetDeltaX(int dx);
    int DeltaX() const { return FDeltaX; }
    // When false, the panel keeps its own height and gap; TPanelsMother applies DeltaY and DeltaX
    // only to panels that accept them. Caption widths are aligned either way.
    bool AcceptParent = true;
    bool EnabledCondition = true;
    int EditWidth = 65;
    std::function<void(TParentPanel&)> OnActiveClick;
    // When set, this handler and the next replace the built-in storing and reading entirely, and
    // they run even for a panel without a field.
    std::function<void(TParentPanel&, const QString& name)> OnStoreSearchElement;
    std::function<void(TParentPanel&, const QString& name)> OnReadSearchElement;

    // Assigned by TPanelsMother before each store or read. A panel used outside it needs this set
    // first, or Root throws.
    TSearchConditions* SearchConditions = nullptr;
    // True only while ReadSearchElement runs. An OnActiveClick handler can test it to tell
    // restored states from later changes.
    bool Reading() const { return FReading; }
    bool FollowedFilter = true; // the panel followed the last switch of the whole filter

    virtual bool GetActiveCondition() const;
    virtual void SetField(TField* field);
    // Used by the interval kinds for their bounds; the base StoreElement writes the text without
    // it. An override needs a matching DecodeValue wherever the stored form should not be shown as
    // it is.
    virtual QString EncodeValue(const QString& text) const { return text; }
    virtual QString DecodeValue(const QString& value) const { return value; }
    virtual void SetControlsEnabled(bool on);
    // SQL condition records of a lookup field's value, for callers that bypass the set.
    virtual TConditions BuildConditions();
    virtual QString GetValueText() const { return {}; }
    virtual void SetValueText(const QString& text) { Q_UNUSED(text); }
    virtual void StoreLookupElement();
    virtual void ReadLookupElement();
    virtual void StoreElement();
    virtual void ReadElement();
    virtual void ClearValue() {}
    void StoreSearchElement();
    void ReadSearchElement();

protected:
    QHBoxLayout* Editors = nullptr;
    TSearchElementList& Root() const;
    void SetActiveBox(bool on);
    // The located lookup row of the value text (the field's lookup data set moves there).
    bool LocateLookupValue(const QString& text);
    // Surrounds access to the lookup data set. An override must run work before it returns,
    // because callers collect results by reference, and must undo its changes even when work
    // throws.
    virtual void WithLookupFilter(const std::function<void()>& work) { work(); }
    static void SetEditorEnabled(QWidget* w, bool on);
private:
    void UpdateCaption();
    TField* FField = nullptr;
    QString FixedCaption;
    int FDeltaX = 25;
    QWidget* Gap = nullptr;
    bool FReading = false;
};

class TQueryPanel_text : public TParentPanel {
    Q_OBJECT
public:
    explicit TQueryPanel_text(QWidget* parent = nullptr, const QString& name = {});
    QLineEdit* Edit = nullptr;
    QString GetValueText() const override;
    void SetValueText(const QString& text) override;
    void SetControlsEnabled(bool on) override;
};

class TQueryPanel_boolean : public TParentPanel {
    Q_OBJECT
public:
    explicit TQueryPanel_boolean(QWidget* parent = nullptr, const QString& name = {});
    // Replace these two texts when the column holds other values; they are read at the moment of
    // storing.
    QString ValueChecked = QStringLiteral("True");
    QString ValueUnChecked = QStringLiteral("False");
    QString GetValueText() const override;
};

class TQueryPanel_RadioGroup : public TParentPanel {
    Q_OBJECT
public:
    explicit TQueryPanel_RadioGroup(QWidget* parent = nullptr, const QString& name = {});
    void SetItems(const QStringList& items, const QStringList& values, int columns = 1);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QString GetValueText() const override;
    void SetValueText(const QString& text) override;
    void SetControlsEnabled(bool on) override;
private:
    QFrame* Group = nullptr;
    QList<QRadioButton*> Buttons;
    // Matches Buttons by position. The lengths may differ: a button without a value stores an
    // empty text, and a value without a button selects nothing.
    QStringList Values;
};

class TQueryPanel_listtable : public TParentPanel {
    Q_OBJECT
public:
    explicit TQueryPanel_listtable(QWidget* parent = nullptr, const QString& name = {});
    TBtnEditLookUp* Edit = nullptr;
    // Names of the code list: table, database, lookup text field, key field, filter.
    void SetLookUp(const QString& table, const QString& database, const QString& lookUpField,
                   const QString& keyField, const QString& filter = {}, bool filtered = false);
    QString GetValueText() const override;
    void SetValueText(const QString& text) override;
    void SetControlsEnabled(bool on) override;
    void StoreElement() override;
    void ReadElement() override;
protected:
    void WithLookupFilter(const std::function<void()>& work) override;
};

// Two bounds stored as the sub-list "FROM" / "TO".
class TQueryPanel_CustomInterval : public TParentPanel {
    Q_OBJECT
public:
    using TParentPanel::TParentPanel;
    virtual void SetFromText(const QString& text) = 0;
    virtual QString GetFromText() const = 0;
    virtual void SetToText(const QString& text) = 0;
    virtual QString GetToText() const = 0;
    // Shows the text behind the upper editor after a space. The label exists only once
    // PlaceEditors has run.
    void SetAfterToCaption(const QString& text);
    void StoreElement() override;
    void ReadElement() override;
    void SetControlsEnabled(bool on) override;
protected:
    // "  od  " editor "  do  " editor, and the label behind.
    void PlaceEditors(QWidget* from, QWidget* to);
    // The derived constructors connect their editors' change signals here. One filled bound ticks
    // the active box, and two empty ones untick it.
    void BoundChanged();
    // The list of the panel's conditions with its flags set, and the field they name.
    TSearchElementList* StoreList(TFieldIdent& id);
    // The text of the upper bound as stored.
    virtual QString ToTextOf(const QString& stored) const { return DecodeValue(stored); }
    QLabel* AfterTo = nullptr;
    QWidget* FromEditor = nullptr;
    QWidget* ToEditor = nullptr;
};

class TQueryPanel_interval : public TQueryPanel_CustomInterval {
    Q_OBJECT
public:
    explicit TQueryPanel_interval(QWidget* parent = nullptr, const QString& name = {});
    QLineEdit* EditFrom = nullptr;
    QLineEdit* EditTo = nullptr;
    void SetFromText(const QString& text) override;
    QString GetFromText() const override;
    void SetToText(const QString& text) override;
    QString GetToText() const override;
    // For a Float field every comma becomes a point, so 2,5 is stored as 2.5. Other types keep the
    // text as typed.
    QString EncodeValue(const QString& text) const override;
};

class TQueryPanel_date : public TQueryPanel_CustomInterval {
    Q_OBJECT
public:
    explicit TQueryPanel_date(QWidget* parent = nullptr, const QString& name = {});
    TEditDate* EditFrom = nullptr;
    TEditDate* EditTo = nullptr;
    void SetFromText(const QString& text) override;
    QString GetFromText() const override;
    void SetToText(const QString& text) override;
    QString GetToText() const override;
};

class TQueryPanel_intervaltime : public TQueryPanel_CustomInterval {
    Q_OBJECT
public:
    explicit TQueryPanel_intervaltime(QWidget* parent = nullptr, const QString& name = {});
    TEditTime* EditFrom = nullptr;
    TEditTime* EditTo = nullptr;
    void SetTimeType(TTimeType type);
    void SetFromText(const QString& text) override;
    QString GetFromText() const override;
    void SetToText(const QString& text) override;
    QString GetToText() const override;
};

class TQueryPanel_IntList : public TQueryPanel_CustomInterval {
    Q_OBJECT
public:
    explicit TQueryPanel_IntList(QWidget* parent = nullptr, const QString& name = {});
    tButtonEdit* EditFrom = nullptr;
    tButtonEdit* EditTo = nullptr;
    // Looked up when a button is pressed, so they can be assigned after construction; without a
    // handler the press does nothing.
    std::function<void(TQueryPanel_IntList&)> OnButtonFromClick, OnButtonToClick;
    void SetFromText(const QString& text) override;
    QString GetFromText() const override;
    void SetToText(const QString& text) override;
    QString GetToText() const override;
};

// Age in whole years between two numbers, both inclusive, on a birth date.
class TQueryPanel_IntPeriod : public TQueryPanel_interval {
    Q_OBJECT
public:
    explicit TQueryPanel_IntPeriod(QWidget* parent = nullptr, const QString& name = {});
    QString EncodeValue(const QString& text) const override;
    QString DecodeValue(const QString& value) const override;
    void StoreElement() override;
protected:
    QString ToTextOf(const QString& stored) const override;
};

class TFilterCommandPanel : public QFrame {
    Q_OBJECT
public:
    explicit TFilterCommandPanel(QWidget* parent = nullptr);
    QCheckBox* Box = nullptr;
    bool GetActive() const;
    void SetActive(bool on);
    std::function<void(TFilterCommandPanel&)> OnActiveClick;
};

class TQuerySeparator : public QFrame {
    Q_OBJECT
public:
    explicit TQuerySeparator(QWidget* parent = nullptr, const QString& caption = {});
    void SetQueryCaption(const QString& caption);
private:
    QLabel* Caption = nullptr;
};

// The scrolling column of panels.
class TPanelsMother : public QScrollArea {
    Q_OBJECT
public:
    explicit TPanelsMother(QWidget* parent = nullptr);
    // Adds a panel or a separator at the end of the column.
    void AddPanel(QWidget* panel);
    QList<TParentPanel*> Panels() const;
    QWidget* Column() const { return FColumn; }

    TSearchConditions* SearchConditions = nullptr;
    TFilterQuery* FilterQuery = nullptr;
    int TaskAgenda = 0;
    int DeltaY() const { return FDeltaY; }
    void SetDeltaY(int dy);
    int DeltaX() const { return FDeltaX; }
    void SetDeltaX(int dx);
    bool FilterActive() const { return FFilterActive; }
    void SetFilterActive(bool on);

    void ReadConditions();
    // Throws when no set is assigned or when a panel rejects its value; otherwise the result is
    // true.
    bool StoreConditions();
private:
    // Created without a parent. setWidget gives it to the scroll area, which then deletes it
    // together with the panels in it.
    QWidget* FColumn;
    QVBoxLayout* FLayout;
    // Passed to accepting panels when they are added and again whenever a setter changes them, so
    // later panels match earlier ones.
    int FDeltaY = 30, FDeltaX = 25;
    // Starts as true to match panels whose controls are enabled at creation. SetFilterActive
    // compares with it and ignores a call that changes nothing.
    bool FFilterActive = true;
};

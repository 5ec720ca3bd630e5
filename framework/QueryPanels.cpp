/*
 * Turns the widgets of a filter dialog into stored search conditions and back.
 * TPanelsMother::StoreConditions clears the shared condition set, hands it to its panels in turn
 * and lets them write under their object names; ReadConditions goes the opposite way and then
 * applies the set's active flag. Both enter a panel through StoreSearchElement or
 * ReadSearchElement, which choose between a custom handler, the lookup form and the plain form.
 * The kinds differ mainly in their editors and in how these become text. Editing a value also
 * updates the panel's active box, except while stored values are being read.
 */
#include "framework/QueryPanels.h"
#include "framework/EditControls.h"
#include "framework/search/SearchConditions.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/DBTables.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// A panel's caption is at least its kind's width (the box's property "captionWidth") and
// wider when its text needs it; `width` widens it further (a column's widest caption).
int CaptionNeed(const QCheckBox& caption)
{
    return std::max(caption.property("captionWidth").toInt(), caption.sizeHint().width());
}
void SetCaptionWidth(QCheckBox& caption, int width) { caption.setFixedWidth(std::max(width, CaptionNeed(caption))); }

QString Tr(const char* s) { return QString::fromUtf8(s); }
// Names of the two bounds inside an interval's sub-list. Storing and reading both use them, so a
// changed name would no longer match conditions stored before.
const QString FromName = QStringLiteral("FROM");
const QString ToName = QStringLiteral("TO");

// Null means that nothing is stored under the name, a normal case for the callers. An element that
// exists but is no condition raises EInvalidElement, so the final cast is valid.
TSearchCondition* ConditionIn(TSearchElementList& list, const QString& name)
{
    TSearchElement* e = list.Find(name);
    if (e && !dynamic_cast<TSearchCondition*>(e))
        throw EInvalidElement(Tr(SearchText::InvalidElement).arg(name));
    return static_cast<TSearchCondition*>(e);
}

// Null for no field and also for a field whose data set is not a TTable. SetField refuses the
// second case, so the store methods use the result unchecked once a field is set.
TTable* TableOf(const TField* f) { return f ? qobject_cast<TTable*>(f->DataSet()) : nullptr; }
} // namespace

// ---------------------------------------------------------------- TParentPanel

TParentPanel::TParentPanel(QWidget* parent, const QString& name) : QFrame(parent)
{
    // The object name is also the key of the panel's element in the condition set, so panels
    // sharing a set need distinct names.
    setObjectName(name);
    setFixedHeight(30);
    setFrameShape(QFrame::NoFrame);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(10, 0, 5, 0);
    lay->setSpacing(0);
    ActiveCondition = new QCheckBox(this);
    ActiveCondition->setProperty("captionWidth", 130);
    ActiveCondition->setFixedWidth(130);
    lay->addWidget(ActiveCondition);
    Gap = new QWidget(this);
    Gap->setFixedWidth(FDeltaX);
    lay->addWidget(Gap);
    Editors = new QHBoxLayout;
    Editors->setSpacing(0);
    lay->addLayout(Editors);
    lay->addStretch(1);
    Negation = new QCheckBox(Tr(PanelText::Negation), this);
    Negation->setFixedWidth(73);
    lay->addWidget(Negation);
    UpdateCaption();
    // toggled also fires when code changes the box, so OnActiveClick runs during reading and after
    // edits too, not just on a user's click.
    connect(ActiveCondition, &QCheckBox::toggled, this, [this] { if (OnActiveClick) OnActiveClick(*this); });
}

void TParentPanel::UpdateCaption()
{
    ActiveCondition->setText(!FixedCaption.isEmpty() ? FixedCaption
                             : FField                ? FField->DisplayLabel()
                                                     : Tr(PanelText::UnknownField));
    // Width 0 asks only for this caption's own need. The common width of a column is worked out in
    // AddPanel, so set the field and caption before adding the panel.
    SetCaptionWidth(*ActiveCondition, 0);
}

void TParentPanel::SetFixedCaption(const QString& caption)
{
    FixedCaption = caption;
    UpdateCaption();
}

void TParentPanel::SetShowNegation(bool on) { Negation->setVisible(on); }

void TParentPanel::SetDeltaX(int dx)
{
    FDeltaX = dx;
    Gap->setFixedWidth(dx);
}

bool TParentPanel::GetActiveCondition() const { return ActiveCondition->isChecked(); }

void TParentPanel::SetField(TField* field)
{
    // Checked before FField is assigned, so a failed call keeps the previous field. Null is
    // accepted; the panel then stores and reads only through its handlers.
    if (field && !TableOf(field))
        throw ESearchError(Tr(PanelText::NotTableField));
    FField = field;
    UpdateCaption();
}

void TParentPanel::SetEditorEnabled(QWidget* w, bool on)
{
    // The style shows a disabled editor in the inactive colours.
    w->setEnabled(on);
}

void TParentPanel::SetControlsEnabled(bool on)
{
    ActiveCondition->setEnabled(on);
    Negation->setEnabled(on);
}

void TParentPanel::SetActiveBox(bool on)
{
    // Reading restores the box from the stored flag and then fills the editors, whose change
    // signals end up here. Without this check an inactive condition with the text "abc" would come
    // back ticked.
    if (!FReading) ActiveCondition->setChecked(on);
}

TSearchElementList& TParentPanel::Root() const
{
    if (!SearchConditions)
        throw ESearchError(Tr(SearchText::NoStore));
    return SearchConditions->RootList();
}

void TParentPanel::StoreElement()
{
    TSearchCondition* c = Root().GetCondition(objectName());
    c->Active = GetActiveCondition();
    c->Negation = Negation->isChecked();
    const TTable* t = TableOf(FField);
    c->FieldB = {t->objectName(), t->TableName(), FField->FieldName()};
    c->Operator = 0;
    c->Value = GetValueText();
}

void TParentPanel::ReadElement()
{
    TSearchCondition* c = ConditionIn(Root(), objectName());
    // With nothing stored the panel keeps its present state; the list table kind overrides this
    // method to clear itself instead.
    if (!c) return;
    ActiveCondition->setChecked(c->Active);
    Negation->setChecked(c->Negation);
    SetValueText(c->Value);
}

bool TParentPanel::LocateLookupValue(const QString& text)
{
    // Opened before the empty check, so callers have an open data set even when the result is
    // false. True leaves the cursor on the matching row, from which they read the keys. A filled
    // text without a match throws.
    TDataSet* lds = FField->LookupDataSet;
    if (!lds->Active()) lds->Open();
    if (text.isEmpty()) return false;
    if (!lds->Locate(FField->LookupResultField, text))
        throw ESearchError(Tr(PanelText::LookupNotFound));
    return true;
}

void TParentPanel::StoreLookupElement()
{
    // The lookup text is translated into key values, one condition per pair of key names. With
    // lookup keys A and B and own keys X and Y, condition A is placed on X and B on Y. Negation
    // sits on the list alone.
    TSearchElementList* list = Root().GetList(objectName());
    list->Active = GetActiveCondition();
    list->Negation = Negation->isChecked();
    list->Conjunction = true;
    WithLookupFilter([&] {
        const bool found = LocateLookupValue(GetValueText());
        const TTable* t = TableOf(FField);
        const QStringList lkeys = SplitFieldNames(FField->LookupKeyFields);
        const QStringList keys = SplitFieldNames(FField->KeyFields);
        for (int i = 0; i < lkeys.size() && i < keys.size(); ++i) {
            TSearchCondition* c = list->GetCondition(lkeys[i]);
            c->FieldB = {t->objectName(), t->TableName(), keys[i]};
            c->Operator = 0;
            c->Negation = false;
            c->Active = list->Active;
            // found is false here only for an empty text. ReadLookupElement turns the empty value
            // back into a null variant before it searches.
            c->Value = found ? FField->LookupDataSet->FieldByName(lkeys[i]).AsString() : QString();
        }
    });
}

void TParentPanel::ReadLookupElement()
{
    TSearchElementList* list = Root().FindList(objectName());
    if (!list) return;
    ActiveCondition->setChecked(list->Active);
    Negation->setChecked(list->Negation);
    WithLookupFilter([&] {
        TDataSet* lds = FField->LookupDataSet;
        if (!lds->Active()) lds->Open();
        QStringList names;
        QVariantList values;
        for (const auto& [name, e] : list->Children()) {
            auto* c = dynamic_cast<TSearchCondition*>(e.get());
            if (!c) throw EInvalidElement(Tr(SearchText::InvalidElement).arg(name));
            names << name;
            values << (c->Value.isEmpty() ? QVariant() : QVariant(c->Value));
        }
        // The reverse of storing: the child names are the lookup key fields. Locate gets a plain
        // value for one key and a list for several. Without a match the editor is emptied and no
        // error is raised.
        if (!names.isEmpty() && lds->Locate(names.join(u';'), values.size() == 1 ? values.first() : QVariant(values)))
            SetValueText(lds->FieldByName(FField->LookupResultField).AsString());
        else
            SetValueText(QString());
    });
}

TConditions TParentPanel::BuildConditions()
{
    // Pairs the keys as StoreLookupElement does but leaves the condition set untouched. A lookup
    // field must be set. An empty text gives " is " conditions to which no value is assigned.
    TConditions out;
    WithLookupFilter([&] {
        const bool found = LocateLookupValue(GetValueText());
        const TSqlTable table = SqlTableOf(*TableOf(FField));
        const QStringList lkeys = SplitFieldNames(FField->LookupKeyFields);
        const QStringList keys = SplitFieldNames(FField->KeyFields);
        for (int i = 0; i < lkeys.size() && i < keys.size(); ++i) {
            TCondition& c = out.AddCondition();
            c.Table = table;
            if (const TSqlField* f = table.FindField(keys[i])) c.Field = *f;
            c.Negation = Negation->isChecked();
            // A single key gets 0. With several keys the first gets 2 and the later ones 1, so
            // three keys give 2, 1, 1.
            c.GroupPosition = i > 0 ? 1 : (keys.size() == 1 ? 0 : 2);
            if (found) {
                c.Operator = QStringLiteral(" = ");
                c.Value = FField->LookupDataSet->FieldByName(lkeys[i]).Value();
            } else {
                c.Operator = QStringLiteral(" is ");
            }
        }
    });
    return out;
}

void TParentPanel::StoreSearchElement()
{
    if (OnStoreSearchElement) OnStoreSearchElement(*this, objectName());
    else if (!FField) return;
    else if (FField->FieldKind() == fkLookup) StoreLookupElement();
    else StoreElement();
}

void TParentPanel::ReadSearchElement()
{
    // Mutes SetActiveBox for the whole read. It is reset on the exception path too, or edits after
    // a failed read would no longer change the box.
    FReading = true;
    try {
        if (OnReadSearchElement) OnReadSearchElement(*this, objectName());
        else if (FField && FField->FieldKind() == fkLookup) ReadLookupElement();
        else if (FField) ReadElement();
    } catch (...) {
        FReading = false;
        throw;
    }
    FReading = false;
}

// ---------------------------------------------------------------- kinds

TQueryPanel_text::TQueryPanel_text(QWidget* parent, const QString& name) : TParentPanel(parent, name)
{
    Edit = new QLineEdit(this);
    Edit->setFixedWidth(150);
    Editors->addWidget(Edit);
    connect(Edit, &QLineEdit::textChanged, this, [this](const QString& t) { SetActiveBox(!t.isEmpty()); });
}

QString TQueryPanel_text::GetValueText() const { return Edit->text(); }
void TQueryPanel_text::SetValueText(const QString& text) { Edit->setText(text); }
void TQueryPanel_text::SetControlsEnabled(bool on) { TParentPanel::SetControlsEnabled(on); SetEditorEnabled(Edit, on); }

TQueryPanel_boolean::TQueryPanel_boolean(QWidget* parent, const QString& name) : TParentPanel(parent, name)
{
    // The base constructor has already sized the caption for 130, so the width has to be applied
    // again after this change.
    ActiveCondition->setProperty("captionWidth", 180);
    SetCaptionWidth(*ActiveCondition, 0);
}

// The active box is itself the value: ticked stores ValueChecked in an active condition, unticked
// stores ValueUnChecked in an inactive one. Restoring the active flag on reading therefore
// restores the value, without SetValueText.
QString TQueryPanel_boolean::GetValueText() const { return ActiveCondition->isChecked() ? ValueChecked : ValueUnChecked; }

TQueryPanel_RadioGroup::TQueryPanel_RadioGroup(QWidget* parent, const QString& name) : TParentPanel(parent, name)
{
    Group = new QFrame(this);
    Group->setFrameShape(QFrame::StyledPanel);
    Group->setMinimumWidth(240);
    new QGridLayout(Group);
    Group->layout()->setContentsMargins(4, 0, 4, 0);
    Editors->addWidget(Group, 1);
    Editors->addSpacing(15);
}

void TQueryPanel_RadioGroup::SetItems(const QStringList& items, const QStringList& values, int columns)
{
    qDeleteAll(Buttons);
    Buttons.clear();
    Values = values;
    auto* grid = static_cast<QGridLayout*>(Group->layout());
    const int cols = qMax(1, columns);
    // Rounded up, and the grid is filled column by column. Five items in two columns give (5 + 1)
    // / 2 = 3 rows, so the item with index 3 lands in row 0 of column 1.
    const int rows = (int(items.size()) + cols - 1) / cols;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], Group);
        grid->addWidget(b, i % qMax(1, rows), i / qMax(1, rows));
        // clicked stays silent when code selects a button, so the preselection below and values
        // read from the set do not tick the active box.
        connect(b, &QRadioButton::clicked, this, [this] { SetActiveBox(true); });
        Buttons << b;
    }
    SetItemIndex(Buttons.size() > 1 ? 1 : 0);
    // wide enough for every choice's whole text
    Group->setMinimumWidth(qMax(240, grid->totalMinimumSize().width()));
    // A single row keeps the present height. Three rows give 3 * 22 + 4 = 70, which AddPanel
    // leaves alone because it exceeds 30.
    if (rows > 1) setFixedHeight(qMax(30, rows * 22 + 4));
}

int TQueryPanel_RadioGroup::ItemIndex() const
{
    for (int i = 0; i < Buttons.size(); ++i)
        if (Buttons[i]->isChecked()) return i;
    return -1;
}

void TQueryPanel_RadioGroup::SetItemIndex(int index)
{
    if (index >= 0 && index < Buttons.size()) Buttons[index]->setChecked(true);
}

QString TQueryPanel_RadioGroup::GetValueText() const
{
    const int i = ItemIndex();
    return i >= 0 && i < Values.size() ? Values[i] : QString();
}

void TQueryPanel_RadioGroup::SetValueText(const QString& text)
{
    // Case is ignored, so a stored "TRUE" selects the value "True". A text that matches no value
    // leaves the selection as it was.
    for (int i = 0; i < Values.size(); ++i)
        if (Values[i].compare(text, Qt::CaseInsensitive) == 0) { SetItemIndex(i); return; }
}

void TQueryPanel_RadioGroup::SetControlsEnabled(bool on) { TParentPanel::SetControlsEnabled(on); Group->setEnabled(on); }

// --- list table ---

TQueryPanel_listtable::TQueryPanel_listtable(QWidget* parent, const QString& name) : TParentPanel(parent, name)
{
    Edit = new TBtnEditLookUp(this);
    Edit->setFixedWidth(170);
    Editors->addWidget(Edit);
    Edit->OnChange = [this](tButtonEdit& e) { SetActiveBox(!e.Text().isEmpty()); };
}

void TQueryPanel_listtable::SetLookUp(const QString& table, const QString& database, const QString& lookUpField,
                                      const QString& keyField, const QString& filter, bool filtered)
{
    TEditLookUp* e = Edit->LookUp();
    e->LookUpTableName = table;
    e->LookUpDatabaseName = database;
    e->LookUpFieldName = lookUpField;
    e->KeyFieldName = keyField;
    e->LookUpTableFilter = filter;
    e->LookUpTableFiltered = filtered;
}

QString TQueryPanel_listtable::GetValueText() const { return Edit->Text(); }

void TQueryPanel_listtable::SetValueText(const QString& text)
{
    // For a lookup field ReadLookupElement delivers the lookup's result text, which goes in as the
    // second argument; the stored value of another field goes in as the first.
    if (Field() && Field()->FieldKind() == fkLookup) Edit->SetValue({}, text);
    else Edit->SetValue(text, {});
}

void TQueryPanel_listtable::SetControlsEnabled(bool on) { TParentPanel::SetControlsEnabled(on); SetEditorEnabled(Edit, on); }

void TQueryPanel_listtable::WithLookupFilter(const std::function<void()>& work)
{
    // The data set's own filter is replaced by the panel's while work runs, so Locate searches the
    // rows that filter admits. It is put back whether work returns or throws.
    TDataSet* lds = Field() ? Field()->LookupDataSet : nullptr;
    if (!lds) { work(); return; }
    const QString filter = lds->Filter();
    const bool filtered = lds->Filtered();
    // Filtering is switched off before the filter text changes, so the new text is not applied
    // under the old flag.
    auto restore = [&] { lds->SetFiltered(false); lds->SetFilter(filter); lds->SetFiltered(filtered); };
    try {
        lds->SetFiltered(false);
        lds->SetFilter(Edit->LookUp()->LookUpTableFilter);
        lds->SetFiltered(Edit->LookUp()->LookUpTableFiltered);
        work();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TQueryPanel_listtable::StoreElement()
{
    const TEditLookUp* e = Edit->LookUp();
    QString value;
    // With the same name for key and lookup field, or no lookup field, the entered text is itself
    // the value and is not checked against the code list.
    if (e->KeyFieldName.compare(e->LookUpFieldName, Qt::CaseInsensitive) == 0 || e->LookUpFieldName.isEmpty()) {
        value = Edit->Text();
    } else {
        // An unticked panel stores nothing, so an unknown text in it raises no error. ReadElement
        // takes the missing condition as unticked and empty.
        if (!GetActiveCondition())
            return;
        Edit->LookUp()->OpenLookUp();
        if (!Edit->IsValid()) {
            Edit->setFocus();
            throw ESearchError(Tr(PanelText::NotInCodeList).arg(Edit->Text()));
        }
        value = Edit->GetKeyValue();
    }
    // Only the first comma is replaced, so 1,5 is stored as 1.5.
    if (Field()->DataType() == TFieldType::Float) {
        const int comma = int(value.indexOf(u','));
        if (comma >= 0) value[comma] = u'.';
    }
    TParentPanel::StoreElement();
    // The base method has just written the visible text; the key or converted value takes its
    // place.
    Root().GetCondition(objectName())->Value = value;
}

void TQueryPanel_listtable::ReadElement()
{
    TSearchCondition* c = ConditionIn(Root(), objectName());
    if (!c) {
        ActiveCondition->setChecked(false);
        Edit->SetText(QString());
        return;
    }
    ActiveCondition->setChecked(c->Active);
    Negation->setChecked(c->Negation);
    SetValueText(c->Value);
}

// --- intervals ---

void TQueryPanel_CustomInterval::PlaceEditors(QWidget* from, QWidget* to)
{
    // The "  od  " label ends where the editors begin.
    auto* od = new QLabel(Tr(PanelText::From), this);
    od->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Editors->insertWidget(0, od);
    Editors->addWidget(from);
    Editors->addWidget(new QLabel(Tr(PanelText::To), this));
    Editors->addWidget(to);
    // SetControlsEnabled uses these pointers unchecked, so the constructor of a derived kind has
    // to call PlaceEditors.
    FromEditor = from;
    ToEditor = to;
    AfterTo = new QLabel(this);
    Editors->addWidget(AfterTo);
    SetDeltaX(DeltaX() - od->sizeHint().width() > 0 ? DeltaX() - od->sizeHint().width() : 0);
}

void TQueryPanel_CustomInterval::SetControlsEnabled(bool on)
{
    TParentPanel::SetControlsEnabled(on);
    SetEditorEnabled(FromEditor, on);
    SetEditorEnabled(ToEditor, on);
}

void TQueryPanel_CustomInterval::SetAfterToCaption(const QString& text) { AfterTo->setText(u' ' + text); }

void TQueryPanel_CustomInterval::BoundChanged()
{
    SetActiveBox(!GetFromText().isEmpty() || !GetToText().isEmpty());
}

TSearchElementList* TQueryPanel_CustomInterval::StoreList(TFieldIdent& id)
{
    // The panel's flags go on the list, so negation covers the interval as a whole and not each
    // bound by itself.
    TSearchElementList* list = Root().GetList(objectName());
    list->Active = GetActiveCondition();
    list->Negation = Negation->isChecked();
    list->Conjunction = true;
    const TTable* t = TableOf(Field());
    id = TFieldIdent{t->objectName(), t->TableName(), Field()->FieldName()};
    return list;
}

void TQueryPanel_CustomInterval::StoreElement()
{
    TFieldIdent id;
    TSearchElementList* list = StoreList(id);
    const QString from = GetFromText(), to = GetToText();
    TSearchCondition* f = list->GetCondition(FromName);
    f->FieldB = id;
    // Without bounds the list still gets a FROM condition, with an empty value and operator 0,
    // active when the panel is ticked. A TO condition already in the list is switched off.
    if (from.isEmpty() && to.isEmpty()) {
        f->Operator = 0;
        f->Value.clear();
        f->Active = list->Active;
        f->Negation = false;
        if (TSearchCondition* old = ConditionIn(*list, ToName)) old->Active = false;
        return;
    }
    f->Operator = 4;
    f->Value = EncodeValue(from);
    // A filled bound is active whatever the panel's own flag, so an unticked panel keeps its texts
    // through a store and a read. With 3 and an empty upper bound, FROM is active and TO is not.
    f->Active = !from.isEmpty();
    TSearchCondition* tc = list->GetCondition(ToName);
    tc->FieldB = id;
    tc->Operator = 5;
    tc->Value = EncodeValue(to);
    tc->Active = !to.isEmpty();
}

void TQueryPanel_CustomInterval::ReadElement()
{
    TSearchElementList* list = Root().FindList(objectName());
    if (!list) return;
    ActiveCondition->setChecked(list->Active);
    Negation->setChecked(list->Negation);
    TSearchCondition* f = ConditionIn(*list, FromName);
    TSearchCondition* t = ConditionIn(*list, ToName);
    // An inactive bound is shown as empty whatever value it holds. The upper one goes through
    // ToTextOf because a kind may store it shifted.
    SetFromText(f && f->Active ? DecodeValue(f->Value) : QString());
    SetToText(t && t->Active ? ToTextOf(t->Value) : QString());
}

TQueryPanel_interval::TQueryPanel_interval(QWidget* parent, const QString& name) : TQueryPanel_CustomInterval(parent, name)
{
    EditFrom = new QLineEdit(this);
    EditTo = new QLineEdit(this);
    for (QLineEdit* e : {EditFrom, EditTo}) {
        // As wide as a date edit, so the bounds of all interval panels line up.
        e->setFixedWidth(TEditDate().width());
        connect(e, &QLineEdit::textChanged, this, [this] { BoundChanged(); });
    }
    PlaceEditors(EditFrom, EditTo);
}

void TQueryPanel_interval::SetFromText(const QString& text) { EditFrom->setText(text); }
QString TQueryPanel_interval::GetFromText() const { return EditFrom->text(); }
void TQueryPanel_interval::SetToText(const QString& text) { EditTo->setText(text); }
QString TQueryPanel_interval::GetToText() const { return EditTo->text(); }

QString TQueryPanel_interval::EncodeValue(const QString& text) const
{
    QString v = text;
    if (Field() && Field()->DataType() == TFieldType::Float) v.replace(u',', u'.');
    return v;
}

TQueryPanel_date::TQueryPanel_date(QWidget* parent, const QString& name) : TQueryPanel_CustomInterval(parent, name)
{
    EditFrom = new TEditDate(this);
    EditTo = new TEditDate(this);
    for (TEditDate* e : {EditFrom, EditTo})
        connect(e, &QLineEdit::textChanged, this, [this] { BoundChanged(); });
    PlaceEditors(EditFrom, EditTo);
}

void TQueryPanel_date::SetFromText(const QString& text) { EditFrom->setText(text); }
// An edit that reports itself empty gives an empty text whatever it displays, so BoundChanged and
// StoreElement see no bound.
QString TQueryPanel_date::GetFromText() const { return EditFrom->IsEmpty() ? QString() : EditFrom->displayText().trimmed(); }
void TQueryPanel_date::SetToText(const QString& text) { EditTo->setText(text); }
QString TQueryPanel_date::GetToText() const { return EditTo->IsEmpty() ? QString() : EditTo->displayText().trimmed(); }

TQueryPanel_intervaltime::TQueryPanel_intervaltime(QWidget* parent, const QString& name)
    : TQueryPanel_CustomInterval(parent, name)
{
    EditFrom = new TEditTime(this);
    EditTo = new TEditTime(this);
    for (TEditTime* e : {EditFrom, EditTo})
        connect(e, &QLineEdit::textChanged, this, [this] { BoundChanged(); });
    PlaceEditors(EditFrom, EditTo);
}

void TQueryPanel_intervaltime::SetTimeType(TTimeType type)
{
    EditFrom->SetTimeType(type);
    EditTo->SetTimeType(type);
}

// Bounds travel as minutes, so an hour and a half is "90". An empty text leaves the edit as it is.
void TQueryPanel_intervaltime::SetFromText(const QString& text) { if (!text.isEmpty()) EditFrom->SetMinutes(text.toInt()); }
// HasValue tells a missing entry from zero minutes, which is a real bound and is stored as "0".
QString TQueryPanel_intervaltime::GetFromText() const { return EditFrom->HasValue() ? QString::number(EditFrom->Minutes()) : QString(); }
void TQueryPanel_intervaltime::SetToText(const QString& text) { if (!text.isEmpty()) EditTo->SetMinutes(text.toInt()); }
QString TQueryPanel_intervaltime::GetToText() const { return EditTo->HasValue() ? QString::number(EditTo->Minutes()) : QString(); }

TQueryPanel_IntList::TQueryPanel_IntList(QWidget* parent, const QString& name) : TQueryPanel_CustomInterval(parent, name)
{
    EditFrom = new tButtonEdit(this);
    EditTo = new tButtonEdit(this);
    for (tButtonEdit* e : {EditFrom, EditTo}) {
        e->setFixedWidth(TEditDate().width() + 19);
        e->OnChange = [this](tButtonEdit&) { BoundChanged(); };
    }
    EditFrom->OnButtonClick = [this](tButtonEdit&) { if (OnButtonFromClick) OnButtonFromClick(*this); };
    EditTo->OnButtonClick = [this](tButtonEdit&) { if (OnButtonToClick) OnButtonToClick(*this); };
    PlaceEditors(EditFrom, EditTo);
}

void TQueryPanel_IntList::SetFromText(const QString& text) { EditFrom->SetText(text); }
QString TQueryPanel_IntList::GetFromText() const { return EditFrom->Text(); }
void TQueryPanel_IntList::SetToText(const QString& text) { EditTo->SetText(text); }
QString TQueryPanel_IntList::GetToText() const { return EditTo->Text(); }

TQueryPanel_IntPeriod::TQueryPanel_IntPeriod(QWidget* parent, const QString& name) : TQueryPanel_interval(parent, name) {}

QString TQueryPanel_IntPeriod::EncodeValue(const QString& text) const
{
    return text.isEmpty() ? QString() : QStringLiteral("AddMonths(SYSDATE,") + text.trimmed() + u')';
}

QString TQueryPanel_IntPeriod::DecodeValue(const QString& value) const
{
    // Takes what lies between the first comma and the first closing bracket: in
    // AddMonths(SYSDATE,5) they are at 17 and 19, which gives 5. A value without this shape is
    // returned unchanged.
    const int comma = int(value.indexOf(u','));
    const int close = int(value.indexOf(u')'));
    return comma >= 0 && close > comma ? value.mid(comma + 1, close - comma - 1) : value;
}

void TQueryPanel_IntPeriod::StoreElement()
{
    // Unlike the general interval, a bound is active only when the panel is ticked as well, and
    // two empty bounds give two inactive conditions.
    TFieldIdent id;
    TSearchElementList* list = StoreList(id);
    const QString from = GetFromText().trimmed(), to = GetToText().trimmed();
    TSearchCondition* f = list->GetCondition(FromName);
    f->FieldB = id;
    f->Operator = 5;
    f->Value = EncodeValue(from);
    f->Active = list->Active && !from.isEmpty();
    TSearchCondition* tc = list->GetCondition(ToName);
    tc->FieldB = id;
    tc->Operator = 2;
    // The upper number is raised by one for storing and ToTextOf lowers it again: 30 is stored as
    // 31 and shown as 30.
    tc->Value = to.isEmpty() ? QString() : EncodeValue(QString::number(to.toInt() + 1));
    tc->Active = list->Active && !to.isEmpty();
}

// The stored upper bound is exclusive.
QString TQueryPanel_IntPeriod::ToTextOf(const QString& stored) const { return QString::number(DecodeValue(stored).toInt() - 1); }

// ---------------------------------------------------------------- command bar, separator, container

TFilterCommandPanel::TFilterCommandPanel(QWidget* parent) : QFrame(parent)
{
    setFixedHeight(30);
    setFrameShape(QFrame::StyledPanel);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 5, 0, 0);
    Box = new QCheckBox(Tr(PanelText::FilterActive), this);
    lay->addStretch(1);
    lay->addWidget(Box, 0, Qt::AlignTop);
    lay->addStretch(1);
    // clicked is not sent by setChecked, so a handler may call SetActive without being called
    // again.
    connect(Box, &QCheckBox::clicked, this, [this] { if (OnActiveClick) OnActiveClick(*this); });
}

bool TFilterCommandPanel::GetActive() const { return Box->isChecked(); }
void TFilterCommandPanel::SetActive(bool on) { Box->setChecked(on); }

TQuerySeparator::TQuerySeparator(QWidget* parent, const QString& caption) : QFrame(parent)
{
    setFixedHeight(20);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(3, 9, 2000, 2);
    Caption = new QLabel(this);
    // The label is created after the line and so lies above it; its filled background interrupts
    // the line behind the caption.
    Caption->setAutoFillBackground(true);
    Caption->move(9, 3);
    SetQueryCaption(caption);
}

void TQuerySeparator::SetQueryCaption(const QString& caption)
{
    Caption->setText(u' ' + caption + u' ');
    Caption->adjustSize();
    Caption->move(9, (height() - Caption->height()) / 2);
}

TPanelsMother::TPanelsMother(QWidget* parent) : QScrollArea(parent), FColumn(new QWidget)
{
    FLayout = new QVBoxLayout(FColumn);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    // AddPanel inserts before this stretch, so the panels gather at the top and spare height goes
    // below them.
    FLayout->addStretch(1);
    setWidget(FColumn);
    setWidgetResizable(true);
    setFrameShape(QFrame::StyledPanel);
}

void TPanelsMother::AddPanel(QWidget* panel)
{
    // Panels() looks among the column's children, so the panel must be parented before the width
    // loops below can include it.
    panel->setParent(FColumn);
    FLayout->insertWidget(FLayout->count() - 1, panel);
    if (auto* p = qobject_cast<TParentPanel*>(panel); p && p->AcceptParent) {
        // Taller panels, such as radio groups with several rows, keep their height. Separators
        // fail the cast and skip this block.
        if (p->height() <= 30) p->setFixedHeight(FDeltaY);
        p->SetDeltaX(FDeltaX);
    }
    // the panels of one kind take the widest caption among them, so their editors align
    QMap<int, int> widest;
    for (TParentPanel* p : Panels()) {
        const int kind = p->ActiveCondition->property("captionWidth").toInt();
        // If two captions of the 130 kind need 130 and 164, both become 164, while panels of the
        // 180 kind are not affected.
        widest[kind] = std::max(widest.value(kind), CaptionNeed(*p->ActiveCondition));
    }
    for (TParentPanel* p : Panels()) SetCaptionWidth(*p->ActiveCondition, widest.value(p->ActiveCondition->property("captionWidth").toInt()));
}

QList<TParentPanel*> TPanelsMother::Panels() const
{
    return FColumn->findChildren<TParentPanel*>(QString(), Qt::FindDirectChildrenOnly);
}

void TPanelsMother::SetDeltaY(int dy)
{
    FDeltaY = dy;
    for (TParentPanel* p : Panels())
        if (p->AcceptParent) p->setFixedHeight(dy);
}

void TPanelsMother::SetDeltaX(int dx)
{
    FDeltaX = dx;
    for (TParentPanel* p : Panels())
        if (p->AcceptParent) p->SetDeltaX(dx);
}

void TPanelsMother::SetFilterActive(bool on)
{
    if (on == FFilterActive) return;
    FFilterActive = on;
    for (TParentPanel* p : Panels()) {
        // A panel already in the wanted state was switched separately and is marked as not
        // following. If it was disabled before the filter went off, the next switch on passes it
        // over, so it stays disabled, and clears the mark for later switches.
        if (p->ActiveCondition->isEnabled() == on) {
            p->FollowedFilter = false;
        } else if (p->FollowedFilter) {
            p->SetControlsEnabled(on);
        } else {
            p->FollowedFilter = true;
        }
    }
}

void TPanelsMother::ReadConditions()
{
    for (TParentPanel* p : Panels()) {
        p->SearchConditions = SearchConditions;
        p->ReadSearchElement();
    }
    // Comes after the panels have been read, and changes nothing when the filter is already in the
    // stored state.
    if (SearchConditions) SetFilterActive(SearchConditions->GetActive());
}

bool TPanelsMother::StoreConditions()
{
    if (!SearchConditions)
        throw ESearchError(QString::fromUtf8(SearchText::NoStore));
    // Clearing first drops the conditions of panels that store nothing this time. An exception
    // from a panel ends the loop and leaves the set with the elements written up to then.
    SearchConditions->Clear();
    SearchConditions->RootList().Conjunction = true;
    SearchConditions->SetActive(FFilterActive);
    for (TParentPanel* p : Panels()) {
        p->SearchConditions = SearchConditions;
        p->StoreSearchElement();
    }
    return true;
}

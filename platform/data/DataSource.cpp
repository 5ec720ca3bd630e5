/*
 * Passes the events of a data set on to controls and detail data sets. An event goes through
 * TDataSource::DataEvent, which runs the source's own handlers first, then offers it to its links,
 * where TDataLink::DataEvent turns it into virtual calls. Each link caches whether it is active
 * and editing. UpdateState alone refreshes both, so it has to run after a change of source, data
 * set, enabling or state.
 */
#include "platform/data/DataSource.h"
#include "platform/data/DbExceptions.h"

TDataSource::TDataSource(QObject* owner, TDataSet* dataSet) : QObject(owner)
{
    SetDataSet(dataSet);
}

TDataSource::~TDataSource()
{
    SetDataSet(nullptr);
    // Iterates a copy because SetDataSource(nullptr) removes the link from Links.
    const QList<TDataLink*> links = Links;
    for (TDataLink* l : links)
        l->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* ds)
{
    if (ds == Ds)
        return;
    if (Ds)
        Ds->Sources.removeAll(this);
    Ds = ds;
    if (Ds)
        Ds->Sources << this;
    // Ds is already the new one here, so hooks that ask for DataSet() get it. Swapping one open
    // data set for another leaves FActive as it was, and then DataSetChanged is the call that
    // tells the link.
    for (TDataLink* l : Links) {
        l->UpdateState();
        if (l->FActive) l->DataSetChanged();
    }
}

void TDataSource::SetEnabled(bool on)
{
    FEnabled = on;
    for (TDataLink* l : Links)
        l->UpdateState();
}

void TDataSource::DataEvent(TDataEvent event, TField* info)
{
    if (event == deUpdateState) {
        if (OnStateChange) OnStateChange(*this);
    } else if (FEnabled && (event == deFieldChange || event == deRecordChange || event == deDataSetChange
                            || event == deDataSetScroll || event == deLayoutChange)) {
        // A null field means that the whole row may have changed.
        if (OnDataChange) OnDataChange(*this, event == deFieldChange ? info : nullptr);
    } else if (event == deUpdateRecord) {
        if (OnUpdateData) OnUpdateData(*this);
    }
    const QList<TDataLink*> links = Links;
    // A handler may detach or destroy other links, so the loop runs over a copy and skips pointers
    // no longer in Links.
    for (TDataLink* l : links)
        if (Links.contains(l))
            l->DataEvent(event, info);
}

// ---------------------------------------------------------------- TDataLink

TDataLink::~TDataLink()
{
    // Only unhooks: in a destructor the descendant's overrides are gone, so UpdateState could not
    // reach them.
    if (Src)
        Src->Links.removeAll(this);
}

void TDataLink::SetDataSource(TDataSource* src)
{
    if (src == Src)
        return;
    if (Src)
        Src->Links.removeAll(this);
    Src = src;
    if (Src)
        Src->Links << this;
    UpdateState();
}

void TDataLink::UpdateState()
{
    const bool active = Src && Src->FEnabled && Src->DataSet() && Src->DataSet()->Active();
    // The flag is stored before the hook runs, since TFieldDataLink::UpdateField reads Active()
    // from inside it.
    if (active != FActive) {
        FActive = active;
        ActiveChanged();
    }
    const TDataSetState st = Src && Src->DataSet() ? Src->DataSet()->State() : dsInactive;
    const bool editing = FActive && (st == dsEdit || st == dsInsert) && !ReadOnly;
    if (editing != FEditing) {
        FEditing = editing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent event, TField* info)
{
    switch (event) {
    case deUpdateState: UpdateState(); break;
    default:
        if (!FActive || !Src->FEnabled) break;
        switch (event) {
        case deFieldChange: case deRecordChange:
            // While the link writes its own value into the field, the change this raises must not
            // make the control reload.
            if (!Updating) RecordChanged(info);
            break;
        case deDataSetChange: DataSetChanged(); break;
        case deDataSetScroll: DataSetScrolled(); break;
        case deLayoutChange: LayoutChanged(); break;
        case deUpdateRecord: {
            Updating = true;
            struct R { bool& b; ~R() { b = false; } } r{Updating};
            UpdateData();
            break;
        }
        case deCheckBrowseMode: CheckBrowseMode(); break;
        default: break;
        }
    }
}

bool TDataLink::Edit()
{
    TDataSet* ds = DataSet();
    if (!ReadOnly && Src && ds && ds->Active()) {
        if (ds->State() == dsBrowse && Src->AutoEdit)
            ds->Edit();
    }
    // This is the cached flag, so a ReadOnly link answers false even while the data set is in
    // edit.
    return FEditing;
}

void TDataLink::UpdateRecord()
{
    Updating = true;
    struct R { bool& b; ~R() { b = false; } } r{Updating};
    UpdateData();
}

// ---------------------------------------------------------------- TFieldDataLink

void TFieldDataLink::SetFieldName(const QString& name)
{
    Name = name;
    UpdateField();
}

void TFieldDataLink::UpdateField()
{
    TDataSet* ds = DataSet();
    FField = (Active() && ds && !Name.isEmpty()) ? ds->FindField(Name) : nullptr;
    FModified = false;
    if (OnDataChange) OnDataChange();
}

bool TFieldDataLink::CanModify() const
{
    return !ReadOnly && FField && !FField->ReadOnly && DataSet() && DataSet()->CanModify()
        && (FField->FieldKind() == fkData || FField->FieldKind() == fkLookup);
}

void TFieldDataLink::Reset()
{
    FModified = false;
    if (OnDataChange) OnDataChange();
}

void TFieldDataLink::ActiveChanged()
{
    // The field is looked up first, so that OnActiveChange already finds it.
    UpdateField();
    if (OnActiveChange) OnActiveChange();
}

void TFieldDataLink::EditingChanged()
{
    if (OnEditingChange) OnEditingChange();
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField* field)
{
    // A change of some other field leaves the control's pending value alone.
    if (field == nullptr || field == FField) {
        FModified = false;
        if (OnDataChange) OnDataChange();
    }
}

void TFieldDataLink::UpdateData()
{
    if (FModified) {
        if (FField && OnUpdateData)
            OnUpdateData();
        // Not reached when OnUpdateData raises, so the value stays pending for the next attempt.
        FModified = false;
    }
}

// ---------------------------------------------------------------- TMasterDataLink

QList<TField*> TMasterDataLink::Fields() const
{
    TDataSet* ds = DataSet();
    if (!ds || !Active())
        return {};
    return ds->GetFieldList(FieldNames);
}

void TMasterDataLink::RecordChanged(TField* field)
{
    if (!field)
        OnMasterChange();
    else if (DataSet() && DataSet()->State() != dsInsert && DataSet()->State() != dsEdit) {
        OnMasterChange();
    } else {
        // During edit or insert only the linking fields matter: with FieldNames "A;B", a change of
        // C leaves the details as they are.
        for (TField* f : Fields())
            if (f == field) { OnMasterChange(); break; }
    }
}

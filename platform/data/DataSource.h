#pragma once
// A data source connects a data set with the links of controls and detail data sets.
#include "platform/data/DataSet.h"
#include <QObject>

class TDataLink;

class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner = nullptr, TDataSet* dataSet = nullptr);
    ~TDataSource() override;
    TDataSet* DataSet() const { return Ds; }
    void SetDataSet(TDataSet* ds);
    TDataSetState State() const { return Ds ? Ds->State() : dsInactive; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool on);
    bool AutoEdit = true;

    std::function<void(TDataSource&)> OnStateChange;
    std::function<void(TDataSource&, TField*)> OnDataChange;
    std::function<void(TDataSource&)> OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent event, TField* info);
    TDataSet* Ds = nullptr;
    bool FEnabled = true;
    QList<TDataLink*> Links;
};

// Something that follows a data source's data set: a control or a detail data set.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return Src; }
    void SetDataSource(TDataSource* src);
    TDataSet* DataSet() const { return Src ? Src->DataSet() : nullptr; }
    bool Active() const { return FActive; }
    bool Editing() const { return FEditing; }
    bool ReadOnly = false;
    // Puts the data set into edit when it may; true when it is in edit or insert.
    bool Edit();
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void EditingChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled() { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* field) { Q_UNUSED(field); }
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}

private:
    friend class TDataSource;
    void DataEvent(TDataEvent event, TField* info);
    void UpdateState();
    TDataSource* Src = nullptr;
    bool FActive = false;
    bool FEditing = false;
    bool Updating = false;
};

// The link of a control bound to one field.
class TFieldDataLink : public TDataLink {
public:
    QString FieldName() const { return Name; }
    void SetFieldName(const QString& name);
    TField* Field() const { return FField; }
    bool CanModify() const;
    // The control's value changed: the row will take it at UpdateRecord.
    void Modified() { FModified = true; }
    bool IsModified() const { return FModified; }
    void Reset();

    std::function<void()> OnDataChange;   // show the field's value
    std::function<void()> OnUpdateData;   // write the control's value into the field
    std::function<void()> OnEditingChange;
    std::function<void()> OnActiveChange;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;

private:
    void UpdateField();
    QString Name;
    TField* FField = nullptr;
    bool FModified = false;
};

// The link of a detail data set to its master.
class TMasterDataLink : public TDataLink {
public:
    explicit TMasterDataLink(std::function<void()> onChange) : OnMasterChange(std::move(onChange)) {}
    QString FieldNames;
    QList<TField*> Fields() const;
protected:
    void ActiveChanged() override { OnMasterChange(); }
    void DataSetChanged() override { OnMasterChange(); }
    void RecordChanged(TField* field) override;
private:
    std::function<void()> OnMasterChange;
};

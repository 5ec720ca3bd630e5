#pragma once
// Code-list windows: a simple code table edited in the window, and a list over an editable
// module whose rows are edited in its record dialog.
#include "core/SingeltonForm_f.h"
#include <QVariant>

namespace engine { class Engine; }
class QFrame;
class QPushButton;
class TDataSet;
class TDataSource;
class TDBEdit;
class TDBGrid;
class TDrawDBGrid;
class TTable;
class TDataDlg;
class TDM_Main;

class TSpravaDom : public TSingeltonForm {
    Q_OBJECT
public:
    explicit TSpravaDom(QWidget* parent = nullptr);

    QFrame* Panel1;
    QPushButton *Button3, *Button4, *Button1, *Button5, *Button2;
    TDBGrid* DBGrid1;
    TDataSource* DataSource1;
    TTable* Table1;
    QFrame* pnlEdit; // the edit strip of the current row

    int AccessObject = 13;
    QString KeyFieldName = QStringLiteral("Index");
    // A field whose text names the row: a second row of the same name is refused at post.
    QString UniqueNameField;
    QVariant NextNumber;
    QString SelectedValue;

    virtual TTable* GetTable() { return Table1; }
    virtual void SetEditable(bool editable);
    virtual void TransferAddedToNew();
    // Appends the rows of a code list's table of the source database to the same table of
    // the destination (the carry into a new year needs no window of the list).
    static void TransferTableToNew(const QString& table, const QString& sourceDatabase, engine::Engine* engine = nullptr,
                                   const QString& destDatabase = QStringLiteral("data"));

    void Button1Click();
    void Button5Click();
    void Button2Click();
    void Table1BeforeInsert(TDataSet& ds);
    void Table1NewRecord(TDataSet& ds);
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);
    void CreateTable();
    // Builds the edit strip from Table1's fields (descendants call it after adding fields).
    void BuildEditors();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void UpdateEditors();
    void CancelRow();
    QList<TDBEdit*> Editors;
};

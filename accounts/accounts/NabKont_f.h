#pragma once
// The account chooser "Nabídka kont": a sorted grid over an account module's list with
// incremental search, and adding or changing an account in the account dialog.
#include "core/Dialog_f.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class TDataDlg;
class TDM_NabKont;
class TDrawDBGrid;

class TNabKont : public TAk_dialog {
    Q_OBJECT
public:
    explicit TNabKont(QWidget* owner = nullptr);

    QPushButton *btnAdd, *btnEdit;
    QLabel* lblOrderBy;
    QComboBox* cmbOrderBy;
    TDrawDBGrid* dgrRecords;
    QFrame* pnlSearch;
    QLineEdit* mskSearch;

    void SetAccountModule(TDM_NabKont* module);
    TDM_NabKont* AccountModule() const { return Module; }
    TDataDlg* DataDialog() const { return Dialog; }
    QString SortFieldName() const { return SortField; }

    void LoadState(TInstanceParams& node) override;
    void SaveState(TInstanceParams& node) override;

    void cmbOrderByChange();
    // Shows the search edit with the typed text, as typing in the grid does.
    void StartSearch(const QString& text);
    void mskSearchChange();
    void btnAddClick();
    void btnEditClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ApplySort();
    void FillOrderBy();
    void EndSearch();
    void RunDialog(bool insert);
    TDM_NabKont* Module = nullptr;
    QString SortField;
    bool SortApplied = false;
    TDataDlg* Dialog = nullptr;
};

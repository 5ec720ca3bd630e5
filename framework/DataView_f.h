#pragma once
// The list window: a grid over the module's list query with ordering, incremental search,
// the filter dialog, printing, export and the saved sort order.
#include "core/AKGeneral_f.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QVBoxLayout;
class TDM_Read;
class TDrawDBGrid;
class TField;

class TDataView : public TAKGeneral {
    Q_OBJECT
public:
    explicit TDataView(QWidget* parent = nullptr);
    ~TDataView() override;

    QFrame* pnlMenu;
    QPushButton *btnClose, *btnPrint, *btnExport, *btnHelp, *btnDetail, *btnFind, *btnSelect;
    QFrame* pnlData;
    QFrame* pnlGridFunc;
    QLabel* lblOrderBy;
    QComboBox* cmbOrderBy;
    QFrame* pnlSearch;
    QLineEdit* mskSearch;
    TDrawDBGrid* dgrRecords;
    QMenu* pmnuPrint;
    QAction *mnuPrintList, *pmnuPrintItem;
    QMenu* mnuRecords;
    QAction *mnuSelectAll, *mnuUnselectAll;

    void LoadState(TInstanceParams& node) override;
    void SaveState(TInstanceParams& node) override;
    virtual void SetEditable(bool editable) { Q_UNUSED(editable); }
    // The module the list shows. The window frees it only as its child (a module made with
    // the window as parent); any other module is its maker's and must outlive the window.
    virtual void SetDataModule(TDM_Read* module);

    TDM_Read* DataModule() const { return Module; }
    QString SavedSortField() const { return SortField; }

    void Print(const QString& reportName, bool list);
    void PrintDefault(bool list);
    virtual void btnCloseClick();
    virtual void btnDetailClick() {}
    virtual void dgrRecordsDblClick();
    void btnPrintClick();
    void btnExportClick();
    // The export with a chosen file (what the save dialog gives).
    void ExportTo(const QString& filePath);
    void btnFindClick();
    void btnSelectClick();
    void mnuSelectAllClick();
    void mnuUnselectAllClick();
    void cmbOrderByChange();
    // Sizes the window to show every column of the list, within the given size.
    void FitToColumns(const QSize& most);
    // A click on a column title: the list is sorted by the column when it can be ordered by it.
    void HeaderClick(int column);
    // Opens the search with a typed character.
    void StartSearch(const QString& text);
    void mskSearchChange();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    virtual void FormShow();
    QVBoxLayout* MenuLayout = nullptr;

private:
    TField* SearchField() const;
    void EndSearch();
    TDM_Read* Module = nullptr;
    QString SortField;
};

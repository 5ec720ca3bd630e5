#pragma once
// List windows of the stock agendas: stocks, stock places, register places and supplies.
#include "framework/RecordView_f.h"

class TDateTimeRange;

class TStockUnitView : public TRecordView {
    Q_OBJECT
public:
    explicit TStockUnitView(QWidget* parent = nullptr);
    QPushButton* btnActual;   // "Aktualizace": the rebuild of the current supplies
    QAction* mnuPrintActivity; // "&aktivity": the activity report of the supplies
    void SetDataModule(TDM_Read* module) override;
    // The rebuild writes: only with the right to edit.
    void SetEditable(bool editable) override;
    // The activity of the marked units, or the current one, over the range, printed as the
    // list "SkAktiv" with the start and end dates (the menu item waits for the date filter).
    void ShowActivity(const TDateTimeRange& range);
};

class TStockView : public TStockUnitView {
    Q_OBJECT
public:
    explicit TStockView(QWidget* parent = nullptr);
};

class TStockPlaceView : public TStockUnitView {
    Q_OBJECT
public:
    explicit TStockPlaceView(QWidget* parent = nullptr);
};

class TStockRegisterView : public TStockUnitView {
    Q_OBJECT
public:
    explicit TStockRegisterView(QWidget* parent = nullptr);
};

class TStockSupplyView : public TRecordView {
    Q_OBJECT
public:
    explicit TStockSupplyView(QWidget* parent = nullptr);
    // As a chooser: "Vybrat" and a double click close the window with the current row.
    void SetChooserMode(bool on);
    bool IsChooserMode() const { return ChooserMode; }
    QPushButton* btnChoose;
    void dgrRecordsDblClick() override;
    void SetDataModule(TDM_Read* module) override;

private:
    bool ChooserMode = false;
};

// "Skladové pohyby": "Přidat výdejku" adds an issue, "Přidat ostatní" any type; a stored
// document opens in the dialog of its type.
class TStockChangeView : public TRecordView {
    Q_OBJECT
public:
    explicit TStockChangeView(QWidget* parent = nullptr);
    QPushButton* btnInsertOther;
    QMenu* pmnuInsert;
    QAction *mnuInsertIngoing, *mnuInsertOutgoing, *mnuInsertTransfer;
    void SetDataModule(TDM_Read* module) override;
    void SetEditable(bool editable) override;
    TDataDlg* CreateDataDialog() override;
    // Sets the type (0 receipt, 1 issue, 2 transfer) and adds a document.
    void InsertOfType(int type);
};

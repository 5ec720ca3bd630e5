#pragma once
// "Aktivita konta": the statements of a bill store, one at a time, with their totals and
// the money, flight and stock lines in three grids.
#include "core/AKGeneral_f.h"
#include <functional>

class QMenu;
class QPushButton;
class TDBEdit;
class TDBGrid;
class TDM_BillStore;

class TActivity : public TAKGeneral {
    Q_OBJECT
public:
    explicit TActivity(QWidget* parent = nullptr);
    void SetStore(TDM_BillStore* store);

    TDBEdit *dedIndex, *dedName, *dedOpening, *dedFrom, *dedTo;
    TDBEdit *dedFinOut, *dedFinIn, *dedFlightOut, *dedFlightIn, *dedStockOut, *dedStockIn, *dedIn, *dedOut, *dedTotal;
    TDBGrid *dgrFinance, *dgrFlights, *dgrStock;
    QPushButton *btnPrev, *btnNext, *btnClose, *btnPrint, *btnExport;
    QMenu* pmnuExport;

    // The file the export of kind 1..3 writes (tests answer here); empty: nothing.
    static std::function<QString(QWidget* parent, const QString& title)> AskExportFile;
    void ExportLines(int kind);

private:
    TDM_BillStore* Store = nullptr;
};

// The activity of the marked accounts of a list (the current one when none is marked) over
// a date range asked for; shown in the window (view) or printed as "AktivCl".
class TDM_Read;
void ShowAccountActivity(TDM_Read& accounts, bool print);
// The bills of the listed persons (all unless several are marked): the parameters dialog,
// then report "FaktCl".
void PrintPersonBills(TDM_Read& persons);

#pragma once
// Reading and printing the statements the account journal left in "Temp": one row per
// bill with its totals, its flight, money and stock lines and its VAT sums per rate.
#include "framework/Read_DM.h"

class TTable;
class TTableCopy;

class TDM_BillStore : public TDM_Read {
    Q_OBJECT
public:
    explicit TDM_BillStore(QObject* owner = nullptr);
    ~TDM_BillStore() override;

    TTableCopy *T_FAFinance, *T_FALetKn, *T_FASKPohyb, *T_FADPHSesk;
    TDataSource *DS_FAFinance, *DS_FALetKn, *DS_FASKPohyb, *DS_FADPHSesk;
    TTable* T_CEOsoby; // the supplier (OsobaID 1)
    TDataSource* DS_CEOsoby;

    void DM_FinEvCreate() override;
    QString GetCaption() override;
    QString GetListReportName() override { return QStringLiteral("FaktCl"); }
    void OpenDatasets(bool enable) override;
    void CloseDatasets(bool disable) override;
    // kind 0 the bill list; 1, 2, 3 the current bill's money, flight or stock lines (the
    // marked rows of MarkedLines, else all).
    void Export(const QString& directory, const QString& fileName, int kind = 0) override;
    TBookmarkList* MarkedLines = nullptr;
};

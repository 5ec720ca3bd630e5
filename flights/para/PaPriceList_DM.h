#pragma once
// Jump price lists: a VAT rate, the pilot's share and a fee per jump, and the price of a
// jump by height.
#include "framework/Main_DM.h"
#include "platform/Exception.h"
#include "platform/data/Currency.h"

class EPLPriceNotFound : public Exception {
public:
    using Exception::Exception;
};

class TDM_PaPriceList : public TDM_Main {
    Q_OBJECT
public:
    explicit TDM_PaPriceList(QObject* owner = nullptr);

    TTableCopy* T_PaCenikPol;
    TDataSource* DS_PaCenikPol;

    void DM_FinEvCreate() override;
    QString GetCaption() override;
    TDataDlgClass GetDataDlgClass() override;

    // The price of a jump from the height by the named list: the item with the greatest
    // height not above it, 0 below the lowest item. Locates the list for the two below.
    Currency GetJumpPrice(const QString& name, int height, int& vatRate);
    Currency GetJumpFee() const;
    int GetPilotShare() const;
    // A renamed list is carried into the jumps and receipts that name it (its items follow
    // by the table link).
    void T_MasterAfterPost(TDataSet& ds) override;

private:
    QString EditedName;
};

// A price-list module of a book or receipt module, on a further year connection of its own
// (AddFurtherYearDatabase; on the caller's database when none can be made); database gets
// the connection, which ReleasePriceList frees with the module.
TDM_PaPriceList* NewPriceListModule(engine::Engine* engine, const QString& moduleDatabase, QString& database);
void ReleasePriceList(TDM_PaPriceList*& module, QString& database);

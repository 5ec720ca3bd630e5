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
    // A module whose open document may name a list: held answers the document that names it
    // (empty: none). A list named so is not renamed: the document would write the old name
    // back. Checked on every post of the list row. Forgotten when the holder goes.
    void AddNameHolder(QObject* holder, std::function<QString(const QString& name)> held);

private:
    // Refuses a rename of a list that an open document names.
    void CheckRenameFree() const;
    QString EditedName;
    QHash<QObject*, std::function<QString(const QString&)>> Holders;
};

// The number of module's document when it is open for editing and its row being entered in
// detail, or its stored rows of table (by Doklad), name the list; else empty.
QString OpenDocumentNaming(TDM_Main& module, TDataSet& detail, const QString& table, const QString& name);

// A price-list module of a book or receipt module, on a further year connection of its own
// (AddFurtherYearDatabase; on the caller's database when none can be made); database gets
// the connection, which ReleasePriceList frees with the module.
TDM_PaPriceList* NewPriceListModule(engine::Engine* engine, const QString& moduleDatabase, QString& database);
void ReleasePriceList(TDM_PaPriceList*& module, QString& database);

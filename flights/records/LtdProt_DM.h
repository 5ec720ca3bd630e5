#pragma once
// The hand-over protocol of an aircraft: header, serial numbers and counter readings of the
// airframe, engines and propellers with what remains to the nearest limit, the dated limits
// (work tables of "Temp", made anew for each protocol) and the checklist of what goes with
// the aircraft (kept per workstation in "ClientSettings").
#include "framework/Read_DM.h"
#include <QMap>
#include <QVariant>

class TTable;

// Counter groups (Druh of the counter kinds): 1 airframe, 2 engine, 3 propeller, 4 right
// engine, 5 right propeller. Reading columns "N" + group + "V"/"G" (since production /
// since the general overhaul) + "H"/"S"; remaining to the nearest limit "O" + group + "H"/"S"
// with the limits' names in the column + "N".
QString ProtocolReadingColumn(int group, bool sinceOverhaul, bool starts);
QString ProtocolRestColumn(int group, bool starts);
// Whether the readings table has the column.
bool ProtocolHasColumn(const QString& column);

class TDM_LtdProt : public TDM_Read {
    Q_OBJECT
public:
    explicit TDM_LtdProt(QObject* owner = nullptr);
    ~TDM_LtdProt() override;

    TTable* T_LtdProt;        // header (Temp)
    TDataSource* DS_LtdProt;
    TTable* T_LtdProtNal;     // serial numbers, readings, limits (Temp, one row)
    TDataSource* DS_LtdProtNal;
    TTable* T_LtdProtOmezDat; // dated limits (Temp)
    TDataSource* DS_LtdProtOmezDat;
    TTable* T_LtdProtDod;     // checklist (ClientSettings)
    TDataSource* DS_LtdProtDod;

    void DM_FinEvCreate() override;
    // The readings, the dated limits and the checklist print with the header.
    void CollectDetails() override;
    QString GetCaption() override;
    // "LtdProt", or "LtdProt2" for a two-engine aircraft.
    QString GetDocumentReportName() override;
    QString GetListReportName() override { return GetDocumentReportName(); }
    void OpenDatasets(bool enable) override;
    void CloseDatasets(bool disable) override;

    // Makes the protocol of the aircraft and opens its tables.
    void Build(const QString& registration);
    int ProtId() const { return CurrentProtId; }
    // The checklist table of the workstation, made when missing.
    static void CreateChecklistTable(engine::Database& clientSettings);

    // A new checklist row: not delivered, numbered after the last one.
    void InsertChecklistRow();
    // "Dodáno": toggles the current checklist row and posts.
    void ToggleDelivered();
    // Stores the header (and a pending readings edit) and re-reads the list.
    void StoreHeader();
    // Prints the protocol: stores it first, then puts the header back into edit.
    void PrintProtocol();

private:
    int CurrentProtId = 0;
    engine::Database& TempDb() const;
    void CreateWorkTables();
};

// The protocol of the registration: built, then edited in its dialog (opened from the
// aircraft window's print menu).
void ShowHandOverProtocol(QWidget* parent, engine::Engine* engine, const QString& registration);

#pragma once
// The summary book: runs of consecutive like flights of one book merged into one row of a
// work table of "Temp" (MoKnSest, PlKnSest), for the cumulative book and the cumulative
// pilot logs.
#include <QDate>
#include <QObject>
#include <QStringList>
#include <optional>
#include <vector>

class TDataSet;
namespace engine { class Engine; class Database; }

// One flight as the summary book reads it.
struct TSummaryFlight {
    QString Indx; // the selected account that flew it (pilot logs), else empty
    QString CisDokl;
    QDate Datum;
    QString MistVzletu, MistPrist, Imatrikulace, Clen1, Clen2, Ukol, Trat, Poznamka, ZpusVzlet;
    std::optional<int> CasStartu, CasPrist, PilotMod;
    int CasLetu = 0, PocStartu = 0, AkrobDoba = 0, NocniDoba = 0, PristrojeDoba = 0, IFRDoba = 0;
    bool NocniLet = false, AkrobLet = false, Pristroje = false, Vicepilotni = false, IFR = false;
    qint64 KmTenths = 0; // kilometres in tenths, so sums are exact
};

class TDM_KnihaSummary : public QObject {
    Q_OBJECT
public:
    TDM_KnihaSummary(QObject* owner, bool glider);

    engine::Engine* Engine = nullptr;       // the process's engine when none
    QString DatabaseName = QStringLiteral("data");

    bool IsGlider() const { return Glider; }
    QString SummaryTableName() const { return TableName; }
    // The flights of a book's list (its rows' "Cislo_dokladu").
    void AssignBookQuery(TDataSet& list);
    // Only the given document numbers of the assigned list (none: every row).
    void SetKeyFilter(const QStringList& keys);
    // The flights of the selected accounts (Temp CEKontaVyb): those whose member 1 is one,
    // or whose member 2 is one in a pilot function other than 0; one run per account.
    void SetSelectionOnly();
    bool SelectionOnly() const { return Selection; }
    // Builds the summary table; returns the number of its rows.
    int Execute();

    // Whether the flight continues the open run (last landing: the run's last flight's).
    virtual bool CanMerge(const TSummaryFlight& run, const std::optional<int>& lastLanding, const TSummaryFlight& row) const;
    // The summary table's layout.
    static void CreateSummaryTable(engine::Database& temp, const QString& name, bool glider);
    // The flights the module reads, in the order of the runs.
    std::vector<TSummaryFlight> ReadFlights();

protected:
    bool Glider;
    QString TableName;

private:
    engine::Database& Db() const;
    engine::Database& Temp() const;
    void StoreKeys(const QStringList& keys);
    bool Selection = false;
    bool FromList = false;
    QStringList Keys;
};

class TDM_MoKnSummary : public TDM_KnihaSummary {
    Q_OBJECT
public:
    explicit TDM_MoKnSummary(QObject* owner = nullptr) : TDM_KnihaSummary(owner, false) {}
};

class TDM_PlKnSummary : public TDM_KnihaSummary {
    Q_OBJECT
public:
    explicit TDM_PlKnSummary(QObject* owner = nullptr) : TDM_KnihaSummary(owner, true) {}
};

#pragma once
// Lessors with their kinds of lease and the lease rates of each kind.
#include "framework/Main_DM.h"
#include <memory>

namespace engine { class Engine; }
class QWidget;

class TDM_Pronajim : public TDM_Main {
    Q_OBJECT
public:
    explicit TDM_Pronajim(QObject* owner = nullptr);

    TTableCopy* T_PronDruh;
    TDataSource* DS_PronDruh;
    TTableCopy* T_PronSaz;
    TDataSource* DS_PronSaz;

    void DM_FinEvCreate() override;
    QString GetCaption() override;
    TDataDlgClass GetDataDlgClass() override;

    void LocateLessor(const QString& name);
    void LocateLeaseKind(const QString& name);
    // Deletes the current lease kind with its rates, all or nothing: a kind an aircraft
    // uses is refused ("Na záznam je odkaz. Nemohu smazat") and keeps its rates.
    void DeleteLeaseKind();
    // A renamed lessor is carried into the aircraft and flights that name it.
    void T_MasterAfterPost(TDataSet& ds) override;

private:
    QString EditedName;
    void T_PronDruhBeforeInsert(TDataSet& ds);
    void T_PronDruhBeforeDelete(TDataSet& ds);
    QVariant NextKind;
};

// The lessors module a filter or the year transfer works with now (one at a time).
extern TDM_Pronajim* DM_Pronajim;
// Makes a lessors module and holds it as the one in use until the end of the scope.
struct TLessorsInUse {
    std::unique_ptr<TDM_Pronajim> Module;
    explicit TLessorsInUse(engine::Engine* engine);
    ~TLessorsInUse();
};

// Appends the lessors, their kinds of lease and the lease rates of the old year's database
// to the (new) year of "data"; rows the new year refuses (a key it has) are skipped.
// Refused with "Chyba při postupu uzávěrky" while another lessors module is in use.
void TransferPronajimTables(const QString& oldDatabase, engine::Engine* engine = nullptr);

// The lease-kind chooser of the filters: the kinds of the typed lessor; true on OK with
// the chosen kind's name. A lessor that does not exist: "Pronajímatel %s nenalezen".
bool ChooseLeaseKind(QWidget* owner, const QString& lessor, QString& kind, engine::Engine* engine = nullptr);
// The lessors window as a chooser over the filter's lessors module (made on first use); true
// on OK with the chosen lessor's name.
bool ChooseLessor(QWidget* owner, std::unique_ptr<TDM_Pronajim>& lessors, engine::Engine* engine, QString& name);
// The lease-rate chooser "Sazby pronájmu": the rates of the typed lessor's kind; true on OK
// with the chosen rate's name. An unknown kind: "Druh pronájmu %s nenalezen".
bool ChooseLeaseRate(QWidget* owner, const QString& lessor, const QString& kind, QString& rate, engine::Engine* engine = nullptr);

#pragma once
// The glider book (PlKn, PlUhr, series "PO"): launch methods with the winch charge and the
// winch operator remembered per user, and the tow flight of the motor book that launched
// the glider (Vlek).
#include "flights/books/Kniha_DM.h"
#include <memory>

class TDM_LifterInfo;
class TDM_Mokn;
class TVariableStoreReg;

class TDM_PlKn : public TDM_Kniha {
    Q_OBJECT
public:
    explicit TDM_PlKn(QObject* owner = nullptr);
    ~TDM_PlKn() override;

    void DM_FinEvCreate() override;
    void PostRecord() override;
    void ComputePrice() override;
    void T_MasterAfterPost(TDataSet& ds) override;
    TDM_Kniha* NewLinkedBook(engine::Engine* engine, const QString& database) override;
    TFilterClass GetFilterClass() override;

    bool IsAerotow() const;
    // The kind name of the aircraft holds MOTOR and KLUZ: the own-motor launch is proposed.
    bool IsMotorGlider();
    // The launch proposed for a new flight: "M" for a motor glider, else "A".
    void ProposeLaunch();
    // Writes the remembered winch operator back (when the flag is set).
    void RestoreWinchOperator(bool restore);
    QString RememberedWinchOperator() const;

    // The tow of the current (posted) glider flight: the lifter info takes the glider's
    // values and the motor module, with a new flight inserted, is filled from it.
    void PrepareTowFlight(TDM_Mokn& motor);
    TDM_LifterInfo* LifterInfo();

protected:
    void LaunchChange(TField& field);

private:
    TVariableStoreReg* VariableStore;
    std::unique_ptr<TDM_LifterInfo> FLifterInfo;
};

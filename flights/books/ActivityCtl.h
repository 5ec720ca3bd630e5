#pragma once
// The rules of the flight entry dialog on a book module, without widgets: what happens when
// an edit is entered, left or changed, which controls are enabled, and the checks at OK.
// The dialog forwards its events here and reads the enabled states back.
#include <QString>

class TDM_Kniha;
class TDM_Mokn;
class TDM_PlKn;
class TField;

class TActivityCtl {
public:
    explicit TActivityCtl(TDM_Kniha& module);

    TDM_Kniha& Module() const { return Book; }
    bool Glider() const;
    TDM_PlKn* GliderBook() const;
    TDM_Mokn* MotorBook() const;
    bool Editing() const;
    bool Nested = false;   // opened from a link button: no link buttons
    bool Closing = false;  // rules that react to changes stop

    // Showing: the proposed launch of a new glider flight and the rule of the pilot
    // function; the module's before-post check is the dialog's.
    void Show();
    void Close();

    // Take-off, landing and flight time as typed ("h:mm" or the empty mask): the empty one
    // of the three is computed from the others, then the price, payer and rental follow.
    void TimesLeft(const QString& start, const QString& landing, const QString& duration);
    // Starts, motor hours or one of the rates left.
    void PriceFactorLeft();
    // Member 1 left: the pilot's rate, the rate rule and the default payer.
    void Member1Left();
    // Member 2 entered, typed into (the whole new text) and left.
    void Member2Entered();
    void Member2Changed(const QString& text);
    void Member2Left();
    // The stored name of member 2 typed (flights performed elsewhere).
    void Member2NameChanged(const QString& text);
    void SetPilotFunction(int value);
    void PilotFunctionLeft();
    void RegistrationEntered();
    void RegistrationLeft();
    void RateLeft(bool changed);
    void LaunchClicked(const QString& launch);
    void WinchOperatorLeft();
    // A check box with a duration: "NocniLet", "AkrobLet", "Pristroje", "IFR".
    void DurationBoxClicked(const char* flagField, bool checked);
    void InvoicingClicked(bool checked);
    void SummaryClicked(bool checked);
    void RentalClicked(bool checked);
    void LeaseRateChosen();
    void FlightTypeLeft();
    void TowNumberEntered();
    void TowNumberChanged(const QString& text);
    void DropNumberLeft();
    void DropNumberTyped(const QString& text);

    // States of the controls.
    bool PilotFunctionEnabled() const;
    bool MultiPilotEnabled() const;
    bool MotorHoursEditable() const;
    bool WinchOperatorEnabled() const;
    bool RateBlockEnabled() const;
    bool RentalPanelEnabled() const;
    bool InvoiceNumberEnabled() const;
    bool PerformedElsewhere() const;
    bool CarriesDrop() const;
    bool TowButtonEnabled() const;
    bool DropButtonEnabled() const;
    QString TowNumber() const;
    QString DropNumber() const;

    // The module's before-post check: a flight time above 0:00, the rate, the durations.
    // The name of the field whose edit should take the focus comes back in focusField.
    void PrePostCheck(QString& focusField);
    // The checks at OK after the base validation; false cancels the OK quietly.
    bool Validate(QString& focusField);

    QString PilotFunctionText() const;

private:
    TField& F(const char* name) const;
    void ProposeLaunch();
    TDM_Kniha& Book;
    QString RegistrationAtEntry, Member2AtEntry, Member2Last;
};

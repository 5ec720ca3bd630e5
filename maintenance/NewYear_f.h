#pragma once
// "Zadání nového roku": the year the closing opens and, under "Více >", its currency settings.
#include <QDialog>

class QPushButton;
class QSpinBox;
class QWidget;
class TDM_DualCurrencyParams;
class TDualCurrencySettings;
class TInstanceParams;

class TfrmNewYear : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNewYear(QWidget* parent = nullptr);
    ~TfrmNewYear() override;

    QSpinBox* spedtYear;
    QPushButton* btnMore;
    QWidget* pnMore;
    TDualCurrencySettings* DualCurrency;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    int GetYear() const;
    void StoreParams(TInstanceParams& params);
    // The proposal: this year, or the next one when the current period is named so.
    static int ProposedYear(const QDate& today, int currentPeriodYear);
    void btnMoreClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TDM_DualCurrencyParams* Params;
    bool Shown = false;
};

/*
 * Declares a widget that edits a dataset it does not own; until Setup is called it has no
 * parameters and edits are dropped.
 */
#pragma once
// The frame that edits a period's currency parameters (options and year-closing dialogs).
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TDM_DualCurrencyParams;

class TDualCurrencySettings : public QWidget {
    Q_OBJECT
public:
    explicit TDualCurrencySettings(QWidget* parent = nullptr);

    // Fills the lists and captions, opens the parameters and shows their values.
    void Setup(TDM_DualCurrencyParams* params, const QString& termName, const QString& previousCurrencyCode,
               const QString& windowsCurrencyCode);

    QLabel* lblCurrencyCode = nullptr;
    QComboBox* cmbCurrencyCode = nullptr;
    QCheckBox* chkDefaultCurrencyCode = nullptr;
    QCheckBox* chkCalculate = nullptr;
    QCheckBox* chkUseDualCurrency = nullptr;
    QComboBox* cmbDualCurrencyRate = nullptr;
    QLabel* lblDualCurrencyRate = nullptr;
    QLineEdit* edDualCurrencyRate = nullptr;
    QLabel* lblDualCurrencyReffRate = nullptr;
    QLineEdit* edDualCurrencyReffRate = nullptr;
    QLabel* lblRoundingMode = nullptr;
    QComboBox* cmbRoundingMode = nullptr;
    QLabel* lblInfo = nullptr;

private:
    void ShowValues();
    void UpdateControls();
    void UpdateInfo();
    void SetField(const char* name, const QVariant& value);
    QString FieldText(const char* name) const;

    // Not deleted here. Null until Setup, which SetField, FieldText and ShowValues all check for.
    TDM_DualCurrencyParams* Params = nullptr;
    // When empty, UpdateInfo hides lblInfo, as there is no currency to compare with.
    QString PreviousCode;
    // Stands in for the text of cmbCurrencyCode in lblInfo while chkDefaultCurrencyCode is ticked.
    QString WindowsCode;
    // True while code fills the controls; the handlers whose signals also fire then return at
    // once.
    bool Showing = false;
};

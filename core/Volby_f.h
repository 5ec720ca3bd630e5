#pragma once
#include "core/Dialog_f.h"
#include "core/Settings.h"
#include "core/UserAccessMenu.h"
#include <QDate>
#include <QStringList>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;
class QToolButton;

// What the options dialog edits.
struct TVolbyValues {
    QString ArrivalPlace, DepartPlace;       // "Options\Flights"
    QStringList TermNames;                   // names of the periods in number order
    int FirstOpenTerm = 1;                   // number of the first open period
    QDate FirstOpenDate;                     // invalid = not set (first configuration)
    QString TermDesc;                        // name of the current period
    QString Organization, CompRegisterID, TaxRegisterID, Street, City, PostCode;
    QString PicturePath;                     // "Options\Border"
    QString RootDataDir, Password;
    // The server of a data directory "pg:server" ("Options\Server"); its password is never stored.
    TServerSettings Server;
    std::optional<int> VatRateSmall, VatRateBasic;   // "Options\VATReport"; empty = not set
};

// Where the options dialog reads and writes.
class IVolbyBackend {
public:
    virtual ~IVolbyBackend() = default;
    virtual bool IsDataDirOpen() const = 0;
    virtual TVolbyValues Load() = 0;
    virtual bool SetPicture(const QString& path) = 0;   // the main window's picture; "" clears it
    virtual void SaveSettings(const TVolbyValues& values) = 0;
    virtual void SetFirstOpenTerm(int number) = 0;
    virtual void SetTermName(const QString& name) = 0;
    // Logs in on the directory when it differs from the current one; throws on failure.
    virtual void ChangeDataDir(const QString& dir, const QString& password) = 0;
    virtual void SetOrganizationPanel(const QString& organization) = 0;
    virtual void OpenCurrencyParams() = 0;   // the first visit of page "Měna"
    virtual void ApplyCurrencyParams() = 0;
};

// The data directory proposed by the first configuration: the user's data folder of the
// program, not the program's own folder.
QString ProposedDataDir();

// "Volby" (or "Počáteční konfigurace" when no data directory is open).
class TVolby : public TAk_dialog {
    Q_OBJECT
public:
    TVolby(IVolbyBackend& backend, TAccessLevelFunc level, QWidget* parent = nullptr);

    bool IsInitialConfig() const { return InitialConfig; }
    TVolbyValues Values() const;
    // Puts the currency frame (owned by the page from now on) on page "Měna".
    void SetCurrencyFrame(QWidget* frame);

    QTabWidget* pgcSettings = nullptr;
    QWidget *tabLocal = nullptr, *tabAppearance = nullptr, *tabData = nullptr,
            *tabFinances = nullptr, *tabDualCurrency = nullptr;
    QLineEdit *edtArrivalPlace = nullptr, *edtDepartPlace = nullptr, *edtFirstOpenDate = nullptr,
              *edtTermDesc = nullptr;
    QListWidget* lstYears = nullptr;
    QWidget* pnlOrganization = nullptr;
    QLineEdit *edtOrganization = nullptr, *edtCompRegisterID = nullptr, *edtTaxRegisterID = nullptr,
              *edtStreet = nullptr, *edtCity = nullptr, *medtPostCode = nullptr;
    QRadioButton *rbNone = nullptr, *rbPicture = nullptr;
    QLabel* lblFileName = nullptr;
    QLineEdit* edtFileName = nullptr;
    QToolButton* btnBrowse = nullptr;
    QLineEdit *bedtRootDataDir = nullptr, *edtPassword = nullptr;
    QRadioButton *rbDataFolder = nullptr, *rbDataServer = nullptr;
    QLineEdit *edtServerHost = nullptr, *edtServerPort = nullptr, *edtServerDatabase = nullptr,
              *edtServerUser = nullptr;
    QLineEdit *edtVatRateSmall = nullptr, *edtVatRateBasic = nullptr;
    QWidget* DualCurrencySettingsFrame = nullptr;

protected:
    void DoValidate() override;
    void DoCommit() override;
    void showEvent(QShowEvent* e) override;

private:
    void BuildLocal();
    void BuildAppearance();
    void BuildData();
    void BuildFinances();
    void LoadValues();
    void ApplyAccess();
    void PictureModeChanged();
    void DataPlaceChanged();
    void PageChanged(int index);
    bool CheckVatRates();

    IVolbyBackend& Backend;
    TAccessLevelFunc Level;
    bool InitialConfig = false;
    bool CurrencyOpened = false;
    bool Reverting = false;
    int PrevPage = 0;
};

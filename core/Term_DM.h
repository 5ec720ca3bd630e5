#pragma once
// Accounting periods: the central period table, the current period, the per-period currency
// parameters and the switch of the whole program to another period.
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class TCurrencyExchangeRate;
class TDM_Term;
class TInstanceParams;
class TMemoryDataSet;
class TQuery;
class TTable;
class TUserSettings;

// The currency text of every money display: the current period's code, or the system's.
QString GetCurrencyString();
void SetCurrencyString(const QString& text);
// The currency text of the system settings.
QString SystemCurrencyString();

class TTermCurrencyParams : public QObject {
    Q_OBJECT
public:
    explicit TTermCurrencyParams(QObject* owner = nullptr) : QObject(owner) {}
    void Assign(const TTermCurrencyParams& other);
    // Made on first use with Rate = ReffRate = 1.0.
    TCurrencyExchangeRate& GetExchangeRate();

    QString CurrencyCode;
    bool UseDualPrices = false;
    quint8 RoundingMode = 0;

private:
    TCurrencyExchangeRate* Rate = nullptr;
};

class TTerm {
public:
    explicit TTerm(TDM_Term* owner);
    ~TTerm();
    TTerm(const TTerm&) = delete;
    TTerm& operator=(const TTerm&) = delete;
    void Assign(const TTerm& other);

    int GetNumber() const { return Number; }
    void SetNumber(int number) { Number = number; Modified = true; }
    QString GetName() const { return Name; }
    // An empty name raises "Hodnota pole "Popis období" je vyžadována".
    void SetName(const QString& name);
    bool IsOpen() const { return Opened; }
    void SetOpen(bool open) { Opened = open; Modified = true; }
    bool IsFirst() const { return First; }
    bool IsLast() const { return Last; }
    bool IsModified() const { return Modified; }
    bool IsAssigned() const { return Number > 0; }
    QString GetDefaultCurrency() const { return DefaultCurrency; }

    // Points the year databases at the period's directory; then loads its currency
    // parameters unless keepCurrency.
    void Activate(bool keepCurrency = false);
    // Reads the period's DMParametry.DB row and sets the money display's currency text.
    void LoadCurrencyParams();
    // The period's DMParametry.DB row as saved parameters.
    void WriteCurrencyParams(TInstanceParams& params);
    QString GetDirectory() const;
    QString GetDirectoryName() const;
    QString GetNumberText() const;
    QString GetPreviousNumberText() const;
    int GetYear() const { return Name.trimmed().toInt(); }
    void Reload();
    // Writes only when modified.
    void Save();
    void Clear();
    TTermCurrencyParams& GetCurrencyParams();

private:
    friend class TDM_Term;
    TDM_Term* Owner;
    int Number = -1;
    QString Name;
    bool Opened = false;
    bool First = false;
    bool Last = false;
    bool Modified = false;
    QString DefaultCurrency;
    std::unique_ptr<TTermCurrencyParams> CurrencyParams;
};

class TDM_Term : public QObject {
    Q_OBJECT
public:
    // The current period gets the number "Workingnumb" of the user settings (1 when it
    // cannot be read); it is loaded when a data directory opens.
    explicit TDM_Term(QObject* owner = nullptr, TUserSettings* userSettings = nullptr);
    // Writes the current number, three digits, to "Workingnumb".
    ~TDM_Term() override;

    // The layout of Obdobi.DB (on the database given).
    static void CreateTermTable(const QString& alias);

    static QString GetDataRootDir();
    // Loads the period, points the year databases at it, loads its currency parameters (not
    // while a new year is created) and fires the period-change event; on failure the
    // period, the connections and the currency text stay as they were.
    void SwitchTerm(int number);
    void LoadTerm(TTerm& term);
    void WriteTerm(const TTerm& term);
    void SaveTerm(TTerm& term);
    void DeleteTerm(int number);
    void GetTermNames(QStringList& list);
    int GetLastTermNumber();
    int GetFirstOpenTerm();
    // Closes every period below the number and opens the rest, in one transaction.
    void SetFirstOpenTerm(int number);
    // Refuses a name that a period has already.
    void CreateNextTerm(const QString& name);
    // Raises "Období s názvem %s již existuje" when a period has the name.
    void RequireNewTermName(const QString& name);
    // Writes the current number, three digits, to "Workingnumb" now.
    void StoreWorkingNumber();
    void SetCreatingNewYear(bool on);
    bool IsCreatingNewYear() const { return CreatingNewYear; }
    void ReloadCurrentTerm();
    TTerm& GetCurrentTerm() { return *Current; }
    QString GetWindowsCurrency() const { return WindowsCurrency; }

    std::function<void()> OnTermChange;

    TTable* T_Term = nullptr;
    TQuery* Q_CloseTerms = nullptr;
    TQuery* Q_OpenTerms = nullptr;
    TQuery* Q_FirstOpen = nullptr;

private:
    static void AddTermFields(TTable& table);
    void OpenTerms();
    bool IsCurrent(const TTerm& term) const;
    void FireTermChange();

    TUserSettings* UserSettings;
    std::unique_ptr<TTerm> Current;
    std::unique_ptr<TTerm> FirstOpen;
    QString WindowsCurrency;
    bool CreatingNewYear = false;
};

extern TDM_Term* DM_Term;

class TDM_DualCurrencyParams : public QObject {
    Q_OBJECT
public:
    explicit TDM_DualCurrencyParams(QObject* owner = nullptr, const QString& database = QStringLiteral("data"));
    // The layout of DMParametry.DB.
    void CreateParamsTable();
    static void CreateParamsTable(const QString& alias);
    // Once: copies the table's rows into the memory copy and puts its first row into edit.
    void OpenParams();
    bool IsOpened() const { return Copied; }
    void SaveToParams(TInstanceParams& params);
    // Sets only the fields whose parameters exist.
    void LoadFromParams(const TInstanceParams& params);
    // Posts the memory copy and writes its rows over DMParametry.DB.
    void ApplyParams();

    TTable* T_DCParametry = nullptr;
    TMemoryDataSet* T_DCParametryMemmory = nullptr;

private:
    static void AddParamsFields(class TDataSet& ds);
    bool Copied = false;
};

// Creates the central tables Obdobi.DB and Verze.DB on the database (empty).
void CreateCentralTables(const QString& supportAlias);

#pragma once
// The print module: report templates of table Predlohy ("Support"), the print dialog,
// template import and export, and the page exports of a prepared report.
#include "framework/Report_DM.h"
#include "platform/data/DataSet.h"
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace engine { class Database; struct TableDef; }
class TDataSource;
class TPredloha;
class TQuery;
class TReportDataSource;
class TSestava;
class TTableCopy;

// Right object of the template management and of the main-template choice.
inline constexpr int LayoutsAccessObject = 35;

// Access level of the logged-in user for an access object: 0 full, 1 read only, 2 none.
// The rights module installs it; without one the user has no access.
std::function<int(int object)>& PrintAccessLevel();

// Layout of table Predlohy, for the data-set tool and tests.
engine::TableDef LayoutsTableDef();
void CreateLayoutsTable(engine::Database& support);

// "Seznam.pts" -> "Seznam": the name is cut before the first ".pts".
QString CutLayoutName(const QString& name);

class TDM_Print : public TDM_Report {
    Q_OBJECT
public:
    explicit TDM_Print(QObject* owner = nullptr);
    ~TDM_Print() override;
    // The module of the running print job (the last one created and not yet freed).
    static TDM_Print* Instance();

    TTableCopy* T_Layouts = nullptr;       // Predlohy, ordered Sestava;Nazev
    TDataSource* DS_Layouts = nullptr;
    TQuery* Q_ClearHlavni = nullptr;       // clears Hlavni of the report :Sestava
    std::unique_ptr<TSestava> repMaster;

    // --- the job ---
    void SetParameters(const QStringList* params) override;
    void SetParameters(const QStringList& params);
    // The module's list (DS_Read) as the master source and, as detail sources, its data
    // sources of detail and extension tables.
    void SetDataModule(TDM_Read* module) override;
    // The master data source and the detail sources; detail bands are "repd" + source name.
    void SetDataModule(TDataSource* read, const QList<TDataSource*>& details = {});
    // Selects the report and shows the print dialog (RunPrintDialog). Meanwhile the master
    // and extension tables of an editable module follow the list, so that the details
    // follow each printed row.
    void Execute(const QString& reportKey, bool listReport) override;
    void ProcessRecord(const QString&) override {}
    // The print dialog "Nastavení tisku"; tests replace it.
    std::function<void()> RunPrintDialog;

    void SetReportName(const QString& reportKey);
    QString ReportName() const { return ReportKey; }
    // Selects the main template with pages 1 to 9999; raises without one.
    void PrintMainLayout();
    // Prepares the report and writes it: 2 and 5 a page per SVG file, 3 HTML pages with
    // their images, 4 a PDF file. Returns the files written.
    QStringList ExportReport(const QString& dir, const QString& fileName, int code);
    void SetBeforeEvents(const std::function<void()>& handler);
    void SetAfterEvents(const std::function<void()>& handler);
    void SelectTemplate(const QString& name, int firstPage, int lastPage);
    void NewReport(QWidget* parent = nullptr);
    bool IsNewReport() const { return NewFlag; }

    // --- templates of the current report ---
    QStringList LayoutNames() const;
    QString MainLayoutName() const;
    bool LocateLayout(const QString& name);
    // In one transaction of "Support": the file becomes the report's only main template.
    void ImportLayout(const QString& fileName);
    // Writes the current template's bytes to the file.
    void ExportLayout(const QString& fileName);
    // The current template, after the question.
    bool DeleteLayout();
    bool RenameLayout(const QString& name, const QString& popis);
    // On leaving the print dialog: the named template becomes the only main template,
    // when the user has full access to the template object; one transaction.
    void SetMainLayout(const QString& name);
    bool CanManageLayouts() const;

    // --- the report's requests ---
    bool repMasterNactiPredlohu(const QString& name, TPredloha& predloha);
    bool repMasterUlozPredlohu(const QString& name, const TPredloha& predloha);
    bool repMasterUlozPredlohuJako(const QString& name, const TPredloha& predloha);

    // The name dialog "Uložit předlohu jako ..."; answers false on cancel. Tests replace it.
    std::function<bool(QString& name, QString& popis, bool& nameChanged)> AskLayoutData;

    // Prepared report's print and preview, with the template loaded.
    void Print(QWidget* parent = nullptr);
    void Preview(QWidget* parent = nullptr);
    void Design(QWidget* parent = nullptr);
    void SavePdf(const QString& path);

private:
    void T_LayoutsNewRecord(TDataSet& ds);
    bool PostLayout();
    void LoadForOutput();
    template <class F> void InSupportTransaction(F&& work);

    QString ReportKey;
    bool NewFlag = false;
    QStringList Params;
    std::vector<std::unique_ptr<TReportDataSource>> Sources;
    TDM_Print* PreviousInstance = nullptr;
};

// --- which rows a print job covers -------------------------------------------------

struct TPrintRows {
    bool WholeList = true;     // false: only the rows of Keys
    QStringList Keys;
};

// The list's rule: an active key filter prints as filtered; with a grid selection, a list
// report with fewer than two selected rows prints the whole list, otherwise the selected
// keys (a document report with none selected: the current row); without a grid selection
// a list report prints the whole list and a document report the current row.
// selected: key texts of the selected rows, nullptr when there is no grid selection.
TPrintRows PrintRowsFor(bool listReport, bool keyFilterActive, const QStringList* selected,
                        const QString& currentKey);

// Key text of the current row: the key fields' values as text joined by ";".
QString KeyText(const TDataSet& ds, const QString& keyFields);

// Runs the job on the rows of the rule: the data set shows only those rows meanwhile; its
// filter, position and controls are restored afterwards, also on failure.
// selection: bookmarks of the grid's selected rows, nullptr when there is no grid.
void PrintSelected(TDataSet& read, const QString& keyFields, bool listReport,
                   const QList<TBookmark>* selection, const std::function<void()>& job);

// The windows behind RunPrintDialog and AskLayoutData, defined beside them
// (PrintSettings_f.cpp, LayoutData_f.cpp).
void ShowPrintSettings(TDM_Print& module);
bool AskLayoutDataInDialog(QString& name, QString& popis, bool& nameChanged);

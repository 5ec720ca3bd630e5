#pragma once
// Services the data modules and list windows ask for, installed by the program at start-up
// (rights and the closed period, the current period, printing, export, the task manager).
// Without an installation: full access, nothing closed, the current year as the period.
#include <QDate>
#include <QString>
#include <functional>
#include <memory>

class QDialog;
#include <QStringList>
class QWidget;
class TDataSet;
class TDM_Read;
class TDM_Report;
class TDataDlg;
class TSearchConditions;

// Access levels of protected objects: 0 full access, 1 read only, 2 no access.
class IAccessRights {
public:
    virtual ~IAccessRights() = default;
    virtual int GetAccess(int object) const = 0;
    // True when a document of that date may be changed (not in the closed period).
    virtual bool IsDocumentDateOpen(const QDate& date) const = 0;
    // Raises the closed-period error for a date in the closed period.
    virtual void ValidateDocumentDate(const QDate& date) const = 0;
};

// The closed-period rule on "FirstOpenDate" with full access to everything; tests and the
// program's start-up use it until the user's rights are loaded.
class TClosedPeriodRights : public IAccessRights {
public:
    QDate FirstOpenDate;              // invalid: nothing closed
    bool NewestPeriodCurrent = true;
    std::function<int(int object)> Access; // none: full access
    int GetAccess(int object) const override { return Access ? Access(object) : 0; }
    bool IsDocumentDateOpen(const QDate& date) const override;
    void ValidateDocumentDate(const QDate& date) const override;
};

IAccessRights& AccessRights();
void SetAccessRights(IAccessRights* rights); // not owned; nullptr restores the default

// Description of the current accounting period ("2004").
void SetCurrentPeriodHook(std::function<QString()> hook);
QString CurrentPeriodDescription();

// An export of list rows into a dBASE table.
class IExportModule {
public:
    virtual ~IExportModule() = default;
    virtual void SetTarget(const QString& directory, const QString& fileName) = 0;
    virtual void SetSource(TDataSet* source) = 0;
    // A detail data set whose rows follow each source row (one target row per detail row).
    virtual void SetDetail(TDataSet* detail) { Q_UNUSED(detail); }
    virtual void CreateTarget() = 0;
    // Per-row action: copies the source's current row.
    virtual void CopyRecord(bool& stop) = 0;
};
// The print job of TDM_Read::Print: a TDM_Print unless a factory is set (a demo that
// previews at once).
using TReportModuleFactory = std::function<std::unique_ptr<TDM_Report>(TDM_Read& owner)>;
using TExportModuleFactory = std::function<std::unique_ptr<IExportModule>(TDM_Read& owner)>;
void SetReportModuleFactory(TReportModuleFactory f);
void SetExportModuleFactory(TExportModuleFactory f);
std::unique_ptr<TDM_Report> CreateReportModule(TDM_Read& owner);
std::unique_ptr<IExportModule> CreateExportModule(TDM_Read& owner);

// Window classes as the modules name them.
using TDataDlgClass = std::function<TDataDlg*(QWidget* owner)>;
using TFilterClass = std::function<QDialog*(QWidget* owner, TSearchConditions* conditions)>;

// The task manager's creation (mode 2) and release of dialogs; without it the dialog is
// made by its class and deleted on release.
struct TDialogTasks {
    std::function<QDialog*(const std::function<QDialog*(QWidget*)>& create, QWidget* owner, int mode)> Create;
    std::function<void(QDialog* dialog)> Release;
};
void SetDialogTasks(TDialogTasks tasks);
QDialog* CreateTaskDialog(const std::function<QDialog*(QWidget*)>& create, QWidget* owner, int mode);
void ReleaseTaskDialog(QDialog* dialog);

// Runs f; an exception is shown through the prompter (EAbort silently).
void RunShowingErrors(const std::function<void()>& f) noexcept;

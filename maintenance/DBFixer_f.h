#pragma once
// The window "Datové soubory": the tables of the inventory's groups, their verification and
// repair, and the log of both.
#include <QDialog>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTableWidget;
class TApplEventsLog;
class TDBFixer;

class TfrmDBFixer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDBFixer(QWidget* parent = nullptr);
    ~TfrmDBFixer() override;

    // A group of the application-wide inventory (flag 0 a year directory, 1 another one).
    void AddDirectory(const QString& path, const QString& caption, int flag);

    QTableWidget* grdTables = nullptr;
    QTabBar* tsSurvey = nullptr;
    QGroupBox* grpScope = nullptr;
    QRadioButton* rbSelected = nullptr;
    QRadioButton* rbAllDB = nullptr;
    QRadioButton* rbAllYears = nullptr;
    QPushButton* btnVerify = nullptr;
    QPushButton* btnRepair = nullptr;
    QProgressBar* PBHeader = nullptr;
    QProgressBar* PBIndexes = nullptr;
    QProgressBar* PBData = nullptr;
    QProgressBar* PBRebuild = nullptr;
    QLabel* lblMsg = nullptr;
    QLabel* lblPath = nullptr;
    QPushButton* btnLog = nullptr;
    QPushButton* btnClose = nullptr;
    TApplEventsLog* ApplEventsLog = nullptr;

    // The parameter list of the chosen scope.
    QStringList ScopeParams() const;
    void Run(bool repair);
    void ShowLog();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void TabChanged(int index);
    void ShowPath(int row);
    void Progress(int percentage, int phase, const QString& text);

    TDBFixer* Fixer = nullptr;
    bool Repairing = false;
};

#pragma once
// "Vložení/Oprava údajů v knihách letadla": one counter definition of the aircraft, with its
// initial value or a link to a counter of the previous year.
#include "core/Dialog_f.h"
#include <QList>
#include <QPair>

class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;
class TDM_Ltd;
namespace engine { class Database; class Engine; }

// The previous year's counters of an aircraft of one type (starts or hours): Index, Nazev.
QList<QPair<int, QString>> PreviousYearCounters(engine::Database& oldYear, const QString& registration, bool starts);

class TLtdInitJournal : public TAk_dialog {
    Q_OBJECT
public:
    // mode 0 insert, 1 edit; oldYear: the previous year's database, null in the first period
    TLtdInitJournal(QWidget* owner, TDM_Ltd* module, int mode, engine::Database* oldYear);
    QSpinBox* spnPoradi;
    TDBEdit *dedtNazev, *dedtStartDat, *dedtPHodin, *dedtPStartu, *dedtPHodinKor, *dedtPStartuKor;
    QLabel *lblNazev, *lblPHodin, *lblPStartu, *lblPHodinKor, *lblPStartuKor, *lblProvazat;
    TDBLookupComboBox* cmbZarazeni;
    TDBCheckBox *chkPocitatAkrob, *chkVDeniku;
    QRadioButton *rbHours, *rbStarts, *rbInitial, *rbLink;
    QComboBox* cmbProvazat;

protected:
    void DoValidate() override;
    void DoCommit() override;
    void DoCancel() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TDM_Ltd* Module;
    int Mode;
    engine::Database* OldYear;
    bool SettingUp = true;
    bool Starts() const;
    void UpdateEnabling();
    void FillPrevious();
    void TypeChanged();
    void ChoiceChanged();
    void CommitEdits();
};

// The previous year's database for the counter dialog: "OldYear" pointed at the year before
// the current period (ROK.<nnn>); null in the first period or when that year cannot be opened.
engine::Database* PreviousYearDatabase(engine::Engine* engine);

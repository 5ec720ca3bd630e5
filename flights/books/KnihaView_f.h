#pragma once
// The list windows of the glider book (agenda 4) and the motor book (agenda 5): the
// flights with the payers of the current one below; the glider book offers the tow after a
// new aerotow flight. Print: one flight, the book, the rental levy.
#include "framework/RecordView_f.h"
#include <functional>

class QLabel;
class TDBGrid;
class TDM_Kniha;
class TDM_Mokn;
class TDM_PlKn;

class TKnihaView : public TRecordView {
    Q_OBJECT
public:
    explicit TKnihaView(QWidget* parent = nullptr);

    QLabel* lblDetail;
    TDBGrid* dgrDetail;
    QAction *mnuPrintBook, *mnuPrintCumulative, *mnuPrintRental;

    void SetDataModule(TDM_Read* module) override;
    TDM_Kniha* Book() const;
    void RefreshDetail();
    // "odvod nájmu letadel": the period of the date condition, or the year.
    QString RentalPeriodText();
    void PrintRental();
    // "hlavní knihy - kumulované": the summary book of the list (or of the selected
    // flights) in its own window, printed as "PlKnSest" / "MoKnSest".
    void ShowCumulativeBook();
    // Replaces the modal run of the cumulative book's window (tests).
    static inline std::function<void(TDataView&)> CumulativeBookShown;

protected:
    void FormShow() override;
    virtual void AfterDialog(int command) { Q_UNUSED(command); }
};

class TPlKnView : public TKnihaView {
    Q_OBJECT
public:
    explicit TPlKnView(QWidget* parent = nullptr);
    TDM_PlKn* GliderBook() const;
    // After a new or copied aerotow flight without a tow: "Přejete si zapsat také vlek?"
    // and the tow in the motor book's dialog.
    void OfferTow();

protected:
    void AfterDialog(int command) override;
};

class TMoknView : public TKnihaView {
    Q_OBJECT
public:
    explicit TMoknView(QWidget* parent = nullptr);
    TDM_Mokn* MotorBook() const;

protected:
    void FormShow() override;
};

#pragma once
// "Filtr dokladů": the date range of a computation ("Datum od", "Datum do"); opened as a
// task of agenda 13 so that the dates are there again at the next opening.
#include "core/Dialog_f.h"
#include <QDate>

class TDateTimeRange;
class TEditDate;
class QLabel;

class TAllItemsFlt : public TAk_dialog {
    Q_OBJECT
public:
    explicit TAllItemsFlt(QWidget* parent = nullptr);
    QLabel *lblMinDate, *lblMaxDate;
    TEditDate *edtMinDate, *edtMaxDate;

    // Only "Datum do" is asked: "Datum od" is emptied and read-only.
    void SetUpperLimitOnly(bool value) { UpperLimitOnly = value; }
    // The range that gets the typed dates when the dialog closes (not owned).
    void SetRange(TDateTimeRange* range) { Range = range; }

    bool IsMaxDateEmpty() const;
    bool IsMinDateEmpty() const;
    QDate GetMaxDate() const;
    QDate GetMinDate() const;

    void LoadState(TInstanceParams& node) override;
    void SaveState(TInstanceParams& node) override;
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    void DoValidate() override;

private:
    bool UpperLimitOnly = false;
    TDateTimeRange* Range = nullptr;
};

// "Filtr dokladů" as a task of the temporary agenda 13 with the range attached (only
// "Datum do" when upperLimitOnly); true on OK, when the range holds the typed dates.
bool AskDocumentDates(TDateTimeRange& range, bool upperLimitOnly);

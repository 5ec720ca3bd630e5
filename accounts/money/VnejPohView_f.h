#pragma once
// Agenda 6 "Banka" and "Pokladna": the list of bank or cash documents with the accounts of
// the current document below, the statement import and the check that every document is
// distributed. Print "seznamu" gives "VnejKn", "dokladu" "DoklVnej", both headed with the
// book's caption.
#include "framework/RecordView_f.h"

class TDBGrid;
class TDM_VnejPoh;
class QLabel;

class TVnejPohView : public TRecordView {
    Q_OBJECT
public:
    explicit TVnejPohView(QWidget* parent = nullptr);

    QLabel* lblDetail;
    TDBGrid* dgrDetail;
    QPushButton *btnImport, *btnCheck;

    void SetDataModule(TDM_Read* module) override;
    void SetEditable(bool editable) override;
    TDM_VnejPoh* BookModule() const;

    void btnImportClick();
    void btnCheckClick();
    // Print with the book's caption as the report's parameter "Nadpis".
    void PrintBook(bool list);
    // The export after the save dialog: asks whether the account rows go with it.
    void ExportBook(const QString& filePath);
    void RefreshDetail();
};

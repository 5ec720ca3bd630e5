#pragma once
// The list window of an editable module: insert, change, copy and delete through the
// module's record dialog.
#include "framework/DataView_f.h"

class TDM_Main;
class TDataDlg;

class TRecordView : public TDataView {
    Q_OBJECT
public:
    explicit TRecordView(QWidget* parent = nullptr);

    QPushButton *btnInsert, *btnDelete, *btnCopy;

    void SetEditable(bool editable) override;
    void SetDataModule(TDM_Read* module) override;
    virtual TDataDlg* CreateDataDialog();

    TDM_Main* MainModule() const { return Module; }
    TDataDlg* DataDialog() const { return Dialog; }
    int LastCommand() const { return Command; }
    int DialogResult() const { return Result; }

    void btnInsertClick();
    void btnEditClick();
    void btnCopyClick();
    void btnDeleteClick();
    void btnDetailClick() override { btnEditClick(); }
    void dgrRecordsDblClick() override { btnEditClick(); }
    void btnCloseClick() override;
    // The copy-key prompt of the account lists (OnCopyKey).
    void AskKeyValue(QString& key);

private:
    bool HasRows() const;
    void RunCommand(int command, void (TDM_Main::*operation)());
    TDM_Main* Module = nullptr;
    TDataDlg* Dialog = nullptr;
    int Result = 0;
    int Command = -1;
};

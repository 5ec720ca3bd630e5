#pragma once
// The record dialog of an editable module: OK validates, posts and commits; "Zpět" or
// closing the window cancels and rolls back.
#include "core/Dialog_f.h"

class QFrame;
class QLabel;
class TDataSource;
class TDBEdit;
class TDM_Main;
class TField;
class TFieldDataLink;

class TDataDlg : public TAk_dialog {
    Q_OBJECT
public:
    explicit TDataDlg(QWidget* owner = nullptr);

    QLabel* lblKey;
    TDBEdit* dedtKey;
    QFrame* PnlControl;
    QPushButton* btnOK;
    QPushButton* btnStorno;
    TDataSource* DS_Master;

    virtual void SetKeyEnabled(bool enabled);
    virtual void SetDataModule(TDM_Main* module);
    virtual void ValidateRecord();
    virtual void PostRecord();
    void SetOKEnabled(bool enabled) override;

    TDM_Main* DataModule() const { return Module; }
    int fGetOperation() const;
    void PrintDefault(bool list);
    // A new master posted and reopened, so that details can be entered; a number taken
    // meanwhile is told (ReportKeyClash) and ends the action silently (EAbort).
    void PostInsertedMaster();
    void UpdateKeyState();
    bool ClosedByOK() const { return FClosedByOK; }

    // The bound control of a field among the dialog's controls, or nullptr.
    QWidget* ControlOfField(const TField* field) const;
    // A number another workstation took meanwhile, met by any write of the open document:
    // "Duplicitní index" with the focus on the key; the row stays as typed in its
    // transaction. False (nothing shown) for any other error.
    bool ReportKeyClash(const std::exception& e);
    // The engine gave the document up with its transaction (its commit or a write of it
    // failed for good): the failure is told and the dialog closes, nothing is left to
    // confirm. False (nothing shown) while the document is still open.
    bool ReportGivenUp(const std::exception& e);
    bool ReportGivenUp(const QString& why);

protected:
    void showEvent(QShowEvent* e) override;
    void DoValidate() override;
    void DoCommit() override;
    void DoCancel() override;

private:
    QList<QPair<QWidget*, TFieldDataLink*>> BoundControls() const;
    TDM_Main* Module = nullptr;
    bool FClosedByOK = false;
    bool FInTransaction = false; // the document was shown inside its transaction
};

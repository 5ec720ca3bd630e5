#pragma once
// The rights editor's list window and record dialog.
#include "framework/DataDialog_f.h"
#include "framework/RecordView_f.h"
#include <memory>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class TDBGrid;
class TDBMemo;
class TDM_UserAccessDef;
class TFieldDataLink;
class THlavni;

class TUserAccessDefView : public TRecordView {
    Q_OBJECT
public:
    explicit TUserAccessDefView(QWidget* parent = nullptr);
};

class TUserAccessDef : public TDataDlg {
    Q_OBJECT
public:
    explicit TUserAccessDef(QWidget* owner = nullptr);
    ~TUserAccessDef() override;

    QLabel *lblKonfig, *lblPoznamka, *lblHeslo, *lblPotvrzeni;
    TDBEdit* dedtKonfig;
    TDBMemo* dmemPoznamka;
    QLineEdit *edtHeslo, *edtPotvrzeni;
    TDBGrid* dgrPristupy;
    QGroupBox* rgNastaveni;
    QButtonGroup* NastaveniButtons;

    void SetDataModule(TDM_Main* module) override;
    // The two password boxes must agree ("Heslo a potvrzení hesla si neodpovídá").
    void ValidateRecord() override;
    // Posts the user, then his database user, then commits.
    void PostRecord() override;
    // The level chosen for the current object (0 none, 1 read only, 2 full).
    void SetAccessCode(int code);

protected:
    void showEvent(QShowEvent* e) override;

private:
    TDM_UserAccessDef* UserModule() const;
    void ShowAccessCode();
    std::unique_ptr<TFieldDataLink> CodeLink;
};

// Agenda of the rights editor's window.
inline constexpr int AgendaUserAccess = 17;
// "Přístupová práva": the rights editor as a task of its agenda (its layout is kept).
void RegisterUserAccessDefMenu(THlavni& main);

#pragma once
#include "core/AKGeneral_f.h"
#include <exception>

class QPushButton;

// Modal dialog with "OK" (default) and "Zpět" (cancel) on a panel at the right.
// OK runs DoValidate and DoCommit; an exception keeps the dialog open with its entries
// and shows the message. "Zpět" runs DoCancel.
class TAk_dialog : public TAKGeneral {
    Q_OBJECT
public:
    explicit TAk_dialog(QWidget* parent = nullptr);

    QWidget* ClientArea() const { return Client; }   // descendants lay out their controls here
    QPushButton* Button1 = nullptr;                  // "OK"
    QPushButton* Button2 = nullptr;                  // "Zpět"

    void BeginInsert() { DoBeginInsert(); }
    void BeginEdit() { DoBeginEdit(); }
    virtual void SetOKEnabled(bool enabled);
    // exec(), then passes on a failure of DoCancel.
    int Execute();

    void done(int r) override;

protected:
    virtual void DoBeginInsert() {}
    virtual void DoBeginEdit() {}
    virtual void DoCommit() {}
    virtual void DoCancel() {}
    virtual void DoValidate() {}

private:
    QWidget* Client = nullptr;
    std::exception_ptr CancelError;
};

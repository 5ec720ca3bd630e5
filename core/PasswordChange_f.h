#pragma once
#include "core/Dialog_f.h"
#include <functional>

class QLineEdit;

// "Změna hesla": the current password, the new one and its confirmation.
// OK checks the boxes and runs the change callback; a failure keeps the dialog open.
class TPasswordChange : public TAk_dialog {
    Q_OBJECT
public:
    using TChangeFunc = std::function<void(const QString& oldPassword, const QString& newPassword)>;
    explicit TPasswordChange(TChangeFunc change, QWidget* parent = nullptr);

    QLineEdit* edtOldPassword = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLineEdit* edtConfirm = nullptr;

protected:
    void DoValidate() override;
    void DoCommit() override;

private:
    TChangeFunc Change;
};

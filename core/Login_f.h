#pragma once
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

// Log-in with a password only. OK runs the login callback; when it throws, the error is
// shown and the dialog stays open for another attempt.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    using TLoginFunc = std::function<void(const QString& password)>;
    explicit TfrmLogin(TLoginFunc login, QWidget* parent = nullptr);

    QLineEdit* edtPassword = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Closing is refused while an attempt runs (it may wait after failed ones).
    void reject() override;

private:
    void TryLogin();
    TLoginFunc Login;
    bool Trying = false;
};

/*
 * Shows a modal password box that closes with success only when the login callback returns without
 * throwing. TryLogin and reject share the Trying flag, which blocks both a second attempt and
 * closing while the callback runs.
 */
#include "core/Login_f.h"
#include "core/Prompter.h"
#include "platform/Exception.h"
#include "platform/ui/Guard.h"
#include <exception>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmLogin::TfrmLogin(TLoginFunc login, QWidget* parent) : QDialog(parent), Login(std::move(login))
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Volarion"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(12);
    auto* label = new QLabel(QStringLiteral("Zadejte heslo"), this);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setMinimumWidth(180);
    label->setBuddy(edtPassword);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edtPassword, 0, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Storno"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Keeps OK the default button even when Storno has the focus.
    btnCancel->setAutoDefault(false);
    for (QPushButton* b : {btnOK, btnCancel}) {
        b->setMinimumWidth(80);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 0, 1, 2);
    connect(btnOK, &QPushButton::clicked, this, &TfrmLogin::TryLogin);
    // The slot is virtual, so this click runs the override below.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtPassword->setFocus();
}

// Escape and the window's close button also end up here, so one test covers them and Storno.
void TfrmLogin::reject()
{
    if (!Trying)
        QDialog::reject();
}

void TfrmLogin::TryLogin()
{
    // Stops re-entry from events handled while the callback is still running.
    if (Trying)
        return;
    // The window stays live through the wait after failed attempts, its controls off.
    const auto setTrying = [this](bool on) {
        Trying = on;
        for (QWidget* c : {static_cast<QWidget*>(edtPassword), static_cast<QWidget*>(btnOK), static_cast<QWidget*>(btnCancel)})
            c->setEnabled(!on);
    };
    setTrying(true);
    // The exception is held until the controls are on again, because a disabled field cannot take
    // the focus.
    std::exception_ptr failure;
    try {
        if (Login)
            Login(edtPassword->text());
    } catch (...) {
        failure = std::current_exception();
    }
    setTrying(false);
    if (failure) {
        try {
            // EAbort ends the attempt without a message, and the dialog stays open with the typed
            // text untouched.
            std::rethrow_exception(failure);
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            ShowError(ExceptionMessage(e));
            // The refused password is selected so that the next typing replaces it.
            edtPassword->selectAll();
            edtPassword->setFocus();
        }
        return;
    }
    accept();
}

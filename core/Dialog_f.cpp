/*
 * Builds a modal dialog with a client area on the left and two buttons on the right, and ties
 * closing it to hooks that descendants override. Both buttons and the window's close box end in
 * done(), which decides whether the dialog really closes. Execute wraps exec() so that a failed
 * cancel reaches the caller as an exception.
 */
#include "core/Dialog_f.h"
#include "core/Prompter.h"
#include "platform/Exception.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Guard.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TAk_dialog::TAk_dialog(QWidget* parent) : TAKGeneral(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setModal(true);
    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 8);
    main->setSpacing(8);
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("ClientArea"));
    main->addWidget(Client, 1);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* buttons = new QVBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    Button1 = new QPushButton(QStringLiteral("OK"), panel);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Zpět"), panel);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    Button2->setProperty(GivesUpEditsProperty, true);
    for (QPushButton* b : {Button1, Button2}) {
        b->setMinimumWidth(80);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    main->addWidget(panel, 0);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TAk_dialog::SetOKEnabled(bool enabled) { Button1->setEnabled(enabled); }

int TAk_dialog::Execute()
{
    const int r = exec();
    // Cleared before rethrowing, so the next Execute does not raise the same error again.
    if (CancelError) {
        std::exception_ptr e = CancelError;
        CancelError = nullptr;
        std::rethrow_exception(e);
    }
    return r;
}

void TAk_dialog::done(int r)
{
    if (r == Accepted) {
        try {
            DoValidate();
            DoCommit();
        } catch (const EAbort&) {
            // Returning without the base done() keeps the dialog open; EAbort does so without a
            // message.
            return;
        } catch (const std::exception& e) {
            ShowError(ExceptionMessage(e));
            return;
        }
    } else if (r == Rejected) {
        // what the edits hold and their fields refused goes with the dialog
        GiveUpTypedValues(*this);
        try {
            DoCancel();
        } catch (...) {
            // An exception must not travel through Qt's event loop, so it is kept for Execute
            // while the dialog still closes.
            CancelError = std::current_exception();
        }
    }
    TAKGeneral::done(r);
}

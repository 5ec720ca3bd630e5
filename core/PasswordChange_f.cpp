/*
 * Asks for the old password and twice for the new one, then passes old and new to the change
 * callback. Both overrides refuse by throwing. Whether the old password is right is not checked
 * here but left to the callback.
 */
#include "core/PasswordChange_f.h"
#include "platform/Exception.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TPasswordChange::TPasswordChange(TChangeFunc change, QWidget* parent)
    : TAk_dialog(parent), Change(std::move(change))
{
    setObjectName(QStringLiteral("PasswordChange"));
    setWindowTitle(QStringLiteral("Změna hesla"));
    auto* grid = new QGridLayout(ClientArea());
    grid->setContentsMargins(0, 0, 0, 0);
    auto add = [&](int row, const QString& caption, const QString& name) {
        auto* label = new QLabel(caption, ClientArea());
        auto* edit = new QLineEdit(ClientArea());
        edit->setObjectName(name);
        edit->setEchoMode(QLineEdit::Password);
        edit->setMinimumWidth(160);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    edtOldPassword = add(0, QStringLiteral("Staré heslo"), QStringLiteral("edtOldPassword"));
    edtPassword = add(1, QStringLiteral("Nové heslo"), QStringLiteral("edtPassword"));
    edtConfirm = add(2, QStringLiteral("Potvrzení nového hesla"), QStringLiteral("edtConfirm"));
    // The empty row 3 takes the spare height, so the three fields stay together at the top.
    grid->setRowStretch(3, 1);
    edtOldPassword->setFocus();
}

void TPasswordChange::DoValidate()
{
    // Two empty boxes are equal and pass this test, which is why emptiness needs its own below.
    if (edtPassword->text() != edtConfirm->text())
        throw Exception(QStringLiteral("Heslo a potvrzení hesla si neodpovídá"));
    // An empty password cannot be used to log in.
    if (edtPassword->text().isEmpty())
        throw Exception(QStringLiteral("Hodnota pole \"%1\" je vyžadována").arg(QStringLiteral("Nové heslo")));
}

void TPasswordChange::DoCommit()
{
    // Calling an empty std::function would throw, so a missing callback is skipped.
    if (Change)
        Change(edtOldPassword->text(), edtPassword->text());
}

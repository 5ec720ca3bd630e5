/*
 * Lets the user edit the name and description of a template. SetData fills the fields and also
 * remembers the name it was given; NameChanged compares against that name, so SetData has to come
 * before the dialog is shown.
 */
#include "framework/print/LayoutData_f.h"
#include "framework/print/Print_DM.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

TLayoutData::TLayoutData(QWidget* parent) : TAk_dialog(parent)
{
    setWindowTitle(QStringLiteral("Uložit předlohu jako ..."));
    auto* form = new QFormLayout(ClientArea());
    edtNazev = new QLineEdit(ClientArea());
    edtNazev->setMaxLength(12);
    edtPopis = new QPlainTextEdit(ClientArea());
    form->addRow(QStringLiteral("Název"), edtNazev);
    form->addRow(QStringLiteral("Popis"), edtPopis);
}

void TLayoutData::SetData(const QString& name, const QString& popis)
{
    Shown = name;
    edtNazev->setText(name);
    edtPopis->setPlainText(popis);
}

QString TLayoutData::Name() const { return edtNazev->text().trimmed(); }
QString TLayoutData::Popis() const { return edtPopis->toPlainText(); }
// A changed description alone doesn't count, while a change of letter case in the name does.
bool TLayoutData::NameChanged() const { return Name() != Shown; }

void TLayoutData::DoValidate()
{
    // Name() is already trimmed, so a name made of spaces is refused like an empty one.
    if (Name().isEmpty()) {
        edtNazev->setFocus();
        throw ESystemError(QString::fromUtf8(Konstanty::STemplateNameInvalid));
    }
}

bool AskLayoutDataInDialog(QString& name, QString& popis, bool& changed)
{
    TLayoutData dlg;
    dlg.SetData(name, popis);
    // When the dialog is cancelled all three arguments stay untouched, so the caller must check
    // the result before it reads "changed".
    if (dlg.Execute() != QDialog::Accepted) return false;
    name = dlg.Name();
    popis = dlg.Popis();
    changed = dlg.NameChanged();
    return true;
}

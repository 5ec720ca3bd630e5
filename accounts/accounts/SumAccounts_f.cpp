/*
 * Shows two read-only totals over all accounts in a small dialog. The constructor only builds the
 * fields; the sums are read from the database each time the dialog is shown, so reopening it
 * brings them up to date.
 */
#include "accounts/accounts/SumAccounts_f.h"
#include "platform/data/Currency.h"
#include "platform/engine/Engine.h"
#include <QFormLayout>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>

namespace {
QString SumAccountsMoney(const Currency& c)
{
    // Czech format with two decimals, so 0.5 is shown as "0,50".
    return QLocale(QLocale::Czech).toString(c.ToDouble(), 'f', 2);
}
} // namespace

TSumAccounts::TSumAccounts(QWidget* parent, engine::Engine* engine) : TAk_dialog(parent), Engine(engine)
{
    setObjectName(QStringLiteral("SumAccounts"));
    setWindowTitle(QStringLiteral("Stav kont"));
    auto* f = new QFormLayout(ClientArea());
    edtCurrent = new QLineEdit(ClientArea());
    edtCurrent->setObjectName(QStringLiteral("edtCurrent"));
    edtOpening = new QLineEdit(ClientArea());
    edtOpening->setObjectName(QStringLiteral("edtOpening"));
    for (QLineEdit* e : {edtCurrent, edtOpening}) {
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
    }
    f->addRow(QString::fromUtf8("Aktuální stav:"), edtCurrent);
    f->addRow(QString::fromUtf8("Počáteční stav:"), edtOpening);
    if (Button2) Button2->setVisible(false);
}

void TSumAccounts::showEvent(QShowEvent* e)
{
    TAk_dialog::showEvent(e);
    // the stored balances, not recomputed
    engine::Database& db = (Engine ? *Engine : engine::Engine::Default()).GetDatabase(QStringLiteral("data"));
    engine::Cursor c = db.Query(QStringLiteral("SELECT SUM(Stav_Akt), SUM(Stav_Poc) FROM KontaOzn"));
    const bool row = c.Next();
    // SUM over a table with no rows, or with only NULL values, gives NULL; both cases are shown as
    // zero. The sum is the raw integer form of Currency, hence FromRaw.
    edtCurrent->setText(SumAccountsMoney(Currency::FromRaw(row && !c.IsNull(0) ? c.Int(0) : 0)));
    edtOpening->setText(SumAccountsMoney(Currency::FromRaw(row && !c.IsNull(1) ? c.Int(1) : 0)));
}

/*
 * Common window of the account lists and its version for the other accounts. TKontoView adds two
 * buttons to the menu panel and connects the print commands; TOthersView renames the single print
 * item and adjusts the module's fields before the base view takes the module over.
 */
#include "accounts/KontoView_f.h"
#include "framework/Main_DM.h"
#include "framework/u_TFilterQuery.h"
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TKontoView::TKontoView(QWidget* parent) : TRecordView(parent)
{
    btnActFin = new QPushButton(QStringLiteral("Aktualizace financí"), pnlMenu);
    btnActFin->setObjectName(QStringLiteral("btnActFin"));
    btnActivity = new QPushButton(QStringLiteral("Aktivita"), pnlMenu);
    btnActivity->setObjectName(QStringLiteral("btnActivity"));
    for (QPushButton* b : {btnActFin, btnActivity}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(96);
        b->setEnabled(false); // enabled by the account windows once the balance computation exists
        // Places the button before the last three items. The count grows with each insertion, so
        // the order holds: with 5 items the first goes to index 2, then with 6 the second to index
        // 3.
        MenuLayout->insertWidget(MenuLayout->count() - 3, b);
    }
    // The two commands differ only in the flag: true for the list, false for the single item.
    connect(mnuPrintList, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintDefault(true); }); });
    connect(pmnuPrintItem, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintDefault(false); }); });
}

TOthersView::TOthersView(QWidget* parent) : TKontoView(parent)
{
    pmnuPrintItem->setText(QStringLiteral("karty"));
}

void TOthersView::SetDataModule(TDM_Read* module)
{
    // Hidden before the base class receives the module, so the view already finds the field
    // invisible. FindField may give null, but the module itself must not be null.
    if (TField* f = module->Q_Read->FindField(QStringLiteral("Clen"))) f->Visible = false;
    TKontoView::SetDataModule(module);
    if (TDM_Main* m = MainModule()) m->OnCopyKey = [this](QString& key) { AskKeyValue(key); };
}

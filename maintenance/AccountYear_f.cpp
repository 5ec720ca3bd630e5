/*
 * Lists the registered years and hands the chosen row to the year manager, first asking what to
 * carry over when that row lies below the current year's. showEvent has to run before btnOKClick,
 * because it fills the list and sets Remembered, the row the choice is compared with.
 */
#include "maintenance/AccountYear_f.h"
#include "core/Term_DM.h"
#include "maintenance/TransferOptions_f.h"
#include "maintenance/YearCloseTexts.h"
#include "maintenance/u_DBOperations.h"
#include "platform/ui/Guard.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmChangeYear::TfrmChangeYear(bool fullAccess, std::function<bool()> isMemberLogin, QWidget* parent)
    : QDialog(parent), Years(std::make_unique<TYearManager>()), IsMemberLogin(std::move(isMemberLogin))
{
    setObjectName(QStringLiteral("frmChangeYear"));
    setWindowTitle(QString::fromUtf8(SChangeYearCaption));
    auto* lay = new QVBoxLayout(this);
    auto* label = new QLabel(QString::fromUtf8(SRegisteredYears), this);
    lstYears = new QListWidget(this);
    lstYears->setObjectName(QStringLiteral("lstYears"));
    lstYears->setMinimumSize(220, 200);
    label->setBuddy(lstYears);
    lay->addWidget(label);
    lay->addWidget(lstYears);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setEnabled(fullAccess);
    btnCancel = new QPushButton(QStringLiteral("Storno"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnOK, &QPushButton::clicked, this, [this] { Guarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstYears, &QListWidget::itemDoubleClicked, this, [this] {
        // The double click goes through the button, so a user without full access, whose OK is
        // disabled, cannot change the year this way either.
        if (btnOK->isEnabled()) btnOK->click();
    });
    ShowOptions = [](TfrmTransferOptions& d) { return d.exec(); };
}

TfrmChangeYear::~TfrmChangeYear() = default;

void TfrmChangeYear::showEvent(QShowEvent* e)
{
    QStringList names;
    DM_Term->GetTermNames(names);
    lstYears->clear();
    lstYears->addItems(names);
    // Term numbers are taken as counted from 1 and list rows from 0, so term 3 is remembered and
    // selected as row 2.
    Remembered = DM_Term->GetCurrentTerm().GetNumber() - 1;
    lstYears->setCurrentRow(Remembered);
    QDialog::showEvent(e);
}

void TfrmChangeYear::btnOKClick()
{
    const int selected = lstYears->currentRow();
    // Without a selected row OK does nothing and the window stays open.
    if (selected < 0)
        return;
    // An empty IsMemberLogin counts as not a member. A member, or a user who stays on the current
    // year or goes back, skips the question and both flags are passed as false.
    if (selected > Remembered && !(IsMemberLogin && IsMemberLogin())) {
        TfrmTransferOptions options(this);
        options.lblNewYear1->setText(lstYears->item(selected)->text());
        // item() gives nullptr outside the list, so the label keeps its own text when the current
        // term has no row.
        if (Remembered >= 0 && Remembered < lstYears->count())
            options.lblOldYear1->setText(lstYears->item(Remembered)->text());
        if (ShowOptions(options) == QDialog::Accepted)
            Years->AddYears(selected, options.chbActualize->isChecked(), options.chbTransfer->isChecked());
    } else {
        Years->AddYears(selected, false, false);
    }
    accept();
}

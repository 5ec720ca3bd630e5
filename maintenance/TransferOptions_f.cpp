/*
 * Builds a small dialog with two check boxes, a year label beside each, and the OK and Storno
 * buttons. It keeps and stores no values itself: the check boxes and labels are public members,
 * and the buttons only end the dialog as accepted or rejected.
 */
#include "maintenance/TransferOptions_f.h"
#include "maintenance/YearCloseTexts.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TfrmTransferOptions::TfrmTransferOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTransferOptions"));
    setWindowTitle(QString::fromUtf8(STransferOptionsCaption));
    auto* grid = new QGridLayout(this);
    chbActualize = new QCheckBox(QString::fromUtf8(SActualizeYearBox), this);
    chbActualize->setObjectName(QStringLiteral("chbActualize"));
    // The text is a general one; the label is a member, so a caller can put the actual year there.
    lblOldYear1 = new QLabel(QStringLiteral("starý rok"), this);
    lblOldYear1->setObjectName(QStringLiteral("lblOldYear1"));
    chbTransfer = new QCheckBox(QString::fromUtf8(STransferStatesBox), this);
    chbTransfer->setObjectName(QStringLiteral("chbTransfer"));
    lblNewYear1 = new QLabel(QStringLiteral("Nový rok"), this);
    lblNewYear1->setObjectName(QStringLiteral("lblNewYear1"));
    grid->addWidget(chbActualize, 0, 0);
    grid->addWidget(lblOldYear1, 0, 1);
    grid->addWidget(chbTransfer, 1, 0);
    grid->addWidget(lblNewYear1, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Storno"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    // The window follows the size its contents ask for, so a longer label text widens it and the
    // user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

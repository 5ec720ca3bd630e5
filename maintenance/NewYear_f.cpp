/*
 * Lets the user choose the year to open and, on demand, edit currency settings for it. The
 * constructor builds the widgets and opens the parameters, and the first show fills in the
 * proposed year. The expanding panel edits those same parameters, which the caller takes over
 * through StoreParams once the dialog has been accepted.
 */
#include "maintenance/NewYear_f.h"
#include "core/DualCurrencySettings_f.h"
#include "core/Term_DM.h"
#include "maintenance/YearCloseTexts.h"
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include "platform/Clock.h"

TfrmNewYear::TfrmNewYear(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewYear"));
    setWindowTitle(QString::fromUtf8(SNewYearCaption));
    Params = new TDM_DualCurrencyParams(this);
    Params->OpenParams();
    auto* lay = new QVBoxLayout(this);
    auto* upper = new QWidget(this);
    auto* up = new QVBoxLayout(upper);
    up->setContentsMargins(0, 0, 0, 0);
    up->addWidget(new QLabel(QString::fromUtf8(SNewYearPrompt), upper));
    auto* row = new QHBoxLayout;
    spedtYear = new QSpinBox(upper);
    spedtYear->setObjectName(QStringLiteral("spedtYear"));
    spedtYear->setRange(1950, 9999);
    btnMore = new QPushButton(QString::fromUtf8(SMore), upper);
    btnMore->setObjectName(QStringLiteral("btnMore"));
    row->addWidget(spedtYear);
    row->addStretch(1);
    row->addWidget(btnMore);
    up->addLayout(row);
    lay->addWidget(upper);
    pnMore = new QWidget(this);
    pnMore->setObjectName(QStringLiteral("pnMore"));
    auto* more = new QVBoxLayout(pnMore);
    more->setContentsMargins(0, 0, 0, 0);
    DualCurrency = new TDualCurrencySettings(pnMore);
    more->addWidget(DualCurrency);
    pnMore->hide();
    lay->addWidget(pnMore);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Storno"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);
    // Ties the window to its layout's size hint, so it grows and shrinks as pnMore is shown or
    // hidden.
    lay->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnMore, &QPushButton::clicked, this, &TfrmNewYear::btnMoreClick);
}

TfrmNewYear::~TfrmNewYear() = default;

int TfrmNewYear::ProposedYear(const QDate& today, int currentPeriodYear)
{
    // With today in 2024, a current period of 2024 gives 2025, while 2023 or 0 gives 2024.
    return today.year() + (currentPeriodYear == today.year() ? 1 : 0);
}

void TfrmNewYear::showEvent(QShowEvent* e)
{
    // A show event can come more than once; the flag keeps a later one from overwriting the year
    // the user has set.
    if (!Shown) {
        Shown = true;
        // Without DM_Term the 0 matches no calendar year, so this year is proposed.
        spedtYear->setValue(ProposedYear(Today(), DM_Term ? DM_Term->GetCurrentTerm().GetYear() : 0));
    }
    QDialog::showEvent(e);
}

int TfrmNewYear::GetYear() const { return spedtYear->value(); }

void TfrmNewYear::StoreParams(TInstanceParams& params) { Params->SaveToParams(params); }

void TfrmNewYear::btnMoreClick()
{
    if (pnMore->isVisible()) {
        pnMore->hide();
        btnMore->setText(QString::fromUtf8(SMore));
        return;
    }
    // Setup runs at each opening, so the panel takes up a year changed while it was closed.
    DualCurrency->Setup(Params, QString::number(spedtYear->value()), GetCurrencyString(),
                        DM_Term ? DM_Term->GetWindowsCurrency() : SystemCurrencyString());
    pnMore->show();
    btnMore->setText(QString::fromUtf8(SLess));
}

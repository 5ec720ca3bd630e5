/*
 * Edits one account row of a money document in place, through data-aware controls bound to the
 * TPayments table given to SetPayments. The user enters either a share or an amount:
 * rgZadCastClick empties the field not chosen and tells the table through InputAmount which one is
 * the input. Each showing starts with the amount and reads the document's sums afresh. DoValidate
 * moves pending text into the row, DoCommit posts it and DoCancel drops it, so SetPayments has to
 * come before the dialog is shown, and SetAccountModule before the account chooser can open.
 */
#include "accounts/money/VlozPod_f.h"
#include "accounts/accounts/NabKont_DM.h"
#include "accounts/accounts/NabKont_f.h"
#include "framework/DBEditControls.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TPayments.h"
#include "framework/u_TaskManager.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Guard.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

TVlozPod::TVlozPod(QWidget* owner) : TAk_dialog(owner)
{
    setWindowTitle(QStringLiteral("Vložení úhrady"));
    DS_Podily = new TDataSource(this);
    DS_Podily->setObjectName(QStringLiteral("DS_Podily"));
    // The controls are not meant to start an edit on their own; the row is expected to be in
    // insert or edit state already.
    DS_Podily->AutoEdit = false;
    // the looked-up name follows a typed or chosen index
    DS_Podily->OnDataChange = [this](TDataSource&, TField* field) {
        // The field may be null here, so it is tested before its name is compared. Only a change
        // of Indx resets the link of the name box; changes of share or amount leave it alone.
        if (field && field->FieldName().compare(QLatin1String("Indx"), Qt::CaseInsensitive) == 0)
            bdedtAccount->Edit()->DataLink().Reset();
    };
    auto* grid = new QGridLayout(ClientArea());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    auto bound = [&](const char* field, const char* name) {
        auto* e = new TDBEdit(ClientArea());
        e->setObjectName(QString::fromLatin1(name));
        e->SetDataSource(DS_Podily);
        e->SetDataField(QString::fromLatin1(field));
        return e;
    };
    auto label = [&](const char* text, QWidget* buddy, int row) {
        auto* l = new QLabel(QString::fromUtf8(text), ClientArea());
        l->setBuddy(buddy);
        grid->addWidget(l, row, 0);
    };
    dedtIndx = bound("Indx", "dedtIndx");
    dedtIndx->setMaximumWidth(90);
    label("Index", dedtIndx, 0);
    grid->addWidget(dedtIndx, 0, 1, Qt::AlignLeft);
    bdedtAccount = new tButtonDBEdit(ClientArea());
    bdedtAccount->setObjectName(QStringLiteral("bdedtAccount"));
    bdedtAccount->SetDataSource(DS_Podily);
    bdedtAccount->SetDataField(QStringLiteral("Oznaceni"));
    bdedtAccount->SetButtonCaption(QStringLiteral("..."));
    bdedtAccount->OnButtonClick = [this](tButtonDBEdit&) { bdedtAccountClick(); };
    label("Označení", bdedtAccount->Edit(), 1);
    grid->addWidget(bdedtAccount, 1, 1);

    auto* group = new QGroupBox(QStringLiteral("Zadání podílu"), ClientArea());
    group->setObjectName(QStringLiteral("rgZadCast"));
    auto* radios = new QHBoxLayout(group);
    rbPercent = new QRadioButton(QStringLiteral("Procentem"), group);
    rbAmount = new QRadioButton(QStringLiteral("Částkou"), group);
    radios->addWidget(rbPercent);
    radios->addWidget(rbAmount);
    radios->addStretch(1);
    grid->addWidget(group, 2, 0, 1, 2);
    dedtPodil = bound("Podil", "dedtPodil");
    dedtCena = bound("Cena", "dedtCena");
    for (TDBEdit* e : {dedtPodil, dedtCena}) e->setMaximumWidth(140);
    label("Procento", dedtPodil, 3);
    grid->addWidget(dedtPodil, 3, 1, Qt::AlignLeft);
    label("Částka", dedtCena, 4);
    grid->addWidget(dedtCena, 4, 1, Qt::AlignLeft);

    auto* sums = new QHBoxLayout;
    lblSumPodil = new QLabel(ClientArea());
    lblSumPodil->setObjectName(QStringLiteral("lblSumPodil"));
    lblSumCena = new QLabel(ClientArea());
    lblSumCena->setObjectName(QStringLiteral("lblSumCena"));
    sums->addWidget(lblSumPodil);
    sums->addSpacing(16);
    sums->addWidget(lblSumCena);
    sums->addStretch(1);
    grid->addWidget(new QLabel(QStringLiteral("Dosud zadáno:"), ClientArea()), 5, 0);
    grid->addLayout(sums, 5, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(6, 1);

    // design state: "Procentem" with the amount disabled; each showing switches to "Částkou"
    rbPercent->setChecked(true);
    dedtCena->setEnabled(false);
    // Qt emits clicked for the user's clicks but not for setChecked, so a switch made in code has
    // to call rgZadCastClick itself, as SetItemIndex does.
    for (QRadioButton* b : {rbPercent, rbAmount})
        connect(b, &QRadioButton::clicked, this, Guard([this] { rgZadCastClick(); }));
    resize(420, 250);
}

// Gives -1 when neither button is checked; rgZadCastClick treats that like the percentage, since
// it only compares with 1.
int TVlozPod::ItemIndex() const { return rbAmount->isChecked() ? 1 : rbPercent->isChecked() ? 0 : -1; }

// Every index other than 1 selects the percentage.
void TVlozPod::SetItemIndex(int index)
{
    (index == 1 ? rbAmount : rbPercent)->setChecked(true);
    rgZadCastClick();
}

void TVlozPod::SetPayments(TPayments* payments)
{
    FPayments = payments;
    DS_Podily->SetDataSet(payments);
    // A table name cannot be a query parameter, so it is put into the text here, while the
    // document number stays the parameter :Doklad. With no table the text is incomplete, but
    // RefreshSums returns before using it.
    Q_Test = QStringLiteral("Select SUM(Podil), SUM(Cena)\nFrom\n#T\nWhere Doklad = :Doklad").replace(
        QStringLiteral("#T"), payments ? payments->TableName() : QString());
}

// Runs a query against the table itself, so values still being typed in the current row are not in
// the sums. Both labels are emptied first and stay empty when there is no master document to sum
// for.
void TVlozPod::RefreshSums()
{
    lblSumPodil->clear();
    lblSumCena->clear();
    if (!FPayments || !FPayments->MasterSource() || !FPayments->MasterSource()->DataSet()) return;
    TDataSet* master = FPayments->MasterSource()->DataSet();
    // The first field of the master has to be its document number, because it is compared with
    // Doklad.
    const QVariant doklad = master->Fields(0)->Value();
    engine::Cursor c = FPayments->Database().Query(Q_Test, {{QStringLiteral("Doklad"), doklad}});
    double share = 0;
    qint64 amount = 0;
    // SUM over no rows gives one row of nulls, so a document without account rows shows zeros.
    // Stored shares of 40 and 35 give a share of 75.
    if (c.Next()) {
        if (!c.IsNull(0)) share = c.Double(0);
        if (!c.IsNull(1)) amount = c.Int(1);
    }
    lblSumPodil->setText(FPayments->FieldByName("Podil").FormatValue(share, true) + QStringLiteral(" %"));
    // The amount is read as the raw integer of Currency and turned back with FromRaw, which avoids
    // rounding through a double.
    lblSumCena->setText(FPayments->FieldByName("Cena").FormatValue(QVariant::fromValue(Currency::FromRaw(amount)), true));
}

void TVlozPod::rgZadCastClick()
{
    if (!FPayments) return;
    const bool amount = ItemIndex() == 1;
    const bool editing = FPayments->State() == dsInsert || FPayments->State() == dsEdit;
    // Only a row in insert or edit state may be changed. Switching to the amount clears Podil and
    // switching to the percentage clears Cena, so the row never keeps an old value beside the new
    // input.
    if (editing) FPayments->FieldByName(amount ? "Podil" : "Cena").Clear();
    FPayments->InputAmount = amount;
    dedtPodil->setEnabled(!amount);
    dedtCena->setEnabled(amount);
    (amount ? dedtCena : dedtPodil)->setFocus();
}

void TVlozPod::bdedtAccountClick()
{
    if (!Accounts || !FPayments) return;
    QString chosen;
    // The first function creates the chooser, the second runs it. The index is copied out while
    // the chooser is still open, and only after acceptance with a current row in the list;
    // otherwise chosen stays empty and the row is left as it was.
    RunTempAgendaTask(13, [this]() -> QWidget* { return new TNabKont(this); }, [&](QWidget& w) {
        auto& chooser = static_cast<TNabKont&>(w);
        chooser.SetAccountModule(Accounts);
        if (chooser.exec() == QDialog::Accepted && Accounts->Q_Read->Active() && !Accounts->Q_Read->IsEmpty())
            chosen = Accounts->Q_Read->FieldByName("Indx").AsString();
    });
    if (chosen.isEmpty()) return;
    // Setting Indx also triggers OnDataChange, which makes the name box follow the chosen account.
    FPayments->FieldByName("Indx").SetAsString(chosen);
}

void TVlozPod::showEvent(QShowEvent* e)
{
    TAk_dialog::showEvent(e);
    Guarded([this] {
        SetItemIndex(1);
        if (FPayments) FPayments->InputAmount = true;
        dedtIndx->setFocus();
        RefreshSums();
    });
}

// Covers the edit that still has the focus and has not yet handed its text to the field; without
// this step a post would store the former value.
void TVlozPod::DoValidate()
{
    // values still in the edits into the row
    for (TDBEdit* e : {dedtIndx, bdedtAccount->Edit(), dedtPodil, dedtCena})
        if (e->Field() && e->DataLink().IsModified()) e->DataLink().UpdateRecord();
}

// Posts without testing for a table, so SetPayments must have supplied one.
void TVlozPod::DoCommit() { FPayments->Post(); }

void TVlozPod::DoCancel()
{
    // Cancel is called only for a row being inserted or edited; a row already posted is not
    // touched.
    if (FPayments && (FPayments->State() == dsInsert || FPayments->State() == dsEdit)) FPayments->Cancel();
}

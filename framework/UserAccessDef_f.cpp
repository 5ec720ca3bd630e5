/*
 * Builds the list window and the record dialog of the rights editor and registers them as an
 * agenda window. The dialog saves in two ways: name, configuration and note wait in the master row
 * until PostRecord, while a level picked in the radio group is posted to T_Pristupy at once by
 * SetAccessCode. In the other direction CodeLink calls ShowAccessCode on a data change, so the
 * buttons follow the table. The password boxes are bound to no field: ValidateRecord compares them
 * and PostRecord hands the text to StorePassword.
 */
#include "framework/UserAccessDef_f.h"
#include "core/Dizizave_f.h"
#include "core/Konstanty.h"
#include "framework/UserAccessDef_DM.h"
#include "framework/u_TTableCopy.h"
#include "framework/u_TaskManager.h"
#include "platform/Exception.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

TUserAccessDefView::TUserAccessDefView(QWidget* parent) : TRecordView(parent)
{
    setObjectName(QStringLiteral("UserAccessDefView"));
    pmnuPrintItem->setText(QStringLiteral("záznamu"));
}

// ---------------------------------------------------------------- TUserAccessDef

TUserAccessDef::TUserAccessDef(QWidget* owner) : TDataDlg(owner)
{
    setObjectName(QStringLiteral("UserAccessDef"));
    setWindowTitle(QStringLiteral("Vložení/Oprava přístupu uživatele"));
    auto* grid = static_cast<QGridLayout*>(ClientArea()->layout());
    lblKey->setText(QStringLiteral("Jméno"));
    dedtKey->SetDataField(QStringLiteral("Jmeno"));

    // Places a label in column 0 and its control in column 1 of the same row. The control must
    // exist before the call, because it becomes the label's buddy.
    auto label = [&](const char* name, const QString& text, QWidget* buddy, int row) {
        auto* l = new QLabel(text, ClientArea());
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        grid->addWidget(l, row, 0, Qt::AlignTop);
        grid->addWidget(buddy, row, 1);
        return l;
    };
    dedtKonfig = new TDBEdit(ClientArea());
    dedtKonfig->setObjectName(QStringLiteral("dedtKonfig"));
    dedtKonfig->SetDataSource(DS_Master);
    dedtKonfig->SetDataField(QStringLiteral("Konfig"));
    lblKonfig = label("lblKonfig", QStringLiteral("Jméno konfigurace"), dedtKonfig, 1);

    dmemPoznamka = new TDBMemo(ClientArea());
    dmemPoznamka->setObjectName(QStringLiteral("dmemPoznamka"));
    dmemPoznamka->SetDataSource(DS_Master);
    dmemPoznamka->SetDataField(QStringLiteral("Poznamka"));
    dmemPoznamka->setFixedHeight(54);
    lblPoznamka = label("lblPoznamka", QStringLiteral("Poznámka"), dmemPoznamka, 2);

    edtHeslo = new QLineEdit(ClientArea());
    edtHeslo->setObjectName(QStringLiteral("edtHeslo"));
    edtHeslo->setEchoMode(QLineEdit::Password);
    lblHeslo = label("lblHeslo", QStringLiteral("Heslo"), edtHeslo, 3);
    edtPotvrzeni = new QLineEdit(ClientArea());
    edtPotvrzeni->setObjectName(QStringLiteral("edtPotvrzeni"));
    edtPotvrzeni->setEchoMode(QLineEdit::Password);
    lblPotvrzeni = label("lblPotvrzeni", QStringLiteral("Potvrzení hesla"), edtPotvrzeni, 4);

    dgrPristupy = new TDBGrid(ClientArea());
    dgrPristupy->setObjectName(QStringLiteral("dgrPristupy"));
    // Levels are changed through the radio group, so the grid cells open no editor and a click
    // selects a whole row.
    dgrPristupy->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgrPristupy->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgrPristupy->setSelectionMode(QAbstractItemView::SingleSelection);
    dgrPristupy->setMinimumHeight(220);
    grid->addWidget(dgrPristupy, 5, 0, 1, 2);

    rgNastaveni = new QGroupBox(QStringLiteral("Nastavení"), ClientArea());
    rgNastaveni->setObjectName(QStringLiteral("rgNastaveni"));
    auto* box = new QVBoxLayout(rgNastaveni);
    NastaveniButtons = new QButtonGroup(this);
    const QString items[] = {QStringLiteral("Nepřístupno"), QStringLiteral("Pouze čtení"), QStringLiteral("Plný přístup")};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(items[i], rgNastaveni);
        // The button's id is the access code itself, so the order of the captions must follow the
        // codes: 0 Nepřístupno, 1 Pouze čtení, 2 Plný přístup.
        NastaveniButtons->addButton(b, i);
        box->addWidget(b);
    }
    grid->addWidget(rgNastaveni, 6, 0, 1, 2);
    // idClicked is sent for clicks and not for setChecked, so ShowAccessCode can set the buttons
    // without writing a level back.
    connect(NastaveniButtons, &QButtonGroup::idClicked, this, [this](int id) { SetAccessCode(id); });

    CodeLink = std::make_unique<TFieldDataLink>();
    CodeLink->SetFieldName(QStringLiteral("KodPrist"));
    CodeLink->OnDataChange = [this] { ShowAccessCode(); };
    resize(460, 560);
}

// Defined here because the header only declares TFieldDataLink, and unique_ptr needs the complete
// type to delete it.
TUserAccessDef::~TUserAccessDef() = default;

// Null when there is no module or it is of another class, so callers that may run without one have
// to check.
TDM_UserAccessDef* TUserAccessDef::UserModule() const { return qobject_cast<TDM_UserAccessDef*>(DataModule()); }

void TUserAccessDef::SetDataModule(TDM_Main* module)
{
    TDataDlg::SetDataModule(module);
    TDM_UserAccessDef* m = UserModule();
    // The grid and CodeLink get the same source, so the buttons show the level of the grid's
    // current row. Without a module both are detached.
    dgrPristupy->SetDataSource(m ? m->DS_Pristupy : nullptr);
    CodeLink->SetDataSource(m ? m->DS_Pristupy : nullptr);
    if (m) {
        dgrPristupy->ApplyColumnWidths();
        dgrPristupy->horizontalHeader()->setStretchLastSection(true);
    }
    ShowAccessCode();
}

void TUserAccessDef::ShowAccessCode()
{
    TField* f = CodeLink->Field();
    const bool rows = f && f->DataSet() && f->DataSet()->Active() && !f->DataSet()->IsEmpty();
    rgNastaveni->setEnabled(rows && DataModule() && DataModule()->CanModify());
    // With no rows the code is -1, which is no button's id, so all three buttons end up unchecked.
    const int code = rows ? f->AsInteger() : -1;
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted while
    // the buttons are set.
    NastaveniButtons->setExclusive(false);
    for (QAbstractButton* b : NastaveniButtons->buttons()) b->setChecked(NastaveniButtons->id(b) == code);
    NastaveniButtons->setExclusive(true);
}

void TUserAccessDef::SetAccessCode(int code)
{
    TDM_UserAccessDef* m = UserModule();
    if (!m || m->T_Pristupy->IsEmpty()) return;
    TTableCopy* t = m->T_Pristupy;
    try {
        t->Edit();
        t->FieldByName("KodPrist").SetAsInteger(code);
        t->Post();
    } catch (...) {
        // A failed post can leave the row in edit. Cancel drops the change, and the buttons return
        // to the stored level before the error goes on to the caller.
        if (t->State() == dsEdit) t->Cancel();
        ShowAccessCode();
        throw;
    }
    // The buttons are set from the table again because T_PristupyBeforePost may have replaced the
    // chosen code.
    ShowAccessCode();
}

void TUserAccessDef::showEvent(QShowEvent* e)
{
    // A password typed in an earlier showing must not be stored for the next user. Left empty, the
    // boxes keep an existing password.
    edtHeslo->clear();
    edtPotvrzeni->clear();
    TDataDlg::showEvent(e);
    ShowAccessCode();
}

void TUserAccessDef::ValidateRecord()
{
    // Two empty boxes agree and pass, which StorePassword takes as no new password.
    if (edtHeslo->text() != edtPotvrzeni->text()) {
        edtHeslo->setFocus();
        throw Exception(QString::fromUtf8(Konstanty::SPasswordMismatch));
    }
    TDataDlg::ValidateRecord();
}

void TUserAccessDef::PostRecord()
{
    TDM_UserAccessDef* m = UserModule();
    TTable* master = m->T_Master;
    // The master is posted first because StorePassword reads the user number from its row, and a
    // new user gets that number from the table.
    if (master->State() == dsEdit || master->State() == dsInsert) master->Post();
    try {
        m->StorePassword(edtHeslo->text());
    } catch (...) {
        // The user's row is already posted at this point, so it goes back into edit and the dialog
        // can carry on with it. The base PostRecord is reached only when both writes succeeded.
        master->Edit();
        throw;
    }
    TDataDlg::PostRecord();
}

void RegisterUserAccessDefMenu(THlavni& main)
{
    QWidget* owner = &main;
    // The first function makes the bare window and the second gives it an opened module. The cast
    // in the second relies on getting a window made by the first.
    RegisterAgendaWindow(
        AgendaUserAccess, QStringLiteral("TUserAccessDefView"),
        [owner]() -> QWidget* {
            auto* view = new TUserAccessDefView(owner);
            // A widget with a parent would be drawn inside it; the flag makes it a separate window
            // that the main window still owns.
            view->setWindowFlag(Qt::Window);
            return view;
        },
        [](QWidget& w) {
            auto& view = static_cast<TUserAccessDefView&>(w);
            auto* module = NewDataModule<TDM_UserAccessDef>(&view);
            module->OpenDatasets(true);
            view.SetDataModule(module);
        });
    main.SetMenuHandler(QStringLiteral("mnuPristupovaPrava"), [] { ShowAgendaWindow(AgendaUserAccess, 2); });
}

// This module method is defined beside the dialog so that the module's own source need not know
// the dialog class.
TDataDlgClass TDM_UserAccessDef::GetDataDlgClass()
{
    return [](QWidget* owner) -> TDataDlg* { return new TUserAccessDef(owner); };
}

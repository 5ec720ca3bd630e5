/*
 * Lets the user pick an account from a list that can be sorted, searched by typing, and extended
 * or corrected through the data dialog. SetAccountModule has to come first: it connects the grid
 * and resets SortField to the first column, so a sort order read by LoadState must be loaded after
 * it. The sort is applied at once on an open list, otherwise on the first show. Sorting also sets
 * SearchFieldName, so typed text is looked up in the column the list is sorted by.
 */
#include "accounts/accounts/NabKont_f.h"
#include "framework/Search.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/accounts/KontoDlg_f.h"
#include "accounts/accounts/NabKont_DM.h"
#include "core/u_InstanceParams.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TFilterQuery.h"
#include "framework/drdbgrid.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DataSetModel.h"
#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TNabKont::TNabKont(QWidget* owner) : TAk_dialog(owner)
{
    setWindowTitle(QStringLiteral("Nabídka kont"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(620, 460);
    auto* v = new QVBoxLayout(ClientArea());
    v->setContentsMargins(0, 0, 0, 0);
    auto* sort = new QHBoxLayout;
    lblOrderBy = new QLabel(QStringLiteral("Setřídit podle"), ClientArea());
    cmbOrderBy = new QComboBox(ClientArea());
    cmbOrderBy->setObjectName(QStringLiteral("cmbOrderBy"));
    cmbOrderBy->setMinimumWidth(180);
    lblOrderBy->setBuddy(cmbOrderBy);
    sort->addWidget(lblOrderBy);
    sort->addWidget(cmbOrderBy);
    sort->addStretch(1);
    v->addLayout(sort);
    pnlSearch = new QFrame(ClientArea());
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    auto* s = new QHBoxLayout(pnlSearch);
    s->setContentsMargins(0, 0, 0, 0);
    mskSearch = new QLineEdit(pnlSearch);
    mskSearch->setObjectName(QStringLiteral("mskSearch"));
    // Return, Escape and the loss of focus in the search box are handled in eventFilter.
    mskSearch->installEventFilter(this);
    s->addWidget(mskSearch);
    s->addStretch(1);
    pnlSearch->hide();
    v->addWidget(pnlSearch);
    dgrRecords = new TDrawDBGrid(ClientArea());
    dgrRecords->setObjectName(QStringLiteral("dgrRecords"));
    dgrRecords->horizontalHeader()->setSectionsMovable(true);
    dgrRecords->horizontalHeader()->setStretchLastSection(true);
    dgrRecords->installEventFilter(this);
    v->addWidget(dgrRecords, 1);

    auto* panel = qobject_cast<QBoxLayout*>(Button1->parentWidget()->layout());
    btnAdd = new QPushButton(QStringLiteral("Přidat"), Button1->parentWidget());
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnEdit = new QPushButton(QStringLiteral("Opravit"), Button1->parentWidget());
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    for (QPushButton* b : {btnAdd, btnEdit}) {
        // Without this, Return in the dialog could press one of these buttons instead of
        // confirming the choice.
        b->setAutoDefault(false);
        b->setMinimumWidth(80);
        if (panel) panel->insertWidget(panel->count() - 1, b);
    }
    connect(btnAdd, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnAddClick(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnEditClick(); }); });
    // The activated signal comes from the user only, so filling the box or setting its index in
    // ApplySort does not sort again.
    connect(cmbOrderBy, qOverload<int>(&QComboBox::activated), this, [this] { RunShowingErrors([this] { cmbOrderByChange(); }); });
    // textEdited is not sent by setText or clear: StartSearch therefore calls mskSearchChange
    // itself, and EndSearch empties the box without searching.
    connect(mskSearch, &QLineEdit::textEdited, this, [this] { RunShowingErrors([this] { mskSearchChange(); }); });
    connect(dgrRecords, &QAbstractItemView::doubleClicked, this, [this] { accept(); });
}

void TNabKont::LoadState(TInstanceParams& node)
{
    TAk_dialog::LoadState(node);
    const TInstanceParam* p = node.FindParam(QStringLiteral("SortOrder"));
    // Without a stored order the name is empty, and ApplySort falls back to the first field.
    SortField = p ? p->Value.toString() : QString();
}

void TNabKont::SaveState(TInstanceParams& node)
{
    TAk_dialog::SaveState(node);
    const QString field = cmbOrderBy->currentData().toString();
    // The field name is stored, not the caption; an empty box stores nothing.
    if (!field.isEmpty()) node.AddParam(ParamType::String, QStringLiteral("SortOrder")).Value = field;
}

void TNabKont::SetAccountModule(TDM_NabKont* module)
{
    Module = module;
    dgrRecords->SetDataSource(module->DS_Read);
    dgrRecords->SetOnDrawFieldCellEvent(module->GetDrawFieldCellEvent());
    TFilterQuery* q = module->Q_Read;
    if (q->CurrentSQL().isEmpty()) q->StoreBaseSQL();
    TDataSetModel* m = dgrRecords->Model();
    // A grid without columns leaves the name empty until ApplySort picks a field.
    SortField = m->columnCount() > 0 && m->ColumnField(0) ? m->ColumnField(0)->FieldName() : QString();
    FillOrderBy();
    SortApplied = false;
    if (q->Active()) ApplySort();
}

void TNabKont::FillOrderBy()
{
    TDataSetModel* m = dgrRecords->Model();
    cmbOrderBy->clear();
    for (int c = 0; c < m->columnCount(); ++c)
        if (TField* f = m->ColumnField(c))
            cmbOrderBy->addItem(m->headerData(c, Qt::Horizontal).toString(), f->FieldName());
}

void TNabKont::ApplySort()
{
    TFilterQuery* q = Module->Q_Read;
    QString name = SortField;
    // A remembered field this list does not have is replaced by the first one; a query without
    // fields is left unsorted, and SortApplied stays false.
    if (name.isEmpty() || !q->FindField(name)) name = q->FieldCount() ? q->Fields(0)->FieldName() : QString();
    if (name.isEmpty()) return;
    q->SearchFieldName = name;
    q->SortBy(name);
    SortApplied = true;
    if (cmbOrderBy->count() == 0) FillOrderBy(); // the grid has its columns once the list is open
    const QString label = q->FieldByName(name).DisplayLabel();
    // MatchFixedString ignores case. A label that differs from the header caption is not found,
    // and the box keeps its selection.
    const int i = cmbOrderBy->findText(label, Qt::MatchFixedString);
    if (i >= 0) cmbOrderBy->setCurrentIndex(i);
}

void TNabKont::showEvent(QShowEvent* e)
{
    TAk_dialog::showEvent(e);
    RunShowingErrors([this] {
        if (!Module) return;
        // Showing the window again does not repeat the sort, so an order chosen meanwhile stays.
        if (!SortApplied) ApplySort();
        btnAdd->setEnabled(Module->CanModify());
        dgrRecords->setFocus();
    });
}

void TNabKont::cmbOrderByChange()
{
    TDataSetModel* m = dgrRecords->Model();
    int column = 0;
    const QString caption = cmbOrderBy->currentText();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString().compare(caption, Qt::CaseInsensitive) == 0) { column = c; break; }
    TField* f = m->ColumnField(column);
    if (!f) return;
    const QString name = f->FieldName();
    Module->Q_Read->SortBy(name);
    Module->Q_Read->SearchFieldName = name;
    SortField = name;
    // The column is looked up a second time, now by field name, since its position may have
    // changed with the sort.
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->ColumnField(c) && m->ColumnField(c)->FieldName().compare(name, Qt::CaseInsensitive) == 0) { column = c; break; }
    QHeaderView* h = dgrRecords->horizontalHeader();
    // Brings the sorted column to the left edge. With columns 0, 1, 2 in place and column 1
    // chosen, the screen shows 1, 0, 2 while the logical numbers stay; StartSearch relies on this
    // to size its box.
    h->moveSection(h->visualIndex(column), 0);
}

void TNabKont::StartSearch(const QString& text)
{
    pnlSearch->show();
    // The leftmost column on screen, which after a move need not be column 0 of the model.
    const int logical = dgrRecords->horizontalHeader()->logicalIndex(0);
    mskSearch->setFixedWidth(std::max(60, dgrRecords->columnWidth(logical)));
    mskSearch->setFocus();
    mskSearch->setText(text);
    // The cursor goes behind the first character, so the next key continues the text.
    mskSearch->setCursorPosition(int(text.size()));
    mskSearchChange();
}

void TNabKont::mskSearchChange()
{
    TFilterQuery* q = Module ? Module->Q_Read : nullptr;
    if (!q || !q->Active()) return;
    TField* f = q->FindField(q->SearchFieldName);
    if (!f && q->FieldCount()) f = q->Fields(0);
    QString text = mskSearch->text().trimmed();
    if (!f || text.isEmpty()) return;
    // Only the searched text is padded, the box keeps what was typed: "7" looks for "007", and a
    // following "1" makes it "071".
    if (f->FieldName().compare(QLatin1String("Indx"), Qt::CaseInsensitive) == 0) text = PadAccountIndex(text);
    if (q->FindField(q->SearchFieldName) != f) q->SearchFieldName = f->FieldName();
    SearchTypedInQuery(*q, text);
}

void TNabKont::EndSearch()
{
    pnlSearch->hide();
    mskSearch->clear();
}

bool TNabKont::eventFilter(QObject* o, QEvent* e)
{
    if (o == dgrRecords && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        // Only plain printable keys start a search, so arrows and Ctrl or Alt shortcuts still
        // reach the grid. The key is consumed here because StartSearch already puts it into the
        // box.
        if (!t.isEmpty() && t.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            RunShowingErrors([&] { StartSearch(t); });
            return true;
        }
    } else if (o == mskSearch && e->type() == QEvent::FocusOut) {
        EndSearch();
    } else if (o == mskSearch && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) { accept(); return true; }
        // Moving the focus triggers the FocusOut branch above, which closes the search. Returning
        // true keeps Escape from closing the whole dialog.
        if (k->key() == Qt::Key_Escape) { dgrRecords->setFocus(); return true; }
    }
    return TAk_dialog::eventFilter(o, e);
}

void TNabKont::RunDialog(bool insert)
{
    const TDataDlgClass cls = Module->GetDataDlgClass();
    if (!cls) return;
    std::unique_ptr<TDataDlg> dlg(cls(this));
    Dialog = dlg.get();
    // Declared after dlg, so it runs before the dialog is destroyed, also when an exception leaves
    // the method. Dialog never outlives its object this way, and the list shows the stored change.
    // Errors of the re-read are swallowed, as a destructor must not throw.
    struct R { TNabKont* w; ~R() { w->Dialog = nullptr; try { w->Module->RefreshRead(); } catch (...) {} } } reset{this};
    if (auto* k = qobject_cast<TKontoDlg*>(dlg.get())) k->SetChooserMode(true);
    // The dialog gets its module before the record goes into insert or edit state, so it is
    // already connected when that state changes.
    dlg->SetDataModule(Module);
    if (insert) Module->InsertAccount();
    else Module->EditAccount();
    dlg->Execute();
}

void TNabKont::btnAddClick() { RunDialog(true); }
void TNabKont::btnEditClick() { RunDialog(false); }

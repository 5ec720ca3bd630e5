/*
 * Builds a list window around a grid and runs the list query of the TDM_Read module handed to
 * SetDataModule. LoadState only remembers the saved order, so it has to run before SetDataModule,
 * which opens and sorts the query and fills the order box. The order box and the column titles
 * both end in SortBy plus SearchFieldName, and the incremental search then works in that field.
 * The order panel and the search panel take turns in the same place. Several button handlers use
 * Module directly, so a module must be set before they can run.
 */
#include "framework/DataView_f.h"
#include "framework/export/Export_DM.h"
#include "core/u_InstanceParams.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TFilterQuery.h"
#include "framework/GridSelection.h"
#include "framework/Search.h"
#include "framework/drdbgrid.h"
#include "framework/search/SearchCondSQLAdapt.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataSetModel.h"
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {
QPushButton* MenuButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setMinimumWidth(96);
    // A push button inside a dialog is auto-default unless told otherwise, and Enter pressed in
    // the grid or the search line would then click it.
    b->setAutoDefault(false);
    return b;
}
} // namespace

TDataView::TDataView(QWidget* parent) : TAKGeneral(parent)
{
    resize(760, 480);
    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->setSpacing(6);

    pnlData = new QFrame(this);
    pnlData->setObjectName(QStringLiteral("pnlData"));
    auto* data = new QVBoxLayout(pnlData);
    data->setContentsMargins(0, 0, 0, 0);
    data->setSpacing(4);
    pnlGridFunc = new QFrame(pnlData);
    pnlGridFunc->setObjectName(QStringLiteral("pnlGridFunc"));
    auto* func = new QHBoxLayout(pnlGridFunc);
    func->setContentsMargins(0, 0, 0, 0);
    lblOrderBy = new QLabel(QStringLiteral("Setřídit podle"), pnlGridFunc);
    cmbOrderBy = new QComboBox(pnlGridFunc);
    cmbOrderBy->setObjectName(QStringLiteral("cmbOrderBy"));
    cmbOrderBy->setMinimumWidth(180);
    lblOrderBy->setBuddy(cmbOrderBy);
    func->addWidget(lblOrderBy);
    func->addWidget(cmbOrderBy);
    func->addStretch(1);
    pnlSearch = new QFrame(pnlData);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    auto* search = new QHBoxLayout(pnlSearch);
    search->setContentsMargins(0, 0, 0, 0);
    mskSearch = new QLineEdit(pnlSearch);
    mskSearch->setObjectName(QStringLiteral("mskSearch"));
    search->addWidget(mskSearch);
    // The filter lets eventFilter see Escape and the loss of focus, both of which end the search.
    mskSearch->installEventFilter(this);
    search->addStretch(1);
    pnlSearch->hide();
    dgrRecords = new TDrawDBGrid(pnlData);
    dgrRecords->setObjectName(QStringLiteral("dgrRecords"));
    dgrRecords->SetMultiSelect(true);
    // Without this policy the grid does not emit customContextMenuRequested, to which the record
    // menu is connected below.
    dgrRecords->setContextMenuPolicy(Qt::CustomContextMenu);
    dgrRecords->horizontalHeader()->setSectionsMovable(true);
    dgrRecords->horizontalHeader()->setStretchLastSection(true);
    dgrRecords->horizontalHeader()->setSectionsClickable(true);
    dgrRecords->installEventFilter(this);
    data->addWidget(pnlGridFunc);
    data->addWidget(pnlSearch);
    data->addWidget(dgrRecords, 1);
    main->addWidget(pnlData, 1);

    pnlMenu = new QFrame(this);
    pnlMenu->setObjectName(QStringLiteral("pnlMenu"));
    MenuLayout = new QVBoxLayout(pnlMenu);
    MenuLayout->setContentsMargins(0, 0, 0, 0);
    MenuLayout->setSpacing(4);
    btnDetail = MenuButton(QStringLiteral("Detail"), QStringLiteral("btnDetail"), pnlMenu);
    btnFind = MenuButton(QStringLiteral("Vyhledání"), QStringLiteral("btnFind"), pnlMenu);
    btnSelect = MenuButton(QStringLiteral("Filtr"), QStringLiteral("btnSelect"), pnlMenu);
    btnSelect->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnPrint = MenuButton(QStringLiteral("Tisk"), QStringLiteral("btnPrint"), pnlMenu);
    btnExport = MenuButton(QStringLiteral("Export"), QStringLiteral("btnExport"), pnlMenu);
    btnHelp = MenuButton(QStringLiteral("Nápověda"), QStringLiteral("btnHelp"), pnlMenu);
    btnClose = MenuButton(QStringLiteral("Zavřít"), QStringLiteral("btnClose"), pnlMenu);
    for (QPushButton* b : {btnDetail, btnFind, btnSelect, btnPrint, btnExport})
        MenuLayout->addWidget(b);
    // The stretch keeps the action buttons at the top and pushes whatever is added after it to the
    // bottom.
    MenuLayout->addStretch(1);
    MenuLayout->addWidget(btnHelp);
    btnHelp->hide(); // the program has no help to show
    MenuLayout->addWidget(btnClose);
    main->addWidget(pnlMenu);

    pmnuPrint = new QMenu(this);
    mnuPrintList = pmnuPrint->addAction(QStringLiteral("seznamu"));
    pmnuPrint->addSeparator();
    pmnuPrintItem = pmnuPrint->addAction(QStringLiteral("dokladu"));
    mnuRecords = new QMenu(this);
    mnuSelectAll = mnuRecords->addAction(QStringLiteral("&Označ vše"));
    mnuUnselectAll = mnuRecords->addAction(QStringLiteral("O&dznač vše"));

    // Connects a signal to a method without parameters; the signal's own arguments are dropped.
    // The call goes through a member pointer, so a virtual method such as btnDetailClick reaches
    // the override of a derived window. Each call is wrapped in RunShowingErrors, because an
    // exception must not travel out of a slot into Qt's event loop.
    auto on = [this](auto* sender, auto signal, void (TDataView::*slot)()) {
        connect(sender, signal, this, [this, slot] { RunShowingErrors([&] { (this->*slot)(); }); });
    };
    dgrRecords->SetKeyButtons(nullptr, btnDetail, nullptr);
    on(btnClose, &QPushButton::clicked, &TDataView::btnCloseClick);
    on(btnDetail, &QPushButton::clicked, &TDataView::btnDetailClick);
    on(btnPrint, &QPushButton::clicked, &TDataView::btnPrintClick);
    on(btnExport, &QPushButton::clicked, &TDataView::btnExportClick);
    on(btnFind, &QPushButton::clicked, &TDataView::btnFindClick);
    on(btnSelect, &QPushButton::clicked, &TDataView::btnSelectClick);
    on(mnuSelectAll, &QAction::triggered, &TDataView::mnuSelectAllClick);
    on(mnuUnselectAll, &QAction::triggered, &TDataView::mnuUnselectAllClick);
    on(dgrRecords, &QAbstractItemView::doubleClicked, &TDataView::dgrRecordsDblClick);
    // The activated signal comes only from the user's choice, so setCurrentIndex in SetDataModule
    // and HeaderClick does not sort a second time.
    on(cmbOrderBy, qOverload<int>(&QComboBox::activated), &TDataView::cmbOrderByChange);
    // The textEdited signal is not emitted by setText or clear. StartSearch therefore has to start
    // the first search itself, and EndSearch can empty the line without moving the current row.
    on(mskSearch, &QLineEdit::textEdited, &TDataView::mskSearchChange);
    connect(dgrRecords->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { RunShowingErrors([&] { HeaderClick(column); }); });
    connect(dgrRecords, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { mnuRecords->popup(dgrRecords->viewport()->mapToGlobal(p)); });
}

TDataView::~TDataView() = default;

// Keeps the field name for SetDataModule, which checks it against the real fields. A node without
// the parameter leaves the name empty, and the order is then chosen from the columns.
void TDataView::LoadState(TInstanceParams& node)
{
    TAKGeneral::LoadState(node);
    const TInstanceParam* p = node.FindParam(QStringLiteral("SortOrder"));
    SortField = p ? p->Value.toString() : QString();
}

// Saves the order now chosen in the box, not the one loaded earlier. The item data holds the field
// name; with an empty box nothing is written.
void TDataView::SaveState(TInstanceParams& node)
{
    TAKGeneral::SaveState(node);
    const QString field = cmbOrderBy->currentData().toString();
    if (!field.isEmpty())
        node.AddParam(ParamType::String, QStringLiteral("SortOrder")).Value = field;
}

// Attaches the grid to the module and opens the list in its first order. The order is picked in
// steps: the saved field if it still exists, else the first visible data field, else the first
// field of all. The box is filled only after sorting, from the columns the grid model then has.
void TDataView::SetDataModule(TDM_Read* module)
{
    Module = module;
    LendSelection(*module, *dgrRecords);
    dgrRecords->SetOnDrawFieldCellEvent(module->GetDrawFieldCellEvent());
    setWindowTitle(module->GetCaption());
    // A data source set beforehand, for instance by a derived window, is kept.
    if (!dgrRecords->DataSource()) dgrRecords->SetDataSource(module->DS_Read);
    TFilterQuery* q = module->Q_Read;
    // The base SQL is stored only while the query has no current SQL, so attaching a module
    // already in use does not store it again.
    if (q->CurrentSQL().isEmpty()) q->StoreBaseSQL();
    // A saved order naming a field the list no longer has falls back to the design order.
    if (q->FieldCount() == 0 && !q->Active()) q->ReopenWithSQL(true);
    // FindField can answer only once the fields exist, which is why a query without fields was
    // opened just above.
    QString sort = !SortField.isEmpty() && q->FindField(SortField) ? SortField : QString();
    // Without a saved order: the first column shown (a list may lead with hidden key columns).
    for (int i = 0; sort.isEmpty() && i < q->FieldCount(); ++i)
        if (q->Fields(i)->Visible && q->Fields(i)->FieldKind() == fkData) sort = q->Fields(i)->FieldName();
    if (sort.isEmpty() && q->FieldCount() > 0) sort = q->Fields(0)->FieldName();
    if (!sort.isEmpty()) {
        // Search and order share one field, so typed text is looked up in the column the list is
        // sorted by.
        q->SearchFieldName = sort;
        q->SortBy(sort);
    } else if (!q->Active()) {
        q->ReopenWithSQL(true);
    }
    LendSelection(*module, *dgrRecords);
    cmbOrderBy->clear();
    TDataSetModel* m = dgrRecords->Model();
    for (int c = 0; c < m->columnCount(); ++c) {
        // Only plain data fields are offered, since the order is made by the query; calculated and
        // lookup columns are left out. The caption is what the user sees, the field name is the
        // item's data.
        TField* f = m->ColumnField(c);
        if (f && f->FieldKind() == fkData)
            cmbOrderBy->addItem(m->headerData(c, Qt::Horizontal).toString(), f->FieldName());
    }
    // MatchFixedString ignores case, so a saved name that differs only in case still finds its
    // item.
    const int i = cmbOrderBy->findData(sort, Qt::UserRole, Qt::MatchFixedString);
    if (i >= 0) cmbOrderBy->setCurrentIndex(i);
}

void TDataView::Print(const QString& reportName, bool list) { Module->Print(reportName, list, nullptr); }
void TDataView::PrintDefault(bool list) { Module->PrintDefault(list, nullptr); }

// As Escape does: a non-modal list window closed by close() is only hidden, never finished,
// and would come back with its old search and unsaved layout.
void TDataView::btnCloseClick() { reject(); }

// Opens the detail only when the module names a dialog class for it; otherwise a double click does
// nothing.
void TDataView::dgrRecordsDblClick()
{
    if (Module && Module->GetDataDlgClass()) btnDetailClick();
}

void TDataView::btnPrintClick()
{
    // The menu opens under the button's lower left corner, and popup returns at once without
    // waiting for a choice.
    pmnuPrint->popup(btnPrint->mapToGlobal(QPoint(0, btnPrint->height())));
}

void TDataView::btnExportClick()
{
    QFileDialog dlg(this, QStringLiteral("Exportovat do"), QString(), QStringLiteral("dBASE (*.dbf)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("dbf"));
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        ExportTo(dlg.selectedFiles().first());
}

// Splits the path for the module: "/data/list.dbf" becomes the folder "/data" and the file
// "list.dbf". When the export throws, the result message is not reached.
void TDataView::ExportTo(const QString& filePath)
{
    const QFileInfo fi(filePath);
    Module->Export(fi.absolutePath(), fi.fileName());
    ShowExportResult(filePath);
}

void TDataView::btnFindClick()
{
    if (pnlSearch->isVisible()) EndSearch();
    else StartSearch(QString());
}

// Runs the module's filter dialog over its conditions; a module without a filter class has nothing
// to open. The adapter is executed and the icon changed only after the dialog is accepted.
void TDataView::btnSelectClick()
{
    const TFilterClass cls = Module->GetFilterClass();
    if (!cls) return;
    QDialog* dlg = CreateTaskDialog([&](QWidget* owner) { return cls(owner, Module->Sc_Read); }, this, 2);
    int result = QDialog::Rejected;
    // The dialog has to be released on both ways out, so the error path releases it before passing
    // the exception on.
    try {
        result = dlg->exec();
    } catch (...) {
        ReleaseTaskDialog(dlg);
        throw;
    }
    ReleaseTaskDialog(dlg);
    if (result == QDialog::Accepted) {
        Module->ScSQLA_Read->Execute();
        btnSelect->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
        btnSelect->setProperty("FilterGlyph", 1);
    }
}

void TDataView::mnuSelectAllClick()
{
    Module->SelectAll();
    // The selection was changed through the module, behind the grid's back, so the grid must be
    // told to show it.
    dgrRecords->SyncSelection();
}

void TDataView::mnuUnselectAllClick()
{
    dgrRecords->SelectedRows().Clear();
    dgrRecords->SyncSelection();
}

// Sorts by the chosen item and moves its column to the left edge. The column is found by its
// caption, ignoring case, and the first match wins when two captions are equal.
void TDataView::cmbOrderByChange()
{
    TDataSetModel* m = dgrRecords->Model();
    int column = 0;
    const QString caption = cmbOrderBy->currentText().toUpper();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString().toUpper() == caption) { column = c; break; }
    TField* f = m->ColumnField(column);
    if (!f) return;
    // The name is copied out because SortBy makes the fields anew, after which f must not be used.
    const QString name = f->FieldName();
    Module->Q_Read->SortBy(name);
    Module->Q_Read->SearchFieldName = name;
    // the fields were made anew: find the column again
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->ColumnField(c) && m->ColumnField(c)->FieldName().compare(name, Qt::CaseInsensitive) == 0) { column = c; break; }
    QHeaderView* h = dgrRecords->horizontalHeader();
    // moveSection counts visual places while column is a logical index, so it is converted first.
    // Place 0 is also where StartSearch takes the width of the search line from.
    h->moveSection(h->visualIndex(column), 0);
}

// The width only grows and the height only shrinks. With a window 760 wide and a limit of 1200, a
// wanted width of 900 gives 900, 1500 gives 1200 and 500 leaves 760. A limit below the present
// width leaves the width alone, as the upper bound is never less than the lower one, which
// std::clamp requires.
void TDataView::FitToColumns(const QSize& most)
{
    QHeaderView* h = dgrRecords->horizontalHeader();
    int columns = 0;
    for (int c = 0; c < h->count(); ++c)
        if (!h->isSectionHidden(c)) columns += dgrRecords->FittedColumnWidth(c);
    // the menu panel, the layout's margins and spacing, the grid's frame and row header
    const QHeaderView* rows = dgrRecords->verticalHeader();
    // The 3 * 6 stands for the left margin, the spacing and the right margin set in the
    // constructor; change them together.
    const int chrome = pnlMenu->sizeHint().width() + 3 * 6 + 2 * dgrRecords->frameWidth()
                       + (rows->isHidden() ? 0 : rows->sizeHint().width());
    const int wanted = columns + chrome + dgrRecords->verticalScrollBar()->sizeHint().width() + 4;
    resize(std::clamp(wanted, width(), std::max(width(), most.width())), std::min(height(), most.height()));
}

void TDataView::HeaderClick(int column)
{
    TField* f = Module ? dgrRecords->Model()->ColumnField(column) : nullptr;
    QHeaderView* h = dgrRecords->horizontalHeader();
    // only what "Setřídit podle" offers: plain data fields of the list
    const int entry = f ? cmbOrderBy->findData(f->FieldName(), Qt::UserRole, Qt::MatchFixedString) : -1;
    // A column the box does not offer leaves the order as it was, and the sort arrow is hidden so
    // that it does not point at that column.
    if (entry < 0) {
        h->setSortIndicatorShown(false);
        return;
    }
    const QString name = f->FieldName();
    // The box must follow the click, because SaveState reads the order from it.
    cmbOrderBy->setCurrentIndex(entry);
    Module->Q_Read->SortBy(name);
    Module->Q_Read->SearchFieldName = name;
    TDataSetModel* m = dgrRecords->Model();
    // The arrow is set by the column's new index after the fields were remade. Unlike the choice
    // in the box, a click leaves the column where it stands.
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->ColumnField(c) && m->ColumnField(c)->FieldName().compare(name, Qt::CaseInsensitive) == 0) {
            h->setSortIndicatorShown(true);
            h->setSortIndicator(c, Qt::AscendingOrder);
            break;
        }
}

// Gives the field to search in, falling back to the first field when SearchFieldName matches none.
// Null means no module, a closed query or a query without fields.
TField* TDataView::SearchField() const
{
    TFilterQuery* q = Module ? Module->Q_Read : nullptr;
    if (!q || !q->Active()) return nullptr;
    TField* f = q->FindField(q->SearchFieldName);
    return f ? f : (q->FieldCount() ? q->Fields(0) : nullptr);
}

// Swaps the order panel for the search line and fits the line to the type of the search field. The
// mask and validator are set before the text, so the typed character lands in the right form.
void TDataView::StartSearch(const QString& text)
{
    pnlGridFunc->hide();
    pnlSearch->show();
    TField* f = SearchField();
    // The leftmost column on screen, which differs from logical column 0 once columns have been
    // moved.
    const int logical = dgrRecords->horizontalHeader()->logicalIndex(0);
    mskSearch->setFixedWidth(std::max(80, dgrRecords->columnWidth(logical)));
    // The validator and mask of an earlier search in another field must not stay behind.
    mskSearch->setValidator(nullptr);
    const bool date = f && (f->DataType() == TFieldType::Date || f->DataType() == TFieldType::DateTime);
    mskSearch->setInputMask(date ? QtInputMask(QStringLiteral("90\\.90\\.0000;1; ")) : QString());
    if (f && f->DataType() == TFieldType::Currency)
        mskSearch->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,.]*")), mskSearch));
    mskSearch->setFocus();
    mskSearch->setText(text);
    // The caret goes after the first character: with "P" it stands at 1, and the next key
    // continues the word.
    mskSearch->setCursorPosition(int(text.size()));
    if (!text.isEmpty()) mskSearchChange();
}

void TDataView::mskSearchChange()
{
    TField* f = SearchField();
    if (!f) return;
    TFilterQuery* q = Module->Q_Read;
    // When SearchField fell back to the first field, its name is written to the query so that the
    // search uses the same field.
    if (q->FindField(q->SearchFieldName) != f) q->SearchFieldName = f->FieldName();
    SearchTypedInQuery(*q, mskSearch->text());
    dgrRecords->SelectCurrentRow(); // the found row is the one the buttons act on
}

void TDataView::EndSearch()
{
    pnlSearch->hide();
    pnlGridFunc->show();
    mskSearch->clear();
}

bool TDataView::eventFilter(QObject* o, QEvent* e)
{
    if (o == dgrRecords && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        // Shift is allowed, so capitals start a search too; Ctrl and Alt combinations stay with
        // the grid as shortcuts.
        if (!t.isEmpty() && t.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            RunShowingErrors([&] { StartSearch(t); });
            // The key is consumed here, otherwise the grid's own keyboard search would act on it
            // as well.
            return true;
        }
    }
    if (o == mskSearch && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        // Escape ends the search, not the window
        EndSearch();
        dgrRecords->setFocus();
        return true;
    }
    // Leaving the line ends the search, but the event still goes on to the line edit.
    if (o == mskSearch && e->type() == QEvent::FocusOut) EndSearch();
    return TAKGeneral::eventFilter(o, e);
}

void TDataView::showEvent(QShowEvent* e)
{
    TAKGeneral::showEvent(e);
    RunShowingErrors([this] { FormShow(); });
}

// Runs at each showing, so changed rights take effect when the window is shown again. SetEditable
// does nothing in this class and is there for derived windows.
void TDataView::FormShow()
{
    if (!Module) return;
    SetEditable(Module->CanModify());
    // Any access result other than 0 disables the button.
    btnExport->setEnabled(AccessRights().GetAccess(36) == 0);
    btnPrint->setEnabled(AccessRights().GetAccess(37) == 0);
}

/*
 * Edits flight summaries: a shared dialog holds the heading fields, Update and Print, and two
 * derived dialogs add their pattern's contents. The pattern 1 form is built from the module's
 * tables in SetDataModule; pattern 2 shows a grid whose rows are edited in a separate item dialog.
 * Typed text is pushed from the edits into the records before validation, recomputing or opening a
 * cell's conditions. The module answers whether a cell is manual, and RefreshCellColours turns
 * that into red text. It also calls back through OnBookConditionsChanged, which locks or frees the
 * choice of flight book.
 */
#include "flights/summaries/SummaryDlg_f.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Prompter.h"
#include "flights/books/ActivityDlg_f.h"
#include "flights/summaries/SummaryP1_DM.h"
#include "flights/summaries/SummaryP2_DM.h"
#include "framework/DBEditControls.h"
#include "framework/Waiting_f.h"
#include "framework/drdbgrid.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBControls.h"
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A scroll area that asks for its whole form and can shrink to a few rows of it.
class TFormScroll : public QScrollArea {
public:
    // The form is resized with the view, so its edits widen with the dialog, and the view scrolls
    // only once the form's minimum no longer fits.
    explicit TFormScroll(QWidget* parent) : QScrollArea(parent)
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
    }
    // The scroll bar's width is added to the form's own, so that a vertical bar does not take room
    // from the edits and bring up a horizontal bar as well.
    QSize sizeHint() const override
    {
        const QSize form = widget() ? widget()->sizeHint() : QSize();
        return form + QSize(verticalScrollBar()->sizeHint().width(), 0);
    }
    // Only the height may shrink: the width stays that of the whole form plus the bar. A form at
    // least 600 high asks for 200, while one of 150 still asks for 150.
    QSize minimumSizeHint() const override
    {
        const QSize form = widget() ? widget()->minimumSizeHint() : QSize();
        return QSize(form.width() + verticalScrollBar()->sizeHint().width(), std::min(form.height(), 200));
    }
};

// The source may be null when the module is not known yet; the edit then gets it later through
// SetDataSource, as the free text edits of pattern 2 do.
TDBEdit* SummaryEdit(QWidget* parent, TDataSource* src, const QString& field, const QString& name)
{
    auto* e = new TDBEdit(parent);
    e->setObjectName(name);
    e->SetDataSource(src);
    e->SetDataField(field);
    return e;
}

// Moves typed text that is still only in the control into the field. Links without a source or
// without a change are skipped, so it can be run over a whole list of edits and touches just the
// changed ones.
void CommitSummaryLink(TFieldDataLink& l)
{
    if (l.DataSource() && l.IsModified()) l.UpdateRecord();
}
} // namespace

// Row counts the used rows of the client grid. The derived constructors go on from the value left
// here, so their groups land below the heading fields.
TSummaryDlg::TSummaryDlg(QWidget* owner) : TDataDlg(owner)
{
    setWindowTitle(QStringLiteral("Přehledy"));
    lblKey->setText(QStringLiteral("Číslo"));
    dedtKey->SetDataField(QStringLiteral("PRZakladID"));
    auto* grid = static_cast<QGridLayout*>(ClientArea()->layout());
    // Adds one labelled line and moves Row on. The label is the edit's buddy, so the letter after
    // & in its text jumps to that edit.
    auto edit = [&](const char* field, const char* label, const char* name) {
        TDBEdit* e = SummaryEdit(ClientArea(), DS_Master, QString::fromLatin1(field), QString::fromLatin1(name));
        auto* l = new QLabel(QString::fromUtf8(label), ClientArea());
        l->setBuddy(e);
        grid->addWidget(l, Row, 0);
        grid->addWidget(e, Row, 1);
        ++Row;
        return e;
    };
    dedtNazev = edit("Nazev", "&Název přehledu", "dedtNazev");
    dedtOrganizace = edit("Organizace", "&Organizace", "dedtOrganizace");
    dedtEvidencniCis = edit("EvidencniCis", "&Evidenční číslo", "dedtEvidencniCis");
    dedtSestavil = edit("Sestavil", "&Připravil", "dedtSestavil");
    dedtRok = edit("Rok", "&Rok", "dedtRok");

    auto* buttons = static_cast<QVBoxLayout*>(PnlControl->layout());
    btnAktualizovat = new QPushButton(QStringLiteral("&Aktualizovat"), PnlControl);
    btnAktualizovat->setObjectName(QStringLiteral("btnAktualizovat"));
    btnTisk = new QPushButton(QStringLiteral("&Tisk"), PnlControl);
    btnTisk->setObjectName(QStringLiteral("btnTisk"));
    for (QPushButton* b : {btnAktualizovat, btnTisk}) {
        // Without this a focused button could become the dialog's default one and Enter would
        // start an update or a print.
        b->setAutoDefault(false);
        b->setMinimumWidth(80);
    }
    // The positions count from the top of the inherited button column; Print goes to 3 because
    // Update has just taken 2.
    buttons->insertWidget(2, btnAktualizovat);
    buttons->insertWidget(3, btnTisk);
    // Errors are shown inside the handler, since an exception must not leave a Qt slot and pass
    // through the event loop.
    connect(btnAktualizovat, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnAktualizovatClick(); }); });
    connect(btnTisk, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnTiskClick(); }); });
}

// The cast is unchecked: this dialog must be given a module derived from TDM_Summary. A null
// module stays null.
TDM_Summary* TSummaryDlg::Summary() const { return static_cast<TDM_Summary*>(DataModule()); }

// The number is given by the numbering.
void TSummaryDlg::SetKeyEnabled(bool) { TDataDlg::SetKeyEnabled(false); }

// Update and Print both store or change the summary, so they are available just when OK is.
void TSummaryDlg::SetOKEnabled(bool enabled)
{
    TDataDlg::SetOKEnabled(enabled);
    btnAktualizovat->setEnabled(enabled);
    btnTisk->setEnabled(enabled);
}

// The cursor starts in the name if it can be typed into; otherwise the focus is left where the
// base dialog put it. Colours are set here because the record is on display by now.
void TSummaryDlg::showEvent(QShowEvent* e)
{
    TDataDlg::showEvent(e);
    if (dedtNazev->isEnabled() && !dedtNazev->isReadOnly()) dedtNazev->setFocus();
    RefreshCellColours();
}

// Typed values are committed first, so that the recomputation works with what the user sees in the
// form.
void TSummaryDlg::btnAktualizovatClick()
{
    CommitCellEdits();
    TDM_Summary* m = Summary();
    TfrmWaiting* w = GetWaitingForm();
    // Cleans up on leaving the function, also when RecomputeAll throws. The callback is dropped
    // before the waiting form is released because it holds a plain pointer to that form; the
    // colours come last, when the recomputed state is known.
    struct TRelease {
        TSummaryDlg* Dlg;
        TDM_Summary* M;
        ~TRelease()
        {
            M->OnProgress = {};
            ReleaseWaitingForm();
            Dlg->RefreshCellColours();
        }
    } release{this, m};
    m->OnProgress = [w](int kind, int value, const QString& text) { w->ProgressEvent(kind, value, text); };
    m->RecomputeAll();
}

// As OK, then the summary's report, then the same summary in edit again.
void TSummaryDlg::btnTiskClick()
{
    // These two run outside the try block: if validation or storing fails, nothing is printed and
    // the steps below are not reached.
    DoValidate();
    DoCommit();
    TDM_Summary* m = Summary();
    // The number is remembered before the list is re-read, since that may leave another row
    // current; Locate then finds the stored summary again.
    const int id = m->SummaryId();
    std::exception_ptr failure;
    try {
        m->RefreshRead();
        m->Q_Read->Locate(QStringLiteral("PRZakladID"), id);
        m->PrintDefault(false, nullptr);
    } catch (...) {
        // The failure is kept instead of leaving at once, so that the summary is put back into
        // edit and the keys and colours are renewed first. Only then is the error passed on to the
        // caller.
        failure = std::current_exception();
    }
    m->EditCurrent();
    UpdateKeyState();
    RefreshCellColours();
    if (failure) std::rethrow_exception(failure);
}

// Makes the edit's events pass through eventFilter below, which renews the colours when the edit
// loses the focus.
void TSummaryDlg::WatchCellEdit(QWidget* edit) { edit->installEventFilter(this); }

// A filter sees the event before the edit does. The zero timer puts the recolouring off until the
// edit has dealt with the loss of focus; the event itself goes on to the base class.
bool TSummaryDlg::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusOut && qobject_cast<TDBEdit*>(o))
        QTimer::singleShot(0, this, [this] { RefreshCellColours(); });
    return TDataDlg::eventFilter(o, e);
}

// Starts from the application's palette for this kind of widget, not from the current one, so a
// cell that is no longer manual loses its red.
void TSummaryDlg::SetCellColour(QWidget* edit, bool manual)
{
    QPalette p = QApplication::palette(edit);
    if (manual) p.setColor(QPalette::Text, QColor(Qt::red));
    edit->setPalette(p);
}

// Pattern 1.

TSummaryP1Dlg::TSummaryP1Dlg(QWidget* owner) : TSummaryDlg(owner)
{
    setWindowTitle(QStringLiteral("Přehled - Vzor 1"));
    // the form scrolls where the screen is lower than the form
    auto* scroll = new TFormScroll(ClientArea());
    // Form stays empty until SetDataModule, because the number of person blocks depends on the
    // module's views.
    Form = new QWidget(scroll);
    scroll->setWidget(Form);
    auto* grid = static_cast<QGridLayout*>(ClientArea()->layout());
    grid->addWidget(scroll, Row++, 0, 1, 2);
    resize(900, 640);
}

TDM_SummaryP1* TSummaryP1Dlg::P1() const { return static_cast<TDM_SummaryP1*>(DataModule()); }

// Builds the whole form, so it is to be called once for a dialog: Form can hold only one layout,
// and RowEdits and Cells are only added to.
void TSummaryP1Dlg::SetDataModule(TDM_Main* module)
{
    TSummaryDlg::SetDataModule(module);
    TDM_SummaryP1* m = P1();
    auto* columns = new QHBoxLayout(Form);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    // Makes an edit for a field of the given table. The data source is looked up among the
    // module's direct children by the table it serves. The first two characters of the table's
    // name are dropped: for a table named T_PRLety, the field Le1Tit gives dedtPRLetyLe1Tit.
    const auto plain = [&](QWidget* parent, TTableCopy* t, const QString& field) {
        TDataSource* ds = nullptr;
        for (TDataSource* d : m->findChildren<TDataSource*>(QString(), Qt::FindDirectChildrenOnly))
            if (d->DataSet() == t) ds = d;
        TDBEdit* e = SummaryEdit(parent, ds, field, QStringLiteral("dedt") + t->objectName().mid(2) + field);
        RowEdits << e;
        return e;
    };
    // Makes a value edit with a button for its conditions and records it in Cells for committing
    // and colouring. The hours flag chooses the time editor.
    const auto cell = [&](QWidget* parent, TTableCopy* t, const QString& field, bool hours) {
        TDataSource* ds = nullptr;
        for (TDataSource* d : m->findChildren<TDataSource*>(QString(), Qt::FindDirectChildrenOnly))
            if (d->DataSet() == t) ds = d;
        tButtonDBEdit* b = hours ? new TBtnDBEditTime(parent) : new tButtonDBEdit(parent);
        b->setObjectName(QStringLiteral("bdedt") + t->objectName().mid(2) + field);
        b->SetDataSource(ds);
        b->SetDataField(field);
        b->SetButtonCaption(QStringLiteral("..."));
        WatchCellEdit(b->Edit());
        TCellEdit c;
        c.Table = t;
        c.Field = field;
        c.Value = b;
        // The order matters: typed text is committed before the conditions are opened, and the
        // colours are renewed after, as the cell may have changed between manual and computed.
        // Table and field are captured by value because the handler outlives this call.
        b->OnButtonClick = [this, t, field](tButtonDBEdit&) {
            RunShowingErrors([&] {
                CommitCellEdits();
                Summary()->EditCellCondition(this, *t, field);
                RefreshCellColours();
            });
        };
        Cells << c;
        return b;
    };

    auto* persons = new QGroupBox(QStringLiteral("Údaje z evidence lidí"), Form);
    auto* pg = new QGridLayout(persons);
    int r = 0;
    for (TTableCopy* v : m->PersonViews()) {
        pg->addWidget(new QLabel(QStringLiteral("Titulek %1").arg(v->property("Poradi").toInt()), persons), r, 0);
        pg->addWidget(plain(persons, v, QStringLiteral("Titulek")), r++, 1, 1, 3);
        for (int i = 1; i <= 6; ++i) {
            // Two title and value pairs share a grid row: item 1 goes to row r, columns 0 and 1,
            // item 2 to row r, columns 2 and 3, item 5 to row r + 2, columns 0 and 1.
            const int row = r + (i - 1) / 2, col = ((i - 1) % 2) * 2;
            pg->addWidget(plain(persons, v, QStringLiteral("Cl%1Tit").arg(i)), row, col);
            pg->addWidget(cell(persons, v, QStringLiteral("Cl%1Hodn").arg(i), false), row, col + 1);
        }
        // The six items filled three rows, so the next person block starts below them.
        r += 3;
    }
    left->addWidget(persons);
    left->addStretch(1);

    auto* flights = new QGroupBox(QStringLiteral("Údaje z motorové knihy"), Form);
    auto* fg = new QGridLayout(flights);
    fg->addWidget(new QLabel(QStringLiteral("Titulek"), flights), 0, 0);
    fg->addWidget(plain(flights, m->T_PRLety, QStringLiteral("Titulek")), 0, 1, 1, 2);
    rgKniha = new TValueRadioGroup(flights, QStringLiteral("Letová kniha"));
    rgKniha->setObjectName(QStringLiteral("rgKniha"));
    rgKniha->AddItem(QStringLiteral("Motorová"), QStringLiteral("M"));
    rgKniha->AddItem(QStringLiteral("Plachtařská"), QStringLiteral("P"));
    rgKniha->SetDataSource(m->DS_PRLety);
    rgKniha->SetDataField(QStringLiteral("Kniha"));
    // A click is written only while the table is being edited or inserted; in other states the
    // record is left alone.
    rgKniha->OnClick = [m](const QVariant& v) {
        if (m->T_PRLety->State() == dsEdit || m->T_PRLety->State() == dsInsert)
            m->T_PRLety->FieldByName("Kniha").SetAsString(v.toString());
    };
    fg->addWidget(rgKniha, 1, 0, 1, 3);
    fg->addWidget(new QLabel(QStringLiteral("Označení"), flights), 2, 0);
    fg->addWidget(new QLabel(QStringLiteral("Počet startů"), flights), 2, 1);
    fg->addWidget(new QLabel(QStringLiteral("Počet hodin"), flights), 2, 2);
    for (int i = 1; i <= 8; ++i) {
        fg->addWidget(plain(flights, m->T_PRLety, QStringLiteral("Le%1Tit").arg(i)), 2 + i, 0);
        TDBEdit* starts = plain(flights, m->T_PRLety, QStringLiteral("Le%1Ps").arg(i));
        // The starts edit has no button and is not made by the cell helper, so it must be watched
        // separately.
        WatchCellEdit(starts);
        fg->addWidget(starts, 2 + i, 1);
        fg->addWidget(cell(flights, m->T_PRLety, QStringLiteral("Le%1Hod").arg(i), true), 2 + i, 2);
        // Ties the starts to the hours cell that the line above has just appended. Another cell
        // made in between would receive them instead.
        Cells.last().Starts = starts;
    }
    right->addWidget(flights);

    auto* free = new QGroupBox(QStringLiteral("Pole pro doplňující informace"), Form);
    auto* vg = new QGridLayout(free);
    vg->addWidget(new QLabel(QStringLiteral("Titulek"), free), 0, 0);
    vg->addWidget(plain(free, m->T_PRVolne, QStringLiteral("Titulek")), 0, 1);
    for (int i = 1; i <= 4; ++i) {
        vg->addWidget(plain(free, m->T_PRVolne, QStringLiteral("Vol%1Tit").arg(i)), i, 0);
        vg->addWidget(plain(free, m->T_PRVolne, QStringLiteral("Vol%1Hodn").arg(i)), i, 1);
    }
    right->addWidget(free);
    right->addStretch(1);
    // as high as the whole form, as far as the screen lets it (kept on the screen when shown)
    resize(width(), std::max(height(), sizeHint().height()));

    // The module keeps this callback, so it holds a guarded pointer and does nothing once the
    // dialog is gone. On destruction the callback is also cleared; with the module as the
    // connection's context, that step is dropped if the module goes first.
    QPointer<TSummaryP1Dlg> self(this);
    m->OnBookConditionsChanged = [self] { if (self) self->UpdateBookChoice(); };
    connect(this, &QObject::destroyed, m, [m] { m->OnBookConditionsChanged = {}; });
}

// The starts edits are covered by the first loop, as they were made as plain edits; button cells
// keep their link in the inner edit.
void TSummaryP1Dlg::CommitCellEdits()
{
    for (TDBEdit* e : RowEdits) CommitSummaryLink(e->DataLink());
    for (const TCellEdit& c : Cells) CommitSummaryLink(c.Value->Edit()->DataLink());
}

// The commit must come before the base validation, or that would check the record without the text
// typed last.
void TSummaryP1Dlg::ValidateRecord()
{
    CommitCellEdits();
    TSummaryDlg::ValidateRecord();
}

// Starts have no state of their own: when Le3Hod is manual, Le3Ps turns red with it. Without a
// module there is nothing to colour yet.
void TSummaryP1Dlg::RefreshCellColours()
{
    TDM_SummaryP1* m = P1();
    if (!m) return;
    for (const TCellEdit& c : Cells) {
        const bool manual = m->IsCellManual(*c.Table, c.Field);
        SetCellColour(c.Value->Edit(), manual);
        if (c.Starts) SetCellColour(c.Starts, manual);
    }
    UpdateBookChoice();
}

// The book can be changed only while no book cell has conditions and the dialog allows OK. The
// group is made in SetDataModule, hence the check for null.
void TSummaryP1Dlg::UpdateBookChoice()
{
    if (rgKniha && P1()) rgKniha->setEnabled(!P1()->BookCellsHaveConditions && btnOK->isEnabled());
}

// Pattern 2.

TSummaryP2Dlg::TSummaryP2Dlg(QWidget* owner) : TSummaryDlg(owner)
{
    setWindowTitle(QStringLiteral("Přehled - Vzor 2"));
    auto* grid = static_cast<QGridLayout*>(ClientArea()->layout());
    auto* flights = new QGroupBox(QStringLiteral("Nálety"), ClientArea());
    auto* fl = new QVBoxLayout(flights);
    dgrdFlights = new TDrawDBGrid(flights);
    dgrdFlights->setObjectName(QStringLiteral("dgrdFlights"));
    fl->addWidget(dgrdFlights, 1);
    auto* row = new QHBoxLayout;
    btnInsert = new QPushButton(QStringLiteral("&Přidat"), flights);
    btnEdit = new QPushButton(QStringLiteral("&Opravit"), flights);
    btnDelete = new QPushButton(QStringLiteral("&Vyjmout"), flights);
    for (QPushButton* b : {btnInsert, btnEdit, btnDelete}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch(1);
    fl->addLayout(row);
    auto* sums = new QGridLayout;
    lblSumHod = new QLabel(flights);
    lblSumHod->setObjectName(QStringLiteral("lblSumHod"));
    lblSumPs = new QLabel(flights);
    lblSumPs->setObjectName(QStringLiteral("lblSumPs"));
    sums->addWidget(new QLabel(QStringLiteral("Součet náletů - hodiny"), flights), 0, 0);
    sums->addWidget(lblSumHod, 0, 1);
    sums->addWidget(new QLabel(QStringLiteral("Součet náletů - starty"), flights), 1, 0);
    sums->addWidget(lblSumPs, 1, 1);
    sums->setColumnStretch(2, 1);
    fl->addLayout(sums);
    grid->addWidget(flights, Row++, 0, 1, 2);
    // Row has already moved past the group, so Row - 1 is the flights' row; it takes the spare
    // height and the grid grows with the dialog.
    grid->setRowStretch(Row - 1, 1);

    auto* idents = new QGroupBox(QStringLiteral("Volný text"), ClientArea());
    auto* ig = new QGridLayout(idents);
    // The four free text edits are made without a source; SetDataModule connects them to the
    // module's table.
    dedtIdent1Tit = SummaryEdit(idents, nullptr, QStringLiteral("Ident1Tit"), QStringLiteral("dedtIdent1Tit"));
    dedtIdent1Hodn = SummaryEdit(idents, nullptr, QStringLiteral("Ident1Hodn"), QStringLiteral("dedtIdent1Hodn"));
    dedtIdent2Tit = SummaryEdit(idents, nullptr, QStringLiteral("Ident2Tit"), QStringLiteral("dedtIdent2Tit"));
    dedtIdent2Hodn = SummaryEdit(idents, nullptr, QStringLiteral("Ident2Hodn"), QStringLiteral("dedtIdent2Hodn"));
    ig->addWidget(dedtIdent1Tit, 0, 0);
    ig->addWidget(dedtIdent1Hodn, 0, 1);
    ig->addWidget(dedtIdent2Tit, 1, 0);
    ig->addWidget(dedtIdent2Hodn, 1, 1);
    grid->addWidget(idents, Row++, 0, 1, 2);

    dgrdFlights->SetKeyButtons(btnInsert, btnEdit, btnDelete);
    connect(btnInsert, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnInsertClick(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnEditClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnDeleteClick(); }); });
    connect(dgrdFlights, &QAbstractItemView::doubleClicked, this, [this] { RunShowingErrors([this] { btnEditClick(); }); });
    resize(820, 560);
}

TDM_SummaryP2* TSummaryP2Dlg::P2() const { return static_cast<TDM_SummaryP2*>(DataModule()); }

void TSummaryP2Dlg::SetDataModule(TDM_Main* module)
{
    TSummaryDlg::SetDataModule(module);
    TDM_SummaryP2* m = P2();
    dgrdFlights->SetDataSource(m->DS_PRLetyPol);
    for (TDBEdit* e : {dedtIdent1Tit, dedtIdent1Hodn, dedtIdent2Tit, dedtIdent2Hodn}) e->SetDataSource(m->DS_PRLetadla);
    // Hours and starts are coloured together by the state of LeHod alone; other columns keep their
    // normal colour.
    dgrdFlights->SetOnDrawFieldCellEvent([m](TField* f, QFont&, QColor& color, QColor&) {
        if (!f || (f->FieldName() != QLatin1String("LeHod") && f->FieldName() != QLatin1String("LePs"))) return;
        if (m->IsCellManual(*m->T_PRLetyPol, QStringLiteral("LeHod"))) color = QColor(Qt::red);
    });
}

// Only the free texts need committing here; the grid's rows are posted by the item dialog.
void TSummaryP2Dlg::ValidateRecord()
{
    for (TDBEdit* e : {dedtIdent1Tit, dedtIdent1Hodn, dedtIdent2Tit, dedtIdent2Hodn}) CommitSummaryLink(e->DataLink());
    TSummaryDlg::ValidateRecord();
}

void TSummaryP2Dlg::SetOKEnabled(bool enabled)
{
    TSummaryDlg::SetOKEnabled(enabled);
    for (QPushButton* b : {btnInsert, btnEdit, btnDelete}) b->setEnabled(enabled);
}

// Shows the totals, opening their query first if it is closed. The hours are summed in minutes and
// turned into time text. The repaint is needed because the grid asks for cell colours only while
// drawing.
void TSummaryP2Dlg::RefreshCellColours()
{
    TDM_SummaryP2* m = P2();
    if (!m) return;
    if (!m->Q_PRLetPolSum->Active()) m->ReopenTotal();
    lblSumHod->setText(MinutesToTimeText(int(m->Q_PRLetPolSum->FieldByName("LeHod").AsLargeInt())));
    lblSumPs->setText(QString::number(m->Q_PRLetPolSum->FieldByName("LePS").AsLargeInt()));
    dgrdFlights->viewport()->update();
}

// The caller must have put the item table into insert or edit already, since the dialog works on
// its current row. Totals and colours are renewed on failure too, before the error goes on.
void TSummaryP2Dlg::RunItemDialog()
{
    TSummaryFlights dlg(this, P2());
    try {
        dlg.Execute();
    } catch (...) {
        RefreshCellColours();
        throw;
    }
    RefreshCellColours();
}

// A summary that is itself still being inserted is posted before the item row is begun.
void TSummaryP2Dlg::btnInsertClick()
{
    PostInsertedMaster();
    P2()->T_PRLetyPol->Insert();
    RunItemDialog();
}

// A double click on the grid comes here as well, so an empty table must be ruled out before Edit.
void TSummaryP2Dlg::btnEditClick()
{
    if (P2()->T_PRLetyPol->IsEmpty()) return;
    P2()->T_PRLetyPol->Edit();
    RunItemDialog();
}

// The empty test comes first, so no question is asked when there is no row to delete.
void TSummaryP2Dlg::btnDeleteClick()
{
    if (P2()->T_PRLetyPol->IsEmpty() || !AskYesNo(QString::fromUtf8(SDeleteItemQuestion))) return;
    P2()->DeleteItem();
    RefreshCellColours();
}

// The item dialog.

TSummaryFlights::TSummaryFlights(QWidget* owner, TDM_SummaryP2* module) : TAk_dialog(owner), Module(module)
{
    setWindowTitle(QStringLiteral("Vložení/Oprava náletu"));
    auto* grid = new QGridLayout(ClientArea());
    grid->setContentsMargins(0, 0, 0, 0);
    TDataSource* ds = module->DS_PRLetyPol;
    int r = 0;
    // The row counter moves on only with the second widget, which keeps the label and its control
    // side by side.
    const auto add = [&](const char* label, QWidget* w) {
        auto* l = new QLabel(QString::fromUtf8(label), ClientArea());
        l->setBuddy(w);
        grid->addWidget(l, r, 0);
        grid->addWidget(w, r++, 1);
    };
    dedtLeTit = SummaryEdit(ClientArea(), ds, QStringLiteral("LeTit"), QStringLiteral("dedtLeTit"));
    add("&Označení náletu", dedtLeTit);
    bdedtLeHod = new TBtnDBEditTime(ClientArea());
    bdedtLeHod->setObjectName(QStringLiteral("bdedtLeHod"));
    bdedtLeHod->SetDataSource(ds);
    bdedtLeHod->SetDataField(QStringLiteral("LeHod"));
    bdedtLeHod->SetButtonCaption(QStringLiteral("..."));
    // The zero timer lets the edit finish its own handling first, so the colours are judged from
    // the updated record.
    connect(bdedtLeHod->Edit(), &QLineEdit::editingFinished, this, [this] { QTimer::singleShot(0, this, [this] { RefreshColours(); }); });
    add("&Nálet", bdedtLeHod);
    dedtLePs = SummaryEdit(ClientArea(), ds, QStringLiteral("LePs"), QStringLiteral("dedtLePs"));
    connect(dedtLePs, &QLineEdit::editingFinished, this, [this] { QTimer::singleShot(0, this, [this] { RefreshColours(); }); });
    add("Poč. &startů", dedtLePs);
    udPoradi = new QSpinBox(ClientArea());
    udPoradi->setObjectName(QStringLiteral("udPoradi"));
    udPoradi->setRange(1, 9999);
    add("&Pořadí", udPoradi);
    rgKniha = new TValueRadioGroup(ClientArea(), QStringLiteral("Letová kniha"));
    rgKniha->AddItem(QStringLiteral("Motorová"), QStringLiteral("M"));
    rgKniha->AddItem(QStringLiteral("Plachtařská"), QStringLiteral("P"));
    rgKniha->SetDataSource(ds);
    rgKniha->SetDataField(QStringLiteral("Kniha"));
    // Writes straight to the field without testing the state: it counts on RunItemDialog's callers
    // having begun an insert or edit.
    rgKniha->OnClick = [this](const QVariant& v) { Module->T_PRLetyPol->FieldByName("Kniha").SetAsString(v.toString()); };
    grid->addWidget(rgKniha, r++, 0, 1, 2);
    chbDoSouctu = new TDBCheckBox(ClientArea());
    chbDoSouctu->setObjectName(QStringLiteral("chbDoSouctu"));
    chbDoSouctu->setText(QStringLiteral("Do s&oučtu"));
    chbDoSouctu->SetDataSource(ds);
    chbDoSouctu->SetDataField(QStringLiteral("DoSouctu"));
    grid->addWidget(chbDoSouctu, r++, 0, 1, 2);
    grid->setRowStretch(r, 1);

    // Only a change made by the user is written; the flag is set while showEvent loads the stored
    // order.
    connect(udPoradi, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        if (!SettingPoradi) Module->T_PRLetyPol->FieldByName("Poradi").SetAsInteger(v);
    });
    // The typed values are put into the row before its conditions are edited, and the colours
    // follow the result.
    bdedtLeHod->OnButtonClick = [this](tButtonDBEdit&) {
        RunShowingErrors([this] {
            DoValidate();
            Module->EditCellCondition(this, *Module->T_PRLetyPol, QStringLiteral("LeHod"));
            RefreshColours();
        });
    };
    QPointer<TSummaryFlights> self(this);
    Module->OnBookConditionsChanged = [self] { if (self) self->UpdateBookChoice(); };
    resize(380, 300);
}

// Setting the spin box to a stored 12 fires valueChanged just as typing would; SettingPoradi keeps
// that from writing the field back.
void TSummaryFlights::showEvent(QShowEvent* e)
{
    TAk_dialog::showEvent(e);
    SettingPoradi = true;
    udPoradi->setValue(Module->T_PRLetyPol->FieldByName("Poradi").AsInteger());
    SettingPoradi = false;
    UpdateBookChoice();
    RefreshColours();
    dedtLeTit->setFocus();
}

// The book is locked only when LeOvrd holds "F"; any other value, also an empty one, leaves it
// free.
void TSummaryFlights::UpdateBookChoice()
{
    rgKniha->setEnabled(Module->T_PRLetyPol->FieldByName("LeOvrd").AsString() != QLatin1String("F"));
}

void TSummaryFlights::RefreshColours()
{
    const bool manual = Module->IsCellManual(*Module->T_PRLetyPol, QStringLiteral("LeHod"));
    for (QWidget* w : {static_cast<QWidget*>(bdedtLeHod->Edit()), static_cast<QWidget*>(dedtLePs)}) {
        QPalette p = QApplication::palette(w);
        if (manual) p.setColor(QPalette::Text, QColor(Qt::red));
        w->setPalette(p);
    }
    UpdateBookChoice();
}

// Checks nothing itself, it only moves pending text into the row. The order and the book are
// missing from the list because their handlers write to the fields directly.
void TSummaryFlights::DoValidate()
{
    for (TFieldDataLink* l : {&dedtLeTit->DataLink(), &bdedtLeHod->Edit()->DataLink(), &dedtLePs->DataLink(),
                              &chbDoSouctu->DataLink()})
        CommitSummaryLink(*l);
}

// The callback is cleared only after the post succeeds; if PostItem throws, it stays in place.
void TSummaryFlights::DoCommit()
{
    Module->PostItem();
    Module->OnBookConditionsChanged = {};
}

// The callback goes first, so that undoing the row no longer reaches this dialog. Cancel is called
// only when an insert or edit is pending.
void TSummaryFlights::DoCancel()
{
    Module->OnBookConditionsChanged = {};
    TTableCopy* t = Module->T_PRLetyPol;
    if (t->State() == dsEdit || t->State() == dsInsert) t->Cancel();
}

// Pairs the module with its dialog. The pair must match, because the dialog casts its module back
// to this class without a check.
TDataDlgClass TDM_SummaryP1::GetDataDlgClass()
{
    return [](QWidget* owner) -> TDataDlg* { return new TSummaryP1Dlg(owner); };
}

// The same pairing for pattern 2, whose dialog relies on TDM_SummaryP2.
TDataDlgClass TDM_SummaryP2::GetDataDlgClass()
{
    return [](QWidget* owner) -> TDataDlg* { return new TSummaryP2Dlg(owner); };
}

/*
 * Shows the hand-over protocol that a TDM_LtdProt has already built, and lets the user correct,
 * store and print it. The header controls are bound to the module's data source, while the
 * readings sit in a plain grid that is filled by hand and written back only on OK or "Tisk".
 * Limits and checklist rows take another path: small dialogs post them at once, so cancelling the
 * main dialog does not take them back. LoadReadings creates the grid items, so it has to run
 * before UpdateRightWing, which locks or opens the right-hand rows by the engine count.
 */
#include "flights/records/LtdProtDlg_f.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Prompter.h"
#include "flights/common/AircraftKinds_f.h"
#include "flights/common/CodeListChoice.h"
#include "flights/records/LtdProt_DM.h"
#include "framework/u_TaskManager.h"
#include "platform/data/DBTables.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Group is the digit used in the column names of the readings table, and Starts tells a count of
// starts from hours. The array order is the row order of the grid; UpdateRightWing relies on the
// two right-hand rows being 4 and 5.
struct TProtRow { const char* Title; int Group; bool Starts; };
const TProtRow ProtRows[] = {{"Drak - hodiny", 1, false}, {"Drak - starty", 1, true}, {"Motor", 2, false},
                             {"Vrtule", 3, false},        {"Motor - pravý", 4, false}, {"Vrtule - pravá", 5, false}};

// The readings table's column of a grid cell (empty: no column).
QString ProtCellColumn(int row, int column)
{
    // Row 0 gives V1, N1VH, N1GH, O1H and O1HN from left to right; row 1 gives an empty name,
    // N1VS, N1GS, O1S and O1SN. The starts row shares group 1 with the row above, so the serial
    // number is shown there only. The row must be a valid index of ProtRows.
    const TProtRow& r = ProtRows[row];
    switch (column) {
    case 0: return r.Starts ? QString() : QStringLiteral("V%1").arg(r.Group);
    case 1: return ProtocolReadingColumn(r.Group, false, r.Starts);
    case 2: return ProtocolReadingColumn(r.Group, true, r.Starts);
    case 3: return ProtocolRestColumn(r.Group, r.Starts);
    case 4: return ProtocolRestColumn(r.Group, r.Starts) + u'N';
    }
    return {};
}

// Picks the cells kept as minutes in the table but shown as hours and minutes: columns 1 to 3
// outside the starts row.
bool ProtIsMinutesCell(int row, int column) { return !ProtRows[row].Starts && column >= 1 && column <= 3; }

// A small dialog over one row of a list: its edits, OK posts, anything else cancels.
class TProtRowDlg : public TAk_dialog {
public:
    // The source's data set must be a TTable, since the static cast relies on it, and the caller
    // must already have put it into insert or edit. A pair in edits is a field name and its label;
    // check names the boolean field behind "Dodáno", or is null for a list without one.
    TProtRowDlg(QWidget* owner, const QString& title, TDataSource* source, const QList<std::pair<const char*, const char*>>& edits,
                const char* check)
        : TAk_dialog(owner), Table(static_cast<TTable*>(source->DataSet()))
    {
        setWindowTitle(title);
        auto* g = new QGridLayout(ClientArea());
        int row = 0;
        for (const auto& [field, label] : edits) {
            g->addWidget(new QLabel(QString::fromUtf8(label), ClientArea()), row, 0);
            auto* e = new TDBEdit(ClientArea());
            e->setObjectName(QStringLiteral("dedt") + QString::fromLatin1(field));
            e->SetDataSource(source);
            e->SetDataField(QString::fromLatin1(field));
            g->addWidget(e, row++, 1);
            Edits << e;
        }
        if (check) {
            Check = new TDBCheckBox(ClientArea());
            Check->setObjectName(QStringLiteral("chk") + QString::fromLatin1(check));
            Check->setText(QString::fromUtf8("Dodáno"));
            Check->SetDataSource(source);
            Check->SetDataField(QString::fromLatin1(check));
            g->addWidget(Check, row, 1);
        }
        if (!Edits.isEmpty()) Edits.first()->setFocus();
        resize(420, 60 + 34 * row);
    }
    QList<TDBEdit*> Edits;
    TDBCheckBox* Check = nullptr;

protected:
    // Text still sitting in an edit is written to its field first, because Post stores only what
    // the fields hold.
    void DoCommit() override
    {
        for (TDBEdit* e : Edits)
            if (e->DataLink().IsModified()) e->DataLink().UpdateRecord();
        if (Table->State() == dsEdit || Table->State() == dsInsert) Table->Post();
    }
    // A row that the caller has just appended disappears with the cancelled change, so the caller
    // needs no clean-up of its own.
    void DoCancel() override
    {
        if (Table->State() == dsEdit || Table->State() == dsInsert) Table->Cancel();
    }

private:
    TTable* Table;
};
} // namespace

// The module must be built beforehand and must outlive the dialog: the controls bind to its data
// sources, and the buttons work on its tables.
TLtdProtDlg::TLtdProtDlg(QWidget* owner, TDM_LtdProt* module) : TAk_dialog(owner), Module(module)
{
    setWindowTitle(QString::fromUtf8("Parametry předávacího protokolu letadla"));
    setObjectName(QStringLiteral("TLtdProtDlg"));
    TDataSource* src = module->DS_LtdProt;
    QWidget* c = ClientArea();
    auto* outer = new QVBoxLayout(c);
    auto* head = new QGridLayout();
    outer->addLayout(head);
    const auto edit = [&](const char* field, const char* name) {
        auto* e = new TDBEdit(c);
        e->setObjectName(QString::fromLatin1(name));
        e->SetDataSource(src);
        e->SetDataField(QString::fromLatin1(field));
        return e;
    };
    // The label goes into col and its control into col + 1, so the two header pairs of a line
    // start at columns 0 and 2. A span of 3 lets the memo run on under the second pair.
    const auto place = [&](int row, int col, const char* label, QWidget* w, int span = 1) {
        head->addWidget(new QLabel(QString::fromUtf8(label), c), row, col);
        head->addWidget(w, row, col + 1, 1, span);
    };
    dedtImatrikulace = edit("Imatrikulace", "dedtImatrikulace");
    place(0, 0, "Imatrikulace", dedtImatrikulace);
    dedtTyp = edit("TypNazev", "dedtTyp");
    dedtTyp->setReadOnly(true);
    btnTyp = new QToolButton(c);
    btnTyp->setObjectName(QStringLiteral("btnTyp"));
    btnTyp->setText(QStringLiteral("…"));
    auto* typeRow = new QWidget(c);
    auto* th = new QHBoxLayout(typeRow);
    th->setContentsMargins(0, 0, 0, 0);
    th->addWidget(dedtTyp);
    th->addWidget(btnTyp);
    place(0, 2, "Typ", typeRow);
    dedtPredavajici = edit("Predavajici", "dedtPredavajici");
    place(1, 0, "Předávající", dedtPredavajici);
    dedtPrejimajici = edit("Prejimajici", "dedtPrejimajici");
    place(1, 2, "Přejímající", dedtPrejimajici);
    dedtDatum = edit("Datum", "dedtDatum");
    place(2, 0, "Datum", dedtDatum);
    dedtCas = edit("Cas", "dedtCas");
    place(2, 2, "Čas", dedtCas);
    dedtMnozPaliva = edit("MnozPaliva", "dedtMnozPaliva");
    place(3, 0, "Množství paliva při předání", dedtMnozPaliva);
    memTechStav = new TDBMemo(c);
    memTechStav->setObjectName(QStringLiteral("memTechStav"));
    memTechStav->SetDataSource(src);
    memTechStav->SetDataField(QStringLiteral("TechStav"));
    memTechStav->setMaximumHeight(60);
    place(4, 0, "Technický stav letadla při předání, další informace", memTechStav, 3);
    dedtPredal = edit("Predal", "dedtPredal");
    place(5, 0, "Předal", dedtPredal);
    dedtPrevzal = edit("Prevzal", "dedtPrevzal");
    place(5, 2, "Převzal", dedtPrevzal);
    connect(btnTyp, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btnTypClick(); }); });

    grdReadings = new QTableWidget(int(std::size(ProtRows)), 5, c);
    grdReadings->setObjectName(QStringLiteral("grdReadings"));
    grdReadings->setHorizontalHeaderLabels({QString::fromUtf8("Výrobní číslo"), QString::fromUtf8("Nálet od výroby"),
                                            QString::fromUtf8("Nálet od GO"), QString::fromUtf8("Zůstatek do nejbližšího omez."),
                                            QString::fromUtf8("Název omezení")});
    QStringList titles;
    for (const TProtRow& r : ProtRows) titles << QString::fromUtf8(r.Title);
    grdReadings->setVerticalHeaderLabels(titles);
    grdReadings->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    for (int col = 0; col < 3; ++col) grdReadings->setColumnWidth(col, 115);
    grdReadings->setColumnWidth(3, 200);
    // Seven default row heights allow for the six rows and the heading; a row added to ProtRows
    // needs this number raised too.
    grdReadings->setMinimumHeight(grdReadings->verticalHeader()->defaultSectionSize() * 7 + 8);
    outer->addWidget(grdReadings);

    // The new grid is handed back through the reference to the member. The buttons come without a
    // parent, so they are given to the box, which then owns them. Auto-default is off so that
    // Enter in a field does not press a list button.
    const auto listBox = [&](const char* title, TDataSource* source, TDBGrid*& grid, QList<QPushButton*> buttons) {
        auto* box = new QGroupBox(QString::fromUtf8(title), c);
        auto* h = new QHBoxLayout(box);
        grid = new TDBGrid(box);
        grid->SetDataSource(source);
        h->addWidget(grid, 1);
        auto* v = new QVBoxLayout();
        for (QPushButton* b : buttons) {
            b->setParent(box);
            b->setAutoDefault(false);
            v->addWidget(b);
        }
        v->addStretch();
        h->addLayout(v);
        return box;
    };
    const auto button = [](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnOmezeniVlozit = button("Vložit", "btnOmezeniVlozit");
    btnOmezeniOpravit = button("Opravit", "btnOmezeniOpravit");
    btnOmezeniVyjmout = button("Vyjmout", "btnOmezeniVyjmout");
    btnDodanoVlozit = button("Vložit", "btnDodanoVlozit");
    btnDodanoOpravit = button("Opravit", "btnDodanoOpravit");
    btnDodanoVyjmout = button("Vyjmout", "btnDodanoVyjmout");
    btnDodano = button("Dodáno", "btnDodano");
    auto* lists = new QHBoxLayout();
    lists->addWidget(listBox("Další omezení", module->DS_LtdProtOmezDat, grdOmezeni,
                             {btnOmezeniVlozit, btnOmezeniOpravit, btnOmezeniVyjmout}));
    lists->addWidget(listBox("S letadlem bylo dodáno", module->DS_LtdProtDod, grdDodano,
                             {btnDodanoVlozit, btnDodanoOpravit, btnDodanoVyjmout, btnDodano}));
    outer->addLayout(lists, 1);
    // The actions can raise, and an exception must not leave a Qt slot, hence RunShowingErrors.
    // The function is copied into the connection, so it stays valid after the constructor has
    // ended.
    const auto run = [this](QPushButton* b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [this, f] { RunShowingErrors(f); });
    };
    run(btnOmezeniVlozit, [this] { EditLimit(true); });
    run(btnOmezeniOpravit, [this] { EditLimit(false); });
    run(btnOmezeniVyjmout, [this] { DeleteCurrent(true); });
    run(btnDodanoVlozit, [this] { EditChecklist(true); });
    run(btnDodanoOpravit, [this] { EditChecklist(false); });
    run(btnDodanoVyjmout, [this] { DeleteCurrent(false); });
    run(btnDodano, [this] { Module->ToggleDelivered(); });
    connect(grdDodano, &QAbstractItemView::doubleClicked, this, [this] { RunShowingErrors([this] { Module->ToggleDelivered(); }); });
    connect(grdOmezeni, &QAbstractItemView::doubleClicked, this, [this] { RunShowingErrors([this] { EditLimit(false); }); });

    btnTisk = new QPushButton(QStringLiteral("Tisk"), Button1->parentWidget());
    btnTisk->setObjectName(QStringLiteral("btnTisk"));
    btnTisk->setAutoDefault(false);
    // "Tisk" goes right behind Button2. If Button2 is not directly in this layout, indexOf gives
    // -1 and the button lands at position 0.
    if (auto* l = qobject_cast<QBoxLayout*>(Button1->parentWidget()->layout()))
        l->insertWidget(l->indexOf(Button2) + 1, btnTisk);
    run(btnTisk, [this] { btnTiskClick(); });

    TTable& t = *module->T_LtdProt;
    // The module's data sources have AutoEdit off, so the header has to be put into edit
    // explicitly before the controls can change it.
    if (t.Active() && !t.IsEmpty() && t.State() == dsBrowse) t.Edit();
    LoadReadings();
    UpdateRightWing();
    dedtImatrikulace->setFocus();
    resize(900, 680);
}

// The grid owns the new items and drops the ones they replace. New items are editable by default,
// so UpdateRightWing has to follow each call. Typed readings that were not stored are lost, which
// is why btnTiskClick stores first.
void TLtdProtDlg::LoadReadings()
{
    TTable& n = *Module->T_LtdProtNal;
    for (int row = 0; row < grdReadings->rowCount(); ++row)
        for (int col = 0; col < grdReadings->columnCount(); ++col) {
            const QString column = ProtCellColumn(row, col);
            auto* item = new QTableWidgetItem();
            // A cell without a column is made inert, because StoreReadings would pass over
            // anything typed into it.
            if (column.isEmpty()) {
                item->setFlags(Qt::NoItemFlags);
                item->setBackground(palette().window());
            } else if (n.Active() && !n.IsEmpty()) {
                // A null reading leaves the cell empty instead of showing 0, and StoreReadings
                // turns an empty cell back into null. A value of 90 in a minutes cell becomes one
                // hour and thirty minutes.
                const TField& f = n.FieldByName(column);
                if (!f.IsNull())
                    item->setText(ProtIsMinutesCell(row, col) ? MinutesToTimeText(f.AsInteger()) : f.AsString());
            }
            if (ProtIsMinutesCell(row, col) || col == 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdReadings->setItem(row, col, item);
        }
}

// Needed after LoadReadings and after a change of type, as the new type can have another PocMotor.
// Without a header row the aircraft counts as having no second engine.
void TLtdProtDlg::UpdateRightWing()
{
    const TTable& t = *Module->T_LtdProt;
    const bool two = t.Active() && !t.IsEmpty() && t.FieldByName("PocMotor").AsInteger() > 1;
    for (int row = 4; row < 6; ++row)
        for (int col = 0; col < grdReadings->columnCount(); ++col)
            if (QTableWidgetItem* item = grdReadings->item(row, col)) {
                item->setFlags(two ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags);
                item->setBackground(two ? palette().base() : palette().window());
                // Emptying the cell also reaches the table: StoreReadings then clears the
                // right-hand columns, so a single-engine protocol keeps no readings of a second
                // engine.
                if (!two) item->setText(QString());
            }
}

// Fills the row buffer only; the Post comes later in StoreHeader. When a cell raises, the cells
// before it are already in the buffer and the row stays in edit, so the user can correct the text
// and store again.
void TLtdProtDlg::StoreReadings()
{
    TTable& n = *Module->T_LtdProtNal;
    if (!n.Active() || n.IsEmpty()) return;
    // Accepts hours alone or hours with one or two digits of minutes, such as 1250, 1250:30 or
    // -3:15. The minus is needed because an overrun limit has a negative remainder.
    static const QRegularExpression minutesText(QStringLiteral("^-?\\d+(:\\d{1,2})?$"));
    if (n.State() == dsBrowse) n.Edit();
    for (int row = 0; row < grdReadings->rowCount(); ++row)
        for (int col = 0; col < grdReadings->columnCount(); ++col) {
            const QString column = ProtCellColumn(row, col);
            QTableWidgetItem* item = grdReadings->item(row, col);
            if (column.isEmpty() || !item) continue;
            const QString text = item->text().trimmed();
            TField& f = n.FieldByName(column);
            if (text.isEmpty()) {
                f.Clear();
                continue;
            }
            const QString caption = grdReadings->verticalHeaderItem(row)->text() + QStringLiteral(" - ")
                                    + grdReadings->horizontalHeaderItem(col)->text();
            if (ProtIsMinutesCell(row, col)) {
                if (!minutesText.match(text).hasMatch()) {
                    // The cell is made current before the check raises, so the user is led to the
                    // text in question.
                    grdReadings->setCurrentCell(row, col);
                    CheckControlValue(grdReadings, caption, false, true);
                }
                // Whole hours get ":00" added: 1250 is read as 1250 hours, which is 75000 minutes.
                f.SetAsInteger(TimeTextToMinutes(text.contains(u':') ? text : text + QStringLiteral(":00")));
            } else if (f.DataType() == TFieldType::Integer) {
                // The conversion fails on letters and also on a number too large for int.
                bool ok = false;
                const int v = text.toInt(&ok);
                if (!ok) {
                    grdReadings->setCurrentCell(row, col);
                    CheckControlValue(grdReadings, caption, false, true);
                }
                f.SetAsInteger(v);
            } else {
                f.SetAsString(text);
            }
        }
}

// Nothing is posted here. If StoreReadings raises, the header texts are already in their fields,
// but neither OK nor "Tisk" goes on to the Post.
void TLtdProtDlg::StoreEdits()
{
    for (TDBEdit* e : findChildren<TDBEdit*>())
        if (e->DataLink().Field() && e->DataLink().IsModified()) e->DataLink().UpdateRecord();
    if (memTechStav->DataLink().IsModified()) memTechStav->DataLink().UpdateRecord();
    StoreReadings();
}

// A type is identified by Typ and TypVytvoreno together; its name and engine count are copied into
// the header, so the four fields have to change as one.
void TLtdProtDlg::btnTypClick()
{
    TTable& t = *Module->T_LtdProt;
    RunCodeListChooser<TSprTyp>(&t.Engine(), [&](TSprTyp& types) {
        // Index 0 with an empty name means that nothing was chosen, and the header stays as it is.
        if (types.SelectedIndex() == 0 && types.SelectedNazev().isEmpty()) return;
        if (t.State() == dsBrowse) t.Edit();
        t.FieldByName("Typ").SetAsInteger(types.SelectedIndex());
        t.FieldByName("TypVytvoreno").SetAsInteger(types.SelectedVytvoreno());
        // TypNazev holds 9 characters, so a longer name is cut.
        t.FieldByName("TypNazev").SetAsString(types.SelectedNazev().left(9));
        engine::Cursor q = t.Engine().GetDatabase(QStringLiteral("data")).Query(
            QStringLiteral("SELECT PocMotor FROM TypyLtd WHERE \"Index\" = :I AND Vytvoreno = :V"),
            {{QStringLiteral("I"), types.SelectedIndex()}, {QStringLiteral("V"), types.SelectedVytvoreno()}});
        // If the type is not found, the former engine count stays.
        if (q.Next()) t.FieldByName("PocMotor").SetValue(q.Value(0));
    });
    UpdateRightWing();
}

// The row is put into insert or edit before the dialog opens, and TProtRowDlg ends that state with
// Post or Cancel. The result of Execute is therefore not needed.
void TLtdProtDlg::EditLimit(bool insert)
{
    TTable& t = *Module->T_LtdProtOmezDat;
    if (insert) {
        t.Append();
        t.FieldByName("ProtId").SetAsInteger(Module->ProtId());
    } else {
        if (t.IsEmpty()) return;
        t.Edit();
    }
    TProtRowDlg dlg(this, QString::fromUtf8("Další omezení"), Module->DS_LtdProtOmezDat,
                    {{"Nazev", "Název omezení"}, {"Datum", "Datum"}}, nullptr);
    dlg.Execute();
}

void TLtdProtDlg::EditChecklist(bool insert)
{
    TTable& t = *Module->T_LtdProtDod;
    // InsertChecklistRow also numbers the row and ties it to the protocol, so both ways can share
    // the dialog below.
    if (insert) Module->InsertChecklistRow();
    else {
        if (t.IsEmpty()) return;
        t.Edit();
    }
    TProtRowDlg dlg(this, QString::fromUtf8("S letadlem bylo dodáno"), Module->DS_LtdProtDod,
                    {{"Nazev", "Název"}, {"PocJedn", "Ks"}}, "Dodano");
    dlg.Execute();
}

// Testing for an empty table first avoids asking about a row that is not there. The deletion takes
// effect at once, and DoCancel does not bring the row back.
void TLtdProtDlg::DeleteCurrent(bool limit)
{
    TTable& t = limit ? *Module->T_LtdProtOmezDat : *Module->T_LtdProtDod;
    if (t.IsEmpty() || !AskYesNo(QString::fromUtf8(SDeleteItemQuestion))) return;
    t.Delete();
}

void TLtdProtDlg::DoCommit()
{
    StoreEdits();
    Module->StoreHeader();
}

// Reverts the header and the readings only. After "Tisk" it goes back no further than the printed
// state, because printing posts both rows.
void TLtdProtDlg::DoCancel()
{
    for (TTable* t : {Module->T_LtdProt, Module->T_LtdProtNal})
        if (t->State() == dsEdit || t->State() == dsInsert) t->Cancel();
}

// PrintProtocol posts the header and puts it back into edit, so work can go on in the open dialog.
// It also refreshes the readings row, hence the grid is filled again.
void TLtdProtDlg::btnTiskClick()
{
    StoreEdits();
    Module->PrintProtocol();
    LoadReadings();
    UpdateRightWing();
}

void ShowHandOverProtocol(QWidget* parent, engine::Engine* engine, const QString& registration)
{
    TDM_LtdProt protocol;
    // The engine has to be set before Build, which picks its databases through it. Build raises on
    // an unknown registration, and then no dialog is created.
    protocol.Engine = engine;
    protocol.DM_FinEvCreate();
    protocol.Build(registration);
    // Both lambdas refer to the local module, so the task has to be over before this function
    // returns.
    RunTempAgendaTask(2, [parent, &protocol]() -> QWidget* { return new TLtdProtDlg(parent, &protocol); }, [&](QWidget& w) {
        static_cast<TLtdProtDlg&>(w).Execute();
    });
}

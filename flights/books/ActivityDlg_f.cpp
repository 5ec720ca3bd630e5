/*
 * Builds the flight form once for glider and motor books and wires its widgets to the rule
 * controller. Bound edits write their fields through DS_Master; SetDataModule creates the
 * controller and unbinds what the book kind lacks, and showEvent starts the rules and fills the
 * unbound controls. When the focus moves, eventFilter lets the edit commit first, Leave then runs
 * the rule, and UpdateStates refreshes the enabled states. OK is checked both in done and in
 * ValidateRecord. Closing the controller removes the hooks through which the module would call
 * back into this dialog.
 */
#include "flights/books/ActivityDlg_f.h"
#include "flights/books/Kniha_DM.h"
#include "accounts/accounts/KontoFlt_f.h"
#include "accounts/accounts/NabPilot_DM.h"
#include "accounts/persons/Organizace_DM.h"
#include "accounts/money/VlozPod_f.h"
#include "core/Databases.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "flights/common/CodeListChoice.h"
#include "flights/common/FlightTypes_f.h"
#include "flights/aircraft/LtdDlg_f.h"
#include "flights/books/MoKn_DM.h"
#include "flights/books/NabLtd_DM.h"
#include "flights/books/PlKn_DM.h"
#include "flights/common/RateTypes_f.h"
#include "framework/DBEditControls.h"
#include "framework/ModuleHooks.h"
#include "framework/drdbgrid.h"
#include "framework/GridColumns.h"
#include "framework/u_TPayments.h"
#include "platform/data/DBTables.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Guard.h"
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------

TValueRadioGroup::TValueRadioGroup(QWidget* parent, const QString& caption)
    : QWidget(parent), Link(std::make_unique<TFieldDataLink>())
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    Box = new QGroupBox(caption, this);
    // A layout constructed on the box installs itself there, which is why Box->layout() can be
    // used right away here and in AddItem.
    new QVBoxLayout(Box);
    Box->layout()->setContentsMargins(6, 2, 6, 2);
    Box->layout()->setSpacing(0);
    v->addWidget(Box);
    // Each change of the linked field redraws the buttons, so they follow a rule that writes the
    // field as well as a click.
    Link->OnDataChange = [this] { ShowValue(); };
}

TValueRadioGroup::~TValueRadioGroup() = default;

void TValueRadioGroup::AddItem(const QString& text, const QVariant& value)
{
    auto* b = new QRadioButton(text, Box);
    Box->layout()->addWidget(b);
    Items.append({b, value});
    connect(b, &QRadioButton::clicked, this, [this, value] {
        if (Showing) return;
        if (OnClick) OnClick(value);
        // The click has already checked the button. Showing the field again puts the old choice
        // back when OnClick did not store the new value, for instance because the record is not
        // being edited.
        ShowValue();
    });
    // An item may be added after the field is linked, so the new button is matched with the
    // current value at once.
    ShowValue();
}

void TValueRadioGroup::RemoveItem(const QVariant& value)
{
    for (int i = 0; i < Items.size(); ++i)
        if (Items[i].second == value) {
            // The button goes first, while its pointer is still in the list; deleting the widget
            // also takes it out of the layout. The loop ends there, since removing an entry shifts
            // the indexes behind it.
            delete Items[i].first;
            Items.removeAt(i);
            return;
        }
}

bool TValueRadioGroup::HasItem(const QVariant& value) const
{
    for (const auto& [b, v] : Items)
        if (v == value) return true;
    return false;
}

void TValueRadioGroup::SetDataSource(TDataSource* src) { Link->SetDataSource(src); }
void TValueRadioGroup::SetDataField(const QString& name) { Link->SetFieldName(name); }

// Tells what the buttons show, not what the field holds. With none checked the result is an
// invalid QVariant.
QVariant TValueRadioGroup::Value() const
{
    for (const auto& [b, v] : Items)
        if (b->isChecked()) return v;
    return {};
}

void TValueRadioGroup::ShowValue()
{
    Showing = true;
    TField* f = Link->Field();
    for (const auto& [b, v] : Items) {
        // An exclusive group does not let its checked button be switched off, so exclusivity is
        // lifted for the change. That allows a state with no button checked, for a null field or a
        // value without an item: PilotMod 2 shows nothing once item 2 has been removed.
        b->setAutoExclusive(false);
        // Compared as text, so one group serves number and letter fields alike: the item 4 matches
        // a PilotMod that reads "4", the item "N" a ZpusVzlet of "N".
        const bool on = f && !f->IsNull() && f->AsString() == v.toString();
        b->setChecked(on);
        b->setAutoExclusive(true);
    }
    Showing = false;
}

// ---------------------------------------------------------------------------------------

namespace {
// Chooser of the book's aircraft.
class TBookAircraftList : public TDM_NabLtd {
public:
    explicit TBookAircraftList(const QString& book) : Book(book) {}
    void DM_FinEvCreate() override
    {
        // The base sets the chooser up before the book is applied to it. The book comes through
        // the constructor because this method is called later, without arguments.
        TDM_NabLtd::DM_FinEvCreate();
        SetBook(Book);
    }
private:
    QString Book;
};

QLabel* ActivityCaption(QWidget* parent, const char* text)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    return l;
}
} // namespace

// No data module is known yet: controls are bound by field name to DS_Master, and every rule
// connected below has to cope with a null Ctl until SetDataModule has run.
TActivityDlg::TActivityDlg(QWidget* owner) : TDataDlg(owner)
{
    setObjectName(QStringLiteral("TActivityDlg"));
    dedtKey->SetDataField(QStringLiteral("CisDokl"));
    dedtKey->setMaximumWidth(120);
    ClientArea()->layout()->setAlignment(dedtKey, Qt::AlignLeft);
    // Relies on the base dialog laying its client area out as a grid. The key edit keeps its place
    // in it, and the scroll area takes row 1 over two columns with the spare height.
    auto* outer = qobject_cast<QGridLayout*>(ClientArea()->layout());
    auto* scroll = new QScrollArea(ClientArea());
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1, 0, 1, 2);
    outer->setRowStretch(1, 1);
    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* left = new QGridLayout;
    auto* right = new QGridLayout;
    columns->addLayout(left, 1);
    columns->addSpacing(10);
    columns->addLayout(right, 1);

    // A width of 0 means no limit, and put below then lets the edit fill its column.
    const auto edit = [&](const char* name, const char* field, int width = 0) {
        auto* e = new TDBEdit(body);
        e->setObjectName(QString::fromLatin1(name));
        e->SetDataSource(DS_Master);
        e->SetDataField(QString::fromLatin1(field));
        if (width) e->setMaximumWidth(width);
        return e;
    };
    // The width limits the inner edit alone; the button beside it keeps its own size. Rules are
    // attached to Edit() for the same reason: it is the inner edit that gets the focus.
    const auto button = [&](const char* name, const char* field, int width = 90) {
        auto* e = new tButtonDBEdit(body);
        e->setObjectName(QString::fromLatin1(name));
        e->SetDataSource(DS_Master);
        e->SetDataField(QString::fromLatin1(field));
        e->Edit()->setMaximumWidth(width);
        return e;
    };
    const auto text = [&](const char* field) {
        auto* t = new TDBText(body);
        t->SetDataSource(DS_Master);
        t->SetDataField(QString::fromLatin1(field));
        t->setMinimumWidth(120);
        return t;
    };
    const auto check = [&](const char* caption, const char* name, const char* field) {
        auto* c = new TDBCheckBox(body);
        c->setText(QString::fromUtf8(caption));
        c->setObjectName(QString::fromLatin1(name));
        c->SetDataSource(DS_Master);
        c->SetDataField(QString::fromLatin1(field));
        return c;
    };
    // Without a second widget a stretch fills the rest, so the first one stays at the left at its
    // own width.
    const auto pair = [&](QWidget* a, QWidget* b) {
        auto* w = new QWidget(body);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(a);
        if (b) h->addWidget(b, 1);
        else h->addStretch(1);
        return w;
    };
    int row = 0;
    // The row counter is passed by reference and moves on with each call, so the order of the
    // calls is the order on screen. A null caption leaves the first column empty.
    const auto put = [](QGridLayout* g, int& r, const char* caption, QWidget* w) {
        if (caption) g->addWidget(ActivityCaption(w->parentWidget(), caption), r, 0);
        // a short edit keeps its width at the left, its button beside it
        const bool compact = qobject_cast<tButtonDBEdit*>(w) || w->maximumWidth() < QWIDGETSIZE_MAX;
        g->addWidget(w, r++, 1, compact ? Qt::AlignLeft : Qt::Alignment());
    };

    // --- the flight ---
    bdedtDatum = button("bdedtDatum", "Datum");
    bdedtImatrikulace = button("bdedtImatrikulace", "Imatrikulace");
    lblTyp = new QLabel(body);
    lblTyp->setObjectName(QStringLiteral("lblTyp"));
    bdedt1Clen = button("bdedt1Clen", "Clen1", 60);
    dtxtClen1Ozn = text("Clen1Ozn");
    bdedt2Clen = button("bdedt2Clen", "Clen2", 60);
    dedtClen2Ozn = edit("dedtClen2Ozn", "Clen2Ozn");
    put(left, row, "Datum", bdedtDatum);
    put(left, row, "Imatrikulace", pair(bdedtImatrikulace, lblTyp));
    put(left, row, "1.člen posádky", pair(bdedt1Clen, dtxtClen1Ozn));
    put(left, row, "2.člen posádky", pair(bdedt2Clen, dedtClen2Ozn));

    drgPilotFunction = new TValueRadioGroup(body, QStringLiteral("Pilotní funkce"));
    drgPilotFunction->setObjectName(QStringLiteral("drgPilotFunction"));
    // The numbers are what PilotMod stores and the controller compares with its pf constants, so
    // they must not be renumbered to follow the screen order, in which 4 stands before 3.
    drgPilotFunction->AddItem(QStringLiteral("&Sólo"), 0);
    drgPilotFunction->AddItem(QStringLiteral("S &instruktorem"), 1);
    drgPilotFunction->AddItem(QStringLiteral("&Vícepilotní"), 2);
    drgPilotFunction->AddItem(QStringLiteral("S &examinátorem"), 4);
    drgPilotFunction->AddItem(QStringLiteral("Só&lo, Dvojí"), 3);
    drgPilotFunction->SetDataSource(DS_Master);
    drgPilotFunction->SetDataField(QStringLiteral("PilotMod"));
    drgZpVzlt = new TValueRadioGroup(body, QStringLiteral("Způsob vzletu"));
    drgZpVzlt->setObjectName(QStringLiteral("drgZpVzlt"));
    // The letters are stored in ZpusVzlet and tested by the controller: "N" opens the winch
    // operator, "M" the motor hours of a glider.
    drgZpVzlt->AddItem(QStringLiteral("&Aerovlek"), QStringLiteral("A"));
    drgZpVzlt->AddItem(QStringLiteral("&Naviják"), QStringLiteral("N"));
    drgZpVzlt->AddItem(QStringLiteral("&Motorový kluzák"), QStringLiteral("M"));
    drgZpVzlt->SetDataSource(DS_Master);
    drgZpVzlt->SetDataField(QStringLiteral("ZpusVzlet"));
    dchbVicepilotni = check("Vícepilotní", "dchbVicepilotni", "Vicepilotni");
    {
        auto* w = new QWidget(body);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(drgPilotFunction);
        h->addWidget(drgZpVzlt);
        h->addWidget(dchbVicepilotni, 0, Qt::AlignTop);
        left->addWidget(w, row++, 0, 1, 2);
    }
    bdedtUkol = button("bdedtUkol", "Ukol", 140);
    bdedtTypLetu = button("bdedtTypLetu", "TypLetu", 140);
    bdedtTypLetu2 = button("bdedtTypLetu2", "TypLetu2", 140);
    bdedtTypLetu3 = button("bdedtTypLetu3", "TypLetu3", 140);
    bdedtTypLetu4 = button("bdedtTypLetu4", "TypLetu4", 140);
    put(left, row, "Úkol", bdedtUkol);
    put(left, row, "Typ letu", bdedtTypLetu);
    put(left, row, "Typ letu 2", pair(bdedtTypLetu2, nullptr));
    put(left, row, "Typ letu 3", pair(bdedtTypLetu3, nullptr));
    put(left, row, "Typ letu 4", pair(bdedtTypLetu4, nullptr));
    dedtCasStartu = edit("dedtCasStartu", "CasStartu", 70);
    dedtCasPrist = edit("dedtCasPrist", "CasPrist", 70);
    dedtCasLetu = edit("dedtCasLetu", "CasLetu", 90);
    dedtPocStartu = edit("dedtPocStartu", "PocStartu", 70);
    dedtMotohodin = edit("dedtMotohodin", "PocMHod", 70);
    put(left, row, "Čas startu", dedtCasStartu);
    put(left, row, "Čas přist.", dedtCasPrist);
    put(left, row, "Čas letu", dedtCasLetu);
    put(left, row, "P.startů", dedtPocStartu);
    put(left, row, "Motohodin", dedtMotohodin);
    dedtMistVzletu = edit("dedtMistVzletu", "MistVzletu", 70);
    dedtMistPrist = edit("dedtMistPrist", "MistPrist", 70);
    dedtTrat = edit("dedtTrat", "Trat");
    dedtPocetKM = edit("dedtPocetKM", "PocetKM", 90);
    put(left, row, "Míst.vzletu", dedtMistVzletu);
    put(left, row, "Míst.přistání", dedtMistPrist);
    put(left, row, "Trať", dedtTrat);
    put(left, row, "Počet KM", dedtPocetKM);
    const auto duration = [&](TDBCheckBox* box, TDBEdit* e, const char* caption) {
        auto* w = new QWidget(body);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(box);
        h->addWidget(new QLabel(QString::fromUtf8(caption), w));
        h->addWidget(e);
        h->addStretch(1);
        left->addWidget(w, row++, 0, 1, 2);
    };
    dchbAkrobLet = check("Akrobat. let", "dchbAkrobLet", "AkrobLet");
    dedtAkrobDoba = edit("dedtAkrobDoba", "AkrobDoba", 90);
    dchbNocniLet = check("Noční let", "dchbNocniLet", "NocniLet");
    dedtNocniDoba = edit("dedtNocniDoba", "NocniDoba", 90);
    dchbPristroje = check("Podle přístrojů", "dchbPristroje", "Pristroje");
    dedtPristrojeDoba = edit("dedtPristrojeDoba", "PristrojeDoba", 90);
    dchbIFR = check("IFR", "dchbIFR", "IFR");
    dedtIFRDoba = edit("dedtIFRDoba", "IFRDoba", 90);
    duration(dchbAkrobLet, dedtAkrobDoba, "v délce");
    duration(dchbNocniLet, dedtNocniDoba, "v délce");
    duration(dchbPristroje, dedtPristrojeDoba, "v délce");
    duration(dchbIFR, dedtIFRDoba, "V délce");
    chSummaryFlight = new QCheckBox(QStringLiteral("Souhrnný nálet"), body);
    chSummaryFlight->setObjectName(QStringLiteral("chSummaryFlight"));
    left->addWidget(chSummaryFlight, row++, 0, 1, 2);
    bdedtKonto = button("bdedtKonto", "ProvedenoVOrg", 60);
    dtxtKontoOzn = text("ProvedenoVOrgOzn");
    dtxtVytvoreno = text("VytvorenoVOrg");
    dedtExtCisDokl = edit("dedtExtCisDokl", "ExtCisDokl", 110);
    put(left, row, "Let proveden v organizaci", pair(bdedtKonto, dtxtKontoOzn));
    put(left, row, "Vytvořeno v organizaci", dtxtVytvoreno);
    put(left, row, "Externí číslo dokladu", pair(dedtExtCisDokl, nullptr));
    frmRelation = new TAeroRelationFrame(body);
    put(left, row, "Vztah k letadlu", frmRelation);
    left->setRowStretch(row, 1);

    // --- price, payers, invoicing, links, rental ---
    row = 0;
    grpRate = new QGroupBox(QStringLiteral("Sazba"), body);
    grpRate->setObjectName(QStringLiteral("grpRate"));
    // The helpers create controls with body as parent; adding them to this layout moves them into
    // the group. Disabling grpRate in UpdateStates therefore closes the whole rate block in one
    // step.
    auto* rate = new QGridLayout(grpRate);
    int r = 0;
    bdedtSazba = button("bdedtSazba", "Sazba", 40);
    dtxtSazNazev = text("SazNazev");
    put(rate, r, "Sazba ", pair(bdedtSazba, dtxtSazNazev));
    dedtSazLetH = edit("dedtSazLetH", "SazLetH", 100);
    dedtSazStart = edit("dedtSazStart", "SazStart", 100);
    dedtSazMotH = edit("dedtSazMotH", "SazMotH", 100);
    dedtSazNavijak = edit("dedtSazNavijak", "SazNavijak", 100);
    dedtSazInstrHod = edit("dedtSazInstrHod", "SazInstrHod", 100);
    dedtSazInstrStart = edit("dedtSazInstrStart", "SazInstrStart", 100);
    bdedtIndxZaInstr = button("bdedtIndxZaInstr", "IndxZaInstr", 60);
    put(rate, r, "Za let. h.", dedtSazLetH);
    put(rate, r, "Za start", dedtSazStart);
    put(rate, r, "Za mot. h.", dedtSazMotH);
    put(rate, r, "Za naviják", dedtSazNavijak);
    put(rate, r, "Za let. h. instr.", dedtSazInstrHod);
    put(rate, r, "Za start instr.", dedtSazInstrStart);
    put(rate, r, "Konto instruktora", pair(bdedtIndxZaInstr, text("IndxZaInstrOzn")));
    right->addWidget(grpRate, row++, 0, 1, 2);
    dedtNavijak = button("dedtNavijak", "IndxZaNavijak", 60);
    // Left unbound here, because the operator's name is shown for a glider book only;
    // SetDataModule links it there.
    dtxtNavijakOzn = new TDBText(body);
    put(right, row, "Úhrada za naviják na konto:", pair(dedtNavijak, dtxtNavijakOzn));
    dedtCena = edit("dedtCena", "Cena", 110);
    dedtDPH = edit("dedtDPH", "DPH", 110);
    dedtCenaBezDPH = edit("dedtCenaBezDPH", "CenabezDPH", 110);
    dedtDPH->setReadOnly(true);
    dedtCenaBezDPH->setReadOnly(true);
    put(right, row, "Cena letu", dedtCena);
    put(right, row, "DPH", dedtDPH);
    put(right, row, "Cena bez DPH", dedtCenaBezDPH);
    right->addWidget(ActivityCaption(body, "Úhrada"), row++, 0, 1, 2);
    dgrUhrady = new TDrawDBGrid(body);
    dgrUhrady->setObjectName(QStringLiteral("dgrUhrady"));
    // Payments are not typed into the grid. They change through the three buttons below, which
    // post the new flight first and use the payment dialog.
    dgrUhrady->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgrUhrady->horizontalHeader()->setStretchLastSection(true);
    dgrUhrady->setMinimumHeight(90);
    right->addWidget(dgrUhrady, row++, 0, 1, 2);
    {
        auto* w = new QWidget(body);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        btnInsertPmt = new QPushButton(QStringLiteral("Vložit"), w);
        btnEditPmt = new QPushButton(QStringLiteral("Opravit"), w);
        btnDeletePmt = new QPushButton(QStringLiteral("Vyjmout"), w);
        for (QPushButton* b : {btnInsertPmt, btnEditPmt, btnDeletePmt}) {
            // In a dialog an auto-default button can take the Enter key over from OK, so that is
            // switched off for the buttons inside the form.
            b->setAutoDefault(false);
            h->addWidget(b);
        }
        h->addStretch(1);
        right->addWidget(w, row++, 0, 1, 2);
    }
    dchbFakturace = check("Fakturace", "dchbFakturace", "Fakturace");
    dedtCisFakt = edit("dedtCisFakt", "CisFakt", 110);
    put(right, row, nullptr, pair(dchbFakturace, nullptr));
    put(right, row, "Čís. faktury", dedtCisFakt);
    dchbVDanDokl = check("Vn.daň.dok.", "dchbVDanDokl", "VDanDokl");
    dchbTisk = check("Tisk v knize", "dchbTisk", "Tisk");
    dchbEvidencni = check("V evidenci firmy", "dchbEvidencni", "Evidencni");
    {
        auto* w = new QWidget(body);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        for (QWidget* c : std::initializer_list<QWidget*>{dchbVDanDokl, dchbTisk, dchbEvidencni}) h->addWidget(c);
        h->addStretch(1);
        right->addWidget(w, row++, 0, 1, 2);
    }
    dmemPoznamka = new TDBMemo(body);
    dmemPoznamka->setObjectName(QStringLiteral("dmemPoznamka"));
    dmemPoznamka->SetDataSource(DS_Master);
    dmemPoznamka->SetDataField(QStringLiteral("Poznamka"));
    dmemPoznamka->setMaximumHeight(48);
    put(right, row, "Poznámka", dmemPoznamka);
    // A plain edit, since the number of the linked flight is no field of this record: ShowLinks
    // fills it, and its modified flag tells whether a typed number still has to go to the
    // controller.
    edtCisDoklVlek = new QLineEdit(body);
    edtCisDoklVlek->setObjectName(QStringLiteral("edtCisDoklVlek"));
    edtCisDoklVlek->setMaximumWidth(110);
    btnVlek = new QPushButton(QStringLiteral("Otevřít"), body);
    btnVlek->setAutoDefault(false);
    put(right, row, "Číslo dokl. vleku/vlečné", pair(edtCisDoklVlek, btnVlek));
    edtCisDoklVysadek = new QLineEdit(body);
    edtCisDoklVysadek->setObjectName(QStringLiteral("edtCisDoklVysadek"));
    edtCisDoklVysadek->setMaximumWidth(110);
    btnVysadek = new QPushButton(QStringLiteral("Otevřít"), body);
    btnVysadek->setAutoDefault(false);
    put(right, row, "Číslo dokl. výsadku", pair(edtCisDoklVysadek, btnVysadek));

    grpRental = new QGroupBox(QStringLiteral("Pronájem"), body);
    grpRental->setObjectName(QStringLiteral("grpRental"));
    auto* rental = new QGridLayout(grpRental);
    r = 0;
    dchbPronajem = check("Pronájem", "dchbPronajem", "Pronajem");
    dtxtPronajim = text("Pronajim");
    dtxtPronDruh = text("PronDruh");
    // The list of rates is attached in SetDataModule, because its query belongs to the book.
    dlucmbPronSaz = new TDBLookupComboBox(grpRental);
    dlucmbPronSaz->setObjectName(QStringLiteral("dlucmbPronSaz"));
    dlucmbPronSaz->SetDataSource(DS_Master);
    dlucmbPronSaz->SetDataField(QStringLiteral("PronSaz"));
    dedtPronHod = edit("dedtPronHod", "PronHod", 100);
    dedtPronStart = edit("dedtPronStart", "PronStart", 100);
    dedtPronCena = edit("dedtPronCena", "PronCena", 100);
    dchbPronDPHSport = check("DPH za sportovní činnost", "dchbPronDPHSport", "PronDPHSport");
    rental->addWidget(dchbPronajem, r++, 0, 1, 2);
    put(rental, r, "Pronajímatel", dtxtPronajim);
    put(rental, r, "Druh pronájmu", dtxtPronDruh);
    put(rental, r, "Sazba pronájmu", dlucmbPronSaz);
    put(rental, r, "Za hodinu", dedtPronHod);
    put(rental, r, "Za start", dedtPronStart);
    put(rental, r, "Cena pronájmu", dedtPronCena);
    rental->addWidget(dchbPronDPHSport, r++, 0, 1, 2);
    right->addWidget(grpRental, row++, 0, 1, 2);
    right->setRowStretch(row, 1);
    resize(980, 760);

    // --- rules ---
    const auto withCtl = [this](auto f) {
        return [this, f] {
            if (Ctl) f();
        };
    };
    // Whichever of the three times is left, all three texts go along, because the missing one is
    // worked out from the other two.
    OnLeave(dedtCasStartu, withCtl([this] { Ctl->TimesLeft(dedtCasStartu->text(), dedtCasPrist->text(), dedtCasLetu->text()); }));
    OnLeave(dedtCasPrist, withCtl([this] { Ctl->TimesLeft(dedtCasStartu->text(), dedtCasPrist->text(), dedtCasLetu->text()); }));
    OnLeave(dedtCasLetu, withCtl([this] { Ctl->TimesLeft(dedtCasStartu->text(), dedtCasPrist->text(), dedtCasLetu->text()); }));
    for (QWidget* e : std::initializer_list<QWidget*>{dedtPocStartu, dedtMotohodin, dedtSazLetH, dedtSazStart, dedtSazMotH,
                                                       dedtSazNavijak, dedtSazInstrHod, dedtSazInstrStart})
        OnLeave(e, withCtl([this] { Ctl->PriceFactorLeft(); }));
    OnLeave(bdedt1Clen->Edit(), withCtl([this] { Ctl->Member1Left(); }));
    OnEnter(bdedt2Clen->Edit(), withCtl([this] { Ctl->Member2Entered(); }));
    OnLeave(bdedt2Clen->Edit(), withCtl([this] { Ctl->Member2Left(); }));
    // textEdited reports typing and not texts set by the program, so loading a record or a
    // chooser's setText does not change the pilot function.
    connect(bdedt2Clen->Edit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        RunShowingErrors([&] { if (Ctl && isVisible()) Ctl->Member2Changed(t); });
        UpdateStates();
    });
    connect(dedtClen2Ozn, &QLineEdit::textEdited, this, [this](const QString& t) {
        RunShowingErrors([&] { if (Ctl && isVisible()) Ctl->Member2NameChanged(t); });
        UpdateStates();
    });
    OnEnter(bdedtImatrikulace->Edit(), withCtl([this] { Ctl->RegistrationEntered(); }));
    // The type label is read after the rule has accepted the registration; a refused one throws
    // before this and the label keeps the old type.
    OnLeave(bdedtImatrikulace->Edit(), withCtl([this] {
        Ctl->RegistrationLeft();
        lblTyp->setText(Book->AircraftTypeName());
    }));
    // Cleared on entry so that the flag speaks of this visit alone. On leaving it is handed to
    // RateLeft, where it decides whether a stored flight has its rate loaded again, and is cleared
    // after that.
    OnEnter(bdedtSazba->Edit(), [this] { bdedtSazba->HasChanged = false; });
    OnLeave(bdedtSazba->Edit(), withCtl([this] {
        Ctl->RateLeft(bdedtSazba->HasChanged);
        bdedtSazba->HasChanged = false;
    }));
    OnLeave(dedtNavijak->Edit(), withCtl([this] { Ctl->WinchOperatorLeft(); }));
    OnLeave(bdedtTypLetu->Edit(), withCtl([this] { Ctl->FlightTypeLeft(); }));
    OnEnter(edtCisDoklVlek, withCtl([this] { Ctl->TowNumberEntered(); }));
    OnLeave(edtCisDoklVlek, withCtl([this] {
        // The flag is cleared after the call: if the number is refused, the exception leaves it
        // set and ValidateRecord hands the number over again at OK.
        if (edtCisDoklVlek->isModified()) Ctl->TowNumberChanged(edtCisDoklVlek->text());
        edtCisDoklVlek->setModified(false);
    }));
    // While a drop number is being typed OK is not the default button, so Enter does not close the
    // dialog; leaving the edit gives OK its role back.
    OnEnter(edtCisDoklVysadek, [this] { btnOK->setDefault(false); });
    OnLeave(edtCisDoklVysadek, withCtl([this] {
        btnOK->setDefault(true);
        if (edtCisDoklVysadek->isModified()) {
            edtCisDoklVysadek->setModified(false);
            // The typed number has to reach the module before DropNumberLeft, which posts the link
            // and then applies the rules for a flight carrying a drop.
            Ctl->DropNumberTyped(edtCisDoklVysadek->text());
        }
        Ctl->DropNumberLeft();
    }));
    // A click on a function counts as choosing and leaving at once, so the price and instructor
    // account follow immediately. UpdateStates stands outside the guarded part, to refresh the
    // controls after a refused rule too.
    drgPilotFunction->OnClick = [this](const QVariant& v) {
        RunShowingErrors([&] {
            if (!Ctl) return;
            Ctl->SetPilotFunction(v.toInt());
            Ctl->PilotFunctionLeft();
        });
        UpdateStates();
    };
    drgZpVzlt->OnClick = [this](const QVariant& v) {
        RunShowingErrors([&] { if (Ctl) Ctl->LaunchClicked(v.toString()); });
        UpdateStates();
    };
    // The clicked signal comes from the user, not from setChecked, so a box that merely shows
    // another record does not fill or erase a duration.
    const auto box = [this](TDBCheckBox* c, const char* field) {
        connect(c, &QCheckBox::clicked, this, [this, field](bool on) {
            RunShowingErrors([&] { if (Ctl) Ctl->DurationBoxClicked(field, on); });
            UpdateStates();
        });
    };
    box(dchbAkrobLet, "AkrobLet");
    box(dchbNocniLet, "NocniLet");
    box(dchbPristroje, "Pristroje");
    box(dchbIFR, "IFR");
    connect(dchbFakturace, &QCheckBox::clicked, this, [this](bool on) {
        RunShowingErrors([&] { if (Ctl) Ctl->InvoicingClicked(on); });
        UpdateStates();
    });
    connect(chSummaryFlight, &QCheckBox::clicked, this, [this](bool on) {
        RunShowingErrors([&] { if (Ctl) Ctl->SummaryClicked(on); });
        UpdateStates();
    });
    connect(dchbPronajem, &QCheckBox::clicked, this, [this](bool on) {
        RunShowingErrors([&] { if (Ctl) Ctl->RentalClicked(on); });
        UpdateStates();
    });
    // activated is sent for a choice made by the user, so a list that follows the record does not
    // fetch the lease prices again.
    connect(dlucmbPronSaz, qOverload<int>(&QComboBox::activated), this, [this] {
        RunShowingErrors([&] { if (Ctl) Ctl->LeaseRateChosen(); });
    });
    connect(btnInsertPmt, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnInsertPmtClick(); }); UpdateStates(); });
    connect(btnEditPmt, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnEditPmtClick(); }); UpdateStates(); });
    connect(btnDeletePmt, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnDeletePmtClick(); }); UpdateStates(); });
    connect(btnVlek, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnVlekClick(); }); });
    connect(btnVysadek, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnVysadekClick(); }); });

    // choosers
    bdedt1Clen->OnButtonClick = [this](tButtonDBEdit& e) { ChooseAccount(&e, 0); };
    bdedt2Clen->OnButtonClick = [this](tButtonDBEdit& e) { ChooseAccount(&e, 0); };
    bdedtIndxZaInstr->OnButtonClick = [this](tButtonDBEdit& e) { ChooseAccount(&e, 0); };
    dedtNavijak->OnButtonClick = [this](tButtonDBEdit& e) { ChooseAccount(&e, 0); };
    bdedtImatrikulace->OnButtonClick = [this](tButtonDBEdit& e) { ChooseAccount(&e, 1); };
    bdedtKonto->OnButtonClick = [this](tButtonDBEdit& e) { ChooseAccount(&e, 2); };
    bdedtSazba->OnButtonClick = [this](tButtonDBEdit& e) { ChooseCode<TSprSaz>(&e, "Oznaceni"); };
    bdedtUkol->OnButtonClick = [this](tButtonDBEdit& e) { ChooseCode<TSprUkol>(&e, "Ukol"); };
    bdedtTypLetu->OnButtonClick = [this](tButtonDBEdit& e) { ChooseCode<TSprTypyLetu>(&e, "Typ"); };
    for (tButtonDBEdit* e : {bdedtTypLetu2, bdedtTypLetu3, bdedtTypLetu4})
        e->OnButtonClick = [this](tButtonDBEdit& x) { ChooseCode<TSprDalsiTypyLetu>(&x, "Typ"); };
    // the flight's date becomes the working date (the date that completes typed dates)
    bdedtDatum->Button()->setToolTip(QStringLiteral("Nastavit pracovní datum na datum letu"));
    bdedtDatum->OnButtonClick = [this](tButtonDBEdit& e) {
        RunShowingErrors([&] {
            if (!Book) return;
            // a refused date is reported once by the edit, the focus back there
            if (!e.Edit()->Commit()) return;
            TField& d = Book->T_Master->FieldByName("Datum");
            if (d.IsNull()) return;
            Book->SetWorkingDate(d.AsDate());
            ShowInfo(QString::fromUtf8(SWorkingDateFromFlight).arg(d.AsDate().toString(QStringLiteral("d.M.yyyy"))));
        });
    };
}

// Covers a dialog destroyed without passing through done. Close calls into the book, so the module
// has to outlive the dialog.
TActivityDlg::~TActivityDlg()
{
    if (Ctl) Ctl->Close();
}

// Kept in the dialog and in the controller, so it may be called before or after SetDataModule,
// which copies the stored value.
void TActivityDlg::SetNested(bool nested)
{
    Nested = nested;
    if (Ctl) Ctl->Nested = nested;
}

void TActivityDlg::OnLeave(QWidget* edit, std::function<void()> rule)
{
    // One rule per widget: a second call for the same edit replaces the first. An edit may have
    // both an enter and a leave rule, since installing the filter twice still delivers each event
    // once.
    LeaveRules.insert(edit, std::move(rule));
    edit->installEventFilter(this);
}

void TActivityDlg::OnEnter(QWidget* edit, std::function<void()> rule)
{
    EnterRules.insert(edit, std::move(rule));
    edit->installEventFilter(this);
}

bool TActivityDlg::eventFilter(QObject* o, QEvent* e)
{
    // Enter rules do not look at InLeave, so they also run when Leave puts the focus back, and the
    // entry values are then taken anew.
    if (e->type() == QEvent::FocusIn && EnterRules.contains(o) && Ctl && !Ctl->Closing) {
        RunShowingErrors(EnterRules.value(o));
        UpdateStates();
    } else if (e->type() == QEvent::FocusOut && LeaveRules.contains(o) && !InLeave && Ctl && !Ctl->Closing
               && isVisible()) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // a message box or a pop-up took the focus: the user has not left the field
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return TDataDlg::eventFilter(o, e);
        auto* edit = qobject_cast<QWidget*>(o);
        // "Zpět" leaves whatever the field holds: the edit drops the change, no rule runs
        if (const QWidget* to = QApplication::focusWidget(); to && to->property(GivesUpEditsProperty).toBool())
            return TDataDlg::eventFilter(o, e);
        // the edit takes its value first (a refusal is its one message), then the rule
        InLeave = true;
        // The focus-out is delivered to the edit here, ahead of time. It passes through this
        // filter again, where InLeave keeps the rule from starting twice.
        QCoreApplication::sendEvent(o, e);
        InLeave = false;
        auto* db = qobject_cast<TDBEdit*>(edit);
        // A bound edit still marked modified has not got its value into the field, so the rule
        // would work with the old one and is skipped. The plain link edits have no such mark and
        // their rule runs each time.
        if (!db || !db->DataLink().IsModified()) Leave(edit, LeaveRules.value(o));
        // The edit has already had this event above; returning true keeps it from being handled a
        // second time.
        return true;
    }
    return TDataDlg::eventFilter(o, e);
}

void TActivityDlg::Leave(QWidget* edit, const std::function<void()>& rule)
{
    // Set for the whole rule, so that a message box or a change of focus inside it does not set
    // off another leave rule.
    InLeave = true;
    try {
        rule();
    } catch (const EAbort&) {
    } catch (const std::exception& ex) {
        // a rule that posts the new flight early may meet a number taken meanwhile: then
        // the number is corrected, the left field keeps its value
        QWidget* back = edit;
        if (ReportKeyClash(ex)) back = dedtKey;
        else ShowError(ExceptionMessage(ex));
        // the refused value is corrected where it was typed; the field left meanwhile
        // runs no rule of its own on the way back
        QTimer::singleShot(0, back, [this, back] {
            InLeave = true;
            back->setFocus();
            InLeave = false;
        });
    }
    InLeave = false;
    UpdateStates();
}

void TActivityDlg::SetDataModule(TDM_Main* module)
{
    TDataDlg::SetDataModule(module);
    Book = qobject_cast<TDM_Kniha*>(module);
    // A module that is not a flight book gets no controller, and the connected rules stay idle.
    if (!Book) return;
    Ctl = std::make_unique<TActivityCtl>(*Book);
    // Carries over a SetNested call made before the module was known.
    Ctl->Nested = Nested;
    const bool glider = Book->IsGliderBook();
    SetCaption();
    if (glider) {
        drgPilotFunction->RemoveItem(2);
        dchbVicepilotni->hide();
        // An empty field name unbinds the controls of fields used by the other kind of book; they
        // are also disabled, and UpdateStates leaves them that way by asking for the kind of book
        // first.
        dchbIFR->SetDataField(QString());
        dedtIFRDoba->SetDataField(QString());
        dchbIFR->setEnabled(false);
        dedtIFRDoba->setEnabled(false);
        edtCisDoklVysadek->setEnabled(false);
        dtxtNavijakOzn->SetDataSource(DS_Master);
        dtxtNavijakOzn->SetDataField(QStringLiteral("IndxZaNavijakOzn"));
    } else {
        drgZpVzlt->SetDataField(QString());
        drgZpVzlt->setEnabled(false);
        dedtSazNavijak->SetDataField(QString());
        dedtSazNavijak->setEnabled(false);
        dedtNavijak->SetDataField(QString());
        dedtNavijak->setEnabled(false);
    }
    dgrUhrady->SetDataSource(Book->DS_Payments);
    StretchColumn(*dgrUhrady, QStringLiteral("Oznaceni"));
    frmRelation->SetDataSource(DS_Master);
    // The rental is looked up by its name: Nazev is both the key stored in PronSaz and the text
    // shown. The data source has the dialog as its parent and goes with it.
    dlucmbPronSaz->SetListSource(new TDataSource(this, Book->Q_Pronajim), QStringLiteral("Nazev"), QStringLiteral("Nazev"));
}

void TActivityDlg::showEvent(QShowEvent* e)
{
    TDataDlg::showEvent(e);
    if (!Ctl) return;
    SetCaption();
    // Runs before the controls are filled below, so they show the record with a proposed launch
    // already in it.
    RunShowingErrors([this] { Ctl->Show(); });
    // A rule may post a new flight long before OK. From that moment the document number is fixed,
    // so its edit is locked as soon as a post succeeds.
    Book->SetAfterPostEvent([this](TDataSet&) { SetKeyEnabled(false); });
    // This box has no field of its own; it is loaded by hand here and stored through
    // SummaryClicked.
    chSummaryFlight->setChecked(Book->T_Master->FieldByName("Souhrn").AsString() == QLatin1String("T"));
    lblTyp->setText(Book->AircraftTypeName());
    ShowLinks();
    UpdateStates();
    bdedtDatum->Edit()->setFocus();
}

// The caption names the book only, for a new flight and a stored one alike.
void TActivityDlg::SetCaption()
{
    setWindowTitle(Book->IsGliderBook() ? QStringLiteral("Vložení letu kluzáku") : QStringLiteral("Vložení letu letounu"));
}

void TActivityDlg::ShowLinks()
{
    if (!Ctl) return;
    edtCisDoklVlek->setText(Ctl->TowNumber());
    edtCisDoklVlek->setModified(false);
    edtCisDoklVysadek->setText(Ctl->DropNumber());
}

// Derives the states from the record each time instead of tracking changes, so it can be called
// after any rule, in any order. It needs an active master, as the questions to the controller read
// its fields.
void TActivityDlg::UpdateStates()
{
    if (!Ctl || !Book || !Book->T_Master->Active()) return;
    const bool elsewhere = Ctl->PerformedElsewhere();
    const bool rates = Ctl->RateBlockEnabled();
    drgPilotFunction->setEnabled(Ctl->PilotFunctionEnabled());
    if (!Ctl->Glider()) dchbVicepilotni->setEnabled(Ctl->MultiPilotEnabled());
    dedtMotohodin->setEnabled(Ctl->MotorHoursEditable());
    if (Ctl->Glider()) dedtNavijak->setEnabled(Ctl->WinchOperatorEnabled());
    grpRate->setEnabled(rates);
    // The payment buttons lie outside grpRate and are closed separately, by the same condition.
    for (QPushButton* b : {btnInsertPmt, btnEditPmt, btnDeletePmt}) b->setEnabled(rates);
    dedtCisFakt->setEnabled(Ctl->InvoiceNumberEnabled());
    const bool rental = Ctl->RentalPanelEnabled();
    for (QWidget* w : std::initializer_list<QWidget*>{dlucmbPronSaz, dchbPronDPHSport}) w->setEnabled(rental);
    // Example: a rented flight of the own book lets the user pick the lease rate while hour, start
    // and price figures stay closed; for a rented flight performed elsewhere they are open to
    // typing.
    for (QWidget* w : std::initializer_list<QWidget*>{dedtPronHod, dedtPronStart, dedtPronCena}) w->setEnabled(rental && elsewhere);
    // Without a lease offer for the aircraft there is nothing to rent, so the box cannot be
    // switched on.
    dchbPronajem->setEnabled(Book->Q_Pronajim->Active() && !Book->Q_Pronajim->IsEmpty());
    for (QWidget* w : std::initializer_list<QWidget*>{bdedt1Clen, bdedt2Clen, bdedtTypLetu, bdedtTypLetu2, bdedtTypLetu3,
                                                       bdedtTypLetu4, dchbVDanDokl, dchbFakturace, dchbTisk, dchbEvidencni,
                                                       dmemPoznamka, edtCisDoklVlek})
        w->setEnabled(!elsewhere);
    // For a flight performed elsewhere member 2 is typed as a name; otherwise the name just shows
    // whose number stands in Clen2.
    dedtClen2Ozn->setReadOnly(!elsewhere);
    dedtExtCisDokl->setEnabled(elsewhere);
    if (!Ctl->Glider()) {
        // A year's database may lack the drop table, and a drop number could not be linked there.
        const bool dropTable = Book->ModuleDatabase().TableExists(QStringLiteral("Vysadek"));
        edtCisDoklVysadek->setEnabled(dropTable && !elsewhere);
    }
    const bool summary = chSummaryFlight->isChecked();
    // A summary of several flights has no single take-off or landing, so just the total flight
    // time is entered.
    dedtCasStartu->setEnabled(!summary);
    dedtCasPrist->setEnabled(!summary);
    // The duration follows its box twice over: it is open when the box itself is enabled and
    // checked.
    const auto boxed = [](TDBCheckBox* c, TDBEdit* e) { e->setEnabled(c->isEnabled() && c->isChecked()); };
    boxed(dchbAkrobLet, dedtAkrobDoba);
    boxed(dchbNocniLet, dedtNocniDoba);
    boxed(dchbPristroje, dedtPristrojeDoba);
    if (!Ctl->Glider()) boxed(dchbIFR, dedtIFRDoba);
    btnVlek->setEnabled(Ctl->TowButtonEnabled());
    btnVysadek->setEnabled(Ctl->DropButtonEnabled());
}

void TActivityDlg::FocusField(const QString& field)
{
    if (field.isEmpty() || !Book) return;
    // The drop number sits in an unbound edit that a search by field would not find, so its name
    // is translated by hand. An empty name leaves the focus where it is.
    if (field == QLatin1String("CisDoklPaKn")) {
        edtCisDoklVysadek->setFocus();
        return;
    }
    if (QWidget* w = ControlOfField(Book->T_Master->FindField(field))) w->setFocus();
}

void TActivityDlg::ValidateRecord()
{
    TDataDlg::ValidateRecord();
    if (!Ctl) return;
    QString focus;
    try {
        // OK can be reached with the focus still in the tow edit, before its leave rule has run,
        // so a typed number is handed over here ahead of the link checks.
        if (edtCisDoklVlek->isModified()) {
            Ctl->TowNumberChanged(edtCisDoklVlek->text());
            edtCisDoklVlek->setModified(false);
        }
        if (!Ctl->Validate(focus)) {
            FocusField(focus);
            // A false result means the user stops the OK without a message; the abort carries that
            // out and the handler below lets it pass, the focus having been set already.
            throw EAbort();
        }
    } catch (const EAbort&) {
        throw;
    } catch (...) {
        // The controller fills in focus before it throws, so the name is valid here; the exception
        // goes on to the caller, which reports it.
        FocusField(focus);
        throw;
    }
}

void TActivityDlg::done(int r)
{
    if (r == Accepted && Ctl) {
        // the before-post check tells which edit to correct
        try {
            QString focus;
            Ctl->PrePostCheck(focus);
        } catch (const std::exception& e) {
            ShowError(ExceptionMessage(e));
            QString focus;
            // The first focus is out of scope in the handler, so the check is repeated just to
            // learn the field; its exception has been shown already and is swallowed. The return
            // keeps the dialog open.
            try { Ctl->PrePostCheck(focus); } catch (...) {}
            FocusField(focus);
            return;
        }
    }
    // When giving up, the rules stop before the base class ends the edit, so the before-post check
    // cannot get in the way. After OK they stop last, and only if the dialog really closed: a
    // refused OK leaves it open with its rules working.
    if (r != Accepted && Ctl) Ctl->Close();
    TDataDlg::done(r);
    if (r == Accepted && Ctl && ClosedByOK()) Ctl->Close();
}

// Kind 0 lists pilots, 1 the aircraft of this book, 2 organisations; the index chosen goes into
// the edit that asked.
void TActivityDlg::ChooseAccount(tButtonDBEdit* edit, int kind)
{
    RunShowingErrors([&] {
        if (!Book || !Ctl->Editing()) return;
        std::unique_ptr<TDM_NabKont> list;
        if (kind == 1) list = std::make_unique<TBookAircraftList>(Book->AircraftChooser()->Book());
        else if (kind == 2) list = std::make_unique<TDM_NabOrganizace>();
        else list = std::make_unique<TDM_NabPilot>();
        const QString index = ChooseAccountIndex(Book, this, std::move(list));
        if (index.isEmpty()) return;
        // Imitates typing: the record is put into edit, the text set, and the link marked as
        // changed, because setText alone would not tell the link of a new value.
        edit->Edit()->DataLink().Edit();
        edit->Edit()->setText(index);
        edit->Edit()->DataLink().Modified();
        edit->Edit()->setFocus();
        // The rule is run as if the user had left the edit. One without a rule, such as the
        // organisation account, gets an empty function, and the states are still refreshed.
        Leave(edit->Edit(), LeaveRules.value(edit->Edit(), [] {}));
    });
    UpdateStates();
}

template <class T> void TActivityDlg::ChooseCode(tButtonDBEdit* edit, const char* column)
{
    RunShowingErrors([&] {
        if (!Book || !Ctl->Editing()) return;
        RunCodeListChooser<T>(Book->Engine, [&](T& list) {
            if (!list.Table1->Active() || list.Table1->IsEmpty()) return;
            // The target comes from the edit's own link, so one template serves the rate, the task
            // and the flight types; the column tells which value of the chosen row is stored.
            TField* f = edit->Edit()->DataLink().Field();
            if (!f) return;
            f->SetAsString(list.Table1->FieldByName(QString::fromLatin1(column)).AsString());
            // Marks the rate as changed, so RateLeft loads it for a stored flight as well. The
            // rule below runs even when no row was taken, then with the flag as it was.
            edit->HasChanged = true;
        });
        Leave(edit->Edit(), LeaveRules.value(edit->Edit(), [] {}));
    });
    UpdateStates();
}

void TActivityDlg::PaymentDialog(bool editCurrent)
{
    if (!Book || !Ctl->Editing()) return;
    TVlozPod dlg(this);
    dlg.setWindowTitle(QStringLiteral("Vložení úhrady"));
    dlg.SetAccountModule(Book->PilotChooser());
    dlg.SetPayments(Book->T_Payments);
    dlg.SetItemIndex(0);
    // A new flight is stored before its first payment row is opened, so that the row has a flight
    // to belong to.
    PostInsertedMaster();
    bool first = true;
    while (true) {
        // Editing applies to the first pass alone, and to a table that has rows; each further pass
        // appends. Example: correcting a payment so that part of the price is left open leads
        // straight to a new row for the rest.
        if (first && editCurrent && !Book->T_Payments->IsEmpty()) Book->T_Payments->Edit();
        else Book->T_Payments->Append();
        first = false;
        if (dlg.Execute() != QDialog::Accepted) break;
        // The loop goes on until the price is fully divided or the user cancels, so several payers
        // can be entered in one go.
        if (Book->T_Payments->IsFullyDistributed()) break;
    }
}

void TActivityDlg::btnInsertPmtClick() { PaymentDialog(false); }
void TActivityDlg::btnEditPmtClick() { PaymentDialog(true); }

void TActivityDlg::btnDeletePmtClick()
{
    if (!Book || Book->T_Payments->IsEmpty()) return;
    if (AskYesNo(QString::fromUtf8(SDeleteItemQuestion))) Book->T_Payments->Delete();
}

void TActivityDlg::btnVlekClick()
{
    if (!Book || !Ctl) return;
    // Posted first, so a number just typed is the one TowNumber returns and the linked flight is
    // the right one.
    Book->PostTowLink();
    const QString number = Ctl->TowNumber();
    if (number.isEmpty()) return;
    // the linked flight in a transaction of its own, on a further connection
    const TFurtherYearDatabase further(Book->Engine, Book->ModuleDatabaseName);
    // The order of these objects matters: they are destroyed in reverse, the dialog first, since
    // its destructor still calls into this book, then the book, and last the connection the book
    // works on.
    std::unique_ptr<TDM_Kniha> other(Book->NewLinkedBook(Book->Engine, further.Name()));
    other->OpenMaster(false);
    other->EditByKey(number);
    TActivityDlg dlg(this);
    // Marked as nested, the second dialog has its link buttons disabled, so it cannot open the
    // first flight again while that is being edited.
    dlg.SetNested(true);
    dlg.SetDataModule(other.get());
    dlg.Execute();
    other->CloseMaster(false);
}

void TActivityDlg::btnVysadekClick()
{
    if (TDM_Mokn* m = Ctl ? Ctl->MotorBook() : nullptr) {
        // The typed drop number is posted before the flight is passed on. Afterwards the links are
        // read again, because the drop book may have given the flight a number it did not have. In
        // a glider book the click does nothing.
        m->PostDropLink();
        m->PassFlightToDropBook();
        ShowLinks();
        UpdateStates();
    }
}

// Hands out a factory instead of a dialog: the caller creates one when needed, and the owner
// passed in becomes its Qt parent. It serves both kinds of book, which the dialog tells apart in
// SetDataModule.
TDataDlgClass FlightDialogClass()
{
    return [](QWidget* owner) -> TDataDlg* { return new TActivityDlg(owner); };
}

TDataDlgClass TDM_Kniha::GetDataDlgClass() { return FlightDialogClass(); }

/*
 * Edits one record of T_Agregaty through data-bound controls, with two similar boxes for a limit
 * on starts and a limit on hours. The two counter combos are not data-bound: FillCounters loads
 * them from DenikPoc, a choice is written to the record by hand, and ClearLimit empties both
 * sides. Field changes need the table in edit or insert state, which the dialog checks but does
 * not bring about itself. DoCommit moves pending text into the record and posts it, DoCancel drops
 * the changes.
 */
#include "flights/records/Agregat_f.h"
#include "flights/aircraft/Ltd_DM.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineError.h"
#include "platform/ui/DBControls.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>

TAgregat::TAgregat(QWidget* owner, TDM_Ltd* module) : TAk_dialog(owner), Module(module)
{
    setWindowTitle(QString::fromUtf8("Vložení/Oprava agregátu"));
    setObjectName(QStringLiteral("TAgregat"));
    TDataSource* src = module->DS_Agregaty;
    auto* outer = new QGridLayout(ClientArea());
    // Creates an edit bound to a field of the shared source. The parent is a parameter because
    // some edits sit inside group boxes.
    const auto edit = [&](QWidget* parent, const char* field, const char* name) {
        auto* e = new TDBEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        e->SetDataSource(src);
        e->SetDataField(QString::fromLatin1(field));
        return e;
    };
    const auto label = [](QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); };
    QWidget* c = ClientArea();
    outer->addWidget(label(c, "Název"), 0, 0);
    dedtNazev = edit(c, "Nazev", "dedtNazev");
    outer->addWidget(dedtNazev, 0, 1, 1, 3);
    outer->addWidget(label(c, "Zařazení:"), 1, 0);
    cmbZarazeni = new TDBLookupComboBox(c);
    cmbZarazeni->setObjectName(QStringLiteral("cmbZarazeni"));
    cmbZarazeni->SetDataSource(src);
    cmbZarazeni->SetDataField(QStringLiteral("Zarazeni"));
    cmbZarazeni->SetListSource(new TDataSource(this, module->M_Zarazeni), QStringLiteral("Index"), QStringLiteral("Name"));
    outer->addWidget(cmbZarazeni, 1, 1);

    auto* date = new QGroupBox(QString::fromUtf8("Omezení na datum:"), c);
    auto* dg = new QGridLayout(date);
    dg->addWidget(label(date, "Datum:"), 0, 0);
    dedtDatum = edit(date, "Datum", "dedtDatum");
    dg->addWidget(dedtDatum, 0, 1);
    dg->addWidget(label(date, "Upozornit v předstihu:"), 0, 2);
    dedtDnuPredem = edit(date, "DnuPredem", "dedtDnuPredem");
    dg->addWidget(dedtDnuPredem, 0, 3);
    outer->addWidget(date, 2, 0, 1, 4);

    // Builds either limit box; starts chooses the captions, the field names and the members that
    // receive the controls. The members have to be set here, since eventFilter and ClearLimit tell
    // the two limits apart by them.
    const auto limit = [&](const char* title, bool starts) {
        auto* box = new QGroupBox(QString::fromUtf8(title), c);
        auto* g = new QGridLayout(box);
        g->addWidget(label(box, "Sledovaný nálet:"), 0, 0);
        QComboBox* combo = new QComboBox(box);
        combo->setObjectName(starts ? QStringLiteral("cmbPocStartu") : QStringLiteral("cmbPocHodin"));
        // Lets eventFilter see the Delete key, which is how a chosen counter is removed again.
        combo->installEventFilter(this);
        g->addWidget(combo, 0, 1, 1, 3);
        g->addWidget(label(box, starts ? "Upozornit při počtu startů nebo dnů v provozu:" : "Upozornit při počtu hodin:"), 1, 0);
        TDBEdit* value = edit(box, starts ? "PStartu" : "PHodin", starts ? "dedtPStartu" : "dedtPHodin");
        g->addWidget(value, 1, 1);
        g->addWidget(label(box, starts ? "Upozornit v předstihu o počet startů nebo dnů v provozu:"
                                       : "Upozornit v předstihu o počet hodin:"), 2, 0);
        TDBEdit* reserve = edit(box, starts ? "StartuPredem" : "HodinPredem", starts ? "dedtStartuPredem" : "dedtHodinPredem");
        g->addWidget(reserve, 2, 1);
        (starts ? cmbPocStartu : cmbPocHodin) = combo;
        (starts ? dedtPStartu : dedtPHodin) = value;
        (starts ? dedtStartuPredem : dedtHodinPredem) = reserve;
        FillCounters(combo, starts);
        // The activated signal comes only from a choice by the user, so the setCurrentIndex calls
        // in FillCounters and ClearLimit write nothing to the record. Outside edit and insert the
        // choice is not stored.
        connect(combo, &QComboBox::activated, this, [this, combo, starts] {
            TTable& t = *Module->T_Agregaty;
            if (t.State() == dsEdit || t.State() == dsInsert)
                t.FieldByName(starts ? "PocStartu" : "PocHodin").SetValue(combo->currentData());
        });
        return box;
    };
    outer->addWidget(limit("Omezení na počet startů nebo dnů v provozu:", true), 3, 0, 1, 4);
    outer->addWidget(limit("Omezení na počet hodin:", false), 4, 0, 1, 4);
    // "h:mm": a typed ":" goes to the end of the text
    for (TDBEdit* e : {dedtPHodin, dedtHodinPredem}) e->installEventFilter(this);

    chkProvedeno = new TDBCheckBox(c);
    chkProvedeno->setObjectName(QStringLiteral("chkProvedeno"));
    chkProvedeno->setText(QStringLiteral("Provedeno"));
    chkProvedeno->SetDataSource(src);
    chkProvedeno->SetDataField(QStringLiteral("Provedeno"));
    outer->addWidget(chkProvedeno, 5, 0);
    chkTisknout = new TDBCheckBox(c);
    chkTisknout->setObjectName(QStringLiteral("chkTisknout"));
    chkTisknout->setText(QStringLiteral("Tisknout"));
    chkTisknout->SetDataSource(src);
    chkTisknout->SetDataField(QStringLiteral("Tisknout"));
    outer->addWidget(chkTisknout, 5, 1);
    outer->addWidget(label(c, "Datum zadání:"), 6, 0);
    dedtDatZadani = edit(c, "DatZadani", "dedtDatZadani");
    outer->addWidget(dedtDatZadani, 6, 1);
    outer->addWidget(label(c, "Datum provedení:"), 6, 2);
    dedtDatProvedeni = edit(c, "DatProvedeni", "dedtDatProvedeni");
    outer->addWidget(dedtDatProvedeni, 6, 3);
    outer->addWidget(label(c, "Poznámka"), 7, 0);
    memPoznamka = new TDBMemo(c);
    memPoznamka->setObjectName(QStringLiteral("memPoznamka"));
    memPoznamka->SetDataSource(src);
    memPoznamka->SetDataField(QStringLiteral("Poznamka"));
    outer->addWidget(memPoznamka, 7, 1, 1, 3);
    // Without the right to modify, the record can be viewed but not confirmed.
    SetOKEnabled(module->CanModify());
    dedtNazev->setFocus();
    resize(560, 520);
}

// Offers the counters of the current aircraft that have a value of the wanted sort, each item
// carrying the counter's Index as its data. The selection is then derived from the record: with
// items 2, 4 and 7, a stored 4 selects row 1.
void TAgregat::FillCounters(QComboBox* combo, bool starts)
{
    combo->clear();
    TTable& t = *Module->T_Agregaty;
    // The column name is put into the text because a parameter can stand only for a value; it is
    // one of two constants. The aircraft's mark is bound as a parameter.
    engine::Cursor q = Module->ModuleDatabase().Query(
        QStringLiteral("SELECT \"Index\", Nazev FROM DenikPoc WHERE Imatrikulace = :Imatrikulace AND %1 IS NOT NULL "
                       "ORDER BY Poradi, \"Index\"").arg(starts ? QStringLiteral("PStartu") : QStringLiteral("PHodin")),
        {{QStringLiteral("Imatrikulace"), Module->T_Master->FieldByName("Indx").AsString()}});
    while (q.Next()) combo->addItem(q.Text(1), int(q.Int(0)));
    const QVariant current = t.FieldByName(starts ? "PocStartu" : "PocHodin").Value();
    // An empty field and a stored counter that is no longer offered both show no selection; the
    // record itself stays unchanged.
    combo->setCurrentIndex(current.isNull() ? -1 : combo->findData(current.toInt()));
}

// Counter, threshold and advance warning are cleared together, so no threshold remains without the
// counter it refers to. Outside edit and insert nothing happens.
void TAgregat::ClearLimit(bool starts)
{
    TTable& t = *Module->T_Agregaty;
    if (t.State() != dsEdit && t.State() != dsInsert) return;
    const QStringList fields = starts ? QStringList{QStringLiteral("PocStartu"), QStringLiteral("PStartu"), QStringLiteral("StartuPredem")}
                                      : QStringList{QStringLiteral("PocHodin"), QStringLiteral("PHodin"), QStringLiteral("HodinPredem")};
    for (const QString& f : fields) t.FieldByName(f).Clear();
    (starts ? cmbPocStartu : cmbPocHodin)->setCurrentIndex(-1);
}

// Returning true consumes the key, so the control does not process it a second time; other events
// go on to the base class.
bool TAgregat::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((o == cmbPocStartu || o == cmbPocHodin) && k->key() == Qt::Key_Delete) {
            ClearLimit(o == cmbPocStartu);
            return true;
        }
        // Testing the typed text instead of a key code works on any keyboard layout. With "12" and
        // the cursor after the 1, a colon gives "12:" and the cursor moves to position 3.
        if ((o == dedtPHodin || o == dedtHodinPredem) && k->text() == QLatin1String(":")) {
            auto* edit = static_cast<TDBEdit*>(o);
            edit->setText(edit->text() + QStringLiteral(":"));
            edit->setCursorPosition(int(edit->text().size()));
            return true;
        }
    }
    return TAk_dialog::eventFilter(o, e);
}

void TAgregat::DoCommit()
{
    // Text still pending in a control must reach the record before Post, or it would be missing
    // from the saved row. findChildren searches recursively and so finds the edits inside the
    // group boxes too; the memo is of another class and is handled on its own.
    for (TDBEdit* e : findChildren<TDBEdit*>())
        if (e->DataLink().IsModified()) e->DataLink().UpdateRecord();
    if (memPoznamka->DataLink().IsModified()) memPoznamka->DataLink().UpdateRecord();
    TTable& t = *Module->T_Agregaty;
    // With the table in neither edit nor insert there is nothing to post, and the commit counts as
    // successful.
    if (t.State() != dsEdit && t.State() != dsInsert) return;
    try {
        t.Post();
    } catch (const engine::EEngineError&) {
        // Focus goes back to the name, and the same exception is thrown on so that the caller
        // learns the record was not saved.
        dedtNazev->setFocus();
        throw;
    }
}

// Cancel discards a new record or restores an edited one; in other states there is nothing to
// undo.
void TAgregat::DoCancel()
{
    TTable& t = *Module->T_Agregaty;
    if (t.State() == dsInsert || t.State() == dsEdit) t.Cancel();
}

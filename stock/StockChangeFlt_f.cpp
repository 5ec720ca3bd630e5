#include "stock/StockChangeFlt_f.h"
#include "accounts/KontoFlt_f.h"
#include "framework/EditControls.h"
#include "framework/QueryPanels.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DBTables.h"
#include "stock/StockChange_DM.h"
#include <QCheckBox>

TStockChangeFlt::TStockChangeFlt(QWidget* owner, TSearchConditions* conditions, TDM_StockChange* module)
    : TFilter(owner), Module(module)
{
    setWindowTitle(QString::fromUtf8("Filtr skladových dokladů"));
    fSetSearchConditions(conditions);
    TTableCopy& t = *module->T_Master;
    engine::Engine* eng = &t.Engine();
    TPanelsMother* m = objMainPanel;
    const auto add = [&](TParentPanel* p, const char* field, const char* caption = nullptr) {
        p->SetField(&t.FieldByName(QString::fromLatin1(field)));
        if (caption) p->SetFixedCaption(QString::fromUtf8(caption));
        p->SetShowNegation(true);
        m->AddPanel(p);
        return p;
    };
    const auto list = [&](const char* field, const char* table, const char* lookUp, const char* caption, const QString& filter = {}) {
        auto* p = new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_") + QString::fromLatin1(field));
        add(p, field, caption);
        p->SetLookUp(QString::fromLatin1(table), QStringLiteral("data"), QString::fromLatin1(lookUp), QString::fromLatin1(lookUp), filter,
                     !filter.isEmpty());
        p->Edit->LookUp()->LookUpEngine = eng;
        return p;
    };
    const auto radio = [&](const char* field, const char* caption, const QStringList& items, const QStringList& values) {
        auto* p = new TQueryPanel_RadioGroup(nullptr, QStringLiteral("QueryPanel_") + QString::fromLatin1(field));
        add(p, field, caption);
        p->SetItems(items, values, int(items.size()));
        return p;
    };
    add(new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_CisDokl")), "CisDokl");
    QueryPanel_Typ = radio("Typ", "Typ dokladu", {QString::fromUtf8("Příjemka"), QString::fromUtf8("Výdejka"), QString::fromUtf8("Převodka")},
                           {QStringLiteral("SP"), QStringLiteral("SV"), QStringLiteral("SR")});
    add(new TQueryPanel_date(nullptr, QStringLiteral("QueryPanel_Datum")), "Datum");
    QueryPanel_EvidMisto = list("EvidMisto", "SkJednotka.DB", "Nazev", "Evidenční místo", QStringLiteral("Uroven = 3"));
    QueryPanel_Zasoba = list("ZasNazev", "SkZasoba.DB", "Nazev", "Zásoba");
    add(new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_Mnozstvi")), "Mnozstvi");
    QueryPanel_CenaOzn = list("CenaOzn", "SkTypyCen.DB", "Oznaceni", "Typ ceny");
    add(new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_CenaJedn")), "CenaJedn");
    add(new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_Cena")), "Cena");
    add(new TQueryPanel_text(nullptr, QStringLiteral("QueryPanel_ProdejDokl")), "ProdejDokl");
    QueryPanel_KontoKredit = list("KontoKredit", "KontaOzn.DB", "Indx", "Konto kreditní");
    QueryPanel_KontoDebet = list("KontoDebet", "KontaOzn.DB", "Indx", "Konto debetní");
    QueryPanel_KontoSpotr = list("KontoSpotr", "KontaOzn.DB", "Indx", "Konto spotřeby");
    for (TQueryPanel_listtable* p : {QueryPanel_KontoKredit, QueryPanel_KontoDebet, QueryPanel_KontoSpotr})
        p->Edit->OnButtonClick = [this, p](tButtonEdit&) {
            const QString index = ChooseAccountIndex(Module, this);
            if (!index.isEmpty()) p->SetValueText(index);
        };
    add(new TQueryPanel_boolean(nullptr, QStringLiteral("QueryPanel_Prodej")), "Prodej", "Prodej");
    radio("ProdejSPD", "Výdej - SPD", {QStringLiteral("bez SPD"), QStringLiteral("se SPD")}, {QStringLiteral("True"), QStringLiteral("False")});
    radio("ZasSPD", "Zásoba - SPD", {QStringLiteral("bez SPD"), QStringLiteral("se SPD")}, {QStringLiteral("True"), QStringLiteral("False")});
    for (const char* flag : {"MimoFakt", "Evidencni"}) {
        auto* p = new TQueryPanel_boolean(nullptr, QStringLiteral("QueryPanel_") + QString::fromLatin1(flag));
        add(p, flag, flag[0] == 'M' ? "Mimo fakturaci" : "Evidenční pohyb");
        p->ValueChecked = QStringLiteral("T");
        p->ValueUnChecked = QStringLiteral("F");
    }
    resize(680, 560);
}

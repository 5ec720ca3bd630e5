/*
 * Filter dialog for accounts, which turns the edits into search conditions and back. The
 * constructor builds one row per field and fills it from the conditions already active; DoCommit
 * writes all the rows back into the same TSearchConditions. Panels links the two: every row added
 * is recorded there, and committing and the edit lookups go through it. TOthersFlt only adds a
 * row, and the inherited commit picks it up.
 */
#include "accounts/KontoFlt_f.h"
#include "accounts/AccountsCommon.h"
#include "accounts/NabKont_DM.h"
#include "accounts/NabKont_f.h"
#include "accounts/OthersFlt_f.h"
#include "framework/search/SearchConditions.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString Component = QStringLiteral("T_Master");
// Component and Table go into every condition together with the field name, so each field added to
// this filter has to be a column of this table.
const QString Table = QStringLiteral("KontaOzn.DB");
// The same name is used to read a condition back and to write it; if they differed, a reopened
// filter would come up empty.
QString PanelName(const QString& field) { return QStringLiteral("QueryPanel_") + field; }
} // namespace

TKontoFlt::TKontoFlt(QWidget* owner, TSearchConditions* conditions, TDM_Read* module)
    : TAk_dialog(owner), Conditions(conditions), Module(module)
{
    setWindowTitle(QStringLiteral("Filtr konta"));
    Grid = new QGridLayout(ClientArea());
    Grid->setContentsMargins(0, 0, 0, 0);
    Grid->addWidget(new QLabel(QStringLiteral("od"), ClientArea()), 0, 1);
    Grid->addWidget(new QLabel(QStringLiteral("do"), ClientArea()), 0, 3);
    AddInterval(QStringLiteral("Indx"), QStringLiteral("Index"), true);
    AddInterval(QStringLiteral("Den_Zvdn"), QStringLiteral("Den zavedení"));
    AddInterval(QStringLiteral("Den_Uknc"), QStringLiteral("Den ukončení"));
    AddInterval(QStringLiteral("Stav_Akt"), QStringLiteral("Konto - aktuální"));
    AddInterval(QStringLiteral("Stav_Poc"), QStringLiteral("Konto - počátek"));
    resize(520, 240);
}

void TKontoFlt::AddInterval(const QString& field, const QString& caption, bool chooser)
{
    // The next free row: the captions take row 0, so Indx gets row 1 and Stav_Poc, the fifth
    // interval, row 5.
    const int row = Grid->rowCount();
    Grid->addWidget(new QLabel(caption, ClientArea()), row, 0);
    TPanel p{field, new QLineEdit(ClientArea()), new QLineEdit(ClientArea())};
    p.From->setObjectName(QStringLiteral("edt%1Od").arg(field));
    p.To->setObjectName(QStringLiteral("edt%1Do").arg(field));
    Grid->addWidget(p.From, row, 1);
    Grid->addWidget(p.To, row, 3);
    if (chooser) {
        // Pairs each edit with the column to its right: 1 with 2 for the lower end, 3 with 4 for
        // the upper.
        for (auto [edit, col] : {std::pair{p.From, 2}, std::pair{p.To, 4}}) {
            auto* b = new QPushButton(QStringLiteral("…"), ClientArea());
            b->setFixedWidth(28);
            // Keeps Enter in an edit from pressing this button, which a dialog would otherwise
            // allow as an auto-default.
            b->setAutoDefault(false);
            Grid->addWidget(b, row, col);
            // The edit is copied under a new name because C++17 does not let a lambda capture a
            // structured binding by its own name.
            connect(b, &QPushButton::clicked, this, [this, e = edit] {
                const QString v = ChooseAccount();
                // An empty result means that no account was chosen, and the text already in the
                // edit stays.
                if (!v.isEmpty()) e->setText(v);
            });
        }
    }
    // Find is asked first, so FindList runs only for a list that exists; a field never committed
    // leaves both edits empty.
    if (TSearchElementList* l = Conditions->RootList().Find(PanelName(field)) ? Conditions->FindList(PanelName(field)) : nullptr) {
        if (TSearchCondition* c = l->FindCondition(QStringLiteral("FROM")); c && c->Active) p.From->setText(c->Value);
        if (TSearchCondition* c = l->FindCondition(QStringLiteral("TO")); c && c->Active) p.To->setText(c->Value);
    }
    Panels << p;
}

void TKontoFlt::AddText(const QString& field, const QString& caption)
{
    const int row = Grid->rowCount();
    Grid->addWidget(new QLabel(caption, ClientArea()), row, 0);
    auto* e = new QLineEdit(ClientArea());
    e->setObjectName(QStringLiteral("edt%1").arg(field));
    // Spans columns 1 to 4, the width of both interval edits and their buttons.
    Grid->addWidget(e, row, 1, 1, 4);
    if (Conditions->RootList().Find(PanelName(field)))
        if (TSearchCondition* c = Conditions->FindCondition(PanelName(field)); c && c->Active) e->setText(c->Value);
    // A null To marks a text row; DoCommit, FromEdit and TextEdit tell the two kinds apart by it.
    Panels << TPanel{field, e, nullptr};
}

QLineEdit* TKontoFlt::FromEdit(const QString& field) const
{
    for (const TPanel& p : Panels)
        if (p.Field == field && p.To) return p.From;
    return nullptr;
}
// Needs no test for the kind of row, since a text row holds null here anyway.
QLineEdit* TKontoFlt::ToEdit(const QString& field) const
{
    for (const TPanel& p : Panels)
        if (p.Field == field) return p.To;
    return nullptr;
}
QLineEdit* TKontoFlt::TextEdit(const QString& field) const
{
    for (const TPanel& p : Panels)
        if (p.Field == field && !p.To) return p.From;
    return nullptr;
}

void TKontoFlt::DoCommit()
{
    // All rows are rewritten on each commit, so clearing an edit switches off the condition left
    // by an earlier one.
    Conditions->SetActive(true);
    Conditions->RootList().Conjunction = true;
    const auto set = [](TSearchCondition* c, const QString& field, int op, const QString& value) {
        c->FieldB = c->FieldA = {Component, Table, field};
        c->Operator = op;
        c->Value = value.trimmed();
        // Tested after trimming, so an edit with only spaces sets no condition.
        c->Active = !c->Value.isEmpty();
    };
    for (const TPanel& p : Panels) {
        if (!p.To) {
            set(Conditions->RootList().GetCondition(PanelName(p.Field)), p.Field, 0, p.From->text());
            continue;
        }
        TSearchElementList* l = Conditions->RootList().GetList(PanelName(p.Field));
        l->Conjunction = true;
        // Only the index is padded, at both ends; the other fields are taken as typed.
        const bool index = p.Field == QLatin1String("Indx");
        set(l->GetCondition(QStringLiteral("FROM")), p.Field, 4, index ? PadAccountIndex(p.From->text()) : p.From->text());
        set(l->GetCondition(QStringLiteral("TO")), p.Field, 5, index ? PadAccountIndex(p.To->text()) : p.To->text());
        // One filled end is enough: with only "od" given for Den_Zvdn, FROM is active, TO is not,
        // and the list still counts.
        l->Active = l->ActiveCount() > 0;
    }
}

QString TKontoFlt::ChooseAccount()
{
    std::unique_ptr<TDM_NabKont> m(new TDM_NabKont);
    // Uses the engine of the filtered module, so the chooser works on the same one; without a
    // module it stays null.
    m->Engine = Module ? Module->Engine : nullptr;
    m->DM_FinEvCreate();
    m->OpenDatasets(true);
    // Declared after the module and so destroyed before it; the chooser never outlives the data it
    // shows.
    TNabKont chooser(this);
    chooser.SetAccountModule(m.get());
    QString result;
    // The index is read before CloseDatasets, while the query still stands on the chosen row; an
    // empty list gives an empty result even when accepted.
    if (chooser.exec() == QDialog::Accepted && m->Q_Read->Active() && !m->Q_Read->IsEmpty())
        result = m->Q_Read->FieldByName("Indx").AsString();
    m->CloseDatasets(true);
    return result;
}

TOthersFlt::TOthersFlt(QWidget* owner, TSearchConditions* conditions, TDM_Read* module)
    : TKontoFlt(owner, conditions, module)
{
    setWindowTitle(QStringLiteral("Filtr ostatních kont"));
    // The base constructor has already laid out rows 0 to 5, so this text row lands in row 6.
    AddText(QStringLiteral("Oznaceni"), QStringLiteral("Označení"));
}

/*
 * Prepares, edits and prints the fixed blocks of a pattern 1 summary: three person blocks in
 * PRLide, one flight block in PRLety and one free block in PRVolne. Inserting or editing a summary
 * leads to PositionRows, which readies the block rows and then lets RegisterValueFields note for
 * each count and hours cell whether it is manual. Those definitions live in memory until the
 * record is posted or cancelled. ForEachValueField walks the same cells in groups and lists for
 * its caller's events. Printing reads the tables by SQL instead of going through the views.
 */
#include "flights/summaries/SummaryP1_DM.h"
#include "core/Konstanty.h"
#include "flights/summaries/SummaryTexts.h"
#include "framework/SearchCondStoreBDE_DM.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"

namespace {
// Prefix Cl gives Cl1Tit and Cl1Hodn, Le gives Le1Tit, Le1Ps and Le1Hod, Vol gives Vol1Tit and a
// text Vol1Hodn. ForEachValueFieldOf and IsValueField read these names by position, so a count or
// flight cell needs a two-letter prefix and a one-digit number.
QList<FieldSpec> SummaryP1Fields(const char* prefix, int cells, bool flights, bool freeValues)
{
    QList<FieldSpec> f{IntegerField("PRZakladID"), IntegerField("Poradi"), StringField("Titulek", 70)};
    if (flights) f << StringField("Kniha", 1);
    for (int i = 1; i <= cells; ++i) {
        const QString p = QString::fromLatin1(prefix) + QString::number(i);
        f << StringField(p + QStringLiteral("Tit"), 25);
        if (flights) f << IntegerField(p + QStringLiteral("Ps")) << IntegerField(p + QStringLiteral("Hod"));
        else if (freeValues) f << StringField(p + QStringLiteral("Hodn"), 25);
        else f << IntegerField(p + QStringLiteral("Hodn"));
    }
    return f;
}
} // namespace

TDM_SummaryP1::TDM_SummaryP1(QObject* owner) : TDM_Summary(owner, 1)
{
    const QString key = QStringLiteral("PRZakladID;Poradi");
    TTableCopy** views[] = {&T_PRLide1, &T_PRLide2, &T_PRLide3};
    TDataSource** sources[] = {&DS_PRLide1, &DS_PRLide2, &DS_PRLide3};
    // The three views share PRLide.DB and differ in the Poradi property, 1 to 3, by which
    // PositionRows finds the row of each. The arrays hold addresses of the members, so the loop
    // fills the members themselves.
    for (int i = 0; i < 3; ++i) {
        *views[i] = NewCellTable(QStringLiteral("T_PRLide%1").arg(i + 1), QStringLiteral("PRLide.DB"),
                                 SummaryP1Fields("Cl", 6, false, false), key);
        (*views[i])->setProperty("Poradi", i + 1);
        *sources[i] = new TDataSource(this, *views[i]);
        (*sources[i])->AutoEdit = false;
    }
    T_PRLety = NewCellTable(QStringLiteral("T_PRLety"), QStringLiteral("PRLety.DB"), SummaryP1Fields("Le", 8, true, false), key);
    T_PRLety->setProperty("Poradi", 1);
    DS_PRLety = new TDataSource(this, T_PRLety);
    DS_PRLety->AutoEdit = false;
    T_PRVolne = NewCellTable(QStringLiteral("T_PRVolne"), QStringLiteral("PRVolne.DB"), SummaryP1Fields("Vol", 4, false, true), key);
    T_PRVolne->setProperty("Poradi", 1);
    DS_PRVolne = new TDataSource(this, T_PRVolne);
    DS_PRVolne->AutoEdit = false;
    // PRLide.DB is represented by its first view only, since the other two show the same table.
    CellTables = {T_PRLide1, T_PRLety, T_PRVolne};

    for (TTableCopy* v : PersonViews())
        for (int i = 1; i <= 6; ++i) NumberText(v->FieldByName(QStringLiteral("Cl%1Hodn").arg(i)));
    for (int i = 1; i <= 8; ++i) {
        NumberText(T_PRLety->FieldByName(QStringLiteral("Le%1Ps").arg(i)));
        MinutesText(T_PRLety->FieldByName(QStringLiteral("Le%1Hod").arg(i)), true);
    }
}

// Group 0 has the three person views as lists 0 to 2, group 1 the flight block as its single list;
// BeginCellGroup depends on this numbering. Progress runs to 5: step 1 at the start, 2 and 3
// before the second and third person view, 4 before the flights and 5 at the end.
void TDM_SummaryP1::ForEachValueField(const TFltFieldProcessEvts& e)
{
    const QString text = QString::fromUtf8(SSummaryProgress);
    DoProgress(0, 5, text);
    DoProgress(1, 1, text);
    if (e.OnBeginGroup) e.OnBeginGroup(0);
    int list = 0;
    for (TTableCopy* v : PersonViews()) {
        if (list > 0) DoProgress(1, list + 1, text);
        if (e.OnBeginList) e.OnBeginList(list);
        ForEachValueFieldOf(*v, e);
        if (e.OnEndList) e.OnEndList(list);
        ++list;
    }
    if (e.OnEndGroup) e.OnEndGroup(0);
    DoProgress(1, 4, text);
    if (e.OnBeginGroup) e.OnBeginGroup(1);
    if (e.OnBeginList) e.OnBeginList(0);
    ForEachValueFieldOf(*T_PRLety, e);
    if (e.OnEndList) e.OnEndList(0);
    if (e.OnEndGroup) e.OnEndGroup(1);
    DoProgress(1, 5, text);
}

// A cell is recognised by what follows the third character: Cl2Hodn leaves Hodn and is passed
// without a starts field, Le2Hod leaves Hod and is passed together with Le2Ps. Vol2Hodn would
// leave 2Hodn, so free values are not visited.
void TDM_SummaryP1::ForEachValueFieldOf(TTableCopy& t, const TFltFieldProcessEvts& e)
{
    if (!e.OnCell) return;
    for (int i = 0; i < t.FieldCount(); ++i) {
        TField* f = t.Fields(i);
        const QString name = f->FieldName();
        // Le2Hod, with six characters, is the shortest name that can match.
        if (name.size() < 6) continue;
        if (name.mid(3) == QLatin1String("Hodn")) e.OnCell(t, *f, nullptr);
        else if (name.mid(3) == QLatin1String("Hod")) e.OnCell(t, *f, t.FindField(name.left(3) + QStringLiteral("Ps")));
    }
}

// The object name is part of the key because the same field name occurs in all three person views.
QString TDM_SummaryP1::GetConditionKey(TTableCopy& t, const QString& field) { return t.objectName() + u'.' + field; }

// Le4Ps has Ps at position 3 and is refused: starts have no condition key of their own and go with
// the hours cell beside them.
bool TDM_SummaryP1::IsValueField(const QString& field) const { return field.mid(3, 2) != QLatin1String("Ps"); }

// A field without a definition counts as manual, which is also the answer for every cell once
// ValueDefs has been cleared.
bool TDM_SummaryP1::IsCellManual(TTableCopy& t, const QString& field)
{
    const TSummaryValueDef* d = ValueDefs.Find(t.FindField(field));
    return !d || d->Manual;
}

// Changes the definition in memory only; a field that has none is passed over without an error.
void TDM_SummaryP1::SetCellManual(TTableCopy& t, const QString& field, bool manual)
{
    if (TSummaryValueDef* d = ValueDefs.Find(t.FindField(field))) d->Manual = manual;
}

// The keys are the same for every summary, so the database and the id are not used: 3 times 6
// counts and 8 hours cells give 26 keys.
QStringList TDM_SummaryP1::CellKeys(engine::Database&, int)
{
    QStringList keys;
    TFltFieldProcessEvts e;
    e.OnCell = [&](TTableCopy& t, TField& cell, TField*) { keys << GetConditionKey(t, cell.FieldName()); };
    for (TTableCopy* v : PersonViews()) ForEachValueFieldOf(*v, e);
    ForEachValueFieldOf(*T_PRLety, e);
    return keys;
}

// Counts come from the persons list, C, and flight cells from the book chosen in the current
// PRLety row, M or P. An empty or other book raises an exception, and so does a field with another
// prefix, such as Vol1Hodn.
QChar TDM_SummaryP1::CellSource(TTableCopy&, const QString& field)
{
    if (field.startsWith(QLatin1String("Cl"))) return u'C';
    if (field.startsWith(QLatin1String("Le"))) {
        const QString book = T_PRLety->FieldByName("Kniha").AsString();
        if (book != QLatin1String("M") && book != QLatin1String("P")) throw Exception(QString::fromUtf8(SSummaryUnknownBook));
        return book.at(0);
    }
    throw Exception(Format(SSummaryNoCellModule, field));
}

void TDM_SummaryP1::BeginCellGroup(int group)
{
    // One module is created per group, not per cell, so the field name carries an x in place of
    // the cell number; CellSource looks only at the prefix.
    if (group == 0) CreateCellModule(*T_PRLide1, QStringLiteral("ClxHodn"));
    else CreateCellModule(*T_PRLety, QStringLiteral("LexHod"));
}

// Definitions are tied to the address of the field, so they are built anew for each edited record.
// The walk repeats the groups and lists of ForEachValueField but shows no progress.
void TDM_SummaryP1::RegisterValueFields()
{
    ValueDefs.Clear();
    const int id = SummaryId();
    bool book = false;
    TFltFieldProcessEvts e;
    e.OnBeginGroup = [&](int) { ValueDefs.AddGroup(); };
    e.OnBeginList = [&](int) { ValueDefs.AddList(); };
    e.OnCell = [&](TTableCopy& t, TField& cell, TField*) {
        const bool manual = !Store->ConditionsExist(GetConditionKey(t, cell.FieldName()), id);
        ValueDefs.AddDef(&cell, manual);
        // One flight cell with a stored condition is enough to report that the book has
        // conditions.
        if (!manual && &t == T_PRLety) book = true;
    };
    e.OnBeginGroup(0);
    for (TTableCopy* v : PersonViews()) {
        e.OnBeginList(0);
        ForEachValueFieldOf(*v, e);
    }
    e.OnBeginGroup(1);
    e.OnBeginList(0);
    ForEachValueFieldOf(*T_PRLety, e);
    NotifyBookConditions(book);
}

// The block rows of the summary: found and put into edit, or inserted (new rows take their
// view's Poradi, the flight block the motor book).
void TDM_SummaryP1::PositionRows(bool insert)
{
    const int id = SummaryId();
    for (TTableCopy* t : OwnTables) {
        const int poradi = t->property("Poradi").toInt();
        if (!insert) t->Refresh();
        // The key order is summary, then Poradi. A row missing from an existing summary is not an
        // error: it falls through to the insert below, so every block can be edited.
        if (!insert && !t->IsEmpty() && t->FindKey({id, poradi})) {
            t->Edit();
            continue;
        }
        t->Insert();
        t->FieldByName("PRZakladID").SetAsInteger(id);
        t->FieldByName("Poradi").SetAsInteger(poradi);
        if (t == T_PRLety) t->FieldByName("Kniha").SetAsString(QStringLiteral("M"));
    }
    // Comes after the loop because the stored conditions are looked up under the summary's id for
    // the rows just positioned.
    RegisterValueFields();
}

void TDM_SummaryP1::AfterInsert()
{
    TDM_Summary::AfterInsert();
    PositionRows(true);
}

void TDM_SummaryP1::AfterEdit()
{
    TDM_Summary::AfterEdit();
    PositionRows(false);
}

void TDM_SummaryP1::EditCellRows() { PositionRows(false); }

// From here until the next insert or edit no cell has a definition.
void TDM_SummaryP1::AfterPost()
{
    TDM_Summary::AfterPost();
    ValueDefs.Clear();
}

void TDM_SummaryP1::CancelRecord()
{
    ValueDefs.Clear();
    TDM_Summary::CancelRecord();
}

// Each row carries block title, item title, value, starts and minutes. The block title goes out
// only with the first row printed from a block and is then cleared, so if cells 1 and 2 are empty
// it stands beside cell 3.
void TDM_SummaryP1::WritePrintRows(int id, const std::function<void(const QString&, const QString&, const QString&,
                                                                     const QVariant&, const QVariant&)>& row)
{
    engine::Database& db = ModuleDatabase();
    const engine::ParamList key{{QStringLiteral("K"), id}};
    const auto blockTitle = [](const QString& own, const char* fallback) {
        return own.trimmed().isEmpty() ? QString::fromUtf8(fallback) : own;
    };
    {
        engine::Cursor c = db.Query(QStringLiteral("SELECT * FROM PRLide WHERE PRZakladID = :K ORDER BY Poradi"), key);
        while (c.Next()) {
            QString block = blockTitle(c.Text(c.ColumnIndex(QStringLiteral("Titulek"))), "Údaje z evidence lidí");
            for (int i = 1; i <= 6; ++i) {
                const int t = c.ColumnIndex(QStringLiteral("Cl%1Tit").arg(i));
                const int v = c.ColumnIndex(QStringLiteral("Cl%1Hodn").arg(i));
                // Only a cell with neither title nor value is left out; a stored count of 0 is not
                // null and prints as 0.
                if (c.Text(t).trimmed().isEmpty() && c.IsNull(v)) continue;
                row(block, c.Text(t), c.IsNull(v) ? QString() : QString::number(c.Int(v)), {}, {});
                block.clear();
            }
        }
    }
    {
        engine::Cursor c = db.Query(QStringLiteral("SELECT * FROM PRLety WHERE PRZakladID = :K ORDER BY Poradi"), key);
        while (c.Next()) {
            const bool glider = c.Text(c.ColumnIndex(QStringLiteral("Kniha"))) == QLatin1String("P");
            QString block = blockTitle(c.Text(c.ColumnIndex(QStringLiteral("Titulek"))),
                                       glider ? "Údaje z plachtařské knihy" : "Údaje z motorové knihy");
            for (int i = 1; i <= 8; ++i) {
                const int t = c.ColumnIndex(QStringLiteral("Le%1Tit").arg(i));
                const int s = c.ColumnIndex(QStringLiteral("Le%1Ps").arg(i));
                const int h = c.ColumnIndex(QStringLiteral("Le%1Hod").arg(i));
                if (c.Text(t).trimmed().isEmpty() && c.IsNull(s) && c.IsNull(h)) continue;
                // Flight cells leave the value text empty and use the last two arguments; a null
                // number is passed as an invalid QVariant, which keeps it distinct from zero.
                row(block, c.Text(t), QString(), c.IsNull(s) ? QVariant() : QVariant(qint64(c.Int(s))),
                    c.IsNull(h) ? QVariant() : QVariant(qint64(c.Int(h))));
                block.clear();
            }
        }
    }
    engine::Cursor c = db.Query(QStringLiteral("SELECT * FROM PRVolne WHERE PRZakladID = :K ORDER BY Poradi"), key);
    while (c.Next()) {
        QString block = blockTitle(c.Text(c.ColumnIndex(QStringLiteral("Titulek"))), "Pole pro doplňující informace");
        for (int i = 1; i <= 4; ++i) {
            const QString t = c.Text(c.ColumnIndex(QStringLiteral("Vol%1Tit").arg(i)));
            const QString v = c.Text(c.ColumnIndex(QStringLiteral("Vol%1Hodn").arg(i)));
            // Free values are text, so blank text takes the place of the null test used in the
            // other blocks.
            if (t.trimmed().isEmpty() && v.trimmed().isEmpty()) continue;
            row(block, t, v, {}, {});
            block.clear();
        }
    }
}

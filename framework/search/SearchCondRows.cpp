/*
 * Turns a tree of search conditions into two flat row lists and builds the tree again from them.
 * Writing lets the engine walk the tree; its callbacks add an element row for an active list or
 * condition, and for a condition a second row with its operands. Reading starts at the root's row
 * and goes down by matching master names. Both directions must cut names to the same length, or
 * the links no longer meet.
 */
#include "framework/search/SearchCondRows.h"
#include "framework/search/SearchConditions.h"

#include <QSet>
#include <algorithm>

namespace {

// Reading compares with "A" alone, so another text counts as off.
QString Flag(bool on) { return on ? QStringLiteral("A") : QStringLiteral("N"); }

struct Reader {
    TSearchConditions& Sc;
    const TSearchCondRows& Rows;
    // IDs of the lists being read, from the root down to the current one. Without it, rows that
    // name each other as master would recurse without end.
    QSet<QString> Path;

    const TSearchConditionRow* ConditionOf(const TSearchElementRow& e) const
    {
        for (const TSearchConditionRow& c : Rows.Conditions)
            if (c.ObjectID == e.ObjectID && c.ElementID == e.ElementID && c.MastElementID == e.MastElementID
                && c.RootElementID == e.RootElementID)
                return &c;
        return nullptr;
    }

    void ReadList(TSearchElementList& list, const TSearchElementRow& row)
    {
        // Inactive elements are not written, so having a row means being active.
        list.Active = true;
        list.Negation = row.Negation == u"A";
        list.Conjunction = row.Conjunction == u"A";
        Path.insert(row.ElementID);
        QList<const TSearchElementRow*> children;
        for (const TSearchElementRow& e : Rows.Elements)
            if (e.ObjectID == Sc.ObjectID && e.RootElementID == row.RootElementID && e.MastElementID == row.ElementID)
                children.append(&e);
        // Compared as text, so "10" comes before "2".
        std::sort(children.begin(), children.end(),
                  [](const TSearchElementRow* a, const TSearchElementRow* b) { return a->ElementID < b->ElementID; });
        for (const TSearchElementRow* e : children) {
            // An element is a condition if a condition row has the same four keys, otherwise a
            // list.
            if (const TSearchConditionRow* c = ConditionOf(*e)) {
                TSearchCondition* cond = list.GetCondition(e->ElementID);
                cond->Active = true;
                cond->Negation = e->Negation == u"A";
                cond->Operator = c->Operator;
                cond->Value = c->ValueA;
                cond->FieldA = {c->TableAObj, c->TableA, c->FieldA};
                cond->FieldB = {c->TableBObj, c->TableB, c->FieldB};
            } else if (!Path.contains(e->ElementID)) {
                ReadList(*list.GetList(e->ElementID), *e);
            }
        }
        // Taken out on the way back, so the same ID may occur again in another branch.
        Path.remove(row.ElementID);
    }
};

} // namespace

TSearchCondRows SearchConditionsToRows(TSearchConditions& sc)
{
    TSearchCondRows rows;
    const QString root = sc.RootIndex.left(40);
    auto element = [&](const QString& name, const QString& master, bool negation) {
        TSearchElementRow r;
        r.ObjectID = sc.ObjectID;
        r.ElementID = name.left(40);
        r.MastElementID = master.left(40);
        r.RootElementID = root;
        r.Negation = Flag(negation);
        return r;
    };

    TSearchCondEngine sceSave;
    sceSave.SearchConditions = &sc;
    sceSave.OnProcessElementList = [&](TSearchCondEngine& e, TSearchElementList& list, const QString& name) {
        if (!e.EffectiveActive() || !list.Active)
            return;
        // The empty master marks the root; SearchConditionsFromRows looks for exactly that.
        TSearchElementRow r = element(name, e.Level() == 0 ? QString() : e.ParentName(), list.Negation);
        r.Conjunction = Flag(list.Conjunction);
        rows.Elements.append(r);
    };
    sceSave.OnProcessCondition = [&](TSearchCondEngine& e, TSearchCondition& c, const QString& name) {
        if (!e.EffectiveActive() || !c.Active)
            return;
        const TSearchElementRow r = element(name, e.ParentName(), c.Negation);
        rows.Elements.append(r);
        TSearchConditionRow cr;
        // The keys are copied from the element row, already cut, so ConditionOf finds the pair
        // again.
        cr.ObjectID = r.ObjectID;
        cr.ElementID = r.ElementID;
        cr.MastElementID = r.MastElementID;
        cr.RootElementID = r.RootElementID;
        cr.Operator = c.Operator;
        cr.ValueA = c.Value.left(40);
        cr.FieldA = c.FieldA.FieldName.left(20);
        cr.TableA = c.FieldA.TableName.left(20);
        cr.TableAObj = c.FieldA.ComponentName.left(20);
        cr.FieldB = c.FieldB.FieldName.left(20);
        cr.TableB = c.FieldB.TableName.left(20);
        cr.TableBObj = c.FieldB.ComponentName.left(30);
        rows.Conditions.append(cr);
    };
    sceSave.Execute();
    return rows;
}

void SearchConditionsFromRows(TSearchConditions& sc, const TSearchCondRows& rows)
{
    // Cut as in writing, so a RootIndex of more than 40 characters still finds its row.
    const QString root = sc.RootIndex.left(40);
    // Only the first fitting root row is read; if there is none, sc is left as it was.
    for (const TSearchElementRow& e : rows.Elements)
        if (e.ObjectID == sc.ObjectID && e.ElementID == root && e.MastElementID.isEmpty() && e.RootElementID == root) {
            Reader{sc, rows, {}}.ReadList(sc.RootList(), e);
            return;
        }
}

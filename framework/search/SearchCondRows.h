#pragma once
// A condition set as the rows of the two store tables (PRPodmElement, PRPodm) and back.
#include <QList>
#include <QString>

class TSearchConditions;

// One row of PRPodmElement: a list or a condition of a tree.
struct TSearchElementRow {
    int ObjectID = 0;
    QString ElementID;      // the element name; the root: the root name
    QString MastElementID;  // the list that holds it; empty for the root
    QString RootElementID;
    QString Conjunction;    // lists: "A" AND, "N" OR; conditions: empty
    QString Negation;       // "A" / "N"
    bool operator==(const TSearchElementRow&) const = default;
};

// One row of PRPodm: the comparison of a condition element.
struct TSearchConditionRow {
    int ObjectID = 0;
    QString ElementID;
    QString MastElementID;
    QString RootElementID;
    int Operator = 0;
    QString ValueA;
    QString FieldA, TableA, TableAObj;
    QString FieldB, TableB, TableBObj;
    bool operator==(const TSearchConditionRow&) const = default;
};

struct TSearchCondRows {
    QList<TSearchElementRow> Elements;
    QList<TSearchConditionRow> Conditions;
};

// The active elements of the set (an inactive root gives no rows), names and values cut to
// the column widths.
TSearchCondRows SearchConditionsToRows(TSearchConditions& sc);

// Reads the tree of the set's ObjectID and RootIndex from the rows into the set (which the
// caller has cleared). Elements of a list come in the order of their names.
void SearchConditionsFromRows(TSearchConditions& sc, const TSearchCondRows& rows);

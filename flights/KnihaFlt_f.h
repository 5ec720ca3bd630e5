#pragma once
// "Filtr knih": the condition panels of a flight book's list, with the member panel
// "1. nebo 2. člen" that matches a flight by either crew member.
#include "framework/Filter_f.h"
#include "framework/QueryPanels.h"

class TDM_Kniha;

// One account typed once, matched against member 1 or member 2 ("*" and "?" as wildcards);
// stored as the list "ClenOboji" of the conditions "ClenOboji1" (Clen1) and "ClenOboji2" (Clen2).
class TEitherMemberPanel : public TQueryPanel_listtable {
    Q_OBJECT
public:
    TEitherMemberPanel(QWidget* parent, const QString& name, TField* member1, TField* member2);
    void StoreElement() override;
    void ReadElement() override;
    // The typed text itself: a pattern is no code-list value.
    QString GetValueText() const override;
    void SetValueText(const QString& text) override;
private:
    TField* Member1;
    TField* Member2;
};

class TKnihaFlt : public TFilter {
    Q_OBJECT
public:
    TKnihaFlt(QWidget* owner, TSearchConditions* conditions, TDM_Kniha* module);
    TEitherMemberPanel* QueryPanel_ClenOboji;
    TQueryPanel_listtable *QueryPanel_Imatrikulace, *QueryPanel_Clen1, *QueryPanel_Clen2;
    TQueryPanel_boolean* QueryPanel_Souhrn;
    QList<TQueryPanel_intervaltime*> DurationPanels;
    // Summary flights: the duration panels take the long time format.
    void SummaryRule();
protected:
    TDM_Kniha* Module;
    void ChooseInto(TQueryPanel_listtable& panel, int kind);
};

class TPlKnFlt : public TKnihaFlt {
    Q_OBJECT
public:
    TPlKnFlt(QWidget* owner, TSearchConditions* conditions, TDM_Kniha* module);
};

class TMoknFlt : public TKnihaFlt {
    Q_OBJECT
public:
    TMoknFlt(QWidget* owner, TSearchConditions* conditions, TDM_Kniha* module);
};

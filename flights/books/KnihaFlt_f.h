#pragma once
// "Filtr knih": the condition panels of a flight book's list, with the member panel
// "1. nebo 2. člen" that matches a flight by either crew member.
#include "framework/Filter_f.h"
#include "framework/QueryPanels.h"

#include <memory>

class TDM_Kniha;
class TDM_Pronajim;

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
    ~TKnihaFlt() override;
    TEitherMemberPanel* QueryPanel_ClenOboji;
    // lessor, lease kind and lease rate: each condition needs the one before it
    TQueryPanel_listtable *QueryPanel_Pronajim, *QueryPanel_PronDruh, *QueryPanel_PronSaz;
    QList<TQueryPanel_listtable*> FurtherTypePanels; // flight types 2 to 4
    TQueryPanel_listtable *QueryPanel_Imatrikulace, *QueryPanel_Clen1, *QueryPanel_Clen2;
    TQueryPanel_boolean* QueryPanel_Souhrn;
    QList<TQueryPanel_intervaltime*> DurationPanels;
    // Summary flights: the duration panels take the long time format.
    void SummaryRule();
    // Switching the lessor off switches the kind off and disables it; the kind does the same
    // for the rate.
    void LeaseChainRule();
protected:
    void showEvent(QShowEvent* e) override;
    TDM_Kniha* Module;
    std::unique_ptr<TDM_Pronajim> Lessors; // made on first use, freed with the filter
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

#pragma once
// The account filter: index range (both ends with the account chooser), days opened and
// closed, current and opening balance intervals; conditions go into the module's set.
#include "core/Dialog_f.h"

class QGridLayout;
class QLineEdit;
class TDM_Read;
class TSearchConditions;

class TKontoFlt : public TAk_dialog {
    Q_OBJECT
public:
    TKontoFlt(QWidget* owner, TSearchConditions* conditions, TDM_Read* module);

    // From and to edits of each interval panel, by field name.
    QLineEdit* FromEdit(const QString& field) const;
    QLineEdit* ToEdit(const QString& field) const;
    QLineEdit* TextEdit(const QString& field) const;

    // The account chooser over all accounts; the chosen index, empty on cancel.
    QString ChooseAccount();

protected:
    void AddInterval(const QString& field, const QString& caption, bool chooser = false);
    void AddText(const QString& field, const QString& caption);
    void DoCommit() override;

private:
    struct TPanel { QString Field; QLineEdit* From; QLineEdit* To; };
    QList<TPanel> Panels;
    QGridLayout* Grid;
    TSearchConditions* Conditions;
    TDM_Read* Module;
};

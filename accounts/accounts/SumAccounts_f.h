#pragma once
// "Stav kont": the sums of the stored current and opening balances of all accounts.
#include "core/Dialog_f.h"

class QLabel;
class QLineEdit;
namespace engine { class Engine; }

class TSumAccounts : public TAk_dialog {
    Q_OBJECT
public:
    explicit TSumAccounts(QWidget* parent = nullptr, engine::Engine* engine = nullptr);
    QLineEdit *edtCurrent, *edtOpening;

protected:
    void showEvent(QShowEvent* e) override;

private:
    engine::Engine* Engine;
};

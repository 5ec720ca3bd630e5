#pragma once
// "Předlohy": the templates of the current report.
#include "core/Dialog_f.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TDM_Print;

class TLayouts : public TAk_dialog {
    Q_OBJECT
public:
    explicit TLayouts(TDM_Print& module, QWidget* parent = nullptr);
    // The template chosen when the dialog was left with OK.
    QString CurrentLayout() const;

    QListWidget* grdLayouts = nullptr;
    QPlainTextEdit* memPopis = nullptr;
    QPushButton *btnPridat = nullptr, *btnVyjmout = nullptr, *btnPrejmenovat = nullptr,
                *btnImport = nullptr, *btnExport = nullptr;

private:
    void Reload(const QString& select = {});
    void ShowCurrent();
    void Add();
    void Remove();
    void Rename();
    void Import();
    void Export();
    TDM_Print& M;
};

#pragma once
// "Nastavení tisku": template, printer and page range of a print job.
#include "core/Dialog_f.h"
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TDM_Print;
struct TPrintJob;

class TPrintSettings : public TAk_dialog {
    Q_OBJECT
public:
    explicit TPrintSettings(TDM_Print& module, QWidget* parent = nullptr);

    QComboBox* edtLayout = nullptr;        // templates of the report
    QPushButton* btnLayout = nullptr;      // the template manager
    QComboBox* cbPrinter = nullptr;
    QRadioButton *rbAll = nullptr, *rbPages = nullptr;
    QLabel *lblOd = nullptr, *lblDo = nullptr;
    QSpinBox *seOd = nullptr, *seDo = nullptr;
    QSpinBox* seKopie = nullptr;
    QCheckBox* chkDoSouboru = nullptr;
    QPushButton* btnVlastnosti = nullptr;
    QPushButton *btnTisk = nullptr, *btnNahled = nullptr, *btnEditovat = nullptr, *btnVyber = nullptr;

    // The template name, pages, printer, copies and print to a file into the report.
    void ApplySettings();
    // "Vlastnosti": the printer's own settings (PrintKit's); tests replace it.
    std::function<bool(TPrintJob& job, QWidget* parent)> AskPrinterProperties;
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FillLayouts(const QString& select);
    void ChooseLayout();
    void Edit();
    void Properties();
    TDM_Print& M;
    QString OutputFile; // the file "Vlastnosti" gave for a print to a file
};

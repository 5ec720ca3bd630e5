/*
 * Builds the print dialog and carries its choices into the print module: template and page range
 * through SelectTemplate, printer, copies and file output into repMaster. Printing, previewing and
 * designing an existing template call ApplySettings first, so the module works with what the
 * dialog shows at that moment. The template box is refilled after the designer or the template
 * list was used, and the template left in it is set as the main one when the dialog closes.
 */
#include "framework/print/PrintSettings_f.h"
#include "framework/print/Layouts_f.h"
#include "framework/print/Print_DM.h"
#include "platform/report/PrintKit.h"
#include "platform/report/Sestava.h"
#include "platform/ui/Guard.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

TPrintSettings::TPrintSettings(TDM_Print& module, QWidget* parent) : TAk_dialog(parent), M(module)
{
    setWindowTitle(QStringLiteral("Nastavení tisku"));
    auto* v = new QVBoxLayout(ClientArea());

    auto* layoutRow = new QHBoxLayout;
    layoutRow->addWidget(new QLabel(QStringLiteral("Předloha:"), ClientArea()));
    edtLayout = new QComboBox(ClientArea());
    edtLayout->setMinimumWidth(180);
    btnLayout = new QPushButton(QStringLiteral("..."), ClientArea());
    btnLayout->setFixedWidth(28);
    layoutRow->addWidget(edtLayout, 1);
    layoutRow->addWidget(btnLayout);
    v->addLayout(layoutRow);

    auto* printerBox = new QGroupBox(QStringLiteral("Tiskárna"), ClientArea());
    auto* pl = new QHBoxLayout(printerBox);
    cbPrinter = new QComboBox(printerBox);
    cbPrinter->addItems(PrintKit().PrinterNames());
    pl->addWidget(cbPrinter, 1);
    btnVlastnosti = new QPushButton(QStringLiteral("Vlastnosti"), printerBox);
    pl->addWidget(btnVlastnosti);
    v->addWidget(printerBox);

    auto* range = new QGroupBox(QStringLiteral("Rozsah tisku"), ClientArea());
    auto* rg = new QGridLayout(range);
    rbAll = new QRadioButton(QStringLiteral("všechny"), range);
    rbPages = new QRadioButton(QStringLiteral("stránky"), range);
    lblOd = new QLabel(QStringLiteral("od:"), range);
    lblDo = new QLabel(QStringLiteral("do:"), range);
    seOd = new QSpinBox(range);
    seDo = new QSpinBox(range);
    seOd->setRange(1, 9999);
    seDo->setRange(1, 9999);
    // The upper limit is preset as the end, so entering just a start of 5 asks for pages 5 to
    // 9999.
    seDo->setValue(9999);
    rg->addWidget(rbAll, 0, 0);
    rg->addWidget(rbPages, 1, 0);
    rg->addWidget(lblOd, 1, 1);
    rg->addWidget(seOd, 1, 2);
    rg->addWidget(lblDo, 1, 3);
    rg->addWidget(seDo, 1, 4);
    rbAll->setChecked(true);
    auto pagesEnabled = [this] {
        for (QWidget* w : {static_cast<QWidget*>(lblOd), static_cast<QWidget*>(lblDo),
                           static_cast<QWidget*>(seOd), static_cast<QWidget*>(seDo)})
            w->setEnabled(rbPages->isChecked());
    };
    connect(rbPages, &QRadioButton::toggled, this, pagesEnabled);
    // The signal comes only when the state changes, and rbPages starts unchecked. Without this
    // first call the four range widgets would stay enabled while all pages are selected.
    pagesEnabled();
    v->addWidget(range);

    auto* copies = new QGroupBox(QStringLiteral("Kopie"), ClientArea());
    auto* cl = new QHBoxLayout(copies);
    cl->addWidget(new QLabel(QStringLiteral("Počet kopií"), copies));
    seKopie = new QSpinBox(copies);
    seKopie->setRange(1, 99);
    cl->addWidget(seKopie);
    chkDoSouboru = new QCheckBox(QStringLiteral("Tisknout do souboru"), copies);
    cl->addWidget(chkDoSouboru);
    v->addWidget(copies);

    auto* buttons = new QHBoxLayout;
    btnTisk = new QPushButton(QStringLiteral("Tisk"), ClientArea());
    btnNahled = new QPushButton(QStringLiteral("Náhled"), ClientArea());
    btnEditovat = new QPushButton(QStringLiteral("Editovat"), ClientArea());
    btnVyber = new QPushButton(QStringLiteral("Výběr"), ClientArea());
    for (QPushButton* b : {btnTisk, btnNahled, btnEditovat, btnVyber}) buttons->addWidget(b);
    v->addLayout(buttons);

    connect(btnTisk, &QPushButton::clicked, this, [this] { Guarded([this] { ApplySettings(); M.Print(this); }); });
    connect(btnNahled, &QPushButton::clicked, this, [this] { Guarded([this] { ApplySettings(); M.Preview(this); }); });
    connect(btnEditovat, &QPushButton::clicked, this, [this] { Guarded([this] { Edit(); }); });
    connect(btnVyber, &QPushButton::clicked, this, [this] { Guarded([this] { ChooseLayout(); }); });
    connect(btnLayout, &QPushButton::clicked, this, [this] { Guarded([this] { ChooseLayout(); }); });
    connect(btnVlastnosti, &QPushButton::clicked, this, [this] { Guarded([this] { Properties(); }); });

    FillLayouts(M.MainLayoutName());
}

void TPrintSettings::FillLayouts(const QString& select)
{
    edtLayout->clear();
    edtLayout->addItem(QString());
    edtLayout->addItems(M.LayoutNames());
    // findText returns -1 for an unknown name, which becomes 0, the empty entry added above. That
    // entry stands for no template, and Edit takes it as a request for a new one.
    edtLayout->setCurrentIndex(std::max(0, edtLayout->findText(select)));
}

void TPrintSettings::showEvent(QShowEvent* e)
{
    TAk_dialog::showEvent(e);
    const QString current = PrintKit().DefaultPrinterName();
    // Done at every show, so the preselected printer follows the current default. A default that
    // isn't in the list leaves the selection alone.
    if (const int i = cbPrinter->findText(current); i >= 0) cbPrinter->setCurrentIndex(i);
}

void TPrintSettings::ApplySettings()
{
    // Numbers left in the disabled boxes are ignored: with 3 and 5 entered but all pages selected,
    // 1 and 9999 are passed.
    if (rbPages->isChecked())
        M.SelectTemplate(edtLayout->currentText(), seOd->value(), seDo->value());
    else
        M.SelectTemplate(edtLayout->currentText(), 1, 9999);
    M.repMaster->PrinterName = cbPrinter->currentText();
    M.repMaster->Copies = seKopie->value();
    M.repMaster->PrintToFile = chkDoSouboru->isChecked();
    // Only the report's file name is emptied when the box is unticked. The dialog keeps its own
    // OutputFile, so ticking the box again brings the chosen file back.
    M.repMaster->OutputFile = chkDoSouboru->isChecked() ? OutputFile : QString();
}

void TPrintSettings::Properties()
{
    TPrintJob job;
    job.DocName = M.ReportName();
    job.PrinterName = cbPrinter->currentText();
    job.Copies = seKopie->value();
    job.Landscape = M.repMaster->Predloha.Page.Landscape;
    // A file chosen earlier is offered again; the first time the name comes from the report, so a
    // report named "Uziv" gives "Uziv.pdf".
    if (chkDoSouboru->isChecked())
        job.OutputFile = OutputFile.isEmpty() ? QStringLiteral("%1.pdf").arg(M.ReportName()) : OutputFile;
    // When AskPrinterProperties is set it answers in place of the printer kit's dialog. Either way
    // the answer comes back in job, and a refusal leaves the widgets as they were.
    const bool ok = AskPrinterProperties ? AskPrinterProperties(job, this) : PrintKit().PrinterProperties(job, this);
    if (!ok) return;
    // the file typed there is where the print goes
    OutputFile = job.OutputFile;
    // The file name decides the check box in both directions: a file entered there ticks it, an
    // emptied one unticks it.
    chkDoSouboru->setChecked(!job.OutputFile.isEmpty());
    // The printer is taken over only if no file was given. One missing from the list is added
    // first, since findText would otherwise return -1 and clear the selection.
    if (job.OutputFile.isEmpty() && !job.PrinterName.isEmpty()) {
        if (cbPrinter->findText(job.PrinterName) < 0) cbPrinter->addItem(job.PrinterName);
        cbPrinter->setCurrentIndex(cbPrinter->findText(job.PrinterName));
    }
    // Keeps the number within the box's 1 to 99: 0 copies become 1 and 150 become 99.
    seKopie->setValue(std::clamp(job.Copies, seKopie->minimum(), seKopie->maximum()));
}

void TPrintSettings::Edit()
{
    // With no name there is no template to select, so ApplySettings is left out and a new report
    // is started.
    if (edtLayout->currentText().trimmed().isEmpty()) {
        M.NewReport(this);
    } else {
        ApplySettings();
        M.Design(this);
    }
    // After a new report the box is still empty, so the name to select is taken from repMaster;
    // otherwise the current choice is kept through the refill.
    FillLayouts(edtLayout->currentText().isEmpty() ? M.repMaster->ReportName : edtLayout->currentText());
}

void TPrintSettings::ChooseLayout()
{
    TLayouts dlg(M, this);
    // The box is refilled even after a cancel, because templates can be removed or renamed in that
    // dialog before it is left. A choice that no longer exists falls back to the empty entry.
    if (dlg.Execute() == QDialog::Accepted) FillLayouts(dlg.CurrentLayout());
    else FillLayouts(edtLayout->currentText());
}

void TPrintSettings::done(int r)
{
    // The base class goes first because visibility afterwards tells whether the dialog really
    // closed. If it is still open the main template isn't touched; once closed, it is set for
    // every result, a cancel included.
    TAk_dialog::done(r);
    if (!isVisible()) Guarded([this] { M.SetMainLayout(edtLayout->currentText()); });
}

void ShowPrintSettings(TDM_Print& module)
{
    TPrintSettings dlg(module);
    dlg.Execute();
}

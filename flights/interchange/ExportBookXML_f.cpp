#include "flights/interchange/ExportBookXML_f.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "flights/interchange/InterchangeTexts.h"
#include "flights/interchange/u_ExportBookXML.h"
#include "framework/Waiting_f.h"
#include "platform/Exception.h"
#include <QFileDialog>

namespace {
QString OwnCompanyNumber()
{
    const QString ico = TMainSettings().GetCompRegisterID().trimmed();
    if (ico.isEmpty()) throw Exception(QString::fromUtf8(SXmlNoOwnICO));
    return ico;
}
} // namespace

void RunBookExportTo(const QString& fileName, int mode, const QStringList& registrations)
{
    const QString ico = OwnCompanyNumber();
    TfrmWaiting* w = GetWaitingForm();
    struct TRelease { ~TRelease() { ReleaseWaitingForm(); } } release;
    ExportBooks(nullptr, mode, registrations, fileName, ico,
                [w](int kind, int value, const QString& text) { w->ProgressEvent(kind, value, text); });
    ShowInfo(Format(QString::fromUtf8(SXmlExported), registrations.join(QLatin1Char(','))));
}

void RunBookExport(QWidget* parent, int mode, const QStringList& registrations)
{
    OwnCompanyNumber(); // before the file is asked for
    TMainSettings settings;
    const QString last = settings.ReadComponentValue(QStringLiteral("TExportBookXML"), QStringLiteral("FileName")).toString();
    QFileDialog dlg(parent, QStringLiteral("Export do XML"), last, QStringLiteral("XML soubory (*.xml);;Všechny soubory (*)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("xml"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    const QString file = dlg.selectedFiles().first();
    settings.WriteComponentValue(QStringLiteral("TExportBookXML"), QStringLiteral("FileName"), file);
    RunBookExportTo(file, mode, registrations);
}

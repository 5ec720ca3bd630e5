/*
 * Exports the books of the given registrations to an XML file under the company's own number.
 * RunBookExport wraps the work in a task that remembers the file, RunExport asks for the file, and
 * RunBookExportTo writes it with progress shown and can be called directly when the name is known.
 */
#include "flights/interchange/ExportBookXML_f.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "flights/interchange/InterchangeTexts.h"
#include "flights/interchange/u_ExportBookXML.h"
#include "framework/Waiting_f.h"
#include "platform/Exception.h"

namespace {
QString OwnCompanyNumber()
{
    const QString ico = TMainSettings().GetCompRegisterID().trimmed();
    // A number of blanks alone counts as missing and stops the export.
    if (ico.isEmpty()) throw Exception(QString::fromUtf8(SXmlNoOwnICO));
    return ico;
}
} // namespace

void RunBookExportTo(const QString& fileName, int mode, const QStringList& registrations, engine::Engine* engine)
{
    const QString ico = OwnCompanyNumber();
    TfrmWaiting* w = GetWaitingForm();
    // Gives the waiting form back also when ExportBooks throws.
    struct TRelease { ~TRelease() { ReleaseWaitingForm(); } } release;
    ExportBooks(engine, mode, registrations, fileName, ico,
                [w](int kind, int value, const QString& text) { w->ProgressEvent(kind, value, text); });
    // Reached only when the export did not throw.
    ShowInfo(Format(QString::fromUtf8(SXmlExported), registrations.join(QLatin1Char(','))));
}

TExportBookXML::TExportBookXML() : TBookFileTask("FileName", true, false, QStringLiteral("Export do XML")) {}

void TExportBookXML::RunExport(QWidget* parent, int mode, const QStringList& registrations, engine::Engine* engine)
{
    OwnCompanyNumber(); // before the file is asked for
    if (!AskFile(parent)) return;
    RunBookExportTo(FileName, mode, registrations, engine);
}

void RunBookExport(QWidget* parent, int mode, const QStringList& registrations, engine::Engine* engine)
{
    RunBookFileTask<TExportBookXML>([&](TExportBookXML& w) { w.RunExport(parent, mode, registrations, engine); });
}

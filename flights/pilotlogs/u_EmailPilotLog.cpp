/*
 * Writes the letter and the log attachments for the member on whose row the mailing's dataset
 * stands. SetDataSet must come first, because GetBody and GetAttachments read the person from the
 * fields it binds. GetAttachments rebuilds the log for that one person, exports it and notes the
 * written files; Done deletes them and so belongs after the message is sent.
 */
#include "flights/pilotlogs/u_EmailPilotLog.h"
#include "core/Databases.h"
#include "core/Konstanty.h"
#include "flights/pilotlogs/PilotLog_DM.h"
#include "framework/print/Print_DM.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PgStore.h"
#include <QDir>
#include <QFile>
#include <memory>

TEmailPilotLog::TEmailPilotLog(QObject* owner, bool glider, engine::Engine* engine) : TEMailBody(owner)
{
    // The log module is a QObject child of this object and is deleted with it.
    LogModule = glider ? static_cast<TDM_PilotLog*>(new TDM_PilotGliLog(this)) : static_cast<TDM_PilotLog*>(new TDM_PilotMotLog(this));
    LogModule->Engine = engine;
    LogModule->DM_FinEvCreate();
    TitleText = glider ? QString::fromUtf8("Zápisník pilota kluzáků") : QString::fromUtf8("Zápisník pilota letounů");
    // a work database on the server is no folder: the attachments go to the workstation's own
    const QString temp = (engine ? *engine : engine::Engine::Default()).GetDatabase(QStringLiteral("Temp")).Path();
    Directory = engine::IsServerPath(temp) ? GetTempDir() : temp;
}

TEmailPilotLog::~TEmailPilotLog()
{
    // Removes attachments still on disk when a mailing ends early; an exception must not leave a
    // destructor.
    try { Done(); } catch (...) {}
}

void TEmailPilotLog::SetCumulative(bool on) { LogModule->SetCumulative(on); }

void TEmailPilotLog::SetDataSet(TDataSet* dataSet)
{
    TEMailBody::SetDataSet(dataSet);
    // The field pointers belong to the dataset and follow its current row, so the dataset must
    // outlive their use here.
    FIndx = &dataSet->FieldByName(QStringLiteral("Indx"));
    FJmeno = &dataSet->FieldByName(QStringLiteral("Jmeno"));
    FPrijmeni = &dataSet->FieldByName(QStringLiteral("Prijmeni"));
}

QString TEmailPilotLog::GetBody()
{
    const QString name = FJmeno->AsString().trimmed() + QLatin1Char(' ') + FPrijmeni->AsString().trimmed();
    const QString note =
        Format == plfDbf ? QString::fromUtf8("Dokument je ve formátu DBASE, který je možno otevřít pomocí aplikace MS Excel, MS Access "
                                             "nebo prostřednictvím jiného tabulkového kalkulátoru případně databázové aplikace")
                         : QString::fromUtf8("Stránky deníku jsou uloženy v několika souborech, které je možné otevřít poklepáním "
                                             "na jejich ikonu");
    // The "::" is needed because the member Format hides the function of that name.
    return ::Format(QString::fromUtf8("%s K tomuto dopisu je přiložen %s pilota %s. %s."), Prefix(), TitleText, name, note);
}

QStringList TEmailPilotLog::GetAttachments()
{
    // Clearing only forgets the names, so Done has to run between two messages if the previous
    // files are to be deleted.
    Files.clear();
    const QString indx = FIndx->AsString().trimmed();
    const QString name = FJmeno->AsString().trimmed() + QLatin1Char(' ') + FPrijmeni->AsString().trimmed();
    LogModule->Prepare(indx, name);
    LogModule->OpenDatasets(true);
    // Closes the log on both returns and when an export throws.
    struct Close { TDM_PilotLog* l; ~Close() { try { l->CloseDatasets(false); } catch (...) {} } } close{LogModule};
    LogModule->Q_Read->ReopenWithSQL(true);
    QDir().mkpath(Directory);
    if (Format == plfDbf) {
        const QString file = QStringLiteral("Zapisnik.dbf");
        LogModule->Export(Directory, file);
        Files << QDir(Directory).filePath(file);
        return Files;
    }
    // Codes other than WMF and HTML end up as EMF. Person 12 in HTML gives the base name
    // "Zapisnik12_str.html".
    const QString suffix = Format == plfWmf ? QStringLiteral(".wmf") : Format == plfHtml ? QStringLiteral(".html") : QStringLiteral(".emf");
    const QString file = QStringLiteral("Zapisnik") + indx + QStringLiteral("_str") + suffix;
    std::unique_ptr<TDM_Print> print(new TDM_Print);
    print->SetDataModule(LogModule);
    print->SetReportName(LogModule->GetListReportName());
    print->PrintMainLayout();
    const QStringList params = {LogModule->GetCaption()};
    // The address of a local list is passed, so params must stay in scope until the export below
    // has finished.
    print->SetParameters(&params);
    // the pages as the export wrote them (numbered files; a page image beside HTML)
    for (const QString& f : print->ExportReport(Directory, file, Format))
        if (QFile::exists(f)) Files << f;
    return Files;
}

void TEmailPilotLog::Done()
{
    for (const QString& f : std::as_const(Files)) {
        QFile::remove(f);
        // the page image the HTML export writes beside its page
        if (f.endsWith(QLatin1String(".html"))) {
            // Cutting the 5 characters of ".html" turns "a1.html" into "a1", and "a1_.png",
            // "a1.png" and "a1.bmp" are tried. Removing a file that does not exist merely returns
            // false.
            const QString base = f.left(f.size() - 5);
            for (const char* ext : {"_.png", ".png", ".bmp"}) QFile::remove(base + QString::fromLatin1(ext));
        }
    }
    Files.clear();
}

/*
 * Reads an interchange file into the books and leads the user from the choice of the file to the
 * list of refused flights. ImportBooksFrom does the work without asking anything and collects its
 * result through callbacks; RunImport puts the dialogs around it. The log viewer is given the same
 * path and part number that the log was written with, which is how it finds the entries.
 */
#include "maintenance/ImportBookXML_f.h"
#include "core/Databases.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "flights/interchange/InterchangeTexts.h"
#include "flights/interchange/u_ImportBookXML.h"
#include "framework/Waiting_f.h"
#include "maintenance/logger_u.h"
#include "maintenance/u_ApplEventsLog.h"
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include "platform/Clock.h"

QString BookImportLogDir()
{
    const QString dir = QDir(GetWorkstationDir()).filePath(QStringLiteral("Importy"));
    QDir().mkpath(dir);
    return dir;
}

TBookImportResult ImportBooksFrom(const QString& fileName, engine::Engine* engine)
{
    TBookImportResult result;
    TDM_ImportBookDispatchXML dispatch(engine);
    QString sender;
    std::unique_ptr<Tlogger> log;
    // The sender is kept because it becomes part of the log's name, which is fixed at the first
    // refusal. Account ABC gives a name ending in "_ABC.txt"; a refusal before the sender is
    // reported would give "_.txt".
    dispatch.OnSender = [&](const QString& account, const QString&) { sender = account; };
    // the log file is opened with the first refusal
    dispatch.OnReject = [&](const QString& key, const QString& reason) {
        if (!log) {
            const QString name = Today().toString(QStringLiteral("yyMMdd")) + u'_' + sender + QStringLiteral(".txt");
            log = std::make_unique<Tlogger>();
            log->SetLogForSubSysId(BookImportLogPart);
            log->SetLogPath(QDir(BookImportLogDir()).filePath(name));
            result.LogFile = log->GetLogPath();
        }
        log->LogError(Format(QString::fromUtf8(SXmlLogEntry), key, reason));
    };
    TfrmWaiting* w = GetWaitingForm();
    // Releases the waiting window on every way out, also when the import throws.
    struct TRelease { ~TRelease() { ReleaseWaitingForm(); } } release;
    dispatch.OnProgress = [w](int kind, int value, const QString& text) { w->ProgressEvent(kind, value, text); };
    // All the callbacks are set before this call, so that whatever the preparation or the import
    // reports reaches them.
    dispatch.Prepare();
    dispatch.ImportFile(fileName, result.Flights, result.Rejected);
    return result;
}

TImportBookXML::TImportBookXML() : TBookFileTask("FileNameParam", false, true, QStringLiteral("Import do knih")) {}

void TImportBookXML::RunImport(QWidget* parent, engine::Engine* engine)
{
    // Without a chosen file the task ends before anything is imported.
    if (!AskFile(parent)) return;
    const TBookImportResult r = ImportBooksFrom(FileName, engine);
    if (r.Rejected == 0) {
        ShowInfo(Format(QString::fromUtf8(SXmlImportDone), r.Flights));
        return;
    }
    ShowInfo(Format(QString::fromUtf8(SXmlImportRejected), r.Rejected, r.Flights, QDir::toNativeSeparators(r.LogFile)));
    TApplEventsLog viewer;
    viewer.SubSystemID = BookImportLogPart;
    // The viewer takes the file name and the folder separately, so the one path in the result is
    // split for it.
    viewer.FileName = QFileInfo(r.LogFile).fileName();
    viewer.Directory = QFileInfo(r.LogFile).absolutePath();
    viewer.Execute(parent);
}

void RunBookImport(QWidget* parent, engine::Engine* engine)
{
    RunBookFileTask<TImportBookXML>([&](TImportBookXML& w) { w.RunImport(parent, engine); });
}

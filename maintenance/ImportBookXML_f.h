#pragma once
// "Import do knih": an interchange file of another club into this club's books. Refused
// flights go into a log ("Importy/yymmdd_<sender>.txt" in the workstation folder, part 10)
// that is shown at the end.
#include <QString>

class QWidget;
namespace engine { class Engine; }

// Part number of the import's log entries.
inline constexpr int BookImportLogPart = 10;

struct TBookImportResult {
    int Flights = 0;
    int Rejected = 0;
    QString LogFile; // empty when nothing was rejected
};

// The folder of the logs (created when missing).
QString BookImportLogDir();
// Imports the file and writes the log; no dialog.
TBookImportResult ImportBooksFrom(const QString& fileName, engine::Engine* engine = nullptr);
// The open dialog, the import, the closing message and, after rejections, the log viewer.
void RunBookImport(QWidget* parent);

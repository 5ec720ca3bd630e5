#pragma once
// "Import do knih": an interchange file of another club into this club's books. Refused
// flights go into a log ("Importy/yymmdd_<sender>.txt" in the workstation folder, part 10)
// that is shown at the end.
#include "flights/interchange/BookFileTask_f.h"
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

// The import as a task of the books' interchange agenda; its state keeps "FileNameParam".
class TImportBookXML : public TBookFileTask {
    Q_OBJECT
public:
    TImportBookXML();
    // The open dialog, the import, the closing message and, after rejections, the log viewer.
    void RunImport(QWidget* parent, engine::Engine* engine = nullptr);
};

void RunBookImport(QWidget* parent, engine::Engine* engine = nullptr);

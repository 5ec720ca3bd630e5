#pragma once
// The export of the selected aircraft's flights "pro servis" (mode 1) and "pro
// pronajímatele" (mode 0): motor flights first, then glider flights, each book in the
// order of its numbers; the whole document is built before the file is written.
#include "flights/interchange/u_InterchangeBookDataXML.h"
#include "framework/Read_DM.h"
#include <QStringList>

class TDataSet;

// Whether a row goes out in the mode, and the closing AktVlastniDokument it gets.
bool ExportRowRule(int mode, const QVariant& relation, bool rented, const QString& ownDocumentation, QString& closing);

class TCustomExportBookXML : public TCustomBookManager {
public:
    TCustomExportBookXML(bool glider, engine::Engine* engine, int mode, const QStringList& registrations);
    TProgressEvent OnProgress;
    void ExportRecords(TBookDocumentXML& document);
    // The elements of the list row, then the closing AktVlastniDokument.
    TXmlFlight ExportFlight(TDataSet& row, const QString& closing);

private:
    int Mode;
    QStringList Registrations;
};

// Both books into one document, then the file (nothing is written after an error).
void ExportBooks(engine::Engine* engine, int mode, const QStringList& registrations, const QString& fileName,
                 const QString& ownICO, const TProgressEvent& progress = {});

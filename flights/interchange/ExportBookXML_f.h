#pragma once
// "Export › pro servis" (mode 1) and "pro pronajímatele" (mode 0) of the aircraft window:
// the own company number is needed, the save dialog remembers its last file, the progress
// window shows while the books are read, and the closing message names the registrations.
#include "flights/interchange/BookFileTask_f.h"
#include <QStringList>

namespace engine { class Engine; }

// The export as a task of the books' interchange agenda; its state keeps "FileName".
class TExportBookXML : public TBookFileTask {
    Q_OBJECT
public:
    TExportBookXML();
    void RunExport(QWidget* parent, int mode, const QStringList& registrations, engine::Engine* engine = nullptr);
};

void RunBookExport(QWidget* parent, int mode, const QStringList& registrations, engine::Engine* engine = nullptr);
// The same without the dialog (the file is given).
void RunBookExportTo(const QString& fileName, int mode, const QStringList& registrations, engine::Engine* engine = nullptr);

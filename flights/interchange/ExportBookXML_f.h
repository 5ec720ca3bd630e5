#pragma once
// "Export › pro servis" (mode 1) and "pro pronajímatele" (mode 0) of the aircraft window:
// the own company number is needed, the save dialog remembers its last file, the progress
// window shows while the books are read, and the closing message names the registrations.
#include <QStringList>

class QWidget;

void RunBookExport(QWidget* parent, int mode, const QStringList& registrations);
// The same without the dialog (the file is given).
void RunBookExportTo(const QString& fileName, int mode, const QStringList& registrations);

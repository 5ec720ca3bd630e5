#pragma once
// Engine files of a data directory that cannot be opened at all (a damaged header or
// schema), found when the data directory fails to open, and their repair offered there.
#include <QStringList>

// The directories (central, years, the workstation's settings) whose file cannot be opened.
QStringList DamagedDataDirectories(const QString& dataDir);

// Names each damaged file of the data directory and offers to repair it (a rebuild beside
// it, swapped in only when whole); tells what was recovered and lost. True when a file was
// repaired, so that the opening can be tried again.
bool OfferRepairOfDamagedFiles(const QString& dataDir);

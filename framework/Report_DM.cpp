/*
 * Holds the list module a report job works for.
 */
#include "framework/Report_DM.h"

TDM_Report::TDM_Report(QObject* owner) : QObject(owner) {}

void TDM_Report::SetDataModule(TDM_Read* module) { ReadModule = module; }

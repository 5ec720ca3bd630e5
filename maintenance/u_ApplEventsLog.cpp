/*
 * Hands the chosen file, system, part and time range to the log module and opens it before the
 * modal viewer shows it.
 */
#include "maintenance/u_ApplEventsLog.h"
#include "maintenance/LoggerView_f.h"
#include "maintenance/Logger_DM.h"

void TApplEventsLog::Execute(QWidget* parent)
{
    TDM_Logger module;
    module.DatabaseName = Directory;
    module.TableName = FileName;
    module.SystemNumber = SystemID;
    module.PartNumber = SubSystemID;
    module.DateRange().Assign(Range);
    module.Open();
    TLoggerView view(module, parent);
    view.exec();
}

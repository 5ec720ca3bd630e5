#include "stock/StockCommon.h"
#include "framework/DataUtils.h"
#include "platform/data/DataSet.h"

void StockYesNoText(TField& field, QString& text, bool) { text = GetYesNoText(field); }

void ShowFlagsAsYesNo(TDataSet& ds)
{
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (ds.Fields(i)->DataType() == TFieldType::Boolean) ds.Fields(i)->OnGetText = StockYesNoText;
}

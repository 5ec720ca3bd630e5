/*
 * Shows flag fields as yes/no text and turns the engine's refusal to delete a referenced row into
 * a message for the user.
 */
#include "stock/StockCommon.h"
#include "framework/DataUtils.h"
#include "core/Konstanty.h"
#include "platform/Exception.h"
#include "platform/data/DataSet.h"
#include "platform/engine/EngineError.h"

void StockYesNoText(TField& field, QString& text, bool) { text = GetYesNoText(field); }

void ShowFlagsAsYesNo(TDataSet& ds)
{
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (ds.Fields(i)->DataType() == TFieldType::Boolean) ds.Fields(i)->OnGetText = StockYesNoText;
}

void RefuseReferencedDelete(const std::function<void()>& f)
{
    try {
        f();
    } catch (const engine::EEngineError& e) {
        // The bare throw passes other engine errors on unchanged, with their type and code.
        if (e.ErrorCode() != engine::Code::MasterHasDetails) throw;
        throw Exception(QString::fromUtf8(SRecordReferenced));
    }
}

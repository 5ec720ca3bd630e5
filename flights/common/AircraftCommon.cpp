/*
 * Helpers for coded values and field texts. The text lists are ordered by code, and
 * NewCodeTextTable turns such a list into rows that a control can offer. The display functions
 * only install callbacks on a field and change no stored value themselves. ApplyTableDefaults
 * completes a new row from the table's own definition.
 */
#include "flights/common/AircraftCommon.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "framework/DataUtils.h"
#include "platform/Exception.h"
#include "platform/data/DBTables.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/engine/Engine.h"

QStringList AircraftRelationTexts()
{
    // The position is the code of TAircraftRelation, so a changed order would give stored values
    // another text.
    return {QStringLiteral("Nájemce"), QStringLiteral("Podnájemce"), QStringLiteral("Majitel"),
            QStringLiteral("Bez vztahu")};
}

bool RelationNeedsOwnDocumentation(int relation) { return relation == arLessee || relation == arOwner; }

QStringList ComponentClassTexts()
{
    // Here too the position is the code: "Drak" is 0 and "Dokumentace" is 7, so a new text belongs
    // at the end.
    return {QStringLiteral("Drak"),        QStringLiteral("Motor"),        QStringLiteral("Vrtule"),
            QStringLiteral("Levý motor"),  QStringLiteral("Pravý motor"),  QStringLiteral("Levá vrtule"),
            QStringLiteral("Pravá vrtule"), QStringLiteral("Dokumentace")};
}

TMemoryDataSet* NewCodeTextTable(QObject* owner, const QString& name, const QStringList& texts, int nameSize)
{
    auto* t = new TMemoryDataSet(owner, name);
    t->AddFields({SmallIntField(QStringLiteral("Index")), StringField(QStringLiteral("Name"), nameSize)});
    t->Open();
    for (int i = 0; i < texts.size(); ++i) {
        t->Append();
        // The code is the position in the list, so "Majitel" of the relation texts gets 2.
        t->FieldByName(QStringLiteral("Index")).SetAsInteger(i);
        t->FieldByName(QStringLiteral("Name")).SetAsString(texts[i]);
        t->Post();
    }
    // Appending leaves the cursor on the last row; users of the table start from the first.
    t->First();
    return t;
}

void SetMinutesDisplay(TField& field)
{
    field.OnGetText = [](TField& f, QString& text, bool) { text = GetMinutesText(f); };
    field.OnSetText = [](TField& f, const QString& text) { SetMinutesFieldText(f, text); };
}

void SetIntYesNoDisplay(TField& field)
{
    // A null is shown as empty text, which keeps "not set" apart from "Ne" for 0.
    field.OnGetText = [](TField& f, QString& text, bool) { text = f.IsNull() ? QString() : IntToAnoNe(f.AsInteger()); };
    field.OnSetText = [](TField& f, const QString& text) {
        if (text.trimmed().isEmpty()) {
            f.Clear();
            return;
        }
        // The text is converted before the field is set, so one that AnoNeToBool refuses leaves
        // the old value in place.
        f.SetAsInteger(AnoNeToBool(text) ? 1 : 0);
    };
}

void SetBoolYesNoDisplay(TField& field)
{
    field.OnGetText = [](TField& f, QString& text, bool) {
        text = f.IsNull() ? QString() : BoolToAnoNe(f.AsBoolean());
    };
}

void ApplyTableDefaults(TTable& table)
{
    // an open table keeps the layout it was opened with: not read again for every new row
    const engine::TableDef read = table.Active() ? engine::TableDef() : table.Database().GetTableDef(table.TableName());
    // A reference avoids copying the open table's layout; "read" is a named local so that the
    // reference stays valid through the loop.
    const engine::TableDef& def = table.Active() ? table.OpenedTableDef() : read;
    for (const engine::FieldDef& f : def.Fields) {
        if (!f.DefaultValue.isValid() || f.DefaultValue.isNull()) continue;
        TField* field = table.FindField(f.Name);
        // Only stored fields that are still empty are filled, so a value set earlier for the new
        // row wins. Columns without a field object are skipped.
        if (field && field->IsStored() && field->IsNull()) field->SetValue(f.DefaultValue);
    }
}

/*
 * Loads the last tow's values when the object is built and stores them again on each change. The
 * getters answer from memory, while every setter trims its value and rewrites the whole row
 * through Write().
 */
#include "flights/books/LifterInfo_DM.h"
#include "platform/engine/Engine.h"

namespace {
const QString LifterTable = QStringLiteral("LifterInfo");
}

TDM_LifterInfo::TDM_LifterInfo(engine::Engine* engine, QObject* owner) : QObject(owner)
{
    engine::Engine& e = engine ? *engine : engine::Engine::Default();
    Temp = &e.GetDatabase(QStringLiteral("Temp"));
    // A table created here is still empty, so the query below finds no row and the three strings
    // stay empty.
    if (!Temp->TableExists(LifterTable)) {
        engine::TableDef d;
        d.Name = LifterTable;
        d.Fields = {engine::FieldDef(QStringLiteral("Imat"), engine::FieldType::String, 5),
                    engine::FieldDef(QStringLiteral("Pilot"), engine::FieldType::String, 5),
                    engine::FieldDef(QStringLiteral("FlightType"), engine::FieldType::String, 20)};
        Temp->CreateTable(d);
    }
    engine::Cursor c = Temp->Query(QStringLiteral("SELECT Imat, Pilot, FlightType FROM LifterInfo"));
    if (c.Next()) {
        FImat = c.IsNull(0) ? QString() : c.Text(0).trimmed();
        FPilot = c.IsNull(1) ? QString() : c.Text(1).trimmed();
        FFlightType = c.IsNull(2) ? QString() : c.Text(2).trimmed();
    }
}

TDM_LifterInfo::~TDM_LifterInfo() = default;

void TDM_LifterInfo::SetImat(const QString& v) { FImat = v.trimmed(); Write(); }
void TDM_LifterInfo::SetPilot(const QString& v) { FPilot = v.trimmed(); Write(); }
void TDM_LifterInfo::SetFlightType(const QString& v) { FFlightType = v.trimmed(); Write(); }

void TDM_LifterInfo::Write()
{
    // the table holds one row
    Temp->Exec(QStringLiteral("DELETE FROM LifterInfo"));
    // The cuts match the field sizes 5, 5 and 20. Only the stored copy is shortened: a pilot value
    // of 7 characters stays whole in memory and comes back as 5 on the next load.
    Temp->Exec(QStringLiteral("INSERT INTO LifterInfo (Imat, Pilot, FlightType) VALUES (:I, :P, :T)"),
               {{QStringLiteral("I"), FImat.left(5)}, {QStringLiteral("P"), FPilot.left(5)},
                {QStringLiteral("T"), FFlightType.left(20)}});
}

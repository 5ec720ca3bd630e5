/*
 * Holds a copy of one flight's values, writes it into another data set and tells whether the
 * source still agrees with it. The caller sets Source before reading and Target before writing.
 * TimeNames and the pointer arrays in the methods run in parallel, so their order and their count
 * of five must change together.
 */
#include "flights/books/u_FlightBasic.h"
#include "platform/data/DataSet.h"

namespace {
const char* const TimeNames[] = {"CasStartu", "CasPrist", "CasLetu", "PocStartu", "PocMHod"};

// Two nulls are equal, a null and a value are not. The held value is converted to the field's type
// first, so that a mere difference of variant type does not count as a change.
bool Same(const QVariant& held, const TField& f)
{
    if (held.isNull() || f.IsNull()) return held.isNull() && f.IsNull();
    return f.Convert(held) == f.Value();
}
} // namespace

void TFlightBasic::ReadFromDataSet()
{
    Datum = Source->FieldByName("Datum").IsNull() ? QDate() : Source->FieldByName("Datum").AsDate();
    Imatrikulace = Source->FieldByName("Imatrikulace").AsString();
    CisDokl = Source->FieldByName("CisDokl").AsString();
    QVariant* values[] = {&CasStartu, &CasPrist, &CasLetu, &PocStartu, &PocMHod};
    for (int i = 0; i < 5; ++i) *values[i] = Source->FieldByName(QString::fromLatin1(TimeNames[i])).Value();
}

void TFlightBasic::WriteToDataSet()
{
    // An invalid date goes back as null, the reverse of what ReadFromDataSet does with a null
    // date.
    Target->FieldByName("Datum").SetValue(Datum.isValid() ? QVariant(Datum.startOfDay()) : QVariant());
    Target->FieldByName("Imatrikulace").SetAsString(Imatrikulace);
    const QVariant* values[] = {&CasStartu, &CasPrist, &CasLetu, &PocStartu, &PocMHod};
    for (int i = 0; i < 5; ++i) Target->FieldByName(QString::fromLatin1(TimeNames[i])).SetValue(*values[i]);
}

bool TFlightBasic::SameTimes(int level) const
{
    if (level != 1 || !Source) return false;
    const QVariant* values[] = {&CasStartu, &CasPrist, &CasLetu, &PocStartu, &PocMHod};
    for (int i = 0; i < 5; ++i)
        if (!Same(*values[i], Source->FieldByName(QString::fromLatin1(TimeNames[i])))) return false;
    return true;
}

bool TFlightBasic::SameFlight(int level) const
{
    // This also rules out a null Source, so the lines below may use it.
    if (!SameTimes(level)) return false;
    const TField& date = Source->FieldByName("Datum");
    const QDate current = date.IsNull() ? QDate() : date.AsDate();
    return current == Datum && Source->FieldByName("Imatrikulace").AsString() == Imatrikulace &&
           Source->FieldByName("CisDokl").AsString() == CisDokl;
}

#include "framework/YearTables.h"
#include "platform/engine/Engine.h"
#include <QList>
#include <algorithm>

namespace {
struct TCreator {
    int Order;
    QString Name;
    TYearTableCreator Create;
};
QList<TCreator>& Creators()
{
    static QList<TCreator> list;
    return list;
}
} // namespace

void RegisterYearTableCreator(int order, const QString& name, TYearTableCreator create)
{
    QList<TCreator>& list = Creators();
    const auto at = std::upper_bound(list.begin(), list.end(), order,
                                     [](int o, const TCreator& c) { return o < c.Order; });
    list.insert(at, {order, name, std::move(create)});
}

QStringList YearTableCreatorNames()
{
    QStringList names;
    for (const TCreator& c : Creators())
        names << c.Name;
    return names;
}

void CreateYearTables(engine::Database& year)
{
    for (const TCreator& c : Creators())
        c.Create(year);
}

void SetFieldCheck(engine::TableDef& def, const char* field, bool required, const QVariant& defaultValue)
{
    for (engine::FieldDef& f : def.Fields)
        if (f.Name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0) {
            f.Required = required;
            f.DefaultValue = defaultValue;
        }
}

void ApplyTableRules(engine::Database& year, const QList<TTableRule>& rules)
{
    for (const TTableRule& r : rules) {
        engine::TableDef d = year.GetTableDef(QString::fromLatin1(r.Table));
        d.PrimaryKey = QString::fromLatin1(r.Key).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        d.Indexes = r.Indexes;
        d.Links = r.Links;
        if (r.Checks) r.Checks(d);
        year.Restructure(d);
    }
}

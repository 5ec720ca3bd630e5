#include "framework/YearTables.h"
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

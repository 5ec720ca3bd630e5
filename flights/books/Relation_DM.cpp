/*
 * Keeps pairs of document numbers in a link table and reads or deletes them from either side; the
 * two subclasses only supply the table and field names. These names are put into the SQL text,
 * while the numbers travel as parameters. Deleting a linked document is a separate step that works
 * through a module of that side's class and leaves the link rows to the caller. The functions at
 * the end create the tables with the layout the queries rely on.
 */
#include "flights/books/Relation_DM.h"
#include "framework/Main_DM.h"
#include "platform/engine/Engine.h"
#include <memory>

TDM_Relation::TDM_Relation(QObject* owner, const QString& table, const QString& fieldA, const QString& fieldB)
    : TDM_Singelton(owner), TableName(table), FieldA(fieldA), FieldB(fieldB)
{
}

void TDM_Relation::AddLink(engine::Database& db, const QString& a, const QString& b)
{
    // The pair is the table's primary key, so the database refuses to store the same pair twice.
    db.Exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (:A, :B)").arg(TableName, FieldA, FieldB),
            {{QStringLiteral("A"), a}, {QStringLiteral("B"), b}});
}

void TDM_Relation::DeleteLinksOfA(engine::Database& db, const QString& a)
{
    if (!db.TableExists(TableName)) return;
    db.Exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :N").arg(TableName, FieldA), {{QStringLiteral("N"), a}});
}

void TDM_Relation::DeleteLinksOfB(engine::Database& db, const QString& b)
{
    if (!db.TableExists(TableName)) return;
    db.Exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :N").arg(TableName, FieldB), {{QStringLiteral("N"), b}});
}

namespace {
// Serves both directions: "by" is the column matched and "out" the one returned. The numbers are
// text and sort as text, so "10" comes before "9".
QStringList RelationColumn(engine::Database& db, const QString& table, const QString& out, const QString& by, const QString& n)
{
    QStringList r;
    // An empty number or a missing table gives an empty list without running a query.
    if (n.isEmpty() || !db.TableExists(table)) return r;
    engine::Cursor c = db.Query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :N ORDER BY %1").arg(out, table, by),
                                {{QStringLiteral("N"), n}});
    while (c.Next())
        if (!c.IsNull(0) && !c.Text(0).trimmed().isEmpty()) r << c.Text(0).trimmed();
    return r;
}
} // namespace

QStringList TDM_Relation::LinksOfA(engine::Database& db, const QString& a) const
{
    return RelationColumn(db, TableName, FieldB, FieldA, a);
}

QStringList TDM_Relation::LinksOfB(engine::Database& db, const QString& b) const
{
    return RelationColumn(db, TableName, FieldA, FieldB, b);
}

void TDM_Relation::DeleteDocument(const TModuleFactory& cls, engine::Engine* engine, const QString& database,
                                  const QString& number)
{
    if (!cls) return;
    // The module lives only for this call and is freed even when DeleteByKey throws, for instance
    // for a number that is not found. The master table has to be open before the delete.
    const std::unique_ptr<TDM_Main> m(cls(engine, database));
    m->OpenMaster(false);
    m->DeleteByKey(number);
}

void TDM_Relation::DeleteDocumentA(engine::Engine* engine, const QString& database, const QString& a)
{
    DeleteDocument(ClassA, engine, database, a);
}

void TDM_Relation::DeleteDocumentB(engine::Engine* engine, const QString& database, const QString& b)
{
    DeleteDocument(ClassB, engine, database, b);
}

TDM_Vlek::TDM_Vlek(QObject* owner)
    : TDM_Relation(owner, QStringLiteral("Vlek"), QStringLiteral("CisDoklPlKn"), QStringLiteral("CisDoklMoKn"))
{
}

TDM_Vysadek::TDM_Vysadek(QObject* owner)
    : TDM_Relation(owner, QStringLiteral("Vysadek"), QStringLiteral("CisDoklMoKn"), QStringLiteral("CisDoklPaKn"))
{
}

namespace {
void CreateRelationTable(engine::Database& year, const char* table, const char* a, const char* b)
{
    // An existing table is left as it is, so the call can be repeated.
    if (year.TableExists(QString::fromLatin1(table))) return;
    engine::TableDef d;
    d.Name = QString::fromLatin1(table);
    for (const char* f : {a, b}) {
        engine::FieldDef fd;
        fd.Name = QString::fromLatin1(f);
        fd.Type = engine::FieldType::String;
        fd.Size = 10;
        d.Fields.append(fd);
    }
    d.PrimaryKey = {QString::fromLatin1(a), QString::fromLatin1(b)};
    // The primary key serves searches by side A; this reversed index does the same for LinksOfB
    // and DeleteLinksOfB.
    d.Indexes = {engine::IndexDef{QStringLiteral("OrderBA"), {QString::fromLatin1(b), QString::fromLatin1(a)}, false, true}};
    year.CreateTable(d);
}
} // namespace

void CreateTowLinkTable(engine::Database& year) { CreateRelationTable(year, "Vlek", "CisDoklPlKn", "CisDoklMoKn"); }
void CreateDropLinkTable(engine::Database& year) { CreateRelationTable(year, "Vysadek", "CisDoklMoKn", "CisDoklPaKn"); }

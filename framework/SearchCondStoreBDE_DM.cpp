/*
 * Keeps trees of search conditions in two database tables, one row per element and one per
 * comparison, and rebuilds the trees from them. A tree is addressed by its root element and object
 * ID together. Saving flattens the tree into rows, deletes the stored rows and inserts the new
 * ones within one transaction; loading reads the rows and hands them over to be assembled. The two
 * table components supply names, columns, database and engine, while the rows themselves travel
 * through SQL on the database of T_SearchElements. Both components must therefore point to the
 * same database.
 */
#include "framework/SearchCondStoreBDE_DM.h"
#include "framework/search/SearchCondRows.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/Engine.h"

namespace {
// Both tables are created with this same key, so a comparison row carries the full key of the
// element it belongs to.
const QStringList KeyFields{QStringLiteral("ObjectID"), QStringLiteral("ElementID"),
                            QStringLiteral("MastElementID"), QStringLiteral("RootElementID")};

// Table names such as PRPodm.DB contain a dot, which unquoted SQL would read as a separator
// between two names.
QString Ident(const QString& tableName) { return u'"' + tableName + u'"'; }
} // namespace

TDM_SearchCondStoreBDE::TDM_SearchCondStoreBDE(QObject* owner) : TSearchCondStore(owner)
{
    // These field lists define the columns that CreateTables makes. The SQL in SaveConditions and
    // ReadRows names the columns again, so a change here has to be repeated there.
    T_SearchElements = new TTableCopy(this, QStringLiteral("T_SearchElements"), QStringLiteral("PRPodmElement.DB"));
    T_SearchElements->AddFields({IntegerField("ObjectID"), StringField("ElementID", 40), StringField("MastElementID", 40),
                                 StringField("RootElementID", 40), StringField("Conjunction", 1),
                                 StringField("Negation", 1)});
    T_SearchConditions = new TTableCopy(this, QStringLiteral("T_SearchConditions"), QStringLiteral("PRPodm.DB"));
    T_SearchConditions->AddFields({IntegerField("ObjectID"), StringField("ElementID", 40),
                                   StringField("MastElementID", 40), StringField("RootElementID", 40),
                                   SmallIntField("Operator"), StringField("ValueA", 40), StringField("FieldA", 20),
                                   StringField("TableA", 20), StringField("TableAObj", 20), StringField("FieldB", 20),
                                   StringField("TableB", 20), StringField("TableBObj", 30)});
    // Comes last because SetDatabaseName works on both table objects, which have to exist by then.
    SetDatabaseName(QStringLiteral("Data"));
}

TDM_SearchCondStoreBDE::~TDM_SearchCondStoreBDE() = default;

// SetDatabaseName gives both tables the same name, so one of them can answer for the pair.
QString TDM_SearchCondStoreBDE::DatabaseName() const { return T_SearchElements->DatabaseName(); }

void TDM_SearchCondStoreBDE::SetDatabaseName(const QString& name)
{
    // Remembered before closing. If just one of the tables was open, both are open afterwards.
    const bool was = T_SearchElements->Active() || T_SearchConditions->Active();
    T_SearchConditions->Close();
    T_SearchElements->Close();
    T_SearchElements->SetDatabaseName(name);
    T_SearchConditions->SetDatabaseName(name);
    if (was) {
        T_SearchElements->Open();
        T_SearchConditions->Open();
    }
}

void TDM_SearchCondStoreBDE::SetEngine(engine::Engine* e)
{
    // Both tables get the same engine, because the transaction is started on the database of
    // T_SearchElements and has to cover the condition rows as well.
    T_SearchElements->SetEngine(e);
    T_SearchConditions->SetEngine(e);
}

QString TDM_SearchCondStoreBDE::ElementsTableName() const { return T_SearchElements->TableName(); }
void TDM_SearchCondStoreBDE::SetElementsTableName(const QString& name) { T_SearchElements->SetTableName(name); }
QString TDM_SearchCondStoreBDE::ConditionsTableName() const { return T_SearchConditions->TableName(); }
void TDM_SearchCondStoreBDE::SetConditionsTableName(const QString& name) { T_SearchConditions->SetTableName(name); }

template <class F> void TDM_SearchCondStoreBDE::InTransaction(F&& work)
{
    engine::Database& db = T_SearchElements->Database();
    // Inside a caller's transaction the work simply joins it: nothing is committed or rolled back
    // here, and an error is passed on so that the caller can decide about the whole.
    const bool own = !db.InTransaction();
    if (own) db.StartTransaction();
    try {
        work(db);
        // The commit stands inside the try block, so a commit that fails is rolled back like any
        // other error.
        if (own) db.Commit();
    } catch (...) {
        if (own) db.Rollback();
        throw;
    }
}

void TDM_SearchCondStoreBDE::DeleteRows(const QString& rootIndex, int objectId)
{
    engine::Database& db = T_SearchElements->Database();
    // The ID columns are 40 characters wide, so a longer root index is compared by its first 40
    // characters. ReadRows and ConditionsExist cut it the same way, and the three must stay alike
    // to address the same tree.
    const engine::ParamList p{{QStringLiteral("R"), rootIndex.left(40)}, {QStringLiteral("O"), objectId}};
    // Condition rows first: they depend on their element rows.
    db.Exec(QStringLiteral("DELETE FROM %1 WHERE RootElementID = :R AND ObjectID = :O").arg(Ident(ConditionsTableName())), p);
    db.Exec(QStringLiteral("DELETE FROM %1 WHERE RootElementID = :R AND ObjectID = :O").arg(Ident(ElementsTableName())), p);
}

void TDM_SearchCondStoreBDE::SaveConditions(TSearchConditions& sc)
{
    // The tree is flattened before the transaction starts, so a failure in that step leaves the
    // stored rows untouched.
    const TSearchCondRows rows = SearchConditionsToRows(sc);
    InTransaction([&](engine::Database& db) {
        // The old rows have to go first: elements removed from the tree would otherwise remain,
        // and those kept would collide with their own key. If an insert fails later, the rollback
        // brings the old tree back.
        DeleteRows(sc.RootIndex, sc.ObjectID);
        // Only the table name is put into the text; values go in as parameters, so quotes in them
        // need no escaping and one statement serves all rows.
        const QString insE = QStringLiteral("INSERT INTO %1 (ObjectID, ElementID, MastElementID, RootElementID, "
                                            "Conjunction, Negation) VALUES (:O, :E, :M, :R, :C, :N)")
                                 .arg(Ident(ElementsTableName()));
        // Elements go in before conditions, the reverse of the order in DeleteRows, because a
        // condition row depends on its element row.
        for (const TSearchElementRow& e : rows.Elements)
            db.Exec(insE, {{"O", e.ObjectID}, {"E", e.ElementID}, {"M", e.MastElementID}, {"R", e.RootElementID},
                           {"C", e.Conjunction}, {"N", e.Negation}});
        const QString insC = QStringLiteral("INSERT INTO %1 (ObjectID, ElementID, MastElementID, RootElementID, Operator, "
                                            "ValueA, FieldA, TableA, TableAObj, FieldB, TableB, TableBObj) VALUES "
                                            "(:O, :E, :M, :R, :OP, :V, :FA, :TA, :OA, :FB, :TB, :OB)")
                                 .arg(Ident(ConditionsTableName()));
        for (const TSearchConditionRow& c : rows.Conditions)
            db.Exec(insC, {{"O", c.ObjectID}, {"E", c.ElementID}, {"M", c.MastElementID}, {"R", c.RootElementID},
                           {"OP", c.Operator}, {"V", c.ValueA}, {"FA", c.FieldA}, {"TA", c.TableA}, {"OA", c.TableAObj},
                           {"FB", c.FieldB}, {"TB", c.TableB}, {"OB", c.TableBObj}});
    });
}

TSearchCondRows TDM_SearchCondStoreBDE::ReadRows(const QString& rootIndex, int objectId)
{
    engine::Database& db = T_SearchElements->Database();
    const engine::ParamList p{{QStringLiteral("R"), rootIndex.left(40)}, {QStringLiteral("O"), objectId}};
    TSearchCondRows rows;
    // Columns are read by position, so the order of the SELECT list, the indexes below and the
    // members of the row structure must change together. The ORDER BY makes repeated reads return
    // the rows in the same order. An unknown tree gives empty lists, not an error.
    engine::Cursor e = db.Query(QStringLiteral("SELECT ObjectID, ElementID, MastElementID, RootElementID, Conjunction, "
                                               "Negation FROM %1 WHERE RootElementID = :R AND ObjectID = :O "
                                               "ORDER BY ObjectID, ElementID, MastElementID")
                                    .arg(Ident(ElementsTableName())), p);
    while (e.Next())
        rows.Elements.append({int(e.Int(0)), e.Text(1), e.Text(2), e.Text(3), e.Text(4), e.Text(5)});
    engine::Cursor c = db.Query(QStringLiteral("SELECT ObjectID, ElementID, MastElementID, RootElementID, Operator, ValueA, "
                                               "FieldA, TableA, TableAObj, FieldB, TableB, TableBObj FROM %1 "
                                               "WHERE RootElementID = :R AND ObjectID = :O "
                                               "ORDER BY ObjectID, ElementID, MastElementID")
                                    .arg(Ident(ConditionsTableName())), p);
    while (c.Next())
        rows.Conditions.append({int(c.Int(0)), c.Text(1), c.Text(2), c.Text(3), int(c.Int(4)), c.Text(5), c.Text(6),
                                c.Text(7), c.Text(8), c.Text(9), c.Text(10), c.Text(11)});
    return rows;
}

void TDM_SearchCondStoreBDE::LoadConditions(TSearchConditions& sc)
{
    // RootIndex and ObjectID must be set in sc beforehand, as they decide which tree is read.
    SearchConditionsFromRows(sc, ReadRows(sc.RootIndex, sc.ObjectID));
}

void TDM_SearchCondStoreBDE::DeleteConditions(const QString& rootIndex, int objectId)
{
    // The transaction keeps the two deletes together, so a failure between them cannot leave
    // elements without their comparisons.
    InTransaction([&](engine::Database&) { DeleteRows(rootIndex, objectId); });
}

bool TDM_SearchCondStoreBDE::ConditionsExist(const QString& rootIndex, int objectId)
{
    const QString root = rootIndex.left(40);
    // Looks for the root's own row, whose element is its own root and which has no parent. For
    // root "A" the row of A counts, while a child B under A does not. COALESCE lets a null parent
    // and an empty one pass alike.
    engine::Cursor c = T_SearchElements->Database().Query(
        QStringLiteral("SELECT 1 FROM %1 WHERE ObjectID = :O AND ElementID = :R AND RootElementID = :R "
                       "AND COALESCE(MastElementID, '') = ''").arg(Ident(ElementsTableName())),
        {{QStringLiteral("O"), objectId}, {QStringLiteral("R"), root}});
    return c.Next();
}

void TDM_SearchCondStoreBDE::CreateTables()
{
    T_SearchElements->Close();
    T_SearchConditions->Close();
    T_SearchElements->CreateTable(KeyFields);
    T_SearchConditions->CreateTable(KeyFields);
}

void CreateSearchCondTables(const QString& databaseName, engine::Engine* eng)
{
    // A temporary store does the work, so stores already in use keep their own database and stay
    // open. It creates the tables under the default names set in the constructor.
    TDM_SearchCondStoreBDE store;
    // Without an engine given, the store keeps the one it was built with.
    if (eng) store.SetEngine(eng);
    store.SetDatabaseName(databaseName);
    store.CreateTables();
}

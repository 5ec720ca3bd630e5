#pragma once
// A link between documents of two books: one table of number pairs (side A, side B). The
// tow link Vlek (glider flight, tow flight) and the drop link Vysadek (motor flight, drop)
// are its two uses; each is one shared instance (AcquireSingelton).
#include "core/Singelton_DM.h"
#include <QString>
#include <functional>

namespace engine { class Database; class Engine; }
class TDM_Main;

class TDM_Relation : public TDM_Singelton {
    Q_OBJECT
public:
    TDM_Relation(QObject* owner, const QString& table, const QString& fieldA, const QString& fieldB);

    QString TableName, FieldA, FieldB;
    // Modules of the two sides, for deleting a linked document (none: not deletable here).
    using TModuleFactory = std::function<TDM_Main*(engine::Engine* engine, const QString& database)>;
    TModuleFactory ClassA, ClassB;

    // The pair, written on the given database (inside its open transaction).
    void AddLink(engine::Database& db, const QString& a, const QString& b);
    void DeleteLinksOfA(engine::Database& db, const QString& a);
    void DeleteLinksOfB(engine::Database& db, const QString& b);
    // The B side numbers of A, and the A side numbers of B.
    QStringList LinksOfA(engine::Database& db, const QString& a) const;
    QStringList LinksOfB(engine::Database& db, const QString& b) const;
    // Deletes the document of that side by its number in a module of the side's class
    // ("Číslo dokladu %s nebylo nalezeno" when missing).
    void DeleteDocumentA(engine::Engine* engine, const QString& database, const QString& a);
    void DeleteDocumentB(engine::Engine* engine, const QString& database, const QString& b);

private:
    void DeleteDocument(const TModuleFactory& cls, engine::Engine* engine, const QString& database, const QString& number);
};

// Vlek: CisDoklPlKn (glider flight) - CisDoklMoKn (tow flight).
class TDM_Vlek : public TDM_Relation {
    Q_OBJECT
public:
    explicit TDM_Vlek(QObject* owner = nullptr);
};

// Vysadek: CisDoklMoKn (motor flight) - CisDoklPaKn (drop); the table comes with the
// parachute book, so every operation is a no-op while the year has none.
class TDM_Vysadek : public TDM_Relation {
    Q_OBJECT
public:
    explicit TDM_Vysadek(QObject* owner = nullptr);
};

// The link tables' layouts (Vlek is created with the glider book's tables).
void CreateTowLinkTable(engine::Database& year);
void CreateDropLinkTable(engine::Database& year);

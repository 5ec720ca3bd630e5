/*
 * Collects templates by report key from the shell and the registered providers, and writes them to
 * the template table of a database. Providers are called anew at each collection, so their answer
 * may change between calls. The merged map then drives FillDefaultTemplates, which inserts a row
 * only for keys that have none.
 */
#include "framework/print/DefaultTemplates.h"
#include "framework/print/ReportBuilder.h"
#include "platform/engine/Engine.h"

namespace {
struct TRegisteredProvider {
    int Id;
    TTemplateProvider Provider;
};
// The list is created at the first call, so a provider can be registered even during the static
// initialisation of another source file.
QList<TRegisteredProvider>& Providers()
{
    static QList<TRegisteredProvider> list;
    return list;
}
} // namespace

QMap<QString, QByteArray> ShellDefaultTemplates()
{
    using A = TReportElement;
    QMap<QString, QByteArray> out;
    out.insert(QStringLiteral("UzivKn"), TListReportBuilder(QStringLiteral("Uživatelé programu"))
                                             .Column("UzivID", QStringLiteral("Číslo"), 16, {}, A::Right)
                                             .Column("Jmeno", QStringLiteral("Jméno"), 0)
                                             .Column("Konfig", QStringLiteral("Konfigurace"), 45)
                                             .Column("Root", QStringLiteral("Základní uživatel"), 32, "bool", A::Center)
                                             .CountNoun(QStringLiteral("uživatelů"))
                                             .Bytes());
    out.insert(QStringLiteral("Uziv"), TListReportBuilder(QStringLiteral("Přístupová práva uživatele"))
                                           .Column("UzivId", QStringLiteral("Číslo"), 16, {}, A::Right)
                                           .Column("Jmeno", QStringLiteral("Jméno"), 0)
                                           .Column("Konfig", QStringLiteral("Konfigurace"), 50)
                                           .Detail(QStringLiteral("DS_Pristupy"))
                                           .Column("ObjektNaz", QStringLiteral("Objekt přístupu"), 0)
                                           .Column("KodPristNaz", QStringLiteral("Úroveň přístupu"), 35, {}, A::Center)
                                           .CountNoun(QStringLiteral("uživatelů"))
                                           .Bytes());
    return out;
}

int RegisterTemplateProvider(TTemplateProvider provider)
{
    static int last = 0;
    // Numbers start at 1 and aren't reused after a removal, so an old number can't take out a
    // provider registered later.
    Providers().append({++last, std::move(provider)});
    return last;
}

void UnregisterTemplateProvider(int id)
{
    // An unknown number removes nothing.
    Providers().removeIf([id](const TRegisteredProvider& p) { return p.Id == id; });
}

QMap<QString, QByteArray> DefaultTemplates()
{
    QMap<QString, QByteArray> all = ShellDefaultTemplates();
    // Equal keys are replaced, so the order of registration matters: if providers 1 and 2 both
    // return "Uziv", the bytes of provider 2 win over those of provider 1 and of the shell.
    for (const TRegisteredProvider& p : Providers()) all.insert(p.Provider());
    return all;
}

int FillDefaultTemplates(engine::Database& support)
{
    int written = 0;
    const QMap<QString, QByteArray> all = DefaultTemplates();
    for (auto it = all.begin(); it != all.end(); ++it) {
        // The query asks for the report key alone, so a template of whatever name keeps the
        // default out. A second run over the same database finds the rows of the first and returns
        // 0.
        engine::Cursor c = support.Query(QStringLiteral("SELECT Nazev FROM \"Predlohy.db\" WHERE Sestava = :Sestava"),
                                         {{QStringLiteral("Sestava"), it.key()}});
        if (c.Next()) continue;
        // The values stand in the order of the column names, so both lists must be changed
        // together.
        support.InsertRow(QStringLiteral("Predlohy"), {"Sestava", "Nazev", "Popis", "Hlavni", "Predloha"},
                          {it.key(), QString::fromUtf8(DefaultTemplateName),
                           QString::fromUtf8(DefaultTemplateDescription), true, QString::fromUtf8(it.value())});
        ++written;
    }
    return written;
}

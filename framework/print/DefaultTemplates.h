#pragma once
// Templates that come with a new data set: one main template per report key.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

namespace engine { class Database; }

using TTemplateProvider = std::function<QMap<QString, QByteArray>()>;

// Name and description of the rows the data-set tool writes.
inline constexpr char DefaultTemplateName[] = "Standard";
inline constexpr char DefaultTemplateDescription[] = "Výchozí předloha";

// Templates of the shell's reports: "UzivKn" (list of users), "Uziv" (a user with rights).
QMap<QString, QByteArray> ShellDefaultTemplates();
// Agendas add their providers; the shell's templates are always part of the answer. Returns
// the provider's number, which UnregisterTemplateProvider takes out again (tests).
int RegisterTemplateProvider(TTemplateProvider provider);
void UnregisterTemplateProvider(int id);
// Report key -> template bytes of every provider.
QMap<QString, QByteArray> DefaultTemplates();
// Writes each template as its report's main template into Predlohy of the database;
// reports that already have a template keep theirs. Returns the number of rows written.
int FillDefaultTemplates(engine::Database& support);

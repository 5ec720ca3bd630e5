#pragma once
// What the stock agendas share: the access object, yes/no display and key helpers.
#include <QString>
#include <QVariant>
#include <functional>

class TField;
class TDataSet;

// Protected object of every stock agenda.
inline constexpr int StockAccessObject = 14;
// Agenda of the stock windows in the task manager.
inline constexpr int StockAgenda = 14;

// Shows a flag field ("T"/"F" or a logical) as "Ano"/"Ne".
void StockYesNoText(TField& field, QString& text, bool displayText);
// Gives every field of the data set that holds a flag the "Ano"/"Ne" display.
void ShowFlagsAsYesNo(TDataSet& ds);
// Runs f; the engine's refusal to delete a row that other rows name becomes
// "Na záznam je odkaz. Nemohu smazat".
void RefuseReferencedDelete(const std::function<void()>& f);
// A two-field key as a list value (number, creation period).
inline QVariant PairKey(const QVariant& id, const QVariant& created) { return QVariantList{id, created}; }

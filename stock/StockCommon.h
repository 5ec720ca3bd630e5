#pragma once
// What the stock agendas share: the access object, yes/no display and key helpers.
#include <QString>
#include <QVariant>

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
// A two-field key as a list value (number, creation period).
inline QVariant PairKey(const QVariant& id, const QVariant& created) { return QVariantList{id, created}; }

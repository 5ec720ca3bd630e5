#pragma once
// What the aircraft units share: the relation of the club to an aircraft, the component
// classification, the flight book of an aircraft kind and the field texts of minutes.
#include <QString>
#include <QStringList>

class TField;
class TTable;
class TMemoryDataSet;
class QObject;

// Relation to the aircraft (VztahKLetadlu).
enum TAircraftRelation { arLessee = 0, arSublessee = 1, arOwner = 2, arNoRelation = 3 };
// "Nájemce", "Podnájemce", "Majitel", "Bez vztahu" for the values 0 to 3.
QStringList AircraftRelationTexts();
// Own documentation must be kept for a lessee and an owner.
bool RelationNeedsOwnDocumentation(int relation);

// Component classification (Zarazeni of Agregaty): "Drak", "Motor", ... "Dokumentace".
QStringList ComponentClassTexts();
// A memory table (Index short integer, Name text) of the texts, values from 0; open.
TMemoryDataSet* NewCodeTextTable(QObject* owner, const QString& name, const QStringList& texts, int nameSize);

// Books of an aircraft kind: "M" the motor book (0), "P" the glider book (1).
inline constexpr char KindBookMotor[] = "M";
inline constexpr char KindBookGlider[] = "P";
enum TAircraftBook { abMotor = 0, abGlider = 1 };

// Minutes fields typed and shown as "h:mm"; an empty text stores null.
void SetMinutesDisplay(TField& field);
// Shown "Ano"/"Ne" for 1/0; typing anything else raises "Hodnota %s není přípustná".
void SetIntYesNoDisplay(TField& field);
// Boolean field shown "Ano"/"Ne".
void SetBoolYesNoDisplay(TField& field);

// The defaults of the table's validity checks into the empty fields of a new row.
void ApplyTableDefaults(TTable& table);

/*
 * Supplies the Czech wording of the statement import as printf-style templates. Questions and
 * progress lines stand alone, while the lower-case fragments are worded to follow the colon in
 * SImportFileError. Placeholders are unnumbered, so a reworded text must keep their types and
 * order.
 */
#pragma once
// Messages of the statement import.
inline constexpr char SImportUnknownExtension[] = "Neznámá přípona souboru %s";
inline constexpr char SImportEraseQuestion[] = "Stávající věty budou vymázány. Přejete si přesto pokračovat?";
inline constexpr char SImportErasing[] = "Probíhá mazání stávajících vět";
inline constexpr char SImportPreparing[] = "Probíhá příprava na import";
inline constexpr char SImportReading[] = "Probíhá načítání pohybů";
inline constexpr char SImportNotDistributed[] = "Doklad %s není rozpočítán na žádné konto. Přeskočit?";
inline constexpr char SImportOverwrite[] = "Doklad %s je již zaevidován. Přejete si ho přepsat?";
inline constexpr char SImportFileError[] = "Soubor %s nelze načíst: %s";
inline constexpr char SImportCannotOpen[] = "soubor nelze otevřít";
// The placeholder is in megabytes but StatementFileLimit is in bytes: 67108864 / (1024 * 1024)
// gives 64.
inline constexpr char SImportTooLarge[] = "soubor je příliš velký (nejvýše %d MB)";
inline constexpr char SImportTruncated[] = "soubor je poškozený nebo neúplný";
inline constexpr char SImportBadXml[] = "chybný zápis XML na řádku %d: %s";
inline constexpr char SImportDtd[] = "soubor obsahuje definici typu dokumentu (DTD), ta není dovolena";
inline constexpr char SImportEntity[] = "soubor odkazuje na entitu %s, ta není dovolena";
inline constexpr char SImportBadEncoding[] = "nepodporované kódování %s";
inline constexpr char SImportWrongEncoding[] = "obsah neodpovídá uvedenému kódování %s";
inline constexpr char SImportNoRoot[] = "kořenový element není MoneyData";
inline constexpr char SImportNoList[] = "chybí seznam dokladů %s";
inline constexpr char SImportNoField[] = "v tabulce chybí pole %s";
// Identifies the document by its ordinal, as there is no number to quote; the messages below quote
// the number.
inline constexpr char SImportNoNumber[] = "%d. doklad nemá číslo";
inline constexpr char SImportMissingValue[] = "doklad %s nemá hodnotu %s";
// Document, field, then offending value: all three are strings, so swapped arguments would still
// format, only with a misleading text.
inline constexpr char SImportBadValue[] = "doklad %s má v %s neplatnou hodnotu „%s“";
inline constexpr char SImportTooLong[] = "doklad %s: %s je delší než %d znaků";
inline constexpr char SImportDuplicate[] = "doklad %s je v souboru vícekrát";
// A full sentence, not a reason to put after SImportFileError's colon.
inline constexpr char SImportNoRight[] = "Nemáte právo zápisu do knihy, doklady nelze zaúčtovat";

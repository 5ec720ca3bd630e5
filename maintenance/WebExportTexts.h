/*
 * Keeps the Czech messages and captions of the export together; SWebMaxDateCaption serves both as
 * the label of the day and inside the error for an empty one.
 */
#pragma once
// Texts of the web export.
inline constexpr char SWebUnsupportedType[] = "Nepodporovaný datový typ";
inline constexpr char SWebDatabaseError[] = "Chyba databáze pro web %s (%s)";
inline constexpr char SWebTableMissing[] = "Databáze pro web %s neobsahuje tabulku %s";
inline constexpr char SWebExportProgress[] = "Probíhá export dat pro web";
inline constexpr char SWebFileExists[] = "Soubor již existuje, přejete si ho přepsat?";
inline constexpr char SWebMaxDateCaption[] = "Max. datum, do kterého exportovat doklady";

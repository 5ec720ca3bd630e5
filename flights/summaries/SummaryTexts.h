/*
 * Czech message texts of the summaries, kept as UTF-8 char arrays. The data modules turn plain
 * ones into text with QString::fromUtf8 and fill %s with a field or object name through Format.
 */
#pragma once
// Messages of the summaries "Přehledy".
inline constexpr char SSummaryNoCellModule[] = "Nepodařilo se určit datový modul pro pole %s";
inline constexpr char SSummaryNoSumField[] = "Nepodařilo se určit součtové pole určené pro hodnotové pole %s";
inline constexpr char SSummaryUnknownBook[] = "Neznámé označení letové knihy";
inline constexpr char SSummaryModuleNotCreated[] = "Modul pro pole %s nebyl vytvořen, proto nemůže být uvolněn";
inline constexpr char SSummaryUnexpectedObject[] = "Neočekávaný objekt %s";
inline constexpr char SSummaryProgress[] = "Probíhá aktualizace dat předledu";
inline constexpr char SSummaryCarryOverProgress[] = "Přenos definic přehledů do nového roku";

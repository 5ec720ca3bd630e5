#pragma once
// Texts of the account activity, the bills and the work-hours closing.
inline constexpr char SJournalProgress[] = "Akce probíhá";
inline constexpr char SActivityCaption[] = "Aktivita konta";
inline constexpr char SExportFinanceTitle[] = "Exportovat finanční pohyby do:";
inline constexpr char SExportFlightsTitle[] = "Exportovat lety do:";
inline constexpr char SExportStockTitle[] = "Exportovat skladové pohyby do:";
inline constexpr char SWorkPeriodClosedMeanwhile[] =
    "Období %s bylo mezitím uzavřeno na jiném počítači. Záznam nelze uložit.";

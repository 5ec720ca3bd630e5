#pragma once
// Messages of the summary books, the pilot logs and the members' flight totals.
inline constexpr char SSummaryBookPrepareProgress[] = "Probíhá příprava na výpočet souhrnné knihy";
inline constexpr char SSummaryBookProgress[] = "Probíhá výpočet souhrnné knihy";
inline constexpr char SLogPrepareProgress[] = "Probíhá příprava zápisníku (deníku)";
inline constexpr char SUnknownLaunchMethod[] = "Nelze identifikovat způsob startu (Dne %s)";
inline constexpr char SActualFlightsProgress[] = "Probíhá aktualizace náletů";
inline constexpr char SActualFlightsAccountProgress[] = "Probíhá aktualizace náletů konta %s";
inline constexpr char SActualFlightsAllProgress[] = "Probíhá výpočet stavu kont(a)";

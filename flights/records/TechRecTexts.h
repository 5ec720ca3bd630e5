#pragma once
// Messages of the aircraft counters, components, logs and protocols that the shared
// message list does not hold (or holds with a misspelling: those are given here spelled right).
inline constexpr char SComponentCheckRunning[] = "Probíhá kontrola agregátů";
inline constexpr char SPreviousYearCounterMissing[] =
    "Nepodařilo se nalézt nálet letadla %s v roce %s, na který se odkazuje nálet s názvem %s v roce následujícím po "
    "roce %s. Je potřeba tento nálet znovu vytvořit nebo smazat nálet %s v roce následujícím.";
inline constexpr char SAerobaticMethodNote[] = " Pokud není zaškrtnuto, počítá se z celkové doby letu.";
inline constexpr char SComponentsUnread[] =
    "Sledovaný nálet nemá stav (chybí počáteční hodnota nebo nebyl let od data platnosti), nálet agregátu nebyl zapsán:";
inline constexpr char SCounterStatesNotCarried[] =
    "Stav těchto náletů nelze spočítat (chybí počáteční hodnota nebo nebyl let od data platnosti), do nového roku "
    "nebyl přenesen:";
inline constexpr char SHandOverProtocolProgress[] = "Probíhá příprava předávacího protokolu letadla";
inline constexpr char SProtocolReadingMissing[] =
    "Nepodařilo se zjistit nálet při výpočtu omezení. Pole %s v tabulce LtdProtNal";

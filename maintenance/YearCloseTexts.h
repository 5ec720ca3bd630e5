/*
 * Holds the Czech wording as character arrays, which the dialogs turn into QString with fromUtf8.
 * The place marks come in two kinds, %1 and %s, so the code that fills a text has to use the way
 * of formatting that fits its mark.
 */
#pragma once
// Texts of the year closing, the change of year and the rebuild of the table properties (the
// progress texts and the rebuild question are in core/Konstanty.h).

inline constexpr char SActualizeProgress[] = "Probíhá aktualizace uzavíraného roku";
inline constexpr char SYearDirExists[] =
    "Adresář %1 pro nový rok již existuje. Uzávěrka existující adresář nepřepíše ani nevyprázdní; "
    "přesuňte jej jinam nebo jej odstraňte a uzávěrku opakujte.";
inline constexpr char SRecreateIndexesDone[] = "Indexy, referenční integrita a kontroly platnosti všech tabulek roku byly znovu vytvořeny.";
inline constexpr char SDataSetReopenFailed[] = "%1 - %2";
// The line break sets the question itself apart from the warning before it.
inline constexpr char SYearClosingQuestion[] =
    "Uzávěrka přepočítá uzavíraný rok a založí nový rok %1. Během uzávěrky nesmí s programem "
    "pracovat jiní uživatelé.\nPřejete si uzávěrku provést?";
inline constexpr char SYearClosingDone[] = "Uzávěrka byla dokončena, nový rok %1 je založen a otevřen.";
inline constexpr char SNoNewerYear[] = "Vybraný rok není evidován.";

// Dialogs.
inline constexpr char SChangeYearCaption[] = "Změna roku";
inline constexpr char SRegisteredYears[] = "Evidované roky";
inline constexpr char STransferOptionsCaption[] = "Nastavení změny roku";
inline constexpr char SActualizeYearBox[] = "Provést aktualizaci roku";
// Ends with a space because the transfer options dialog shows the label of the new year right
// after it.
inline constexpr char STransferStatesBox[] = "Provést převod počátečních zůstatků do roku ";
inline constexpr char SNewYearCaption[] = "Zadání nového roku";
inline constexpr char SNewYearPrompt[] = "Zadejte požadovaný účetní rok nebo použijte rok zobrazený níže.";
inline constexpr char SMore[] = "Více >";
inline constexpr char SLess[] = "< Méně";
// The mark follows the line break, so the list of refused tables starts on its own line.
inline constexpr char SYearRulesRefused[] =
    "Pravidla některých tabulek roku nelze doplnit, tyto tabulky zůstaly beze změny:\n%s";

/*
 * Holds the flight books' own message texts as constants that several source files can include
 * without duplicate definitions. The %s marks are filled in order.
 */
#pragma once
// Messages of the flight books that the shared message list does not hold.
inline constexpr char SRoundingModeUnreadable[] = "Nelze zjistit způsob zaokrouhlení aktuálního účetního období, cenu letu nelze spočítat";
inline constexpr char STowNotFound[] = "Vlek s číslem dokladu %s v motorové knize neexistuje";
// The tow comes first here, but the glider flight comes first in SGliderAlreadyTowed.
inline constexpr char STowAlreadyLinked[] = "Vlek %s je již přiřazen k letu kluzáku %s";
inline constexpr char SGliderFlightNotFound[] = "Let kluzáku s číslem dokladu %s neexistuje";
inline constexpr char SGliderAlreadyTowed[] = "Let kluzáku %s má již přiřazen vlek %s";
inline constexpr char SLinkWriteFailed[] = "Nepodařilo se uložit provázání dokladů %s a %s: %s";
inline constexpr char SDropBookMissing[] = "Parašutistická kniha zatím není k dispozici, výsadek %s nelze otevřít ani upravit";
inline constexpr char SDeleteDropQuestion[] = "Přejete si smazat také související výsadek %s?";

/*
 * Holds Czech message texts; the login text continues a sentence that starts with the user's name.
 */
#pragma once
// Texts of the persons agenda.
inline constexpr char SLoginNotFoundOnDelete[] =
    "nebyl odstraněn ze seznamu uživatelů, kteří se mohou přihlásit do databáze, protože nebyl v seznamu nalezen. "
    "Pravděpodobně došlo k jeho odstranění dříve.";
// The %s takes the account's index, filled in by ActualFlightsOfCurrent for its progress text.
inline constexpr char SAccountFlightHoursProgress[] = "Probíhá aktualizace náletů konta %s";
inline constexpr char SRecomputeObligationQuestion[] = "Přejete si přepočítat pracovní povinnost?";
inline constexpr char SObligationAlreadyComputed[] =
    "Měníte údaj, který má vliv na již vypočtenou pracovní povinnost, opravdu změnit?";

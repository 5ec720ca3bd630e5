#pragma once
// Texts of the persons agenda.
inline constexpr char SLoginNotFoundOnDelete[] =
    "nebyl odstraněn ze seznamu uživatelů, kteří se mohou přihlásit do databáze, protože nebyl v seznamu nalezen. "
    "Pravděpodobně došlo k jeho odstranění dříve.";

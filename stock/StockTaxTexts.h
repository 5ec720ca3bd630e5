/*
 * User messages about aircraft lacking consumption or fuel and about an invalid period; the
 * accented text needs decoding as UTF-8.
 */
#pragma once
// Message texts of the fuel levy.

inline constexpr char SConTaxInvalidFlights[] =
    "Některá letadla nemají nastavenu spotřebu nebo palivo. Prosím použijte volbu \"Zdroj výpočtu\" pro výběr chybných "
    "záznamů";
inline constexpr char SConTaxPeriodInvalid[] = "Období výpočtu není platné: počátek musí být platné datum před koncem.";

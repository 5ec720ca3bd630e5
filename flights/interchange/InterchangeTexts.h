/*
 * Czech texts that the export and import of flight books put into exceptions, progress reports and
 * rejection reasons. They are UTF-8 byte arrays, so the code passes them through QString::fromUtf8
 * before Format fills the placeholders by position. A changed text must therefore keep the number,
 * kind and order of its %s and %d.
 */
#pragma once
// Messages of the XML interchange of flight books.
inline constexpr char SXmlOrganizationNotFound[] = "Organizace %s nebyla nalezena v číselníku";
inline constexpr char SXmlICONotFound[] = "IČO organizace %s nebylo nalezeno v číselníku";
inline constexpr char SXmlNoOwnICO[] = "Není nastaveno IČO organizace. Zadejte ho prosím v nabídce Volby.";
inline constexpr char SXmlExported[] = "Byly vyexportovány imatrikulace:\n%s.";
inline constexpr char SXmlProgress[] = "Akce probíhá";
inline constexpr char SXmlWriteError[] = "Soubor %s nelze zapsat: %s";
// Filled with the flight's number, the field's display label and the code of the character, such
// as U+000B.
inline constexpr char SXmlUncarriedCharacter[] = "Let %s nelze exportovat: pole \"%s\" obsahuje znak %s, který soubor XML nepřenese.";
inline constexpr char SXmlNotReadBack[] = "Soubor %s nebyl zapsán: import by nenačetl zpět, co export zapsal (let %s, element %s).";
inline constexpr char SXmlReadError[] = "Soubor %s nelze načíst: %s";
inline constexpr char SXmlNoRoot[] = "kořenový element není Flight_Interchange";
inline constexpr char SXmlImportDone[] = "Import dokončen bez chyb. Importováno %d záznamů.";
inline constexpr char SXmlImportRejected[] = "Bylo odmítnuto %d záznamů z celkového počtu %d.\nLog soubor je uložen v souboru %s.";
// Stands in as the key of a rejected flight that has no number of its own.
inline constexpr char SXmlRowNumber[] = "Řádek č.%d";
inline constexpr char SXmlNoNumber[] = "Ve vstupním XML nebyl nalezen element s číslem dokladu";
inline constexpr char SXmlNoRegistration[] = "Ve vstupním XML nebyl nalezen element s imatrikulací";
inline constexpr char SXmlNoBook[] = "Nebyla zjištěna kniha pro imatrikulaci %s";
inline constexpr char SXmlOtherBook[] = "Let byl dohledán v knize \"%s\", ale dle nastavení se imatrikulace %s zapisuje do knihy \"%s\"";
inline constexpr char SXmlChanged[] = "Došlo ke změně údajů v poli \"%s\". Původní hodnota %s, nová hodnota %s";
inline constexpr char SXmlBadValue[] = "Neplatná hodnota \"%s\" pole \"%s\"";
inline constexpr char SXmlLogEntry[] = "%s: %s";

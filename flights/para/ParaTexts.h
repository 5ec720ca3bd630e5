/*
 * Keeps the Czech message texts of the parachute code as UTF-8 character arrays, to be converted
 * with QString::fromUtf8 before use. Two placeholder styles occur: texts with %s are filled by
 * Format, those with %1 and %2 by QString::arg. A text moved from one style to the other needs its
 * callers changed too.
 */
#pragma once
// Messages of the parachute book, its dialogs, receipts and billing.
inline constexpr char SParaPriceListHeld[] =
    "Ceník %s nyní nelze přejmenovat: uvádí ho doklad %s, který je otevřen k úpravě. Doklad nejdříve uložte nebo zrušte.";
inline constexpr char SParaNoJumper[] = "Musí být zadán alespoň jeden parašutista";
// The lower bound goes in first, then the upper: 0 and 100 for a percentage.
inline constexpr char SParaRangeError[] = "Hodnota musí být v rozmezí %1 až %2";
inline constexpr char SParaAmountTooBig[] = "Částka musí být menší nebo rovna než %1";
inline constexpr char SParaRateQuestion[] = "Konto má nastavenu jinou sazbou. Nahradit sazbu?";
inline constexpr char SParaNoReducedVatRate[] =
    "Není nastavena snížená sazba DPH (VATRateSmall). Zadejte ji v dialogu Volby na stránce Finanční.";
inline constexpr char SParaInternalError[] = "Interní chyba";
inline constexpr char SParaPilotPayerMissing[] =
    "Není zadán údaj Plátce za pilota, ale je nastaven Podíl za pilota. Vynulujte Podíl za pilota nebo doplňte Plátce";
inline constexpr char SParaDeleteLinkedQuestion[] = "Přejete si smazat také související doklad %s?";
// The order is the jump, its drop, then the document that already bills it.
inline constexpr char SParaAlreadyBilled[] =
    "Seskok %1 z výsadku %2 je již vyúčtován dokladem %3. Přesto jej vyúčtovat znovu?";
inline constexpr char SParaDropLinked[] = "Výsadek %s je již přiřazen k letu %s";

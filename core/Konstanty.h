/*
 * Keeps the program's strings as char arrays in one namespace, which the using directive near the
 * end opens to each file that includes this header, so a new name here can clash with a global
 * one. A text with "%s" or "%d" goes through Format, which wraps the arguments as QVariant and
 * hands them to FormatList. Arguments are matched by position alone, so the order of the
 * placeholders is a contract with the callers: rewording a sentence must not swap them. The
 * literals hold Czech letters and become QString by UTF-8 decoding.
 */
#pragma once
// Texts and fixed names of the program. Every user text is reached through its constant;
// parametrised texts take "%s" and "%d" (see Format), two flight-dialog texts "%1" and "%2".
#include <QString>
#include <QVariant>
#include <initializer_list>

namespace Konstanty {

// Kinds of accounts
inline constexpr char AccountKindPerson[] = "P";
// These codes are char arrays, not single characters. Using == on two of them compares addresses,
// so one side has to be a QString.
inline constexpr char AccountKindAircraft[] = "A";
inline constexpr char AccountKindOther[] = "O";
// The letter is G, since O already marks the other accounts.
inline constexpr char AccountKindOrganization[] = "G";

// Booleans: stored and shown
inline constexpr char TrueText[] = "T";
inline constexpr char FalseText[] = "F";
// Not interchangeable with TrueText: a value written as "Ano" does not match a test for "T".
inline constexpr char AnoText[] = "Ano";
inline constexpr char NeText[] = "Ne";

// Times and edit masks
inline constexpr char ZeroTime[] = "0:00";
inline constexpr char TimeSeparator[] = ":";
// Five places before the colon and two after it. The # places also accept a sign, while the 9
// places of MaskTotalTime accept digits only.
inline constexpr char MaskCounterTime[] = "!#####:99;1;_";
inline constexpr char MaskTotalTime[] = "!99999:99;1;_";
// Two places on each side of the colon, which suits a time of day; longer totals need one of the
// two masks above.
inline constexpr char MaskTime[] = "!99:99;1;_";
// The blank form of MaskTime: two spaces, the colon, two spaces. It is five characters long, so
// isEmpty does not recognise an untouched field.
inline constexpr char EmptyMaskTime[] = "  :  ";
// The blank form for the masks with five places before the colon; the number of spaces must follow
// the mask.
inline constexpr char EmptyMaskCounterTime[] = "     :  ";

// Directories and work tables
inline constexpr char SupportDirName[] = "Podpora";
inline constexpr char TempDirName[] = "Temp";
inline constexpr char DataRootDirName[] = "data";
inline constexpr char TransferTableName[] = "Transfer";

// Books, flight kinds, stock directions
inline constexpr char BookGlider[] = "Plachtařská";
// The accented letters are stored as UTF-8. Converting with a Latin-1 function would garble them,
// and no comparison would match.
inline constexpr char BookMotor[] = "Motorová";
inline constexpr char BookPara[] = "Para";
inline constexpr char FlightKindAerotow[] = "Aerovlek";
// Accented like the book names above, so it needs the same UTF-8 conversion before it is compared.
inline constexpr char StockDirectionIssue[] = "Výdej";
inline constexpr char StockDirectionReceipt[] = "Příjem";

// Node names of saved parameters
inline constexpr char ParamRateToDualCurrency[] = "RateToDualCurrency";
// As node names of saved parameters these must keep their spelling, or values saved earlier are no
// longer found.
inline constexpr char ParamUseDualForTransfer[] = "UseDualForTransfer";

// Rounding modes 0 to 3
inline constexpr char RoundingHundredths[] = "setiny";
inline constexpr char RoundingTenths[] = "desetiny";
// Steps of 0.50: an amount of 12.34 lies between 12.00 and 12.50.
inline constexpr char RoundingHalves[] = "padesátníky";
// The coarsest of the four steps, with no decimal part left.
inline constexpr char RoundingUnits[] = "jednotky";

// Errors and notices of the core and framework, and texts shared by several agendas
inline constexpr char SActionRunning[] = "Akce probíhá";
// Takes the name of the field. The wording is for a missing value; SFieldInvalid is for one that
// is present but not correct.
inline constexpr char SFieldRequired[] = "Pole %s musí mít hodnotu";
inline constexpr char SFieldInvalid[] = "Pole %s nemá korektní hodnotu";
inline constexpr char SValueNotAllowed[] = "Hodnota %s není přípustná";
// The quotation marks are part of the text, so the field name is passed without them.
inline constexpr char SFieldValueRequired[] = "Hodnota pole \"%s\" je vyžadována";
inline constexpr char SDuplicateIndex[] = "Duplicitní index";
// Tells the user that the write was rolled back and the document has to be started again, so it
// fits only after the rollback has happened.
inline constexpr char SDocumentGivenUp[] = "Doklad nebyl uložen: jeho zápis se nezdařil a byl vrácen zpět. Začněte jej prosím znovu.";
inline constexpr char SRecordReferenced[] = "Na záznam je odkaz. Nemohu smazat";
// The opposite case to SRecordReferenced: there a link blocks a deletion, here the target of a
// link is missing.
inline constexpr char SReferencedRecordMissing[] = "Záznam, na který je odkazováno, neexistuje";
inline constexpr char STableInUse[] = "Jedna z tabulek je obsazena jiným uživatelem. Pro provedení operace je nutné, aby ostatní uživatelé ukončily práci s aplikací";
inline constexpr char SEngineAlreadyRunning[] = "Databázový stroj programu Volarion je již spuštěn v rámci jiné aplikace. Pro spuštění je nutné ukončit všechny ostatní aplikace, které databázový stroj programu Volarion využívají";
inline constexpr char SRecordLockedByOther[] = "Záznam je uzamčen jiným uživatelem";
// SRecordReferenced with a table name added, for places where the table is known.
inline constexpr char SRecordReferencedTable[] = "Na záznam je odkaz. Nemohu smazat (Tabulka %s)";
inline constexpr char SRecordAlreadyDeleted[] = "Záznam byl již odstraněn";
inline constexpr char SDocumentNumberNotFound[] = "Číslo dokladu %s nebylo nalezeno";
inline constexpr char SRecordNotAccessible[] = "Pro záznam %s nelze provést akci. Záznam není přístupný";
// Takes the record first and the table second.
inline constexpr char SRecordNotFoundInTable[] = "Nepodařilo se najít záznam %s v tabulce %s";
inline constexpr char SObjectNotInList[] = "Objekt nebyl nalezen v seznamu objektů";
inline constexpr char SObjectsNotFreed[] = "Některé objekty nebyly uvolněny";
inline constexpr char SDatabaseOpenError[] = "Chyba při otevírání databáze %s";
// The write and read variants both take the key; they differ only in the kind of access that
// failed.
inline constexpr char SRegKeyOpenWriteFailed[] = "Nepodařilo se otevřít klíč registru %s pro zápis";
inline constexpr char SRegKeyOpenReadFailed[] = "Nepodařilo se otevřít klíč registru %s pro čtení";
inline constexpr char SRegistryDataCorrupt[] = "Data v registrech jsou narušena";
inline constexpr char SRegistryWriteError[] = "Chyba při zápisu do registru";
inline constexpr char SYearDirCreateFailed[] = "Nelze vytvořit adresář pro agendu nového roku";
inline constexpr char SFileDeleteFailed[] = "Soubor %s se nepodařilo smazat";
// The text announces that the program will end, so showing it commits the caller to closing.
inline constexpr char SNoDataDir[] = "Není zadána cesta k datovému adresáři. Aplikace bude ukončena";
inline constexpr char SDataPathCaption[] = "Cesta k datům";
// Program version first, data version second. SBackupVersionMismatch keeps the same order; swapped
// arguments would still read well and mislead the user.
inline constexpr char SDataVersionMismatch[] = "Verze centrálních dat nesouhlasí s verzí aplikace. Verze aplikace je %s. Verze dat je %s. Použijte prosím UPDATE pro Volarion";
inline constexpr char SDataVersionUnknown[] = "Nepodařilo se zjistit verzi dat";
// "%s" serves for numbers too: an int 3 passed to Format comes out as "3".
inline constexpr char STermSwitchFailed[] = "Nepodařilo se přejít do období s číslem %s";
inline constexpr char SAlreadyCreatingNewYear[] = "Systém se již nachází ve stavu vytváření nového roku";
inline constexpr char STermNameExists[] = "Období s názvem %s již existuje. Zadejte jiný rok.";
// Document date first, then the date before which the period is closed. A QDate passed directly
// would come out in ISO form, year first, so pass text if another form is wanted.
inline constexpr char SDocumentInClosedPeriod[] = "Datum platnosti dokladu %s spadá do uzavřeného období před datem %s";
inline constexpr char SClosingOnlyInCurrentYear[] = "Nacházíte se v minulém roce. Uzávěrku je možné provést pouze z běžného roku";
inline constexpr char SUserNotAppUser[] = "Uživatel není evidován jako aplikační uživatel";
inline constexpr char SUserNotDBUser[] = "Uživatel není evidován jako databázový uživatel";
inline constexpr char SPasswordMismatch[] = "Heslo a potvrzení hesla si neodpovídá";
inline constexpr char SBaseUserDelete[] = "Základního uživatele nelze smazat";
// Takes the name of the thing to which full access must stay.
inline constexpr char SBaseUserFullAccess[] = "Základnímu uživateli není možno odebrat plný přístup na %s";
inline constexpr char SDBUserCreateFailed[] = "Nepodařilo se založit databázového uživatele. Heslo pravděpodobně používá jiný uživatel";
// Ends in a space and has no placeholder: the table name is to be appended, not passed to Format.
inline constexpr char STransferTableError[] = "Chyba při převodu tabulky ";
inline constexpr char STemplateNameInvalid[] = "Bylo zadáno neplatné jméno předlohy";
inline constexpr char STemplateNameDuplicate[] = "Duplicitní název předlohy";
// The template name goes between the quotation marks that are already in the text.
inline constexpr char STemplateNameUsed[] = "Název předlohy \"%s\" je již použit. Přejmenujte prosím soubor s předlohou";
inline constexpr char STemplateNotSet[] = "Není nastavena žádná předloha pro tiskovou sestavu";
inline constexpr char SReportExportFormatUnknown[] = "Neznámý formát exportu tiskové sestavy";
inline constexpr char STemplateOverwriteQuestion[] = "Předloha tohoto názvu již existuje. Přepsat?";
inline constexpr char STemplateDeleteQuestion[] = "Opravdu si přejete odstranit vybranou předlohu?";
inline constexpr char SFileInUse[] = "Se souborem %s pracuje jiná aplikace";
inline constexpr char SExportError[] = "Chyba během exportu";
inline constexpr char SRecipientAddressMissing[] = "Nepodařilo se zjistit adresu příjemce pro konto %s";
inline constexpr char SMailProgress[] = "Probíhá příprava/odesílání E-mailu";
inline constexpr char SSumFieldUnknown[] = "Nepodařilo se určit součtové pole určené pro hodnotové pole %s";
// Caption and prompt of one question; both take the same field name.
inline constexpr char SInsertFieldValueCaption[] = "Vložení nové hodnoty pole %s";
inline constexpr char SEnterFieldValuePrompt[] = "Zadejte novou hodnotu pole %s";
inline constexpr char SDeleteSelectedQuestion[] = "Opravdu si přejete smazat vybrané položky?";
inline constexpr char SDeleteItemQuestion[] = "Opravdu chcete smazat položku?";
inline constexpr char SPreviewUpdateProgress[] = "Probíhá aktualizace dat předledu";
// Aircraft first, rate second.
inline constexpr char SAircraftRateMissing[] = "Letadlo %s nemá sazbu %s";
inline constexpr char SExportTableQuestion[] = "Přejete si exportovat také tabulku %s?";
// The adjacent literals join into one string with line breaks. The question warns that indexes and
// referential integrity are dropped and built again and that nobody else may work meanwhile, so
// the action behind it needs the data to itself.
inline constexpr char SRebuildIndexesQuestion[] =
    "Tato akce provede odstranění indexů a referenční integrity a následně je znovu vytvoří.\r\n"
    "Dokončení trvá delší dobu, přičemž s programem nesmí pracovat jiní uživatelé.\r\n"
    "Přejete si přesto pokračovat?";
// Asks about a step the text calls irreversible, so it has to come before the closing starts.
inline constexpr char SWorkHoursClosingQuestion[] = "Uzávěrka odpracovaných hodin je nevratná. Přesto provést?";
inline constexpr char SPictureSetFailed[] = "Obrázek se nepodařilo nastavit";
// Ends in a space so that details can be appended. It is written without accents, so a search for
// the accented spelling misses it.
inline constexpr char SInternalError[] = "Vnitrni chyba ";
inline constexpr char SNoRight[] = "Nemáte oprávnění provést akci";
inline constexpr char SCounterNotSet[] = "Nálet nebyl nastaven";
inline constexpr char SPreviousPeriod[] = "Minulé období";
inline constexpr char SCurrentPeriod[] = "Běžné období";
inline constexpr char STotal[] = "Celkem";
inline constexpr char STermNameCaption[] = "Popis období";
// From here to SInstanceParamNotFound the texts are in English, unlike their neighbours.
inline constexpr char SVariableStoreNotOpen[] = "Component \"Variable Store\" is not open";
inline constexpr char SValueRequired[] = "Value required for %s";
inline constexpr char SKeyNameCaption[] = "Key Name";
inline constexpr char SCannotOpenKey[] = "Cannot open key %s";
// Item first, then the instance parameter in which it was looked for.
inline constexpr char SInstanceParamNotFound[] = "Item %s not found in InstanceParameter %s";
inline constexpr char SStoredStateDamaged[] = "Uložené nastavení okna je poškozené";
inline constexpr char SComponentStreamDamaged[] = "Uložené vlastnosti komponenty %s jsou poškozené";

// Accounts and finance
inline constexpr char SAllDocumentsDistributed[] = "Všechny doklady jsou správně rozpočítány";
// Yes means skipping the document, not splitting it.
inline constexpr char SDocumentNotSplitQuestion[] = "Doklad %s není rozpočítán na žádné konto. Přeskočit?";
inline constexpr char SKindHoursUpdateError[] = "Chyba při aktualizaci náletu na druhu";
inline constexpr char SKindHoursNotEditable[] = "Nálet druhu nelze editovat";
inline constexpr char SOpenWorkPeriodUnknown[] = "Nepodařilo se zjistit otevřené pracovní období";
inline constexpr char SSqlUnexpected[] = "SQL příkaz %s neproběhl podle očekávání. Kontaktujte prosím podporu aplikace";
inline constexpr char SWorkHoursTotalPositive[] = "Celkový počet odpracovaných hodin musí být vyšší než 0";
// "%d" converts its argument to a whole number, and text that is not a number becomes 0, so pass
// the count as an integer.
inline constexpr char SOpenPeriodsCount[] = "Počet otevřených období je větší než 1, počet otevřených období je %d";
inline constexpr char SLastPeriodClosed[] = "Nelze provést uzávěrku, protože naposledy založené období je uzavřené. Přepněte se do naposledy založeného období s povolením změn";
inline constexpr char SBonusLimitUnitUnexpected[] = "Neočekávaná hodnota pro jednotku hranice pro výpočet odměny %s";
inline constexpr char SFileExtensionUnknown[] = "Neznámá přípona souboru %s";
inline constexpr char SAccountStatesProgress[] = "Probíhá výpočet stavu kont(a)";
// For the whole year and without a placeholder; the next text is for a calculation up to a given
// day.
inline constexpr char SAccountStatesUpdated[] = "Stavy všech kont byly přepočteny za celý rok.";
// Holds "%1", which FormatList copies unchanged. QString::arg is what fills it.
inline constexpr char SAccountStatesUpdatedTo[] = "Stavy všech kont byly přepočteny k datu %1.";
// Also holds "%1" for the date, so Format would leave the marker visible.
inline constexpr char SWorkingDateFromFlight[] = "Pracovní datum je nyní %1 (datum letu).";
inline constexpr char SInterestsProgress[] = "Probíhá výpočet úroků";
inline constexpr char SImportPrepareProgress[] = "Probíhá příprava na import";
inline constexpr char SDeleteRowsProgress[] = "Probíhá mazání stávajících vět";
inline constexpr char SMovementsLoadProgress[] = "Probíhá načítání pohybů";
inline constexpr char SFlightHoursUpdateProgress[] = "Probíhá aktualizace náletů";
// Names a single account, unlike the general progress texts above.
inline constexpr char SAccountUpdateProgress[] = "Probíhá aktualizace konta %s";
inline constexpr char SAccountHoursUpdateProgress[] = "Probíhá aktualizace náletů konta %s";
inline constexpr char SFlightVATReportProgress[] = "Probíhá příprava sestavy daňového dokladu z letů";
// Takes only the rate, as several aircraft may be affected; the user is told to find them with the
// filter.
inline constexpr char SAircraftRatesMissing[] = "Některá letadla nemají nastavenu sazbu %s. Prosím použijte filtr pro výběr ovlivněných záznamů";
inline constexpr char SWorkHoursUpdateProgress[] = "Probíhá aktualizace odpracovaných hodin";
inline constexpr char SWorkHoursClosingProgress[] = "Probíhá závěrka odpracovaných hodin";
inline constexpr char SReportPrepareProgress[] = "Probíhá příprava sestavy";
inline constexpr char SAccountWorkHoursUpdateProgress[] = "Probíhá aktualizace odpracovaných hodin konta %s";
// Says that zeros were used for the accounts concerned, so it describes a calculation that went on
// and did not stop.
inline constexpr char SWorkDutyMissing[] = "Nepodařilo se zjistit pracovní povinnost pro všechna konta. Pro tato konta byly použity nulové hodnoty.";
// The zeros and the point are skipped: with 7 the text ends in "období: 7".
inline constexpr char SOpenPeriodNumber[] = "Otevřené období: %0.0d";
// Takes the user name without quotation marks. It reports that the entry was already gone, not
// that a removal failed.
inline constexpr char SWebUserNotRemoved[] = "Uživatel \"%s\" nebyl odstraněn ze seznamu uživatelů, kteří se mohou přihlásit do databáze, protože nebyl v seznamu nalezen. Pravděpodobně došlo k jeho odstranění dříve.";
inline constexpr char SRowsWillBeDeletedQuestion[] = "Stávající věty budou vymázány. Přejete si přesto pokračovat?";
// Yes overwrites the document already on file under this number.
inline constexpr char SDocumentExistsQuestion[] = "Doklad %s je již zaevidován. Přejete si ho přepsat?";
// Warns that hours on the related types go as well, so the deletion reaches further than the
// selected row.
inline constexpr char SKindHoursDeleteQuestion[] = "Pokud smažete nálety na druhu %s, odstraní se také související nálety na typech! Přejete si pokračovat?";
inline constexpr char SWorkDutyRecalcQuestion[] = "Přejete si přepočítat pracovní povinnost?";
inline constexpr char SWorkHoursUpdateQuestion[] = "Přejete si provést aktualizaci odpracovaných hodin?";
inline constexpr char SWorkDutyChangeQuestion[] = "Měníte údaj, který má vliv na již vypočtenou pracovní povinnost, opravdu změnit?";

// Flight operations
inline constexpr char SFlightTimeMax[] = "Čas letu musí být menší nebo roven %s";
// The limit itself is allowed, as the wording is "greater than or equal"; the start time limit
// below is inclusive too.
inline constexpr char SLandingTimeMin[] = "Čas přistání musí být větší nebo roven %s";
inline constexpr char SStartTimeMax[] = "Čas startu musí být menší nebo roven %s";
inline constexpr char SPilotIsTowPilot[] = "Pilot je shodný s pilotem vleku";
// Strict, unlike the limits above: a start equal to the landing is refused.
inline constexpr char SStartBeforeLanding[] = "Čas startu musí být menší než čas přistání";
inline constexpr char SFlightBookUnknown[] = "Neznámé označení letové knihy";
inline constexpr char SRateNotFound[] = "Sazba nanalezena";
inline constexpr char SClosingStepError[] = "Chyba při postupu uzávěrky";
inline constexpr char SLessorNotFound[] = "Pronajímatel %s nenalezen";
inline constexpr char SLeaseKindNotFound[] = "Druh pronájmu %s nenalezen";
inline constexpr char SLaunchMethodUnknown[] = "Nelze identifikovat způsob startu (Dne %s)";
inline constexpr char SHoursKindUnknown[] = "Neznámý druh náletu";
// A part as long as the whole flight still passes; only a longer one does not.
inline constexpr char SPartTimeTooLong[] = "Doba letu %s nesmí být delší doba celého letu";
inline constexpr char SComponentCheckError[] = "Chyba během kontroly agregátů. Kontrola nebyla správně dokončena";
// The allowed letters M and P are written into the text, so another kind of book means changing it
// here too.
inline constexpr char SBookTypeUnknown[] = "Neznámý typ knihy. Přípustné hodnoty jsou M nebo P";
inline constexpr char SRegistrationNotAllowed[] = "Imatrikulace %s není přípustná";
// Only the field varies; the table name is fixed in the text and must follow a renaming of that
// table.
inline constexpr char SLimitHoursUnknown[] = "Nepodařilo se zjistit nálet při výpočtu omezení. Pole %s v tabulce LtdProtNal";
// Lower bound first, then upper. Filled with arg(0).arg(99) it ends in "v rozmezí 0 až 99".
inline constexpr char SValueRange[] = "Hodnota musí být v rozmezí %1 až %2";
// The limit is inclusive, and "%1" again calls for QString::arg, not Format.
inline constexpr char SAmountMax[] = "Částka musí být menší nebo rovna než %1";
// Offers both ways out: set the pilot's share to zero or fill in the payer.
inline constexpr char SPilotPayerMissing[] = "Není zadán údaj Plátce za pilota, ale je nastaven Podíl za pilota. Vynulujte Podíl za pilota nebo doplňte Plátce";
inline constexpr char SPriceListNotFound[] = "Název ceníku %s nebyl nalezen";
inline constexpr char SJumperRequired[] = "Musí být zadán alespoň jeden parašutista";
// Aircraft first, then the date for which the coefficient is missing.
inline constexpr char SAerobaticsCoefMissing[] = "Není nastaven koeficient akrobacie pro letadlo %s k datu %s";
// Start of validity first, then the end. The wording covers only a start later than the end, so
// equal dates do not fit it.
inline constexpr char SValidityRangeInvalid[] = "Datum začátku platnosti %s je větší než datum konce platnosti %s";
// Amount first, then the account it was to be paid from.
inline constexpr char SPaymentSaveFailed[] = "Nepodařilo se uložit platbu v hodnotě %s z konta %s";
// Source first, target second.
inline constexpr char SRecordsTransferFailed[] = "Nepodařilo se přenést všechny záznamy z %s do %s";
// Takes the number of the method; as elsewhere, "0.0" has no effect on the result.
inline constexpr char SAerobaticsMethodUnknown[] = "Metoda výpočtu navýšení doby letu o akrobacii s číslem %0.0d není známá";
inline constexpr char SFieldModuleNotCreated[] = "Modul pro pole %s nebyl vytvořen, proto nemůže být uvolněn";
inline constexpr char SFieldModuleUnknown[] = "Nepodařilo se určit datový modul pro pole %s";
inline constexpr char SUnexpectedObject[] = "Neočekávaný objekt %s";
// Needs five arguments: aircraft, year, name of the hours record, the same year again and the name
// again. FormatList cannot reuse an argument, so repeated values are passed twice; with only three
// the last two places would be left blank.
inline constexpr char SPreviousYearHoursMissing[] = "Nepodařilo se nalézt nálet letedla %s v roce %s, na který se odkazuje nálet s názvem %s v roce následujícím po roce %s. Je potřeba tento nálet znovu vytvořit nebo smazat nálet %s v roce následujícím.";
// The 24 hours are written into the text, so a change of the limit in a check must be made here as
// well.
inline constexpr char SSummaryFlightTooLong[] = "Nelze zrušit souhrnný let, jestliže doba letu přesahuje 24 hodin";
inline constexpr char SCheckDone[] = "Kontrola provedena";
inline constexpr char SPilotLogProgress[] = "Probíhá příprava zápisníku (deníku)";
inline constexpr char SAircraftHoursPrepareProgress[] = "Probíhá příprava na výpočet náletů letadel";
inline constexpr char SComponentCheckProgress[] = "Probíhá kotrola agregátů";
inline constexpr char SDailyHoursProgress[] = "Probíhá výpočet denních náletů";
inline constexpr char SDailyHoursPrepareProgress[] = "Probíhá příprava výpočtu denních náletů";
inline constexpr char SAircraftHoursProgress[] = "Probíhá výpočet náletů letadel";
inline constexpr char SSummaryBookPrepareProgress[] = "Probíhá příprava na výpočet souhrnné knihy";
inline constexpr char SSummaryBookProgress[] = "Probíhá výpočet souhrnné knihy";
inline constexpr char SHandoverPrepareProgress[] = "Probíhá příprava předávacího protokolu letadla";
inline constexpr char SAircraftHoursUpdateProgress[] = "Probíhá aktualizace náletů letadla %s";
inline constexpr char SParaLinkChangedWarning[] = "Pozor! ukládáte doklad, u kterého bylo změněno nebo smazáno číslo provázaného dokladu v Para knize.";
inline constexpr char SDbaseDocumentNote[] = "Dokument je ve formátu DBASE, který je možno otevřít pomocí aplikace MS Excel, MS Access nebo prostřednictvím jiného tabulkového kalkulátoru případně databázové aplikace";
// Four arguments: an opening sentence, what is enclosed, the pilot and a closing sentence. The
// text adds the final full stop itself, so the last argument comes without one.
inline constexpr char SPilotLogMailText[] = "%s K tomuto dopisu je přiložen %s pilota %s. %s.";
inline constexpr char SPilotLogPagesNote[] = "Stránky deníku jsou uloženy v několika souborech, které je možné otevřít poklepáním na jejich ikonu";
// Ends in a space and has no question mark; the name of the rate and the mark are to be appended.
inline constexpr char SDeleteRateQuestion[] = "Opravdu chcete smazat sazbu ";
inline constexpr char SWriteTowQuestion[] = "Přejete si zapsat také vlek?";
inline constexpr char SPilotRateReplaceQuestion[] = "Pilot létá za jinou sazbu. Nahradit sazbu?";
// Describes effects on many calculated figures, so it belongs before the changes are saved.
inline constexpr char SAircraftChangeQuestion[] = "Potvrzení může ovlivnit mnoho dalších počítaných údajů o letadlu. Pokud bylo změněno provázání na min. období, je třeba provést převod z minulého období, aby byla získána aktuální data. Přejete si dokončit uložení změn?";
inline constexpr char SDeleteLinkedQuestion[] = "Přejete si smazat také související doklad %s?";
// Takes the number of the linked document, which is the one a Yes would change.
inline constexpr char SParaTransferQuestion[] = "Údaje sdílené s PARA knihou byly změněny. Přejete si přenést změny do souvztažného dokladu %s v PARA knize?";
// The account's counterpart of SPilotRateReplaceQuestion; both ask whether to replace the rate.
inline constexpr char SAccountRateReplaceQuestion[] = "Konto má nastavenu jinou sazbou. Nahradit sazbu?";

// Stock and fuel levy
inline constexpr char SUnknownOperation[] = "Neznámá operace/typ záznamu";
// Price label first, then the stock item. SPriceTypeMissing is for a label that is not set up at
// all.
inline constexpr char SPriceNotFound[] = "Cena s označením %s nenalezena pro zásobu %s";
inline constexpr char SPriceTypeMissing[] = "Typ ceny s označením %s není založen";
inline constexpr char SStockHasSupply[] = "Sklad nelze odstranit, protože má zapsánu zásobu";
inline constexpr char SStockSumProgress[] = "Probíhá součet zásob na skladech a skladových místech";
inline constexpr char SSupplyOverdrawn[] = "Došlo k přečerpání zásoby na evidenčním místě";
inline constexpr char SSupplyUpdateProgress[] = "Probíhá aktualizace zásob na skl. evid. místech";
inline constexpr char SSupplyOverdrawWarning[] = "Operace může ovlivnit upozornění na přečerpání zásoby v agendě Skladové pohyby. Před vkládáním skladových pohybů proveďte prosím aktualizaci zásob";
// Heading for the lines below: unit first, then the date. It states that the stored current
// supplies do not change, so the calculation behind it must not write them.
inline constexpr char SDatedSuppliesHead[] = "Stav zásob jednotky %s k %s (uložené běžné zásoby se nemění):";
// The first two places touch on purpose: the second takes SDatedSupplyRecord or an empty text.
// "Sklad 1", that suffix, "10" and "5" give "Sklad 1 (evidenční): se SPD 10, bez SPD 5".
inline constexpr char SDatedSupplyLine[] = "%s%s: se SPD %s, bez SPD %s";
// Starts with a space because no separator stands before it in SDatedSupplyLine.
inline constexpr char SDatedSupplyRecord[] = " (evidenční)";
// Takes unit and date in the same order as the heading.
inline constexpr char SDatedSuppliesNone[] = "Jednotka %s nemá k %s žádnou zásobu.";
// Quotes the caption "Zdroj výpočtu", so the text must change together with that option.
inline constexpr char SFuelSettingsMissing[] = "Některá letadla nemají nastavenu spotřebu nebo palivo. Prosím použijte volbu \"Zdroj výpočtu\" pro výběr chybných záznamů";
inline constexpr char SLevyReportProgress[] = "Probíhá příprava sestavy Odvod SpD";

// Data maintenance
inline constexpr char SYearChangeError[] = "Chyba při změně roku";
// Table, archive and target directory, in this order.
inline constexpr char SRestoreTableFailed[] = "Nepodařilo se rozbalit tabulku %s z archivu %s do adresáře %s";
// Periods in the backup first, then in the system: 3 and 5 give "v záloze 3, počet období v
// systému 5".
inline constexpr char SBackupFewerPeriods[] = "Záloha obsahuje méně období, než je v současném systému. Počet období v záloze %d, počet období v systému %d. Nelze provést obnovení ze zálohy";
inline constexpr char SRestoreFileFailed[] = "Nepodařilo se rozbalit soubor %s ze zálohy %s. Operace byla přerušena. Kontaktujte prosím podporu aplikace";
// Error text first, then the file that holds the copy of the original database, so that copy must
// exist by then.
inline constexpr char SRestoreErrorBackupKept[] = "Došlo k chybě: %s. Záloha původního databáze je uložena v souboru %s";
inline constexpr char SFileNotFound[] = "Soubor \"%s\" nebyl nalezen";
// Program version first, as in SDataVersionMismatch.
inline constexpr char SBackupVersionMismatch[] = "Verze datových souborů v záložním souboru nesouhlasí s verzí aplikace. Verze aplikace je %s. Verze dat je %s";
inline constexpr char STempDirNotSet[] = "V registrech není zadán cesta k dočasnému adresáři";
// The progress texts from here to SSafetyBackupProgress have no placeholder and can be shown as
// they are.
inline constexpr char SNewTablesProgress[] = "Probíhá vytváření tabulek nového období";
inline constexpr char STablePropertiesProgress[] = "Probíhá nastavování vlastností tabulek";
inline constexpr char SCodeListsTransferProgress[] = "Probíhá přenos číselníků do nového období";
inline constexpr char SAccountTablesProgress[] = "Probíhá přenos tabulek kont";
inline constexpr char SOpeningBalancesProgress[] = "Probíhá převod počátečních zůstatků";
inline constexpr char SAddedCodesProgress[] = "Probíhá přenost dodatečně přidaných položek číselníků";
inline constexpr char SArchiveListProgress[] = "Probíhá sestavení seznamu souborů pro archivaci";
inline constexpr char SRecycleProgress[] = "Probíhá přesun stávajícího souboru do koše";
inline constexpr char SCompressProgress[] = "Probíhá komprimace dat do souboru";
inline constexpr char SArchiveTestProgress[] = "Probíhá kontrola obsahu komprimovaného souboru";
inline constexpr char SDecompressProgress[] = "Probíhá dekomprimace dat ze souboru";
inline constexpr char SDeleteFilesProgress[] = "Probíhá mazání současných souborů";
inline constexpr char SDeleteFileProgress[] = "Probíhá mazání souboru";
inline constexpr char SDeleteTempBackupProgress[] = "Probíhá mazání souboru s dočasnou zálohou";
inline constexpr char SSafetyBackupProgress[] = "Probíhá bezpečnostní záloha současných dat";
inline constexpr char SOthersMustNotWork[] = "Prosím zajistěte, aby během celé doby trvání této akce nepracoval s aplikací jiný uživatel.";
inline constexpr char SBackupDone[] = "Vytvoření zálohy proběhlo úspěšně.";
inline constexpr char SRestoreDone[] = "Obnovení ze zálohy proběhlo úspěšně.";
// Names the buttons OK and Cancel, so the dialog must offer these two and not Yes and No.
inline constexpr char STargetDirClearQuestion[] = "Cílový adresář je třeba vymazat. Zvolte OK, pokud souhlasíte s tím, aby byl adresář vymazán. Zvolte Cancel pro stornování archivace";
inline constexpr char SRestoreQuestion[] = "Opravdu si přejete obnovit datové soubory ze zálohy?";
inline constexpr char SFileOverwriteQuestion[] = "Soubor již existuje, přejete si ho přepsat?";
inline constexpr char SBackupUnknownDate[] = "Neznámé";
inline constexpr char SBackupFileCaption[] = "Soubor se zálohou";
inline constexpr char STempDirCaption[] = "Dočasný adresář";
inline constexpr char SRestoreDataInUse[] = "Obnovení ze zálohy nelze provést, protože s daty pracuje jiný uživatel. Požádejte ostatní uživatele, aby aplikaci ukončili, a akci opakujte.";
// Archive first, file second. Several of the archive texts below name the file first, so check the
// order for each one.
inline constexpr char SArchiveEntryMissing[] = "Záloha %s neobsahuje soubor %s. Nelze provést obnovení ze zálohy";
// Old path first, new path second.
inline constexpr char SFileRenameFailed[] = "Soubor %s se nepodařilo přesunout do %s";
inline constexpr char SArchiveFileDamaged[] = "Soubor %s ze zálohy %s není platný datový soubor";
// File, archive and then the reason, which ends the sentence.
inline constexpr char SArchiveFileUnfit[] = "Soubor %s ze zálohy %s nelze obnovit: %s";
// Promises that nothing was changed, so it is valid only before the first file has been replaced.
inline constexpr char SRestoreStageRefused[] = "Cesta %s není pracovní složkou obnovy (je to odkaz, soubor nebo cizí složka). Obnovení ze zálohy bylo zastaveno a nic nebylo změněno; cestu prosím odstraňte nebo přejmenujte.";
inline constexpr char SRestoreJournalFailed[] = "Záznam o výměně souborů %s nelze zapsat: %s";
// For a damaged record of an interrupted restore: the text rules out both finishing and undoing
// it.
inline constexpr char SRestoreJournalDamaged[] = "Záznam o přerušeném obnovení ze zálohy %s je poškozen. Obnovení nelze dokončit ani vrátit; kontaktujte prosím podporu aplikace.";
// Archive, number of periods stated, number with files, highest number allowed. With 12, 3 and 10
// it says 12 are stated, files exist for only 3, and 10 is the most.
inline constexpr char SArchiveTooManyPeriods[] = "Záloha %s uvádí %d období, ale obsahuje soubory jen pro %d období (nejvýše %d). Nelze provést obnovení ze zálohy";
// File, archive, size and limit. The text adds "MB", so both numbers must already be in megabytes.
inline constexpr char SArchiveEntryTooBig[] = "Soubor %s v záloze %s je příliš velký (%s MB, nejvýše %s MB). Nelze provést obnovení ze zálohy";
inline constexpr char SArchiveTooBig[] = "Záloha %s by po rozbalení zabrala %s MB, nejvýše lze %s MB. Nelze provést obnovení ze zálohy";
// Folder, free space and required space, the last two in megabytes.
inline constexpr char SDiskFull[] = "Na disku se složkou %s není dost volného místa (volno %s MB, potřeba alespoň %s MB). Uvolněte prosím místo na disku a akci opakujte.";
inline constexpr char SFileWriteFailed[] = "Soubor %s nelze zapsat: %s";
// For a failure before any change; once files have been touched, SRestoreErrorBackupKept is the
// text that fits.
inline constexpr char SRestoreRefusedDataKept[] = "Došlo k chybě: %s. Obnovení ze zálohy bylo zastaveno dřív, než se cokoli změnilo; současná data zůstala beze změny.";
// Archive, entry and a reason in brackets. The five phrases below are worded for that third place.
inline constexpr char SArchiveEntryForeign[] = "Záloha %s obsahuje položku %s, kterou zálohování nezapisuje (%s). Záloha mohla být pozměněna; obnovení bylo odmítnuto a současná data zůstala beze změny.";
// Lower case and without a full stop, like the other four, because it stands inside brackets: "(je
// to odkaz)".
inline constexpr char SArchiveEntryBadName[] = "jméno vede mimo složku dat";
inline constexpr char SArchiveEntryLink[] = "je to odkaz";
inline constexpr char SArchiveEntryFolder[] = "je to složka";
inline constexpr char SArchiveEntryOtherFile[] = "je to jiný soubor než datový soubor složky";
// Repeats the value of SupportDirName as plain text, so renaming that folder means changing both.
inline constexpr char SArchiveEntryOtherFolder[] = "složka není rokem ROK.nnn ani složkou Podpora";

// Event log
inline constexpr char SLogTypeInfo[] = "Info";
inline constexpr char SLogTypeWarning[] = "Varování";
inline constexpr char SLogTypeError[] = "Chyba";
// Takes the file that could not be written, so it cannot be reported through that same file.
inline constexpr char SLogCannotWrite[] = "Do souboru %s nelze zapisovat";

// Table verification and repair
inline constexpr char SFixerRepair[] = "Oprava";
// In the basic form, which fits SFixerStart and SFixerEnd: "Začínám operaci Kontrola".
inline constexpr char SFixerVerify[] = "Kontrola";
inline constexpr char SFixerStart[] = "Začínám operaci %s";
inline constexpr char SFixerEnd[] = "Končím operaci %s";
inline constexpr char SFixerRepaired[] = "Soubor %s byl opraven.";
inline constexpr char SFixerNoErrors[] = "Soubor %s je bez chyb.";
inline constexpr char SFixerCannotFinish[] = "Kontrolu souboru %s nelze dokončit.";
// States that a repair is needed, while SFixerCannotRepair states that it is not possible.
inline constexpr char SFixerMustRepair[] = "Soubor %s musí být opraven.";
inline constexpr char SFixerCannotRepair[] = "Soubor %s nelze opravit.";
inline constexpr char SFixerComponentError[] = "Chyba v komponentě tableFixer.";
inline constexpr char SVerifyError[] = "Ověření tabulky dopadlo neúspěšně";
// A table protected by a password is not repaired; the argument is its name.
inline constexpr char STableProtected[] = "Tabulka %s je chráněna heslem. Nelze provést opravu tabulky";
inline constexpr char SRebuildFailed[] = "Reindexace tabulky se nepodařila";
inline constexpr char SRepairDataInUse[] = "Soubor %s nelze opravit, protože s daty pracuje jiný uživatel.";
inline constexpr char SRepairRowsLost[] = "Při opravě souboru %s se nepodařilo zachránit %d záznamů.";
// File, then rows saved, lost and rejected. Rejected rows are counted apart from the lost ones.
inline constexpr char SRepairSummary[] = "Soubor %s: zachráněno %d záznamů, ztraceno %d, odmítnuto %d.";
// Record, its table, the rule it breaks and the table that now holds it.
inline constexpr char SRepairRowRejected[] = "Záznam %s tabulky %s porušuje %s; byl přesunut do tabulky odmítnutých záznamů %s.";
// File first, then the reason in brackets. It promises that the original stays beside the repaired
// file with the ending .bak, so a repair started from here must keep it.
inline constexpr char SDamagedFileQuestion[] = "Datový soubor %s je poškozen a program jej nemůže otevřít (%s). Přejete si jej nyní opravit? Původní soubor zůstane uložen vedle opraveného s příponou .bak.";
inline constexpr char SRepairTableLost[] = "Tabulka %s: zachráněno %d záznamů, ztraceno %d.";
// For a table whose original row count cannot be read. The loss is then unknown, and
// SRepairTableLost with a 0 would claim that nothing was lost.
inline constexpr char SRepairTableLossUnknown[] = "Tabulka %s: zachráněno %d záznamů; kolik záznamů se ztratilo, nelze zjistit, protože původní počet záznamů nelze přečíst.";
// The count comes first and the table second, the reverse of the texts above.
inline constexpr char SRepairTreeApart[] = "Záznamy, které nelze s jistotou přiřadit žádné tabulce (%d), jsou uloženy celé v tabulce %s opraveného souboru.";
inline constexpr char SRepairOriginalKept[] = "Nezměněný původní soubor je uložen jako %s.";
// An empty file has nothing to repair, so the user is sent to the backup; the next text does the
// same for a file of another kind.
inline constexpr char SEmptyFileRestore[] = "Datový soubor %s je prázdný, není v něm co opravit. Obnovte prosím data ze zálohy (Zálohování dat).";
inline constexpr char SForeignFileRestore[] = "Soubor %s není datovým souborem programu, není v něm co opravit. Obnovte prosím data ze zálohy (Zálohování dat).";
inline constexpr char SRepairingFile[] = "Probíhá oprava souboru %s";
inline constexpr char SRepairRejectedWhere[] = "Odmítnuté záznamy jsou uloženy v tabulce %s opraveného souboru.";
// File first, then the error. It promises that the original is unchanged, so it fits only if the
// repair did not replace the file.
inline constexpr char SRepairFileKept[] = "Soubor %s se nepodařilo opravit, původní soubor zůstal beze změny: %s";
inline constexpr char SFixerRepairedAll[] = "Vybrané tabulky byly opraveny.";
inline constexpr char SFixerVerifiedAll[] = "Kontrolované tabulky jsou v pořádku.";
// Needs one of the two inflected words below: "Při kontrole tabulek". SFixerRepair and
// SFixerVerify are in the wrong case for this sentence.
inline constexpr char SFixerErrors[] = "Při %s tabulek došlo k chybám. Podívejte se do logu na detailnější informace.";
inline constexpr char SFixerErrorsRepair[] = "opravě";
inline constexpr char SFixerErrorsVerify[] = "kontrole";
// This label and the two below end in a space, so the path or table name is appended directly.
inline constexpr char SFixerPath[] = "Cesta : ";
inline constexpr char SFixerRepairing[] = "Opravuji : ";
inline constexpr char SFixerVerifying[] = "Kontroluji : ";

} // namespace Konstanty

using namespace Konstanty;

// Fills "%s", "%d" and "%0.0d" (any width or precision) from args in order; "%%" gives "%".
// Other "%" sequences ("%1") stay as they are.
QString FormatList(const QString& format, std::initializer_list<QVariant> args);

// Each argument must be of a type QVariant can be built from. With no arguments the list is empty,
// and the placeholders are dropped from the text.
template <class... A>
QString Format(const QString& format, const A&... args)
{
    // The QVariant copies live until FormatList returns, so the list it receives stays valid for
    // the whole call.
    return FormatList(format, {QVariant(args)...});
}

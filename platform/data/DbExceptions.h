/*
 * Gives the data layer its error type, two helpers that throw and the message texts. A caller
 * picks a text from DbText, decodes it with QString::fromUtf8, fills its places with arg and
 * passes the result to DatabaseError.
 */
#pragma once
// Exceptions of the data layer. Every error the program raises derives from Exception;
// EAbort ends an operation without a message.
#include "platform/Exception.h"

class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// Raises EAbort.
[[noreturn]] void Abort();
// With noreturn the compiler accepts a function that ends in this call without returning a value.
[[noreturn]] void DatabaseError(const QString& message);

// Messages of the data layer (UTF-8), in the program's Czech.
namespace DbText {
// The accented letters take several bytes each, so reading these as Latin-1 would garble them.
inline const char* const EmptyDataSet = "Tuto operaci nelze provést nad prázdnou datovou sadou";
inline const char* const ClosedDataSet = "Tuto operaci nelze provést nad zavřenou datovou sadou";
inline const char* const OpenDataSet = "Tuto operaci nelze provést nad otevřenou datovou sadou";
inline const char* const NotEditing = "Datová sada není ve stavu opravy ani vkládání";
inline const char* const ReadOnlyDataSet = "Datovou sadu určenou jen pro čtení nelze měnit";
inline const char* const FieldNotFound = "Pole '%1' nebylo nalezeno";
inline const char* const FieldRequired = "Pole %1 musí mít hodnotu";
inline const char* const FieldReadOnly = "Pole %1 nelze měnit";
// The places are numbered by argument, not by position: value, field name, lower limit, upper
// limit. The name is second although it is read first.
inline const char* const FieldRange = "Pole %2 nemá korektní hodnotu: %1 není v rozsahu %3 až %4";
inline const char* const InvalidValue = "Pole %2 nemá korektní hodnotu: '%1'";
inline const char* const NoTableName = "Není zadán název tabulky";
inline const char* const NoIndexFields = "Není nastaven žádný index";
inline const char* const ParamNotFound = "Parametr '%1' nebyl nalezen";
inline const char* const FilterSyntax = "Chyba ve výrazu filtru: %1";
inline const char* const NoSql = "Není zadán příkaz SQL";
inline const char* const CircularLink = "Datové vazby nesmějí tvořit kruh";
inline const char* const BookmarkNotFound = "Záznam nebyl nalezen";
// TField::Convert raises this for String and Memo fields.
inline const char* const NulInText = "Pole %1 obsahuje nepřípustný znak s kódem 0, za kterým by se text ztratil. Znak prosím odstraňte.";
} // namespace DbText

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
[[noreturn]] void DatabaseError(const QString& message);

// Messages of the data layer.
namespace DbText {
inline const char* const EmptyDataSet = "Cannot perform this operation on an empty dataset";
inline const char* const ClosedDataSet = "Cannot perform this operation on a closed dataset";
inline const char* const OpenDataSet = "Cannot perform this operation on an open dataset";
inline const char* const NotEditing = "Dataset not in edit or insert mode";
inline const char* const ReadOnlyDataSet = "Cannot modify a read-only dataset";
inline const char* const FieldNotFound = "Field '%1' not found";
inline const char* const FieldRequired = "Field '%1' must have a value";
inline const char* const FieldReadOnly = "Field '%1' cannot be modified";
inline const char* const FieldRange = "%1 is not a valid value for field '%2'. The allowed range is %3 to %4";
inline const char* const InvalidValue = "'%1' is not a valid value for field '%2'";
inline const char* const NoTableName = "Missing TableName property";
inline const char* const NoIndexFields = "No index currently active";
inline const char* const ParamNotFound = "Parameter '%1' not found";
inline const char* const FilterSyntax = "Filter expression error: %1";
inline const char* const NoSql = "No SQL statement available";
inline const char* const CircularLink = "Circular datalinks are not allowed";
inline const char* const BookmarkNotFound = "Record not found";
} // namespace DbText

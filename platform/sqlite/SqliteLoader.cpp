// SQLite, opened when the first database file is opened: the program's start up to its login
// window loads none of it. Only the main program links this loader (VL_LAZY_SQLITE on its
// target); the other programs and the tests link the library itself.
#include "platform/LazyLibrary.h"
#include "platform/engine/EngineError.h"
#include <cstdarg>
#include <sqlite3.h>

// Ties Sqlite() to the library's run-time name, the part that stays the same across compatible
// SQLite 3 builds. The last argument is the statement for a failure: it throws an EEngineError
// with the message, so a missing library reaches callers as an engine exception and not as an
// SQLite result code. The entries below repeat the declarations of sqlite3.h under the same names,
// so calling code needs no change. An SQLite function newly used by the main program needs an
// entry here too. In an entry, the arguments must follow the order of the parameters; two swapped
// ints would compile unnoticed.
VL_LAZY_LIBRARY(Sqlite, "libsqlite3.so.0", "databázového stroje SQLite",
                throw engine::EEngineError(engine::Code::General, message))

#define VL_SQLITE(RET, NAME, PARAMS, ARGS) VL_LAZY_FUNCTION(Sqlite(), RET, NAME, PARAMS, ARGS)

VL_SQLITE(int, sqlite3_backup_finish, (sqlite3_backup* a0), (a0))
VL_SQLITE(sqlite3_backup*, sqlite3_backup_init, (sqlite3* a0, const char* a1, sqlite3* a2, const char* a3),
      (a0, a1, a2, a3))
VL_SQLITE(int, sqlite3_backup_step, (sqlite3_backup* a0, int a1), (a0, a1))
VL_SQLITE(int, sqlite3_bind_blob, (sqlite3_stmt* a0, int a1, const void* a2, int a3, void(*a4)(void*)),
      (a0, a1, a2, a3, a4))
VL_SQLITE(int, sqlite3_bind_blob64, (sqlite3_stmt* a0, int a1, const void* a2, sqlite3_uint64 a3, void(*a4)(void*)),
      (a0, a1, a2, a3, a4))
VL_SQLITE(int, sqlite3_bind_double, (sqlite3_stmt* a0, int a1, double a2), (a0, a1, a2))
VL_SQLITE(int, sqlite3_bind_int, (sqlite3_stmt* a0, int a1, int a2), (a0, a1, a2))
VL_SQLITE(int, sqlite3_bind_int64, (sqlite3_stmt* a0, int a1, sqlite3_int64 a2), (a0, a1, a2))
VL_SQLITE(int, sqlite3_bind_null, (sqlite3_stmt* a0, int a1), (a0, a1))
VL_SQLITE(int, sqlite3_bind_text, (sqlite3_stmt* a0, int a1, const char* a2, int a3, void(*a4)(void*)),
      (a0, a1, a2, a3, a4))
VL_SQLITE(int, sqlite3_bind_value, (sqlite3_stmt* a0, int a1, const sqlite3_value* a2), (a0, a1, a2))
VL_SQLITE(int, sqlite3_busy_timeout, (sqlite3* a0, int a1), (a0, a1))
VL_SQLITE(int, sqlite3_changes, (sqlite3* a0), (a0))
VL_SQLITE(sqlite3_int64, sqlite3_changes64, (sqlite3* a0), (a0))
VL_SQLITE(int, sqlite3_clear_bindings, (sqlite3_stmt* a0), (a0))
VL_SQLITE(int, sqlite3_close, (sqlite3* a0), (a0))
VL_SQLITE(int, sqlite3_close_v2, (sqlite3* a0), (a0))
VL_SQLITE(const void*, sqlite3_column_blob, (sqlite3_stmt* a0, int a1), (a0, a1))
VL_SQLITE(int, sqlite3_column_bytes, (sqlite3_stmt* a0, int a1), (a0, a1))
VL_SQLITE(int, sqlite3_column_count, (sqlite3_stmt* a0), (a0))
VL_SQLITE(const char*, sqlite3_column_decltype, (sqlite3_stmt* a0, int a1), (a0, a1))
VL_SQLITE(double, sqlite3_column_double, (sqlite3_stmt* a0, int a1), (a0, a1))
VL_SQLITE(int, sqlite3_column_int, (sqlite3_stmt* a0, int a1), (a0, a1))
VL_SQLITE(sqlite3_int64, sqlite3_column_int64, (sqlite3_stmt* a0, int a1), (a0, a1))
VL_SQLITE(const char*, sqlite3_column_name, (sqlite3_stmt* a0, int a1), (a0, a1))
VL_SQLITE(const unsigned char*, sqlite3_column_text, (sqlite3_stmt* a0, int a1), (a0, a1))
VL_SQLITE(int, sqlite3_column_type, (sqlite3_stmt* a0, int a1), (a0, a1))
VL_SQLITE(sqlite3_value*, sqlite3_column_value, (sqlite3_stmt* a0, int a1), (a0, a1))
VL_SQLITE(int, sqlite3_create_collation,
      (sqlite3* a0, const char* a1, int a2, void* a3, int(*a4)(void*,int,const void*,int,const void*)),
      (a0, a1, a2, a3, a4))
VL_SQLITE(int, sqlite3_create_function,
      (sqlite3* a0, const char* a1, int a2, int a3, void* a4, void (*a5)(sqlite3_context*, int, sqlite3_value**),
       void (*a6)(sqlite3_context*, int, sqlite3_value**), void (*a7)(sqlite3_context*)),
      (a0, a1, a2, a3, a4, a5, a6, a7))
VL_SQLITE(sqlite3_file*, sqlite3_database_file_object, (const char* a0), (a0))
VL_SQLITE(sqlite3_filename, sqlite3_db_filename, (sqlite3* a0, const char* a1), (a0, a1))
VL_SQLITE(sqlite3*, sqlite3_db_handle, (sqlite3_stmt* a0), (a0))
VL_SQLITE(sqlite3_mutex*, sqlite3_db_mutex, (sqlite3* a0), (a0))
VL_SQLITE(int, sqlite3_errcode, (sqlite3* a0), (a0))
VL_SQLITE(const char*, sqlite3_errmsg, (sqlite3* a0), (a0))
VL_SQLITE(const char*, sqlite3_errstr, (int a0), (a0))
VL_SQLITE(int, sqlite3_exec, (sqlite3* a0, const char* a1, int (*a2)(void*,int,char**,char**), void* a3, char** a4),
      (a0, a1, a2, a3, a4))
VL_SQLITE(int, sqlite3_extended_errcode, (sqlite3* a0), (a0))
VL_SQLITE(int, sqlite3_extended_result_codes, (sqlite3* a0, int a1), (a0, a1))
VL_SQLITE(int, sqlite3_file_control, (sqlite3* a0, const char* a1, int a2, void* a3), (a0, a1, a2, a3))
VL_SQLITE(int, sqlite3_finalize, (sqlite3_stmt* a0), (a0))
VL_SQLITE(void, sqlite3_free, (void* a0), (a0))
VL_SQLITE(int, sqlite3_get_autocommit, (sqlite3* a0), (a0))
VL_SQLITE(sqlite3_int64, sqlite3_last_insert_rowid, (sqlite3* a0), (a0))
VL_SQLITE(const char*, sqlite3_libversion, (void), ())
VL_SQLITE(void, sqlite3_mutex_enter, (sqlite3_mutex* a0), (a0))
VL_SQLITE(void, sqlite3_mutex_leave, (sqlite3_mutex* a0), (a0))
VL_SQLITE(int, sqlite3_open_v2, (const char* a0, sqlite3 ** a1, int a2, const char* a3), (a0, a1, a2, a3))
VL_SQLITE(int, sqlite3_prepare_v2, (sqlite3* a0, const char* a1, int a2, sqlite3_stmt ** a3, const char** a4),
      (a0, a1, a2, a3, a4))
VL_SQLITE(int, sqlite3_prepare_v3,
      (sqlite3* a0, const char* a1, int a2, unsigned int a3, sqlite3_stmt ** a4, const char ** a5),
      (a0, a1, a2, a3, a4, a5))
VL_SQLITE(int, sqlite3_reset, (sqlite3_stmt* a0), (a0))
VL_SQLITE(void, sqlite3_result_blob, (sqlite3_context* a0, const void* a1, int a2, void(*a3)(void*)),
      (a0, a1, a2, a3))
VL_SQLITE(void, sqlite3_result_error, (sqlite3_context* a0, const char* a1, int a2), (a0, a1, a2))
VL_SQLITE(void, sqlite3_result_int, (sqlite3_context* a0, int a1), (a0, a1))
VL_SQLITE(void, sqlite3_result_int64, (sqlite3_context* a0, sqlite3_int64 a1), (a0, a1))
VL_SQLITE(void, sqlite3_result_null, (sqlite3_context* a0), (a0))
VL_SQLITE(void, sqlite3_result_text, (sqlite3_context* a0, const char* a1, int a2, void(*a3)(void*)),
      (a0, a1, a2, a3))
VL_SQLITE(int, sqlite3_step, (sqlite3_stmt* a0), (a0))
VL_SQLITE(int, sqlite3_stmt_readonly, (sqlite3_stmt* a0), (a0))
VL_SQLITE(sqlite3_int64, sqlite3_total_changes64, (sqlite3* a0), (a0))
VL_SQLITE(void*, sqlite3_user_data, (sqlite3_context* a0), (a0))
VL_SQLITE(const void*, sqlite3_value_blob, (sqlite3_value* a0), (a0))
VL_SQLITE(int, sqlite3_value_bytes, (sqlite3_value* a0), (a0))
VL_SQLITE(double, sqlite3_value_double, (sqlite3_value* a0), (a0))
VL_SQLITE(int, sqlite3_value_int, (sqlite3_value* a0), (a0))
VL_SQLITE(sqlite3_int64, sqlite3_value_int64, (sqlite3_value* a0), (a0))
VL_SQLITE(const unsigned char*, sqlite3_value_text, (sqlite3_value* a0), (a0))
VL_SQLITE(int, sqlite3_value_type, (sqlite3_value* a0), (a0))
VL_SQLITE(sqlite3_vfs*, sqlite3_vfs_find, (const char* a0), (a0))
VL_SQLITE(int, sqlite3_vfs_register, (sqlite3_vfs* a0, int a1), (a0, a1))
VL_SQLITE(int, sqlite3_wal_checkpoint, (sqlite3* a0, const char* a1), (a0, a1))
VL_SQLITE(int, sqlite3_wal_checkpoint_v2, (sqlite3* a0, const char* a1, int a2, int* a3, int* a4), (a0, a1, a2, a3, a4))
VL_SQLITE(void*, sqlite3_wal_hook, (sqlite3* a0, int(*a1)(void *,sqlite3*,const char*,int), void* a2), (a0, a1, a2))

// The options the engine sets take an int and an int* (SQLITE_DBCONFIG_DQS_DML and the like).
extern "C" int sqlite3_db_config(sqlite3* db, int op, ...)
{
    // Written by hand because C++ cannot pass a variable argument list on to another variadic
    // function as it stands; the arguments have to be read and handed over one by one. The
    // pointer's type is taken from the header's declaration, so the call below is made as a
    // variadic one, which some platforms treat differently from an ordinary call. Being a static
    // local, the symbol is looked up at the first call and kept, and concurrent first calls wait
    // for that one lookup. If the lookup throws, the variable stays uninitialised and the next
    // call tries again.
    static const auto real = reinterpret_cast<decltype(&sqlite3_db_config)>(Sqlite().Symbol("sqlite3_db_config"));
    va_list ap;
    // op is the last named parameter, which is where va_start must begin.
    va_start(ap, op);
    // The types and their order are fixed here, and va_arg cannot check them against what the
    // caller passed. This suits the on/off options, where 1 switches on, 0 switches off and a
    // negative value just asks. Options with other arguments, such as SQLITE_DBCONFIG_LOOKASIDE
    // with a buffer and two ints or SQLITE_DBCONFIG_MAINDBNAME with a string, must not come
    // through this function, since their arguments would be read as the wrong types.
    const int value = va_arg(ap, int);
    // Receives the setting in force after the call, or is null when the caller does not want it. A
    // caller has to pass a real null pointer: a plain 0 is an int and may be narrower than the
    // pointer read here.
    int* result = va_arg(ap, int*);
    va_end(ap);
    // Switching an option off with value 0 and a null result arrives here as (db, op, 0, null).
    // SQLite's result code goes back unchanged, so a refused option is reported to the caller by
    // that code and not by an exception.
    return real(db, op, value, result);
}

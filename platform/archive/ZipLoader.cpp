// libzip, opened when an archive is first made or read (backup, restore): the program's
// start does not load it.
#include "platform/LazyLibrary.h"
#include "platform/archive/Zip.h"
#include <zip.h>

// Defines forwarding functions under libzip's own names, which reach the shared library through
// LibZip(), the accessor the first macro sets up. VL_ZIP fills in that accessor, so an entry gives
// the return type, the name, the typed parameters and the bare argument names; both lists must
// keep the order zip.h declares, since the arguments are passed on by position. A load failure is
// thrown as EZipError, the class that also reports a failed zip operation, so callers need no
// second handler. zip_source_free goes through the release macro instead: in libzip the caller
// frees a source itself when zip_file_add fails, while a successful add takes it over.
VL_LAZY_LIBRARY(LibZip, "libzip.so.4", "pro archivy ZIP", throw EZipError(message))

#define VL_ZIP(RET, NAME, PARAMS, ARGS) VL_LAZY_FUNCTION(LibZip(), RET, NAME, PARAMS, ARGS)

VL_ZIP(zip_t*, zip_open, (const char* path, int flags, int* errorp), (path, flags, errorp))
VL_ZIP(int, zip_close, (zip_t* archive), (archive))
VL_ZIP(void, zip_discard, (zip_t* archive), (archive))
VL_ZIP(zip_error_t*, zip_get_error, (zip_t* archive), (archive))
VL_ZIP(int, zip_error_code_system, (const zip_error_t* error), (error))
VL_ZIP(int, zip_error_code_zip, (const zip_error_t* error), (error))
VL_ZIP(int, zip_error_system_type, (const zip_error_t* error), (error))
VL_ZIP(void, zip_error_init_with_code, (zip_error_t* error, int code), (error, code))
VL_ZIP(void, zip_error_fini, (zip_error_t* error), (error))
VL_ZIP(const char*, zip_error_strerror, (zip_error_t* error), (error))
VL_ZIP(zip_int64_t, zip_get_num_entries, (zip_t* archive, zip_flags_t flags), (archive, flags))
VL_ZIP(const char*, zip_get_name, (zip_t* archive, zip_uint64_t index, zip_flags_t flags), (archive, index, flags))
VL_ZIP(zip_int64_t, zip_name_locate, (zip_t* archive, const char* name, zip_flags_t flags), (archive, name, flags))
VL_ZIP(void, zip_stat_init, (zip_stat_t* st), (st))
VL_ZIP(int, zip_stat_index, (zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* st),
       (archive, index, flags, st))
VL_ZIP(int, zip_file_get_external_attributes,
       (zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_uint8_t* opsys, zip_uint32_t* attributes),
       (archive, index, flags, opsys, attributes))
VL_ZIP(zip_file_t*, zip_fopen_index, (zip_t* archive, zip_uint64_t index, zip_flags_t flags), (archive, index, flags))
VL_ZIP(zip_int64_t, zip_fread, (zip_file_t* file, void* buf, zip_uint64_t nbytes), (file, buf, nbytes))
VL_ZIP(int, zip_fclose, (zip_file_t* file), (file))
VL_ZIP(zip_error_t*, zip_file_get_error, (zip_file_t* file), (file))
VL_ZIP(zip_source_t*, zip_source_file, (zip_t* archive, const char* fname, zip_uint64_t start, zip_int64_t len),
       (archive, fname, start, len))
VL_LAZY_RELEASE(LibZip(), zip_source_free, zip_source_t*)
VL_ZIP(zip_int64_t, zip_file_add, (zip_t* archive, const char* name, zip_source_t* source, zip_flags_t flags),
       (archive, name, source, flags))
VL_ZIP(int, zip_set_file_compression, (zip_t* archive, zip_uint64_t index, zip_int32_t method, zip_uint32_t flags),
       (archive, index, method, flags))
VL_ZIP(int, zip_register_progress_callback_with_state,
       (zip_t* archive, double precision, zip_progress_callback callback, void (*ud_free)(void*), void* ud),
       (archive, precision, callback, ud_free, ud))
VL_ZIP(int, zip_register_cancel_callback_with_state,
       (zip_t* archive, zip_cancel_callback callback, void (*ud_free)(void*), void* ud), (archive, callback, ud_free, ud))

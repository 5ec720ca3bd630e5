// pxlib, opened when a bank statement in its format is first read: the program's start
// loads none of it (nor the GLib and XML libraries below it).
#include "platform/Exception.h"
#include "platform/LazyLibrary.h"
extern "C" {
#include <paradox.h>
}

VL_LAZY_LIBRARY(Px, "libpx.so.0", "pro čtení výpisů ve formátu Paradox", throw Exception(message))

#define VL_PX(RET, NAME, PARAMS, ARGS) VL_LAZY_FUNCTION(Px(), RET, NAME, PARAMS, ARGS)

VL_PX(void, PX_boot, (void), ())
VL_PX(pxdoc_t*, PX_new3,
      (void (*errorhandler)(pxdoc_t* p, int type, const char* msg, void* data),
       void* (*allocproc)(pxdoc_t* p, size_t size, const char* caller),
       void* (*reallocproc)(pxdoc_t* p, void* mem, size_t size, const char* caller),
       void (*freeproc)(pxdoc_t* p, void* mem), void* errorhandler_user_data),
      (errorhandler, allocproc, reallocproc, freeproc, errorhandler_user_data))
VL_PX(int, PX_open_file, (pxdoc_t* pxdoc, const char* filename), (pxdoc, filename))
VL_PX(void, PX_close, (pxdoc_t* pxdoc), (pxdoc))
VL_PX(void, PX_delete, (pxdoc_t* pxdoc), (pxdoc))
VL_PX(pxfield_t*, PX_get_field, (pxdoc_t* pxdoc, int i), (pxdoc, i))
VL_PX(int, PX_get_num_fields, (pxdoc_t* pxdoc), (pxdoc))
VL_PX(int, PX_get_num_records, (pxdoc_t* pxdoc), (pxdoc))
VL_PX(int, PX_get_recordsize, (pxdoc_t* pxdoc), (pxdoc))
VL_PX(char*, PX_get_record, (pxdoc_t* pxdoc, int recno, char* data), (pxdoc, recno, data))
VL_PX(int, PX_get_data_alpha, (pxdoc_t* pxdoc, char* data, int len, char** value), (pxdoc, data, len, value))
VL_PX(int, PX_get_data_double, (pxdoc_t* pxdoc, char* data, int len, double* value), (pxdoc, data, len, value))
VL_PX(int, PX_get_data_long, (pxdoc_t* pxdoc, char* data, int len, long* value), (pxdoc, data, len, value))
VL_PX(int, PX_get_data_short, (pxdoc_t* pxdoc, char* data, int len, short int* value), (pxdoc, data, len, value))
VL_PX(int, PX_get_data_byte, (pxdoc_t* pxdoc, char* data, int len, char* value), (pxdoc, data, len, value))
VL_PX(void, PX_SdnToGregorian, (long int sdn, int* pYear, int* pMonth, int* pDay), (sdn, pYear, pMonth, pDay))

// Shapelib's dBASE part, opened when a dBASE file is first written or read: the program's
// start does not load it.
#include "platform/Exception.h"
#include "platform/LazyLibrary.h"
#include <shapefil.h>

// Shp() is the one library object that the entries below go through. Its last argument is what
// runs when loading fails, so a caller of DBFOpen or DBFCreateEx can meet an Exception as well as
// a null handle. Each VL_SHP entry gives a shapelib prototype and then the same parameters as a
// call list, in the same order. The prototypes have to agree with shapefil.h, against which the
// callers compile, and with the library's major version 2 named in the file name. DBFClose has the
// release form, which takes just the function and its handle type.
VL_LAZY_LIBRARY(Shp, "libshp.so.2", "pro soubory dBASE", throw Exception(message))

#define VL_SHP(RET, NAME, PARAMS, ARGS) VL_LAZY_FUNCTION(Shp(), RET, NAME, PARAMS, ARGS)

VL_SHP(DBFHandle, DBFOpen, (const char* pszDBFFile, const char* pszAccess), (pszDBFFile, pszAccess))
VL_SHP(DBFHandle, DBFCreateEx, (const char* pszDBFFile, const char* pszCodePage), (pszDBFFile, pszCodePage))
VL_SHP(int, DBFGetRecordCount, (DBFHandle psDBF), (psDBF))
VL_SHP(int, DBFAddNativeFieldType, (DBFHandle hDBF, const char* pszFieldName, char chType, int nWidth, int nDecimals),
       (hDBF, pszFieldName, chType, nWidth, nDecimals))
VL_SHP(int, DBFAlterFieldDefn,
       (DBFHandle psDBF, int iField, const char* pszFieldName, char chType, int nWidth, int nDecimals),
       (psDBF, iField, pszFieldName, chType, nWidth, nDecimals))
VL_SHP(int, DBFGetFieldIndex, (DBFHandle psDBF, const char* pszFieldName), (psDBF, pszFieldName))
VL_SHP(char, DBFGetNativeFieldType, (DBFHandle hDBF, int iField), (hDBF, iField))
VL_SHP(const char*, DBFReadStringAttribute, (DBFHandle hDBF, int iShape, int iField), (hDBF, iShape, iField))
VL_SHP(const char*, DBFReadLogicalAttribute, (DBFHandle hDBF, int iShape, int iField), (hDBF, iShape, iField))
VL_SHP(int, DBFIsAttributeNULL, (DBFHandle hDBF, int iShape, int iField), (hDBF, iShape, iField))
VL_SHP(int, DBFIsRecordDeleted, (DBFHandle psDBF, int iShape), (psDBF, iShape))
VL_SHP(int, DBFWriteDoubleAttribute, (DBFHandle hDBF, int iShape, int iField, double dFieldValue),
       (hDBF, iShape, iField, dFieldValue))
VL_SHP(int, DBFWriteStringAttribute, (DBFHandle hDBF, int iShape, int iField, const char* pszFieldValue),
       (hDBF, iShape, iField, pszFieldValue))
VL_SHP(int, DBFWriteAttributeDirectly, (DBFHandle psDBF, int hEntity, int iField, void* pValue),
       (psDBF, hEntity, iField, pValue))
VL_SHP(void, DBFSetLastModifiedDate, (DBFHandle psDBF, int nYYSince1900, int nMM, int nDD),
       (psDBF, nYYSince1900, nMM, nDD))
VL_LAZY_RELEASE(Shp(), DBFClose, DBFHandle)

// The PostgreSQL client library, opened when a server database is first used: a start on
// a data folder loads none of it (nor its TLS and Kerberos libraries).
#include "platform/LazyLibrary.h"
#include "platform/engine/EngineError.h"
#include <libpq-fe.h>

// Gives the engine libpq's functions under their usual names, each call passed on through the
// lazily opened library Pq(). VL_LAZY_LIBRARY names the file to open and what happens when that
// fails: the message becomes an EEngineError with Code::General, so a caller of a VL_PQ function
// has to reckon with that exception besides libpq's own error results. VL_PQ takes the return
// type, the name, the typed parameter list and the same parameters as bare arguments; both lists
// must keep the order of libpq-fe.h, as in PQgetvalue with (res, tup_num, field_num). The release
// functions at the end go through VL_LAZY_RELEASE instead, as clean-up can run with a null
// pointer.
VL_LAZY_LIBRARY(Pq, "libpq.so.5", "klienta databázového serveru PostgreSQL", throw engine::EEngineError(engine::Code::General, message))

#define VL_PQ(RET, NAME, PARAMS, ARGS) VL_LAZY_FUNCTION(Pq(), RET, NAME, PARAMS, ARGS)

VL_PQ(PGconn*, PQconnectdbParams, (const char* const* keywords, const char* const* values, int expand_dbname),
      (keywords, values, expand_dbname))
VL_PQ(int, PQconnectionNeedsPassword, (const PGconn* conn), (conn))
VL_PQ(char*, PQerrorMessage, (const PGconn* conn), (conn))
VL_PQ(ConnStatusType, PQstatus, (const PGconn* conn), (conn))
VL_PQ(PGTransactionStatusType, PQtransactionStatus, (const PGconn* conn), (conn))
VL_PQ(int, PQsocket, (const PGconn* conn), (conn))
VL_PQ(PGresult*, PQexec, (PGconn* conn, const char* query), (conn, query))
VL_PQ(PGresult*, PQexecParams,
      (PGconn* conn, const char* command, int nParams, const Oid* paramTypes, const char* const* paramValues,
       const int* paramLengths, const int* paramFormats, int resultFormat),
      (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
VL_PQ(PGresult*, PQprepare, (PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes),
      (conn, stmtName, query, nParams, paramTypes))
VL_PQ(PGresult*, PQexecPrepared,
      (PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues, const int* paramLengths,
       const int* paramFormats, int resultFormat),
      (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
VL_PQ(PGresult*, PQgetResult, (PGconn* conn), (conn))
VL_PQ(int, PQsendQueryParams,
      (PGconn* conn, const char* command, int nParams, const Oid* paramTypes, const char* const* paramValues,
       const int* paramLengths, const int* paramFormats, int resultFormat),
      (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
VL_PQ(int, PQsendQueryPrepared,
      (PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues, const int* paramLengths,
       const int* paramFormats, int resultFormat),
      (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
VL_PQ(int, PQenterPipelineMode, (PGconn* conn), (conn))
VL_PQ(int, PQexitPipelineMode, (PGconn* conn), (conn))
VL_PQ(int, PQpipelineSync, (PGconn* conn), (conn))
VL_PQ(int, PQputCopyData, (PGconn* conn, const char* buffer, int nbytes), (conn, buffer, nbytes))
VL_PQ(int, PQputCopyEnd, (PGconn* conn, const char* errormsg), (conn, errormsg))
VL_PQ(ExecStatusType, PQresultStatus, (const PGresult* res), (res))
VL_PQ(char*, PQresultErrorMessage, (const PGresult* res), (res))
VL_PQ(char*, PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode))
VL_PQ(char*, PQcmdTuples, (PGresult* res), (res))
VL_PQ(int, PQntuples, (const PGresult* res), (res))
VL_PQ(int, PQnfields, (const PGresult* res), (res))
VL_PQ(char*, PQfname, (const PGresult* res, int field_num), (res, field_num))
VL_PQ(Oid, PQftable, (const PGresult* res, int field_num), (res, field_num))
VL_PQ(int, PQftablecol, (const PGresult* res, int field_num), (res, field_num))
VL_PQ(Oid, PQftype, (const PGresult* res, int field_num), (res, field_num))
VL_PQ(char*, PQgetvalue, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
VL_PQ(int, PQgetisnull, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
VL_PQ(int, PQgetlength, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
VL_PQ(unsigned char*, PQunescapeBytea, (const unsigned char* strtext, size_t* retbuflen), (strtext, retbuflen))

// Freeing nothing needs no library (the clean-up of a connection never made).
VL_LAZY_RELEASE(Pq(), PQclear, PGresult*)
VL_LAZY_RELEASE(Pq(), PQfinish, PGconn*)
VL_LAZY_RELEASE(Pq(), PQfreemem, void*)

/*
 * Throwing sits here, so callers need just a plain call.
 */
#include "platform/data/DbExceptions.h"

void Abort() { throw EAbort(); }
void DatabaseError(const QString& message) { throw EDatabaseError(message); }

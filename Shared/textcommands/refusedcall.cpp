/*
 * Writes a refused call to the log, with empty text for null arguments.
 */
#include "Shared/textcommands/refusedcall.h"

#include "quendle/base/log.h"

void zLogRefusedCall(const char* iface, const char* method, const char* reason)
{
    moLog("%s/%s: refused (%s)", iface ? iface : "", method ? method : "", reason ? reason : "");
}

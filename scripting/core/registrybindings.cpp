#include "scripting/core/registrybindings.h"

#include <lua.hpp>

#include <string>

#include "quendle/io/exportoptions.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/text/guid.h"
#include "quendle/text/utf.h"
#include "scripting/runtime/binding.h"

namespace {

zExportRecordMaker& RecordMaker()
{
    static zExportRecordMaker maker;
    return maker;
}

int Export(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "const zcIORegistry", f, zLUA_SELF) || !zLuaCheckObject(L, 2, "zGUID", f, zLUA_NIL_REFUSED) ||
        !zLuaCheckObject(L, 3, "zcDocument", f, zLUA_NIL_REFUSED) ||
        !zLuaCheckObject(L, 4, "SExportOptions", f, zLUA_NIL_REFUSED) || !zLuaCheckString(L, 5, f) ||
        !zLuaCheckNoMore(L, 6, f))
        return zLuaFailArgument(f, "Export");
    const auto* self = static_cast<const zcIORegistry*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "Export");
    const zGUID guid = *static_cast<const zGUID*>(zLuaToObject(L, 2));
    auto* doc = static_cast<zcDocument*>(zLuaToObject(L, 3));
    SExportOptions options = *static_cast<const SExportOptions*>(zLuaToObject(L, 4));
    options.pProgress = nullptr;
    options.pMaskConditions = nullptr;
    options.mapSections.clear();
    zsExportRequest request;
    const bool hasTarget = !lua_isnoneornil(L, 5);
    if (hasTarget)
        request.sPath = zFromUTF8(lua_tostring(L, 5));
    std::shared_ptr<void> record;
    if (hasTarget && RecordMaker())
        record = RecordMaker()(guid, doc);
    request.pRecord = record.get();
    const int rc = self->IsProcExporter(guid) ? self->Export(guid, doc, options, hasTarget ? &request : nullptr) : -1;
    zLuaPushInteger(L, rc);
    return 1;
}

int ExportDictionary(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "zcIO", f, zLUA_SELF) || !zLuaCheckString(L, 2, f) || lua_isnil(L, 2) ||
        !zLuaCheckObject(L, 3, "SExportOptions", f, zLUA_NIL_REFUSED) || !zLuaCheckNoMore(L, 4, f)) {
        if (!f.Failed())
            zLuaCheckObject(L, 2, "string", f, zLUA_NIL_REFUSED);
        return zLuaFailArgument(f, "ExportDictionary");
    }
    auto* self = static_cast<zcIO*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "ExportDictionary");
    // The driver exports the document it serves, and only that one.
    if (!self->GetDoc())
        return zLuaFailText(f, "ExportDictionary: the driver serves no document; nothing was exported");
    SExportOptions options = *static_cast<const SExportOptions*>(zLuaToObject(L, 3));
    options.pProgress = nullptr;
    options.pMaskConditions = nullptr;
    options.mapSections.clear();
    zLuaPushInteger(L, self->ExportDictionary(zFromUTF8(lua_tostring(L, 2)), options, nullptr));
    return 1;
}

}  // namespace

void zSetExportRecordMaker(zExportRecordMaker maker)
{
    RecordMaker() = std::move(maker);
}

void zLuaOpenRegistryMethods(lua_State* L)
{
    zLuaAddFunction(L, "zcIORegistry", "Export", zLuaEntry<Export>, zLUA_NOT_IN_DOCUMENT_SCRIPTS);
    zLuaAddFunction(L, "zcIO", "ExportDictionary", zLuaEntry<ExportDictionary>, zLUA_NOT_IN_DOCUMENT_SCRIPTS);
}

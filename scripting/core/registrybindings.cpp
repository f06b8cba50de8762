/*
 * Carries out script calls to export a document or pick a data source. Both export paths first
 * pass the script's options through ScriptOptions, and a registry export with a target also gets a
 * record from the installed maker.
 */
#include "scripting/core/registrybindings.h"

#include <lua.hpp>

#include <stdexcept>
#include <string>

#include "quendle/io/exportoptions.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/text/guid.h"

namespace {

zExportRecordMaker& RecordMaker()
{
    // Built on first use, so a maker can be installed even during static initialisation.
    static zExportRecordMaker maker;
    return maker;
}

/// The script's record without what only the program's own export gives it.
SExportOptions ScriptOptions(const SExportOptions& given)
{
    SExportOptions options = given;
    options.pProgress = nullptr;
    options.pMaskConditions = nullptr;
    options.mapSections.clear();
    return options;
}

}  // namespace

void zSetExportRecordMaker(zExportRecordMaker maker)
{
    RecordMaker() = std::move(maker);
}

int zScriptRegistryExport(lua_State* L, const zcIORegistry* self, const zGUID& guid, zcDocument& doc,
                          const SExportOptions& given, const std::wstring& path)
{
    const SExportOptions options = ScriptOptions(given);
    zsExportRequest request;
    // Read from the stack, because the converted path cannot tell nil from an empty string.
    const bool hasTarget = !lua_isnoneornil(L, 5);
    if (hasTarget)
        request.sPath = path;
    // Owns the record until Export returns; the request holds only a raw pointer to it.
    std::shared_ptr<void> record;
    if (hasTarget && RecordMaker())
        record = RecordMaker()(guid, &doc);
    request.pRecord = record.get();
    return self->IsProcExporter(guid) ? self->Export(guid, &doc, options, hasTarget ? &request : nullptr) : -1;
}

bool zScriptRegistrySelectDatasource(lua_State*, const zcIORegistry* self, const zGUID& guid,
                                     const std::wstring& datasource)
{
    std::wstring buffer = datasource;
    return self->SelectDatasource(guid, buffer);
}

int zScriptIOExportDictionary(lua_State* L, zcIO* self, const std::wstring& path, const SExportOptions& given,
                              zcProgress* progress)
{
    // Argument 1 is the driver itself, so the path is argument 2.
    if (lua_isnoneornil(L, 2))
        throw std::runtime_error("no path given; nothing was exported");
    // The driver exports the document it serves, and only that one.
    if (!self->GetDoc())
        throw std::runtime_error("the driver serves no document; nothing was exported");
    return self->ExportDictionary(path, ScriptOptions(given), progress);
}

#pragma once
// The export calls of "zcIORegistry" and "zcIO" as scripts make them (the generated wrappers call
// these, declarations tagged `//@route`; a refusal is thrown as std::runtime_error(text) and raised
// as "<name>: <text>"). Not available to scripts stored in documents (they must not write files).
//
// Under the Lua state's lock, on the thread running the script.
#include <functional>
#include <memory>
#include <string>

struct lua_State;
struct zGUID;
struct SExportOptions;
class zcDocument;
class zcIO;
class zcIORegistry;
class zcProgress;

/// Makes the exporter's own options record (a zsExportRequest's pRecord) for an export of `doc`;
/// null: none (the exporter's defaults).
using zExportRecordMaker = std::function<std::shared_ptr<void>(const zGUID& exporter, zcDocument* doc)>;
/// Installs the program's record maker (empty: none).
void zSetExportRecordMaker(zExportRecordMaker maker);

/// Export(guid, doc, options, path): runs a registered procedure exporter on `doc` with the
/// script's options record, writing to `path` (argument 5 nil or absent: the exporter gets no
/// target, which file exporters answer with -1). Returns the exporter's result (< 0 failed; -1 also
/// for a GUID that names no procedure exporter). The record's own vectors are the script's; what
/// the program adds to its exports (progress, section choices, masks) is not taken from it. The
/// exporter's own record is the one the program's File > Export gives it from the stored settings
/// (zSetExportRecordMaker), so both write the same file.
int zScriptRegistryExport(lua_State* L, const zcIORegistry* self, const zGUID& guid, zcDocument& doc,
                          const SExportOptions& options, const std::wstring& path);
/// SelectDatasource(guid, text): the entry's data-source selector asks the user; whether a source
/// was chosen. The text the selector writes stays with the call.
bool zScriptRegistrySelectDatasource(lua_State* L, const zcIORegistry* self, const zGUID& guid,
                                     const std::wstring& datasource);
/// ExportDictionary(path, options) of "zcIO": exports the document the driver serves (a driver that
/// serves none refuses; so does nil in place of the path); the driver's progress display left out.
int zScriptIOExportDictionary(lua_State* L, zcIO* self, const std::wstring& path, const SExportOptions& options,
                              zcProgress* progress);

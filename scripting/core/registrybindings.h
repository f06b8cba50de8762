#pragma once
// Export(guid, doc, options, path) of "zcIORegistry": runs a registered procedure exporter on a
// document with the script's options record, writing to `path` (a string; nil gives the exporter
// no target, which file exporters answer with -1). Returns the exporter's result (< 0 failed; -1
// also for a GUID that names no procedure exporter). The record's own vectors are the script's;
// what the program adds to its exports (progress, section choices, masks) is not taken from it.
// The exporter's own record is the one the program's File > Export gives it from the stored
// settings (zSetExportRecordMaker), so both write the same file.
// ExportDictionary(path, options) of "zcIO" (the driver's progress display left out) exports the
// document the driver serves; a driver that serves none refuses.
// Not available to scripts stored in documents (they must not write files).
//
// Under the Lua state's lock, on the thread running the script.
#include <functional>
#include <memory>

struct lua_State;
struct zGUID;
class zcDocument;

/// Makes the exporter's own options record (a zsExportRequest's pRecord) for an export of `doc`;
/// null: none (the exporter's defaults).
using zExportRecordMaker = std::function<std::shared_ptr<void>(const zGUID& exporter, zcDocument* doc)>;
/// Installs the program's record maker (empty: none).
void zSetExportRecordMaker(zExportRecordMaker maker);

/// Adds the methods to "zcIORegistry" and "zcIO" (after the generated package was opened).
void zLuaOpenRegistryMethods(lua_State* L);

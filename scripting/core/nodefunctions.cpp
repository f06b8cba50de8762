/*
 * Stands between scripts and the program's services for changing and loading entries, reading
 * attributes, sort method files and references. Modify requests go to the edit gate, while loads
 * must first pass LoadAllowed, so a script that may only read gets a warning and a failure value
 * instead of a load. Adding a reference edits the references node directly and tells the gate when
 * a call had no effect.
 */
#include "scripting/core/nodefunctions.h"

#include <climits>
#include <stdexcept>

#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/testdata/testdata.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/sort/sortfile.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/text/utf.h"
#include "scripting/core/scriptgate.h"

namespace {

/// False, with a visible warning, when the running script may only read: a load replaces and
/// invalidates entries the interrupted operation may hold. A nested load keeps its own warning.
bool LoadAllowed(const char* name)
{
    if (g_bInRequestLoad.load())
        return true;  // the service answers with its re-entry warning
    // An empty name means that no read-only operation is running; otherwise the name goes into the
    // warning.
    const std::string operation = zScriptReadOnlyOperation();
    if (operation.empty())
        return true;
    moLogVisibleWarningStr(zFromUTF8(std::string(name) + ": entries cannot be loaded while " + operation + " runs"));
    return false;
}

}  // namespace

bool zScriptRequestModify(zcNode* node, bool autoCheckout, wxWindow*)
{
    return node && zScriptGateRequestModify(node, autoCheckout);
}

bool zScriptRequestModifyStatus(zcNode* node, zeChangedStatus& status, bool autoCheckout, wxWindow* parent)
{
    // Set before the request, so the caller's variable has a defined value even when the request
    // is refused.
    status = CHANGEDSTATUS_NONE;
    return zScriptRequestModify(node, autoCheckout, parent);
}

bool zScriptRequestLoad(zcNode* node)
{
    // The order counts: a null node fails without a warning, and the service is reached only once
    // loading is allowed.
    return node && LoadAllowed("zRequestLoad") && zRequestLoad(node);
}

bool zScriptRequestLoadSafe(zcNode* node)
{
    // The load works on the entry around the node; a node for which none is found gives false.
    zcEntry* entry = node ? zGetNodeEntry(node, true) : nullptr;
    return entry && LoadAllowed("zRequestLoadSafe") && zRequestLoadSafe(entry);
}

int zScriptRequestLoadAll(zcLanguage* section, bool flag, zcNode* keep, bool& nodeInvalidated)
{
    if (!LoadAllowed("zRequestLoadAll"))
        return -1;
    return zRequestLoadAll(section, flag, keep, &nodeInvalidated);
}

std::wstring zScriptGetAttributeAsStringByName(zcNode* node, const std::wstring& name)
{
    // A refused load does not fail the read, which then goes on with loading switched off.
    // LoadAllowed comes last, so its warning can appear only when there is a node and a driver to
    // load from.
    const bool load = node && zApp()->GetCurrentIO() && LoadAllowed("zGetAttributeAsStringByName");
    return zGetAttributeAsStringByName(node, name, load);
}

zcSortMethod* zScriptLoadSortPlugin(const std::wstring& path, zcDocument* doc, wxWindow*)
{
    if (!doc) {
        moLog(L"zLoadSortPlugin: no document for \"%ls\"", path.c_str());
        return nullptr;
    }
    std::wstring error;
    zcSortMethod* method = zReadSortMethodFile(path, &error);
    if (!method)
        moLog(L"zLoadSortPlugin: \"%ls\": %ls", path.c_str(), error.c_str());
    return method;
}

bool zScriptSaveSortPlugin(const std::wstring& path, zcSortMethod* method, wxWindow*)
{
    // This preset text is what gets logged for a null method, since the writer is not called then.
    std::wstring error = L"no sort method";
    if (method && zWriteSortMethodFile(path, *method, &error))
        return true;
    moLog(L"zSaveSortPlugin: \"%ls\": %ls", path.c_str(), error.c_str());
    return false;
}

void zScriptSortFuzzTest(zcSort* sort, unsigned count, bool log)
{
    if (count > static_cast<unsigned>(INT_MAX)) {
        // A negative number wraps to here: billions of comparisons nobody asked for.
        moLog("zSortFuzzTest: the count %u is out of range; nothing was compared", count);
        return;
    }
    zSortFuzzTest(sort, static_cast<int>(count), log);
}

int zScriptNodeAddReference(zcNode* node, zcReferences* refs)
{
    if (!node || !refs)
        throw std::runtime_error("no node or references node given; nothing was changed");
    zcDocument* doc = zGetNodeDoc(node);
    // An entry stands for itself; another node is traced to the entry around it and must be a
    // sense to be accepted below.
    zcEntry* entry = zIsEntryNode(node) ? static_cast<zcEntry*>(node) : zGetNodeEntry(node, true);
    const bool sense = !zIsEntryNode(node) && node->IsKindOfClass(NODE_SENSE);
    // Both nodes must share one document, and the target must lie in another entry than the
    // references node, so an entry cannot refer to itself.
    if (!doc || doc != zGetNodeDoc(refs) || !entry || (!zIsEntryNode(node) && !sense) ||
        entry == zGetNodeEntry(refs, true)) {
        zScriptGateCallChangedNothing();
        return -1;
    }
    auto indexOf = [&] {
        for (int i = 0; i < refs->GetNumRefEntries(); ++i)
            if (refs->GetRefEntryID(i) == entry->GetID())
                return i;
        return -1;
    };
    const int listed = indexOf();
    // For a sense, a listed entry is not enough. If entry 12 is at position 1 without sense 40,
    // adding entry 12 returns 1 unchanged, while adding sense 40 goes on.
    if (listed >= 0 && (!sense || refs->HasRefSense(entry->GetID(), node->GetID()))) {
        zScriptGateCallChangedNothing();
        return listed;
    }
    // The first reference's type is the default, but a listed entry keeps its own: with first type
    // 5 and the entry listed under 7, 7 is used. If the result is 0, the definition's first type
    // is taken.
    moID type = refs->GetNumRefEntries() > 0 ? refs->GetRefType(0) : 0;
    if (listed >= 0)
        type = refs->GetRefType(listed);
    if (!type && doc->GetDTD() && doc->GetDTD()->GetNumCrossRefTypes() > 0)
        type = doc->GetDTD()->GetCrossRefTypeByIndex(0)->GetID();
    if (sense)
        refs->AddRefSense(entry->GetID(), node->GetID(), type);
    else
        refs->AddRefEntry(entry, type);
    // Searched again because the entry's position is known only after the add.
    return indexOf();
}

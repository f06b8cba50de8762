#pragma once
// The script forms of the services behind the global functions for nodes, entries, loading,
// check-out and sort-method files, where a script's call differs from the program's own: the
// argument shapes scripts pass, nil answered as the bindings promise, check-out through the
// scripts' gate, loads refused in runs that may only read, owned results.
//
// GUI thread (the thread running the script), under the Lua state's lock.
#include <string>

#include "quendle/model/checkout.h"

class zcDocument;
class zcLanguage;
class zcNode;
class zcReferences;
class zcSort;
class zcSortMethod;
class wxWindow;

/// Check-out of the node's entry as the gate asks (once per run; an entry checked out here is not
/// asked again). False for nil or a refusal, true without a driver or controller.
bool zScriptRequestModify(zcNode* node, bool autoCheckout, wxWindow* parent);
/// The same; the status object is set to CHANGEDSTATUS_NONE (the gate reports no status).
bool zScriptRequestModifyStatus(zcNode* node, zeChangedStatus& status, bool autoCheckout, wxWindow* parent);

/// zRequestLoad, refused (false, with a visible warning) in a run that may only read.
bool zScriptRequestLoad(zcNode* node);
/// zRequestLoadSafe for the node's entry: false for nil and in a run that may only read.
bool zScriptRequestLoadSafe(zcNode* node);
/// zRequestLoadAll with the flag's address; -1 in a run that may only read.
int zScriptRequestLoadAll(zcLanguage* section, bool flag, zcNode* keep, bool& nodeInvalidated);

/// zGetAttributeAsStringByName; in a run that may only read the entry is not loaded (a visible
/// warning says so) and the value is read as the entry stands.
std::wstring zScriptGetAttributeAsStringByName(zcNode* node, const std::wstring& name);

/// Reads a ".zdsort" file into a new method that the caller owns (the document does not take it:
/// that is AddSortMethod's). Null for a bad file or no document, the reason logged.
zcSortMethod* zScriptLoadSortPlugin(const std::wstring& path, zcDocument* doc, wxWindow* parent);
/// Writes the method to the file atomically; false with the reason logged.
bool zScriptSaveSortPlugin(const std::wstring& path, zcSortMethod* method, wxWindow* parent);
/// zSortFuzzTest with the count as scripts pass it (an unsigned number). A count above INT_MAX
/// (what a negative number becomes) is logged and compares nothing.
void zScriptSortFuzzTest(zcSort* sort, unsigned count, bool log);

/// Makes the references node `refs` refer to `node`: an entry, or a sense (its entry with the
/// sense). A new reference takes the type of the references node's first reference, else the
/// structure's first cross-reference type. The index of the referred entry among the references
/// (an entry listed already keeps its place and type); -1, changing nothing, for a node that is
/// neither an entry nor a sense, a node of refs' own entry, or nodes of two documents. Refused for
/// nil.
int zScriptNodeAddReference(zcNode* node, zcReferences* refs);

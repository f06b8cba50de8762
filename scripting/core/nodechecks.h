#pragma once
// What the edit gate refuses of the bound node, text, cross-reference and reference-type calls
// before they run: the changes the core would refuse silently (a tree edit with a missing node,
// one attached elsewhere, an ancestor, a position out of range; an attribute that is not one of
// the node's element type), a node or element type of another structure definition attached,
// a copy of a node into its own subtree, and references to nothing. On the program's open
// document it also refuses what would leave the document inconsistent: an ID already in use
// (node or reference type), the value maintenance calls that only the structure editor may make
// for all nodes of an element type, a write to an attribute the user may not edit, and a clone
// whose context names the wrong documents.
//
// Under the Lua state's lock, on the thread running the script.
#include <string>

#include "quendle/model/modeldefs.h"

struct zsLuaEffectCall;
class zcDocument;

/// True when the tagged call may run; otherwise false with the reason (without the operation's
/// name, which the gate puts in front). `openDoc`: the open document the call's object belongs
/// to, null for an object of no open document.
bool zNodeCallAllowed(const zsLuaEffectCall& call, zcDocument* openDoc, std::string& reason);

/// The ID of the attribute a node's attribute write by ID or by descriptor (SetAttributeSByID,
/// SetAttributeS and their kin) names; 0 for any other call, or a write that names none.
moID zAttributeWrittenBy(const zsLuaEffectCall& call);

#pragma once
// The edit gate of scripts: a bound call that changes a document does what the menu command
// does. Installed into the binding run time's tagged-call hook (zSetLuaEffectGate), it finds the
// document of the object a call changes (a node by its tree, an element or attribute type by its
// structure, a style by its style set) and, for the program's open document (zApp()'s current
// one), asks before the call:
//   - the run may change documents (zRunScriptSequence's kinds; a run the core starts without
//     the sequence, or one on another thread than the sequence's, reads only): else
//     "<name>: documents cannot be changed while <operation> runs";
//   - the gate is open (the reader closes it) and the user holds the right (editing entries,
//     adding or deleting entries, the structure);
//   - a multi-user document's entry is checked out (once per entry and run, no lock held): else
//     "<name>: the entry "<headword>" could not be checked out; nothing was changed";
//   - nothing a save has still to write is thrown away (clearing the dirty or change flags, the
//     deleted-entry list), and no node still in the document is freed but through
//     DeleteTreeFromDoc.
// Refused wherever they come from: assigning g_pDoc or g_pIORegistry and AppSetDoc, AppSetIO or
// AppDeleteDoc on the application's own context (the program sets the current document), and in
// scripts stored in a document assigning an event (Evt_...) or SetNoUserInteraction.
// The call then runs under the document's write lock. An object of no open document passes
// untouched. What changed is recorded, and when the outermost run of the sequence ends the
// post-edit sequence runs once per changed entry (changed and stamped, document dirty,
// zNodeModified, Evt_EntryChanged, the lemma-sign rule), once for the structure and once for
// the styles; what the script announced itself (SetChanged, zNodeModified, zEntryHasChanged,
// zLemmaSignHasChanged) and did not change again is not announced twice, and an entry whose time
// stamp the script set keeps it (announced without restamping).
// An entry the script took out of its section (through the section's calls or the node methods
// of either) and left outside every tree goes back, with a visible warning naming it. Deleting
// a node from the document (DeleteTreeFromDoc) takes the references to it and its subtree along,
// as the entry window's deletion does: their entries are checked out first (else the call is
// refused) and marked changed, and a references node left empty goes.
//
// GUI thread (the thread running the sequence); under the Lua state's lock.
#include <string>

class zcNode;
class zcEntry;

/// Installs the gate into the binding run time (once at start-up; again changes nothing).
void zInstallScriptGate();

/// The check-out of a script's own zRequestModify: asks once per entry and run, as the gate does;
/// an entry checked out here is not asked again by the gate. False when refused.
bool zScriptGateRequestModify(zcNode* node, bool autoCheckout);

/// The operation of the innermost run of the open record that may only read ("" when none: no
/// record, or every run of it may change documents).
std::string zScriptReadOnlyOperation();
/// The name of the innermost run of the open record that a window's handler started ("" when
/// none): while it runs, that window must not be closed or rebuilt.
std::string zScriptWindowRunName();
/// For a tagged call carried out by an operation of the program that checks entries out and takes
/// the document's write lock itself (the structure editor's): gives up the lock the gate took for
/// the present call, so that the check-outs come before the operation's own lock.
void zScriptGateReleaseCallLock();

/// For a tagged call refused by its own checks before it changed anything: the gate records no
/// change for it (and gives up its lock).
void zScriptGateCallChangedNothing();

/// What the gate has counted since the process started (tests and the benchmark).
struct zsScriptGateCounts
{
    long long nCheckoutRequests = 0;  ///< requests passed to a check-out controller
    long long nEntriesAnnounced = 0;  ///< entries the post-edit sequence ran for
    long long nStructureAnnounced = 0;
    long long nStylesAnnounced = 0;
    long long nEntriesPutBack = 0;    ///< entries put back into their section at run end
};
zsScriptGateCounts zGetScriptGateCounts();

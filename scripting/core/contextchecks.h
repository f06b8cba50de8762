#pragma once
// What a script may write into the application's context (zZedraApp()): the wrappers of its
// `aSections` (assignment, ".seti", `push_back`) and `nSelectedSection` ask these before the
// write. A context a script made itself is the script's own and is not checked. The gate keeps
// the application's context from pointing into a subtree that left the document or is freed
// (zInstallScriptRuns).
#include <string>

struct zcSection;
class zcAppContext;

/// A section record may enter the application's context: `pLanguage` is a section of the current
/// document (its root for a TMX, XLIFF or XML document), `pSelectedEntry` null or an entry in
/// it, `pSelectedNode` null or a node inside that entry. False with the reason otherwise.
bool zCheckContextSection(const zcSection& section, std::string& reason);
/// The number a script assigns to `nSelectedSection`, truncated toward zero: -1 (none) or an
/// index of `aSections` (`count` records). False with the reason otherwise.
bool zCheckSelectedSection(double value, int count, int& index, std::string& reason);
/// True for the process's own context, whose writes are checked.
bool zIsApplicationContext(const zcAppContext* context);

/// Clears the application context's pointers into the subtree at `root` (called when it leaves the
/// document and before it is freed).
void zForgetContextPointersInto(const void* root);

#pragma once
// The steps every node command shares (node editing's own; not for other callers): the right to
// edit, the check-out with its refusal recorded, marking a change, announcing it, re-reading a
// parent from its XML.
#include "editor/entry/nodeedit.h"

class zcDocument;
class zcEntry;
class zcNode;

namespace zdnodeedit
{
bool IsTextLike(const zcNode* n);
bool IsError(const zcNode* n);
bool IsSense(const zcNode* n);
/// The node's document, else the application's.
zcDocument* DocOf(const zcNode* node);
/// The user's right to edit entries of the node's document (closed in the reader).
bool MayEdit(const zcNode* node);
/// Asks for the check-out of the node's entry; a refusal is recorded in the outcome.
bool CheckOut(zcNode* node, zsNodeEditOutcome& out);
void NoteChanged(zsNodeEditOutcome& out, zcEntry* entry);
/// The node changed: stamped, its entry marked changed, the document dirty.
void Touch(zcNode* node, zsNodeEditOutcome& out);
/// Evt_EntryChanged for every entry the command changed (after the write lock is released).
void Announce(const zsNodeEditOutcome& out);
/// Re-reads the parent from its own XML (merging adjacent text, rebuilding error nodes).
void Reparse(zcNode* parent);
} // namespace zdnodeedit

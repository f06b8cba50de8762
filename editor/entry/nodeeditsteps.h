#pragma once
// The steps every node command shares (node editing's own; not for other callers): the right to
// edit, the check-out with its refusal recorded, marking a change, announcing it, joining the
// text that a change left side by side.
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
/// The node changed: stamped, its entry and (inside a sub-entry) its top-level entry marked
/// changed, the document dirty.
void Touch(zcNode* node, zsNodeEditOutcome& out);
/// Evt_EntryChanged for every entry the command changed (after the write lock is released).
void Announce(const zsNodeEditOutcome& out);
/// Joins adjacent text among the parent's children in place, the text going into `keep` where it
/// is one of them (the node the views show). Elements and error nodes stay as they are; the text
/// nodes that go are announced and forgotten by the ID index and the clipboard.
void JoinAdjacentText(zcNode* parent, zcNode* keep);
} // namespace zdnodeedit

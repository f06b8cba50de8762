// Announcing changes. Value setters and tree edits of the data model change nothing beyond
// themselves; after a change the caller announces it with one of these, which mark the
// document dirty, raise its change flag, bring derived data up to date and trigger the event
// that views and scripts follow. Events fire on the calling thread before the call returns.
// Callers hold the document's write lock.
#pragma once

class zcDocument;
class zcNode;
class zcEntry;
class zcDTD;
class zcStyle;
class zcStyles;

// A node was changed. Marks the document dirty (the node's own document when doc is null);
// stamps the node's entry (the nearest entry at or above it): with bUpdateTimestamps its
// date-changed attributes get the current time, with bUpdateModifiedBy its user-changed
// attributes get the ID of the user acting on this thread (left alone when nobody is logged
// on); neither stamp is written while g_bAdminNoUpdateTimestamps is set. The automatic numbers
// of its top-level entry are renumbered. Then triggers Evt_NodeModified (node, node). A node
// outside any entry is announced without stamps.
void zNodeModified(zcDocument* doc, zcNode* node, bool bUpdateTimestamps, bool bUpdateModifiedBy);

// An entry was changed: marks it changed and stamped, its document dirty, announces it with
// zNodeModified (both stamps) and triggers Evt_EntryChanged (null, entry): what the editor does
// after an edit of the entry. Nothing for a null entry; an entry of no document is only marked.
void zEntryHasChanged(zcEntry* entry);

// A node leaves the document for good: taken out of the document (and its indexes), then
// Evt_NodeRemoved (its parent, the node) so that windows showing or selecting it let go, then
// freed. The caller announces the change of the parent it left.
void zDeleteNodeAnnounced(zcDocument* doc, zcNode* node);

// The structure definition changed. Sets m_bDTDChanged, marks the document dirty, marks the
// sections' reference caches (unless bNodesKept: a change that made, removed and moved no node,
// such as a new attribute type, leaves the references nodes where they were) and the document's
// referrer index for rebuilding and, with bNotify, triggers Evt_DTDStructureHasChanged (null, dtd
// or the document's definition). Nothing for a null document.
void zDTDStructureHasChanged(zcDocument* doc, bool bNotify, zcDTD* dtd = nullptr, bool bNodesKept = false);

// The style sets or their orders changed. Sets m_bStylesChanged and marks the document dirty.
// bSetListChanged tells that sets were added, removed, renamed or reordered: the current set
// index is then brought back into range. With bNotify, triggers Evt_StylesChanged (null, the
// current style set). Nothing for a null document.
void zStyleSetsChanged(zcDocument* doc, bool bNotify, bool bSetListChanged);

// One style of a set changed (an edit of the styles page). Sets m_bStylesChanged and marks the
// document dirty; with bNotify, triggers Evt_StylesChanged (the style, the current style set),
// which the previews follow. Nothing for a null document.
void zStyleChanged(zcDocument* doc, zcStyle* style, bool bNotify);
// The masks of a style set changed (masks added, deleted or their items ticked). Sets
// m_bStylesChanged and marks the document dirty; with bNotify, triggers Evt_MasksChanged (null,
// the style set), which the views follow to hide the newly masked values. Nothing for a null
// document.
void zMasksChanged(zcDocument* doc, zcStyles* styles, bool bNotify);

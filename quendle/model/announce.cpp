/*
 * Turns a finished edit of the data model into its side effects: flags and the dirty mark first,
 * then derived data such as numbering and the style set index, and the event last, so handlers
 * meet a document already brought up to date. Entry changes pass through the node path, so
 * handlers of both events hear of one edit. Deletion differs: it sets no dirty mark itself and
 * fires its event between detaching and freeing.
 */
#include "quendle/model/announce.h"

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/nodeutil.h"
#include "quendle/model/numbering.h"
#include "quendle/runtime/coreevents.h"

void zNodeModified(zcDocument* doc, zcNode* node, bool bUpdateTimestamps, bool bUpdateModifiedBy)
{
  if (!doc && node) doc = zGetNodeDoc(node);
  if (doc) doc->SetDirty();
  if (!node) return;
  if (zcEntry* entry = zGetNodeEntry(node))
    zdmodel::StampChanged(entry, doc, bUpdateTimestamps, bUpdateModifiedBy);
  // Numbers kept in nodes follow the change, as a reopened file numbers them.
  if (zcEntry* top = zGetNodeEntry(node, true)) CalculateAutoNumbering(top);
  Evt_NodeModified.Trigger(node, node);
}

void zDTDStructureHasChanged(zcDocument* doc, bool bNotify, zcDTD* dtd, bool bNodesKept)
{
  if (!doc) return;
  doc->m_bDTDChanged = true;
  doc->SetDirty();
  // With bNodesKept true the loop ends before its first pass, leaving the section flags as they
  // were.
  for (int i = 0; i < doc->GetNumSections() && !bNodesKept; ++i)
    if (zcLanguage* section = doc->GetSection((unsigned)i)) section->m_bRebuildRefCache = true;
  doc->MarkReferencesStale();
  if (bNotify) Evt_DTDStructureHasChanged.Trigger(nullptr, dtd ? dtd : doc->GetDTD());
}

void zStyleSetsChanged(zcDocument* doc, bool bNotify, bool bSetListChanged)
{
  if (!doc) return;
  doc->m_bStylesChanged = true;
  doc->SetDirty();
  if (bSetListChanged) {
    int n = (int)doc->GetNumStyleSets();
    int current = doc->GetCurrentStyleSet();
    // With 3 sets left, index 3 becomes 2; with none left, it becomes 0.
    if (current >= n) doc->SetCurrentStyleSet(n > 0 ? n - 1 : 0);
    if (current < 0) doc->SetCurrentStyleSet(0);
  }
  if (bNotify) Evt_StylesChanged.Trigger(nullptr, doc->GetCurrentStyles());
}

void zStyleChanged(zcDocument* doc, zcStyle* style, bool bNotify)
{
  if (!doc) return;
  doc->m_bStylesChanged = true;
  doc->SetDirty();
  if (bNotify) Evt_StylesChanged.Trigger(style, doc->GetCurrentStyles());
}

void zMasksChanged(zcDocument* doc, zcStyles* styles, bool bNotify)
{
  if (!doc) return;
  doc->m_bStylesChanged = true;
  doc->SetDirty();
  if (bNotify) Evt_MasksChanged.Trigger(nullptr, styles);
}

void zDeleteNodeAnnounced(zcDocument* doc, zcNode* node)
{
    // Read before the node is detached, since the event needs the former parent. Both doc and node
    // must be non-null.
    zcNode* parent = node->GetParent();
    doc->DeleteTreeFromDoc(node);
    Evt_NodeRemoved.Trigger(parent, node);
    // Freed last because handlers still receive the node pointer; they must not keep it.
    doc->DeleteTreeFromMem(node);
}

void zEntryHasChanged(zcEntry* entry)
{
  if (!entry) return;
  entry->SetChanged(true, true);
  zcDocument* doc = zGetNodeDoc(entry);
  if (!doc) return;
  doc->SetDirty();
  zNodeModified(doc, entry, true, true);
  Evt_EntryChanged.Trigger(nullptr, entry);
}

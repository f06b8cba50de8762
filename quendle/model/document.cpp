/*
 * Keeps a document's node tree and what depends on it in step: the index from node ID to node, the
 * deleted entries, the table of references by target, blocks, style sets and sort methods.
 * SetDictionary and SetDocumentRoot free the old tree and send the new one through
 * RegisterSubtree; RegisterNode then enters each node in the index, journal and references table,
 * and UnregisterNode takes it out again. The references table is built on demand by GetReferrers
 * while m_bRefsStale is set. The free functions at the end climb parent links to find a node's
 * document, section or entry.
 */
#include "quendle/model/document.h"

#include "quendle/text/escape.h"

#include <stdexcept>

#include "quendle/base/objectlife.h"

#include "quendle/runtime/handles.h"

#include <algorithm>
#include <cstring>

#include "quendle/base/log.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/entryobserver.h"
#include "quendle/model/references.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/properties.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortwindows.h"

namespace {
// Each new document draws its first stamp here, so no two documents start with the same one.
std::atomic<uint64_t> g_nNextStamp{1};

// Non-dictionary roots and their documents (dictionary nodes know their document).
std::mutex g_RootMutex;
// Filled by SetDocumentRoot, emptied by FreeRoot and read by zGetNodeDoc, each time under
// g_RootMutex.
std::unordered_map<const zcNode*, zcDocument*> g_Roots;

}  // namespace

// ---------------------------------------------------------------- zcBlock

const std::wstring& zcBlock::Create(const zGUID& id, unsigned num, const std::wstring& name, const void* data, unsigned size) {
  m_ID = id;
  m_nNum = num;
  return Set(name, data, size);
}

// Null data or a size of 0 empties the block. The reference returned is the caller's own `name`,
// not the stored copy, so it lasts only as long as that argument does.
const std::wstring& zcBlock::Set(const std::wstring& name, const void* data, unsigned size) {
  m_sName = name;
  if (data && size) m_aData.assign((const uint8_t*)data, (const uint8_t*)data + size);
  else m_aData.clear();
  return name;
}

namespace {
// Runs before the block is touched, so a throw leaves the old contents in place. With 4 bytes
// given, a size of 3 stores the first three and a size of 10 throws.
void CheckBlockBytes(const std::string& bytes, unsigned size) {
  if (size > bytes.size())
    throw std::invalid_argument("the size " + std::to_string(size) + " is larger than the data (" +
                                std::to_string(bytes.size()) + " bytes); nothing was stored");
}
}  // namespace

const std::wstring& zcBlock::CreateBytes(const zGUID& id, unsigned num, const std::wstring& name,
                                         const std::string& bytes, unsigned size) {
  CheckBlockBytes(bytes, size);
  return Create(id, num, name, bytes.data(), size);
}

const std::wstring& zcBlock::SetBytes(const std::wstring& name, const std::string& bytes, unsigned size) {
  CheckBlockBytes(bytes, size);
  return Set(name, bytes.data(), size);
}

// The ID and the block number stay; only the name and the data go.
void zcBlock::Destroy() {
  m_aData.clear();
  m_sName.clear();
}

// Returns 0, which means "no ID", once the numbers are used up. Stopping at UINT32_MAX keeps the
// counter from wrapping round to 0 and handing out IDs already in use; the last one given is
// UINT32_MAX - 1.
moID zcIDAssigner::AssignID() {
  if (m_nNextID == 0 || m_nNextID == UINT32_MAX) return 0;
  return m_nNextID++;
}

// ---------------------------------------------------------------- life

zcDocument::zcDocument()
    : m_pDTD(new zcDTD),
      m_pIDAssigner(new zcIDAssigner),
      m_nStamp(g_nNextStamp++),
      m_pProperties(new zcProperties),
      m_pUserManager(new zcUserManager) {}

zcDocument::~zcDocument() {
  zNotifyObjectDestroyed(this);
  // Handle text naming this document resolves to nothing from now on.
  zGetHandleMap().RemoveObject(this);
  // A controller must not outlive its document in the table.
  g_CheckoutControllers.Remove(this);
  // The tree goes before the sort methods, because its sections may still point at them.
  Destroy();
  for (zcStyles* s : m_apStyleSets) delete s;
  for (zcSortMethod* m : m_apSortMethods) delete m;
}

// Empties the document for a new start. Style sets, sort methods, properties, users and the ID
// assigner are not touched by Destroy and carry over, so node IDs go on counting from where they
// were.
void zcDocument::CreateDoc(const std::wstring& type) {
  Destroy();
  NoteChange();
  m_sType = type;
}

// Cuts each link from the document to the tree before the tree is deleted, so a lookup made while
// nodes are being freed finds neither the root nor an ID. Entries in m_apDeleted are outside the
// tree and stay until ClearDeleted.
void zcDocument::FreeRoot() {
  zcNode* root = m_pRoot;
  if (!root) return;
  NoteChange();
  {
    std::lock_guard<std::mutex> g(g_RootMutex);
    g_Roots.erase(root);
  }
  m_pRoot = nullptr;
  m_pDictionary = nullptr;
  m_pEntryJournal.reset();
  // zGetNodeDoc answers only for a top node that carries this flag, so from here on the old nodes
  // belong to no document.
  root->m_nNodeFlags &= (uint8_t)~zcNode::NF_DOCROOT;
  m_IDIndex.Clear();
  m_apDuplicates.clear();
  m_nIndexed = 0;
  m_pClipboard = nullptr;
  m_bRefsStale = true;
  delete root;
}

void zcDocument::Destroy() {
  NoteChange();
  // Nodes refer to their elements, so the tree and the deleted entries are freed before the
  // structure is emptied.
  FreeRoot();
  ClearDeleted();
  m_pDTD->Destroy();
  m_apBlocks.clear();
  m_aSpecial.clear();
  m_apFilters.clear();
  m_sType.clear();
  m_pClipboard = nullptr;
  m_bRefsStale = true;
  std::lock_guard<std::mutex> g(m_RefMutex);
  m_mapReferrers.clear();
  m_mapIndexedTargets.clear();
}

int zcDocument::GetNumSections() { return m_pDictionary ? m_pDictionary->GetNumLanguages() : 0; }

zcLanguage* zcDocument::GetSection(unsigned index) {
  return m_pDictionary ? m_pDictionary->GetLanguage((int)index) : nullptr;
}

void zcDocument::OnLoaded() {
  m_pDTD->CalculateNextTypeID();
  m_pDTD->CalculateNextListID();
}

zcNode* zcDocument::GetDocumentRoot() { return m_pRoot; }

// Takes over ownership of `dict` and frees the tree held before; null leaves the document without
// a root. A node with a parent is refused because its tree would own it as well.
void zcDocument::SetDictionary(zcDictionary* dict) {
  if (dict == m_pRoot) return;
  if (dict && dict->GetParent()) {
    moLog("SetDictionary refused a node that is inside a tree");
    return;
  }
  FreeRoot();
  m_pDictionary = dict;
  m_pRoot = dict;
  if (dict) {
    // The document link and the root flag come before registration, so zGetNodeDoc already works
    // for nodes that observers are told about.
    dict->SetDoc(this);
    dict->m_nNodeFlags |= zcNode::NF_DOCROOT;
    RegisterSubtree(dict);
  }
}

void zcDocument::SetDocumentRoot(zcNode* root) {
  if (root == m_pRoot) return;
  // A dictionary needs m_pDictionary and its own link to the document, which SetDictionary sets.
  // Other roots, and null, go on below and leave m_pDictionary null, so the document then has no
  // sections.
  if (zcDictionary* d = dynamic_cast<zcDictionary*>(root)) {
    SetDictionary(d);
    return;
  }
  if (root && root->GetParent()) {
    moLog("SetDocumentRoot refused a node that is inside a tree");
    return;
  }
  FreeRoot();
  m_pRoot = root;
  if (root) {
    root->m_nNodeFlags |= zcNode::NF_DOCROOT;
    {
      std::lock_guard<std::mutex> g(g_RootMutex);
      g_Roots[root] = this;
    }
    RegisterSubtree(root);
  }
}

// ---------------------------------------------------------------- allocation

zcNode* zcDocument::AllocateElement(zcElement* elem, bool bAssignID, bool bLoading) {
  // The new node is not attached and not yet in the ID index; RegisterNode enters it there later.
  // Without bAssignID its ID is 0. The ID is drawn before the node is made, so running out of IDs
  // leaves nothing to free.
  if (!elem) return nullptr;
  moID id = 0;
  if (bAssignID) {
    id = m_pIDAssigner->AssignID();
    if (!id) {
      moLogError("No node ID could be assigned for a new %ls node", elem->GetName());
      return nullptr;
    }
  }
  zcNode* n = zNewElementNode(elem);
  if (n->GetClassType() == NODE_DICTIONARY) static_cast<zcDictionary*>(n)->SetDoc(this);
  n->CreateDefaults(bLoading);
  // A node being loaded is not stamped, or the user who opens the document would replace the
  // creator it was saved with.
  if (!bLoading) StampCreator(n);
  n->m_nID = id;
  DocElementAllocated(n);
  return n;
}

// Writes the acting user's ID into each attribute whose default type is ATTRDEF_USERCREATED.
// Without an acting user the attributes stay as they are.
void zcDocument::StampCreator(zcNode* node) const {
  zcElement* elem = node->GetElement();
  if (!elem || !m_pUserManager) return;
  // The acting user is looked up only for a type that keeps its creator (most keep none).
  zcUser* user = nullptr;
  for (unsigned i = 0; i < elem->GetNumAttributes(); ++i)
    if (elem->GetAttribute(i)->GetDefaultType() == ATTRDEF_USERCREATED) {
      if (!user) user = m_pUserManager->GetActingUser();
      if (!user) return;
      node->SetAttributeI(elem->GetAttribute(i), (int)user->GetID());
    }
}

zcNode* zNewElementNode(zcElement* elem) {
  if (elem) elem->GetNodeTag();  // throws, before anything is made, when no tag is left for it
  zcNode* n;
  zsNodeRoom room{elem ? elem->GetNumAttributes() : 0};  // the values in the node's own block (none: no room)
  // A null element counts as NODE_NODE and, like the classes not listed, gives a zcElementNode.
  switch (elem ? elem->GetClass() : NODE_NODE) {
    case NODE_DICTIONARY: n = new (room) zcDictionary; break;
    case NODE_SECTION: n = new (room) zcLanguage; break;
    case NODE_ENTRY: n = new (room) zcEntry; break;
    case NODE_SUBENTRY: n = new (room) zcSubentry; break;
    case NODE_REFERENCES: n = new (room) zcReferences; break;
    default: n = new (room) zcElementNode;
  }
  n->SetElement(elem, false);
  return n;
}

// If the lookup yields null, AllocateElement returns null as well, so callers must test the
// result.
zcNode* zcDocument::AllocateElementByID(unsigned elemID, bool bAssignID, bool bLoading) {
  return AllocateElement(m_pDTD->GetElementByID(elemID), bAssignID, bLoading);
}

zcNode* zcDocument::AllocateElementByName(const wchar_t* name, bool bAssignID, bool bLoading) {
  return AllocateElement(m_pDTD->FindElementByName(name), bAssignID, bLoading);
}

zcText* zcDocument::AllocateTextNode() { return new zcText; }

zcText* zcDocument::AllocateTextNodeWithValue(const std::wstring& text) { return zNewTextNode(text); }

zcCDATA* zcDocument::AllocateCDataNode() { return new zcCDATA; }

zcErrorNode* zcDocument::AllocateErrorNode() { return new zcErrorNode; }

// Takes ownership of `assigner` and carries the old count over: if the next ID was 50, the new
// assigner is told to stay above 49. The test for 0 keeps `above - 1` from wrapping round.
void zcDocument::ReassignIDAssigner(zcIDAssigner* assigner) {
  if (!assigner) return;
  moID above = m_pIDAssigner->GetNextID();
  m_pIDAssigner.reset(assigner);
  if (above > 0) m_pIDAssigner->EnsureAbove(above - 1);
}

// ---------------------------------------------------------------- ID index

void zcDocument::ReserveNodeIDs(moID maxID) { m_IDIndex.Reserve(maxID); }

zcNode* zcDocument::FindNodeByID(moID id) const {
  if (id == 0) return nullptr;
  return m_IDIndex.Find(id);
}

// Appends to `out` without clearing it. The node that holds the ID in the index is not among those
// listed, only the others that share it.
void zcDocument::FindDuplicateIDs(std::vector<zcNode*>& out) const {
  out.insert(out.end(), m_apDuplicates.begin(), m_apDuplicates.end());
}

// The first node registered under an ID keeps the index place and later ones wait in
// m_apDuplicates: if A and then B come with ID 7, FindNodeByID(7) gives A and m_nIndexed grows by
// one. References and the journal are handled before the ID test, so nodes without an ID count
// there too.
void zcDocument::RegisterNode(zcNode* n) {
  if (n->IsKindOfClass(NODE_REFERENCES)) {
    ReferencesChanged(static_cast<const zcReferences*>(n), true);
    // zGetNodeSection climbs parent links, so the node must already hang under its section for the
    // flag to be set.
    if (zcLanguage* l = zGetNodeSection(n)) l->m_bRebuildRefCache = true;
  }
  moID id = n->m_nID;
  if (m_pEntryJournal && n->GetClassType() == NODE_ENTRY) m_pEntryJournal->entries.insert(static_cast<zcEntry*>(n));
  zTellEntryObservers(this, n, id, false);
  if (!id) return;
  // Nodes can bring their own IDs; this keeps AssignID from giving the same number out again.
  m_pIDAssigner->EnsureAbove(id);
  zcNode* held = m_IDIndex.Find(id);
  if (!held) {
    m_IDIndex.Set(id, n, m_nIndexed);
    ++m_nIndexed;
  } else if (held != n) {
    m_apDuplicates.push_back(n);
    moLog("Node ID %u is used twice in the document", (unsigned)id);
  }
}

// Looks the node up by its present m_nID, which must still be the one it was registered under. It
// must also still hang under its section, or the section's reference cache is not marked for
// rebuilding.
void zcDocument::UnregisterNode(zcNode* n) {
  if (n->IsKindOfClass(NODE_REFERENCES)) {
    ReferencesChanged(static_cast<const zcReferences*>(n), false);
    if (zcLanguage* l = zGetNodeSection(n)) l->m_bRebuildRefCache = true;
  }
  moID id = n->m_nID;
  if (m_pEntryJournal && n->GetClassType() == NODE_ENTRY) {
    // The pointer is dropped because the entry may soon be freed; the ID is kept in its place as a
    // record that the entry left.
    m_pEntryJournal->entries.erase(static_cast<zcEntry*>(n));
    if (id) m_pEntryJournal->leftIDs.insert(id);
  }
  zTellEntryObservers(this, n, id, false);
  if (!id) return;
  auto dup = std::find(m_apDuplicates.begin(), m_apDuplicates.end(), n);
  if (dup != m_apDuplicates.end()) {
    m_apDuplicates.erase(dup);
    // A waiting duplicate never held the index place, so the index and m_nIndexed stay as they
    // are.
    return;
  }
  zcNode* cur = FindNodeByID(id);
  if (cur != n) return;
  // A node that waited with the same ID takes the place.
  auto waiting = std::find_if(m_apDuplicates.begin(), m_apDuplicates.end(), [id](zcNode* d) { return d->m_nID == id; });
  if (waiting != m_apDuplicates.end()) {
    // The ID only changes hands, so the count of indexed IDs is the same as before.
    m_IDIndex.Set(id, *waiting, m_nIndexed);
    m_apDuplicates.erase(waiting);
  } else {
    m_IDIndex.Set(id, nullptr, m_nIndexed);
    --m_nIndexed;
  }
}

void zcDocument::RegisterSubtree(zcNode* node) {
  NoteChange();
  if (node->m_apChildren.empty()) {  // most attached nodes are leaves: no walk needed
    RegisterNode(node);
    return;
  }
  // Walks with its own stack, so a deep tree needs no deep recursion. The last child is taken
  // first: if siblings A and B arrive together with the same ID, B gets the index place and A
  // becomes the duplicate.
  std::vector<zcNode*> stack{node};
  while (!stack.empty()) {
    zcNode* n = stack.back();
    stack.pop_back();
    RegisterNode(n);
    stack.insert(stack.end(), n->m_apChildren.begin(), n->m_apChildren.end());
  }
}

void zcDocument::UnregisterSubtree(zcNode* node) {
  NoteChange();
  std::vector<zcNode*> stack{node};
  while (!stack.empty()) {
    zcNode* n = stack.back();
    stack.pop_back();
    UnregisterNode(n);
    // Done here and not in UnregisterNode, because NodeIDChanged also calls that one and must not
    // lose the first former ID.
    if (m_pEntryJournal && n->GetClassType() == NODE_ENTRY) m_pEntryJournal->formerIDs.erase(static_cast<zcEntry*>(n));
    if (n == m_pClipboard) m_pClipboard = nullptr;
    stack.insert(stack.end(), n->m_apChildren.begin(), n->m_apChildren.end());
  }
}

// Expects the new ID to be in the node already. For a change from 5 to 9 it puts 5 back for a
// moment, so that UnregisterNode clears the right place, and then registers the node under 9.
// After a further change to 12 the journal still gives 5 as the former ID.
void zcDocument::NodeIDChanged(zcNode* node, moID oldID) {
  NoteChange();
  moID newID = node->m_nID;
  node->m_nID = oldID;
  UnregisterNode(node);
  node->m_nID = newID;
  RegisterNode(node);
  if (m_pEntryJournal && node->GetClassType() == NODE_ENTRY)
    m_pEntryJournal->formerIDs.emplace(static_cast<zcEntry*>(node), oldID);  // keeps the first
}

// Starts with an empty journal and drops a running one. The counter is shared by all documents, so
// no two journals have the same generation and a reader can tell that its journal was replaced.
void zcDocument::StartEntryJournal() {
  static std::atomic<uint64_t> s_nGenerations{0};
  m_pEntryJournal = std::make_unique<zsEntryJournal>();
  m_pEntryJournal->generation = ++s_nGenerations;
}

void zcDocument::StopEntryJournal() { m_pEntryJournal.reset(); }

// Only a node whose own class is NODE_ENTRY goes into the journal, while observers hear of
// whatever entry is passed. The last argument is true here and false when a node is registered or
// unregistered.
void zcDocument::EntryFlagged(zcEntry* entry) {
  NoteChange();
  if (m_pEntryJournal && entry && entry->GetClassType() == NODE_ENTRY) m_pEntryJournal->entries.insert(entry);
  if (entry) zTellEntryObservers(this, entry, entry->GetID(), true);
}

// ---------------------------------------------------------------- deletion

void zcDocument::ForgetClipboardIn(zcNode* subtree) {
  if (m_pClipboard && (m_pClipboard == subtree || m_pClipboard->IsDescendantOf(subtree))) m_pClipboard = nullptr;
}

// Takes the node out of the tree but frees nothing. An entry goes to m_apDeleted, to be freed by
// ClearDeleted; of another subtree only the entries inside it go there, and the rest remains for
// DeleteTreeFromMem. The root is refused.
void zcDocument::DeleteTreeFromDoc(zcNode* node) {
  if (!node || node == m_pRoot) return;
  node->PreDeleteFromDoc();
  ForgetClipboardIn(node);
  // Kept in a variable because the node no longer knows its parent after the removal, and
  // Evt_NodePostRemove still has to name it.
  zcNode* parent = node->GetParent();
  if (parent) parent->RemoveChild(node);
  // Deleted entries wait in m_apDeleted for the next save; entries inside a deleted subtree are
  // taken out of it so that freeing the rest never frees them.
  SyncDeletedIndex();
  // A subentry is also of the entry kind, so it has to be ruled out by name; deleted on its own,
  // it is not kept for the save.
  if (node->IsKindOfClass(NODE_ENTRY) && !node->IsKindOfClass(NODE_SUBENTRY)) {
    if (m_DeletedIndex.insert(node).second) m_apDeleted.push_back(node);
  } else {
    std::vector<zcNode*> entries;
    node->FindDescendantsOfClassType(NODE_ENTRY, entries);
    for (zcNode* e : entries) {
      e->RemoveNode();
      // The set tells whether the entry is waiting already, so it is listed once and later freed
      // once.
      if (m_DeletedIndex.insert(e).second) m_apDeleted.push_back(e);
    }
  }
  Evt_NodeDeleteFromDoc.Trigger(nullptr, node);
  Evt_NodePostRemove.Trigger(parent, node);
}

// Frees the node at once. One that waits in m_apDeleted is left alone, since ClearDeleted would
// otherwise free it a second time. The event comes before the delete so that handlers still get a
// live node.
void zcDocument::DeleteTreeFromMem(zcNode* node) {
  if (!node || node == m_pRoot) return;
  if (IsAmongDeleted(node)) return;  // freed by ClearDeleted
  ForgetClipboardIn(node);
  if (node->GetParent()) node->RemoveNode();
  Evt_NodeDeleteFromMem.Trigger(nullptr, node);
  delete node;
}

void zcDocument::ClearDeleted() {
  for (zcNode* n : m_apDeleted)
    if (!n->GetParent()) delete n;  // a re-attached entry belongs to its tree again
  m_apDeleted.clear();
  m_DeletedIndex.clear();
}

// Equal sizes are taken to mean that the set matches the list; otherwise the list itself is
// searched, as a const method cannot rebuild the set. Code that exchanges an entry in m_apDeleted
// without changing its length must therefore update m_DeletedIndex too.
bool zcDocument::IsAmongDeleted(const zcNode* node) const {
  if (m_DeletedIndex.size() == m_apDeleted.size()) return m_DeletedIndex.count(node) != 0;
  return std::find(m_apDeleted.begin(), m_apDeleted.end(), node) != m_apDeleted.end();
}

void zcDocument::ForgetDeleted(const zcNode* node) {
  // Afterwards each listed node is in the set and appears once, so the search below is sure to
  // find it and one erase is enough.
  SyncDeletedIndex();
  if (!m_DeletedIndex.erase(node)) return;
  m_apDeleted.erase(std::find(m_apDeleted.begin(), m_apDeleted.end(), node));
}

// Rebuilds the set from the list, which is the one that counts, and drops repeats but keeps the
// order: A, B, A becomes A, B.
void zcDocument::SyncDeletedIndex() {
  if (m_DeletedIndex.size() == m_apDeleted.size()) return;
  m_DeletedIndex.clear();
  std::vector<zcNode*> kept;
  kept.reserve(m_apDeleted.size());
  for (zcNode* n : m_apDeleted)
    if (m_DeletedIndex.insert(n).second) kept.push_back(n);
  m_apDeleted.swap(kept);
}

// ---------------------------------------------------------------- filters, clipboard

void zcDocument::SetFilter(unsigned section, zcFilter* filter) {
  // The list grows only for a real filter: setting section 3 in an empty list makes four places,
  // with null in the first three. The filters are not owned; Destroy forgets them without deleting
  // them.
  if (section >= m_apFilters.size()) {
    if (!filter) return;
    m_apFilters.resize(section + 1, nullptr);
  }
  m_apFilters[section] = filter;
}

zcFilter* zcDocument::GetCurrentFilter(unsigned section) const {
  return section < m_apFilters.size() ? m_apFilters[section] : nullptr;
}

// Only notes the node, which stays where it is in the tree. CopyNode likewise points at the
// original, so the clipboard has to be cleared whenever that node leaves the document.
void zcDocument::Cut(zcNode* node) {
  m_pClipboard = node;
  m_nClipType = CLIP_CUT;
}

void zcDocument::CopyNode(zcNode* node) {
  m_pClipboard = node;
  m_nClipType = CLIP_COPY;
}

// ---------------------------------------------------------------- style sets

zcStyles* zcDocument::GetCurrentStyles() const {
  return m_nCurrentStyleSet >= 0 ? GetStyleSet((unsigned)m_nCurrentStyleSet) : nullptr;
}

int zcDocument::GetStyleSetIndex(const zcStyles* set) const {
  auto it = std::find(m_apStyleSets.begin(), m_apStyleSets.end(), set);
  return it == m_apStyleSets.end() ? -1 : (int)(it - m_apStyleSets.begin());
}

void zcDocument::AddStyleSet(zcStyles* set) {
  // A set another document holds stays there (one owner each).
  if (!set || GetStyleSetIndex(set) >= 0 || (set->GetDocument() && set->GetDocument() != this)) return;
  // From here the document owns the set and deletes it in DeleteStyleSet or its destructor.
  set->SetDocument(this);
  m_apStyleSets.push_back(set);
  NoteChange();
}

void zcDocument::DeleteStyleSet(unsigned i) {
  if (i >= m_apStyleSets.size()) return;
  zcStyles* s = m_apStyleSets[i];
  m_apStyleSets.erase(m_apStyleSets.begin() + i);
  int n = (int)m_apStyleSets.size();
  // Keeps the current index inside the shorter list: with three sets and index 2, a deletion gives
  // 1. With no set left it is 0, and GetCurrentStyles then asks for a set beyond the end.
  if (m_nCurrentStyleSet >= n) m_nCurrentStyleSet = n > 0 ? n - 1 : 0;
  if (m_nCurrentStyleSet < 0) m_nCurrentStyleSet = 0;
  NoteChange();
  // The set is off the list by now but not yet freed, so handlers can still read it.
  Evt_StyleSetDeleted.Trigger(this, s);
  delete s;
}

void zcDocument::SwopStyleSets(int a, int b) {
  int n = (int)m_apStyleSets.size();
  if (a < 0 || b < 0 || a >= n || b >= n || a == b) return;
  std::swap(m_apStyleSets[a], m_apStyleSets[b]);
  NoteChange();
}

zcOrder* zcDocument::GetCurrentOrder() const {
  zcStyles* s = GetCurrentStyles();
  return s ? s->GetOrder() : nullptr;
}

zcOrder* zcDocument::GetOrderByIndex(unsigned i) const {
  zcStyles* s = GetStyleSet(i);
  return s ? s->GetOrder() : nullptr;
}

// ---------------------------------------------------------------- state

void zcDocument::SetDirty() {
  // Every announced change passes here, also those after the first.
  NoteChange();
  if (m_bDirty) return;
  m_bDirty = true;
  Evt_DirtyStateChanged.Trigger(this, nullptr);
}

// The event is sent only when the flag really changes. Unlike SetDirty, this does not call
// NoteChange.
void zcDocument::ClearDirty() {
  if (!m_bDirty) return;
  m_bDirty = false;
  Evt_DirtyStateChanged.Trigger(this, nullptr);
}

// ---------------------------------------------------------------- blocks

void zcDocument::SetBlock(const zGUID& id, unsigned num, const wchar_t* name, const void* data, unsigned size) {
  SetBlockLoad(id, num, name, data, size);
}

// A block is known by its ID and number together. An existing one is refilled in place, so a
// pointer from GetBlockByID stays good and shows the new data; it ends with DeleteBlock or
// Destroy.
void zcDocument::SetBlockLoad(const zGUID& id, unsigned num, const wchar_t* name, const void* data, unsigned size) {
  std::wstring n = name ? name : L"";
  for (auto& b : m_apBlocks)
    if (b->GetID() == id && b->GetBlockNum() == num) {
      b->Set(n, data, size);
      return;
    }
  auto b = std::make_unique<zcBlock>();
  b->Create(id, num, n, data, size);
  m_apBlocks.push_back(std::move(b));
}

void zcDocument::SetBlockBytes(const zGUID& id, unsigned num, const wchar_t* name, const std::string& bytes,
                               unsigned size) {
  // Checked before SetBlock, so a size that is too large neither adds a block nor changes one.
  CheckBlockBytes(bytes, size);
  SetBlock(id, num, name, bytes.data(), size);
}

void zcDocument::SetBlockLoadBytes(const zGUID& id, unsigned num, const wchar_t* name, const std::string& bytes,
                                   unsigned size) {
  CheckBlockBytes(bytes, size);
  SetBlockLoad(id, num, name, bytes.data(), size);
}

const zcBlock* zcDocument::GetBlockByID(const zGUID& id, unsigned num) const {
  for (auto& b : m_apBlocks)
    if (b->GetID() == id && b->GetBlockNum() == num) return b.get();
  return nullptr;
}

bool zcDocument::DeleteBlock(const zGUID& id, unsigned num) {
  for (size_t i = 0; i < m_apBlocks.size(); ++i)
    if (m_apBlocks[i]->GetID() == id && m_apBlocks[i]->GetBlockNum() == num) {
      m_apBlocks.erase(m_apBlocks.begin() + i);
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- sort methods

void zcDocument::AddSortMethod(zcSortMethod* method) {
  // The document takes ownership. Adding a method it already holds does nothing, which keeps it
  // from being deleted twice.
  if (!method || GetSortMethodIndex(method) >= 0) return;
  m_apSortMethods.push_back(method);
  method->SetDocument(this);
  NoteChange();
}

void zcDocument::DeleteSortMethod(unsigned i) {
  if (i >= m_apSortMethods.size()) return;
  zcSortMethod* m = m_apSortMethods[i];
  m_apSortMethods.erase(m_apSortMethods.begin() + i);
  NoteChange();
  // Sections hold plain pointers to their method, so those using this one are reset and sorted
  // anew before it is freed.
  for (int s = 0; s < GetNumSections(); ++s) {
    zcLanguage* l = GetSection((unsigned)s);
    if (l && l->GetSectionSortMethod() == m) {
      l->SetSortMethod(nullptr);
      l->ResortEntries(true, false, false);
    }
  }
  delete m;
}

int zcDocument::GetSortMethodIndex(const zcSortMethod* method) const {
  auto it = std::find(m_apSortMethods.begin(), m_apSortMethods.end(), method);
  return it == m_apSortMethods.end() ? -1 : (int)(it - m_apSortMethods.begin());
}

// Fills in only what is missing: a method is made if the document has none, and the first method
// goes to the sections without one. Sections that have a method keep it.
void zcDocument::SetupDefaultSorting() {
  if (m_apSortMethods.empty()) {
    zcSortMethod* m = new zcSortMethod;
    m->Init(zGetLocaleSortGUID());
    m->SetName(L"Windows built-in");
    m->InitUsingCfgData(nullptr, 0);
    AddSortMethod(m);
  }
  for (int s = 0; s < GetNumSections(); ++s)
    if (zcLanguage* l = GetSection((unsigned)s))
      if (!l->GetSectionSortMethod()) l->SetSortMethod(m_apSortMethods[0]);
}

// ---------------------------------------------------------------- special types

zcSpecialType* zcDocument::FindSpecial(zeSpecialType type, bool bCreate) {
  for (zcSpecialType& s : m_aSpecial)
    if (s.eID == type) return &s;
  if (!bCreate) return nullptr;
  zcSpecialType st;
  st.eID = type;
  AddSpecialType(st);
  // Searches again to return the stored copy, as `st` is gone after this call.
  return FindSpecial(type, false);
}

void zcDocument::AddSpecialType(const zcSpecialType& special) {
  NoteChange();
  for (zcSpecialType& s : m_aSpecial)
    if (s.eID == special.eID) {
      s = special;
      return;
    }
  // Keeps the list ascending by eID with one item for each type: adding 3 to 1 and 4 puts it
  // before the 4.
  auto pos = std::find_if(m_aSpecial.begin(), m_aSpecial.end(), [&](const zcSpecialType& s) { return s.eID > special.eID; });
  m_aSpecial.insert(pos, special);
}

namespace {
// An attrID of 0 stands for the element itself, so only the element has to exist then.
bool NamesField(const zcDTD* dtd, const zcAttributeDesc& d) {
  const zcElement* e = dtd ? dtd->GetElementByID(d.elemID) : nullptr;
  return e && (d.attrID == 0 || e->FindAttributeByID(d.attrID));
}

// Keeps the first of equal descriptions and the order of the rest.
void PruneDescs(const zcDTD* dtd, std::vector<zcAttributeDesc>& descs) {
  std::vector<zcAttributeDesc> kept;
  for (const zcAttributeDesc& d : descs)
    if (NamesField(dtd, d) && std::find(kept.begin(), kept.end(), d) == kept.end()) kept.push_back(d);
  descs.swap(kept);
}
}  // namespace

// Drops descriptions of elements and attributes that the structure does not have, both from the
// special types and from each section. It has to run after fields are removed, or these lists go
// on naming them.
void zcDocument::UpdateSpecialsBlock() {
  NoteChange();
  const zcDTD* dtd = GetDTD();
  for (zcSpecialType& s : m_aSpecial) PruneDescs(dtd, s.aDesc);
  zcDictionary* dict = GetDictionary();
  for (int i = 0; dict && i < dict->GetNumLanguages(); ++i) {
    zcLanguage* l = dict->GetLanguage(i);
    if (!l) continue;
    PruneDescs(dtd, l->m_aTEDesc);
    PruneDescs(dtd, l->m_aSenseDesc);
    PruneDescs(dtd, l->m_aOutputLemmaSignDesc);
    PruneDescs(dtd, l->m_aNotesDesc);
    // This is a single description, not a list, so it is reset to the blank one; an elemID of 0
    // means none was set.
    if (l->m_FreqDesc.elemID && !NamesField(dtd, l->m_FreqDesc)) l->m_FreqDesc = zcAttributeDesc();
  }
}

// ---------------------------------------------------------------- check-out gate

bool zcDocument::RequestModify3(zcEntry* entry, bool autoCheckout, void* ctx) {
  zcCheckoutController* c = g_CheckoutControllers.Find(this);
  // A document without a check-out controller has no restriction, so the change is allowed.
  if (!c) return true;
  zeChangedStatus status = CHANGEDSTATUS_NONE;
  return c->RequestModify(entry, status, autoCheckout, nullptr, ctx);
}

// ---------------------------------------------------------------- referrers

namespace {

// Enters `r` under every ID it names (once per ID) and notes those IDs.
void IndexReferences(zcReferences* r, std::unordered_map<moID, std::vector<zcReferences*>>& referrers,
                     std::vector<moID>& targets) {
  // Writes both directions: the referrer under the target, and the target in the referrer's own
  // list. A reference to entry 5 with senses 51 and 52 is entered under all three.
  const auto add = [&](moID id) {
    auto& v = referrers[id];
    if (std::find(v.begin(), v.end(), r) != v.end()) return;
    v.push_back(r);
    targets.push_back(id);
  };
  for (int i = 0; i < r->GetNumRefEntries(); ++i) {
    const moID e = r->GetRefEntryID(i);
    add(e);
    for (int k = 0; k < r->GetNumRefSenses(e); ++k) add(r->GetRefSenseID(e, k));
  }
}

}  // namespace

void zcDocument::ReferencesChanged(const zcReferences* refs, bool present) {
  if (!refs) return;
  std::lock_guard<std::mutex> g(m_RefMutex);
  // While the table is stale there is nothing to correct, and GetReferrers will read the present
  // state anyway.
  if (m_bRefsStale) return;  // made from the whole document at the next query
  auto it = m_mapIndexedTargets.find(refs);
  if (it != m_mapIndexedTargets.end()) {
    // Uses the targets noted at indexing time, because `refs` may already name others. If it went
    // from 5 to 8, it is taken out from under 5 here and entered under 8 below.
    for (moID id : it->second) {
      auto list = m_mapReferrers.find(id);
      if (list == m_mapReferrers.end()) continue;
      list->second.erase(std::remove(list->second.begin(), list->second.end(), refs), list->second.end());
      if (list->second.empty()) m_mapReferrers.erase(list);
    }
    m_mapIndexedTargets.erase(it);
  }
  if (present)
    IndexReferences(const_cast<zcReferences*>(refs), m_mapReferrers, m_mapIndexedTargets[refs]);
}

// Appends to `out`. Although const, it rebuilds the tables when they are stale; m_RefMutex guards
// only those tables, so the tree must not change during the call.
void zcDocument::GetReferrers(moID targetID, std::vector<zcReferences*>& out) const {
  std::lock_guard<std::mutex> g(m_RefMutex);
  if (m_bRefsStale) {
    m_mapReferrers.clear();
    m_mapIndexedTargets.clear();
    if (m_pRoot) {
      std::vector<zcNode*> refs;
      m_pRoot->FindDescendantsOfClassKind(NODE_REFERENCES, refs);
      for (zcNode* n : refs) {
        zcReferences* r = static_cast<zcReferences*>(n);
        IndexReferences(r, m_mapReferrers, m_mapIndexedTargets[r]);
      }
    }
    m_bRefsStale = false;
  }
  auto it = m_mapReferrers.find(targetID);
  if (it != m_mapReferrers.end()) out.insert(out.end(), it->second.begin(), it->second.end());
}

// ---------------------------------------------------------------- lockers and navigation

namespace {
// A null document gives a default-made lock, so the lockers can be used without a test for null.
zcReadersWriterReadLock MakeRead(const zcDocument* d) { return d ? zcReadersWriterReadLock(d->GetLock()) : zcReadersWriterReadLock(); }
zcReadersWriterWriteLock MakeWrite(const zcDocument* d) { return d ? zcReadersWriterWriteLock(d->GetLock()) : zcReadersWriterWriteLock(); }
}  // namespace

zcDocumentReadLock::zcDocumentReadLock(const zcDocument* doc) : zcReadersWriterReadLock(MakeRead(doc)) {}
zcDocumentWriteLock::zcDocumentWriteLock(const zcDocument* doc) : zcReadersWriterWriteLock(MakeWrite(doc)) {}

// Gives null for a node in a detached tree, since its top is no document root.
zcDocument* zGetNodeDoc(const zcNode* node) {
  if (!node) return nullptr;
  const zcNode* top = node;
  while (top->GetParent()) top = top->GetParent();
  if (!top->IsDocumentRoot()) return nullptr;
  if (top->GetClassType() == NODE_DICTIONARY) {
    const zcDictionary* d = static_cast<const zcDictionary*>(top);
    // AllocateElement links a dictionary to the document before it becomes the root, so the link
    // alone proves nothing; the document must also name it as its root.
    return d->GetDoc() && d->GetDoc()->GetDocumentRoot() == top ? d->GetDoc() : nullptr;
  }
  std::lock_guard<std::mutex> g(g_RootMutex);
  auto it = g_Roots.find(top);
  return it == g_Roots.end() ? nullptr : it->second;
}

zcDictionary* zGetNodeDictionary(zcNode* node) {
  for (zcNode* n = node; n; n = n->GetParent())
    if (n->GetClassType() == NODE_DICTIONARY) return static_cast<zcDictionary*>(n);
  return nullptr;
}

zcLanguage* zGetNodeSection(zcNode* node) {
  for (zcNode* n = node; n; n = n->GetParent())
    if (n->GetClassType() == NODE_SECTION) return static_cast<zcLanguage*>(n);
  return nullptr;
}

// Changes `text` in place: with the lemma sign "house", "~s" becomes "houses". Without an entry
// the tildes are removed. Only the inserted lemma sign is escaped, and a tilde inside it is not
// expanded again.
void zExpandTilde(std::wstring& text, zcNode* node, bool escapeXML) {
  if (!node || text.find(L'~') == std::wstring::npos) return;
  zcEntry* entry = zGetNodeEntry(node);
  std::wstring lemma = entry ? entry->GetLemmaSignL() : L"";
  if (escapeXML) lemma = zEscapeXMLCharacters_PCDATA(std::wstring_view(lemma));
  std::wstring expanded;
  expanded.reserve(text.size() + lemma.size());
  for (wchar_t c : text)
    if (c == L'~')
      expanded += lemma;
    else
      expanded += c;
  text.swap(expanded);
}

// The search starts at the node itself and subentries count as entries. For a node in a subentry
// the default gives that subentry, while bTop climbs on to the outermost entry.
zcEntry* zGetNodeEntry(zcNode* node, bool bTop) {
  zcEntry* found = nullptr;
  for (zcNode* n = node; n; n = n->GetParent())
    if (n->IsKindOfClass(NODE_ENTRY)) {
      found = static_cast<zcEntry*>(n);
      if (!bTop) return found;
    }
  return found;
}

bool zIsEntryNode(const zcNode* node) { return node && node->IsKindOfClass(NODE_ENTRY); }

bool zIsTermDocument(const zcDocument* doc) { return doc && doc->DocumentTypeIs(L"Terminology"); }

// An open document (dictionary, termbase, TMX, XLIFF or XML): its structure definition, its tree
// (a dictionary node with language sections, or a single root), node allocation and IDs, style
// sets, sort methods, named data blocks, special types, the section filters, the node clipboard,
// the dirty state and change flags, and the readers-writer lock that guards all of it.
//
// Contract:
// - The document owns its definition, tree, style sets, sort methods, blocks, properties, user
//   manager, ID assigner, special types, clipboard subtree and the entries in m_apDeleted until
//   ClearDeleted. Filters set on sections are not owned.
// - Node IDs are unique within the document; the ID index resolves them in O(1). The assigner
//   never hands out an ID twice in a session.
// - Readers take the read lock (zcDocumentReadLock), every change takes the write lock
//   (zcDocumentWriteLock); a thread holding the write lock may take either again.
// - Change events fire on the thread that makes the change, before the call returns.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "quendle/base/datetime.h"
#include "quendle/base/lock.h"
#include "quendle/model/dtd.h"
#include "quendle/model/nodeidindex.h"
#include "quendle/model/node.h"
#include "quendle/text/guid.h"

class zcDictionary;
class zcLanguage;
class zcEntry;
class zcText;
class zcCDATA;
class zcErrorNode;
class zcStyles;
class zcOrder;
class zcSortMethod;
class zcUserManager;
class zcProperties;
class zcFilter;
class zcReferences;

// A named record of bytes kept with a document, found by (GUID, number).
class zcBlock {
public:
  zcBlock() = default;
  const std::wstring& Create(const zGUID& id, unsigned num, const std::wstring& name, const void* data, unsigned size);
  const std::wstring& Set(const std::wstring& name, const void* data, unsigned size);
  void Destroy();
  zGUID GetID() const { return m_ID; }
  unsigned GetBlockNum() const { return m_nNum; }
  std::wstring GetName() const { return m_sName; }
  const void* GetData() const { return m_aData.empty() ? nullptr : m_aData.data(); }
  unsigned GetSize() const { return (unsigned)m_aData.size(); }
  // The same as bytes held in a string (for callers that keep byte strings, such as scripts):
  // the first `size` bytes of `bytes`; a size beyond them throws std::invalid_argument and
  // changes nothing.
  const std::wstring& CreateBytes(const zGUID& id, unsigned num, const std::wstring& name, const std::string& bytes,
                                  unsigned size);
  const std::wstring& SetBytes(const std::wstring& name, const std::string& bytes, unsigned size);
  std::string GetBytes() const { return std::string(m_aData.begin(), m_aData.end()); }

private:
  zGUID m_ID{};
  unsigned m_nNum = 0;
  std::wstring m_sName;
  std::vector<uint8_t> m_aData;
};

// Hands out node IDs; storage back ends subclass it to reserve blocks of IDs.
class zcIDAssigner {
public:
  virtual ~zcIDAssigner() = default;
  // 0 means failure: the node creation fails.
  virtual moID AssignID();
  virtual void UnassignID(moID id) {}
  // The next ID, reloaded from the shared store by assigners that have one.
  virtual moID RetrieveNextID() { return m_nNextID; }
  moID GetNextID() const { return m_nNextID; }
  // Never lowers the counter.
  void EnsureAbove(moID id) {
    if (id >= m_nNextID) m_nNextID = id + 1;
  }
  void SetNextID(moID id) { m_nNextID = id; }

protected:
  moID m_nNextID = 1;
};

// What happened to the document's entries (elements of class entry) since a saver started the
// journal: a saver that keeps one record per entry rewrites and removes those records alone
// instead of walking every entry.
struct zsEntryJournal {
  // Entries attached, given another ID, or marked changed or new while attached. Only attached
  // entries are held: detaching an entry takes it out.
  std::unordered_set<zcEntry*> entries;
  // IDs that entries gave up, by detaching or by taking another ID.
  std::unordered_set<moID> leftIDs;
  // The ID each attached entry that took another ID had when the journal started.
  std::unordered_map<const zcEntry*, moID> formerIDs;
  // Unique in the process for each start: a saver tells its own journal from one another saver
  // started since.
  uint64_t generation = 0;
};

class zcDocumentBase {
public:
  virtual ~zcDocumentBase() = default;
};

class zcDocument : public zcDocumentBase {
public:
  zcDocument();
  ~zcDocument() override;
  zcDocument(const zcDocument&) = delete;
  zcDocument& operator=(const zcDocument&) = delete;

  // ---- life
  // Starts an empty document of the type ("Zedra", "Terminology", "TMX", "XLIFF", "XML"; "" before a load).
  virtual void CreateDoc(const std::wstring& type);
  // Frees the content; the object stays usable (CreateDoc again).
  virtual void Destroy();
  virtual int GetNumSections();
  virtual zcLanguage* GetSection(unsigned index);
  virtual void DeleteDoc() { Destroy(); }
  virtual void OnLoaded();
  virtual zcNode* GetDocumentRoot();
  std::wstring GetDocumentType() const { return m_sType; }
  bool DocumentTypeIs(const std::wstring& type) const { return m_sType == type; }
  // Sets the type alone, keeping the content: for a reader that learns it from the file it reads.
  void SetDocumentType(const std::wstring& type) { m_sType = type; }

  // ---- structure
  zcDTD* GetDTD() const { return m_pDTD.get(); }
  zcDictionary* GetDictionary() const { return m_pDictionary; }
  // Installs the dictionary node as the root (the previous root is freed).
  void SetDictionary(zcDictionary* dict);
  // Installs a root for documents without a dictionary node (TMX, XLIFF, XML).
  void SetDocumentRoot(zcNode* root);

  // ---- allocation (detached nodes; the object class follows the element class)
  // bAssignID: take a new ID; bLoading: leave creation stamps to the caller (otherwise
  // date-created attributes get the time and user-created ones the acting user's ID). Null when
  // the element is unknown or no ID could be assigned.
  zcNode* AllocateElement(zcElement* elem, bool bAssignID = true, bool bLoading = false);
  zcNode* AllocateElementByID(unsigned elemID, bool bAssignID = true, bool bLoading = false);
  zcNode* AllocateElementByName(const wchar_t* name, bool bAssignID = true, bool bLoading = false);
  zcText* AllocateTextNode();
  zcText* AllocateTextNodeWithValue(const std::wstring& text);
  zcCDATA* AllocateCDataNode();
  zcErrorNode* AllocateErrorNode();

  // ---- IDs
  zcIDAssigner* GetIDAssigner() const { return m_pIDAssigner.get(); }
  // Takes ownership; the new assigner starts above every ID in use.
  void ReassignIDAssigner(zcIDAssigner* assigner);
  // The attached node with the ID, or null. O(1).
  zcNode* FindNodeByID(moID id) const;
  // Nodes whose ID was already taken when they were attached (kept out of the index).
  void FindDuplicateIDs(std::vector<zcNode*>& out) const;
  size_t GetNumIndexedNodes() const { return m_nIndexed; }
  // Makes room in the ID index for IDs up to maxID at once (a loader that knows or estimates how
  // many IDs come spares the index moving as it grows). Only the room is taken: the index uses
  // its memory as the IDs arrive. Changes nothing that FindNodeByID answers.
  void ReserveNodeIDs(moID maxID);

  // ---- entry journal (off until started; freeing the tree or CreateDoc stops it)
  // Empties the journal and turns it on.
  void StartEntryJournal();
  void StopEntryJournal();
  // Null while the journal is off.
  const zsEntryJournal* GetEntryJournal() const { return m_pEntryJournal.get(); }
  // Called by an entry whose changed or new flag was turned on.
  void EntryFlagged(zcEntry* entry);

  // ---- deletion
  // Detaches the subtree, records deleted entries in m_apDeleted, forgets the subtree in the ID
  // index and the clipboard, triggers Evt_NodeDeleteFromDoc and Evt_NodePostRemove.
  void DeleteTreeFromDoc(zcNode* node);
  // Frees a detached subtree after triggering Evt_NodeDeleteFromMem; an entry held in
  // m_apDeleted is freed by ClearDeleted instead.
  void DeleteTreeFromMem(zcNode* node);
  unsigned GetNumDeleted() const { return (unsigned)m_apDeleted.size(); }
  // Whether `node` is one of the deleted entries in m_apDeleted (constant time).
  bool IsAmongDeleted(const zcNode* node) const;
  // Takes `node` out of m_apDeleted without freeing it: a deletion this document need not save.
  void ForgetDeleted(const zcNode* node);
  void ClearDeleted();

  // ---- section filters (not owned)
  void SetFilter(unsigned section, zcFilter* filter);
  zcFilter* GetCurrentFilter(unsigned section) const;

  // ---- clipboard: the node to paste (cut or copied); forgotten when its subtree is deleted
  void Cut(zcNode* node);
  void CopyNode(zcNode* node);
  zcNode* GetClipboard() const { return m_pClipboard; }
  int GetClipType() const { return m_nClipType; }

  // ---- style sets (owned; order i belongs to style set i)
  zcStyles* GetCurrentStyles() const;
  unsigned GetNumStyleSets() const { return (unsigned)m_apStyleSets.size(); }
  zcStyles* GetStyleSet(unsigned i) const { return i < m_apStyleSets.size() ? m_apStyleSets[i] : nullptr; }
  int GetStyleSetIndex(const zcStyles* set) const;
  void AddStyleSet(zcStyles* set);
  int GetCurrentStyleSet() const { return m_nCurrentStyleSet; }
  void SetCurrentStyleSet(int i) { m_nCurrentStyleSet = i; }
  // Frees the set, clamps the current index, triggers Evt_StyleSetDeleted.
  void DeleteStyleSet(unsigned i);
  void SwopStyleSets(int a, int b);
  zcOrder* GetCurrentOrder() const;
  zcOrder* GetOrderByIndex(unsigned i) const;
  unsigned GetNumOrders() const { return GetNumStyleSets(); }

  // ---- state
  zcDateTime& GetTimestamp() { return m_Timestamp; }
  void SetTimestamp(const zcDateTime& t) { m_Timestamp = t; }
  bool IsDirty() const { return m_bDirty; }
  // Trigger Evt_DirtyStateChanged when the state changes.
  void SetDirty();
  void ClearDirty();
  // A number unique per open document in this process.
  uint64_t GetStamp() const { return m_nStamp; }
  // The change count: raised by every change of the content, so that what is derived from the
  // document (and kept aside) is still valid exactly while the count read with it is unchanged.
  // Marking dirty (even when already dirty), flagging an entry changed or new, attaching,
  // detaching or renumbering nodes, a new root, a new or freed content, special fields, style
  // sets, sort methods and the referrer index going stale raise it; a storage driver that puts
  // another user's change into the tree raises it with NoteChange. Only its equality means
  // anything; it never returns to a value it had. Safe to read on any thread.
  uint64_t GetChangeCount() const { return m_nChangeCount.load(std::memory_order_acquire); }
  void NoteChange() { m_nChangeCount.fetch_add(1, std::memory_order_acq_rel); }

  // ---- data blocks (copied; one block per (GUID, number); SetBlock replaces)
  void SetBlock(const zGUID& id, unsigned num, const wchar_t* name, const void* data, unsigned size);
  void SetBlockLoad(const zGUID& id, unsigned num, const wchar_t* name, const void* data, unsigned size);
  // The same from the first `size` bytes of a byte string; a size beyond them throws
  // std::invalid_argument and stores nothing.
  void SetBlockBytes(const zGUID& id, unsigned num, const wchar_t* name, const std::string& bytes, unsigned size);
  void SetBlockLoadBytes(const zGUID& id, unsigned num, const wchar_t* name, const std::string& bytes, unsigned size);
  unsigned GetNumBlocks() const { return (unsigned)m_apBlocks.size(); }
  const zcBlock* GetBlock(unsigned i) const { return i < m_apBlocks.size() ? m_apBlocks[i].get() : nullptr; }
  const zcBlock* GetBlockByID(const zGUID& id, unsigned num) const;
  bool DeleteBlock(const zGUID& id, unsigned num);

  // ---- sort methods (owned)
  void AddSortMethod(zcSortMethod* method);
  zcSortMethod* GetSortMethod(unsigned i) const { return i < m_apSortMethods.size() ? m_apSortMethods[i] : nullptr; }
  unsigned GetNumSortMethods() const { return (unsigned)m_apSortMethods.size(); }
  // Sections that used it fall back to code-point order and are re-sorted.
  void DeleteSortMethod(unsigned i);
  int GetSortMethodIndex(const zcSortMethod* method) const;
  // Adds a code-point sort method when the document has none.
  void SetupDefaultSorting();

  // ---- properties and users
  zcProperties* GetProperties() const { return m_pProperties.get(); }
  /// Marks the document changed after its property set changed. The set is stored with the data
  /// blocks (a database keeps it in its blocks table), so m_bPluginsChanged is set as well.
  void PropertiesModified() {
    m_bPluginsChanged = true;
    SetDirty();
  }
  /// Brings the stored properties up to date with the property set: the file's properties are
  /// written from the set as it stands at the next save, so this marks the document changed.
  void UpdatePropertiesBlock() { PropertiesModified(); }
  zcUserManager* GetUserManager() const { return m_pUserManager.get(); }

  // ---- special types (ascending code)
  zcSpecialType* FindSpecial(zeSpecialType type, bool bCreate);
  void AddSpecialType(const zcSpecialType& special);
  // Brings the special fields up to what a save writes: drops from every section's field lists
  // and every special type the fields that name no element or attribute of the DTD, and the
  // repeats of a field. Call it under the write lock after changing special fields.
  void UpdateSpecialsBlock();

  // ---- default content
  void CreateEmptyZedraDTD();
  void CreateEmptyTermDTD();
  void CreateDefaultZedraDTD();
  void CreateXMLPredefinedEntities();
  void CreateDefaultEntities();
  void CreateDefaultRefLabels();
  void CreatePOSAndLabelLists();
  void CreateDefaultPOSs();
  void CreateDefaultLabelSets();
  // Numbers the senses: an automatic-number attribute "Number" on the sense element, shown first
  // in every style set in bold with ". " after it, in digits, only where a sense has a sibling
  // sense ("1. ... 2. ...", nothing for a single sense). Nothing when the sense element has no
  // such type or already has an attribute of that name. Senses already in the document are
  // numbered.
  void SetupDefaultAutonumbering();
  void CreateNounClassList(zcLanguage* lang);

  // ---- multi-user gate: asks the document's check-out controller (g_CheckoutControllers)
  // whether the entry may be changed now; true when the document has none.
  bool RequestModify3(zcEntry* entry, bool autoCheckout, void* ctx);

  // ---- referrers: the references nodes that name a node ID (an entry or a sense). The index
  // is made on the first query and then follows each references node that changes, joins or
  // leaves the document (ReferencesChanged); MarkReferencesStale has it made again from the
  // whole document. Queries are safe under the read lock.
  void GetReferrers(moID targetID, std::vector<zcReferences*>& out) const;
  void MarkReferencesStale() {
    m_bRefsStale = true;
    NoteChange();
  }
  // `refs` changed what it names, or joined (present) or left (not present) the document.
  void ReferencesChanged(const zcReferences* refs, bool present);

  // ---- lock
  zcReadersWriterLock& GetLock() const { return m_Lock; }
  bool LockedForWriting() const { return m_Lock.LockedForWriting(); }
  bool IsWriteLockedByCurrentThread() const { return m_Lock.IsWriteLockedByCurrentThread(); }

  // Public change flags: savers read and clear them. m_apDeleted is read by savers and changed
  // only through the deletion members above, which keep its index.
  std::vector<zcNode*> m_apDeleted;
  bool m_bUsersChanged = false;
  bool m_bStylesChanged = false;
  bool m_bDTDChanged = false;
  bool m_bPluginsChanged = false;
  bool m_bSortingChanged = false;
  bool m_bRootNodeChanged = false;
  bool m_bReferencesChanged = false;
  std::vector<zcSpecialType> m_aSpecial;

protected:
  virtual void DocElementAllocated(zcNode* node) {}

private:
  friend class zcNode;
  void RegisterSubtree(zcNode* node);
  void UnregisterSubtree(zcNode* node);
  void RegisterNode(zcNode* node);
  void UnregisterNode(zcNode* node);
  void NodeIDChanged(zcNode* node, moID oldID);
  void ForgetClipboardIn(zcNode* subtree);
  void SyncDeletedIndex();
  void FreeRoot();
  void StampCreator(zcNode* node) const;

  std::wstring m_sType;
  std::unique_ptr<zcDTD> m_pDTD;
  zcDictionary* m_pDictionary = nullptr;
  zcNode* m_pRoot = nullptr;
  std::unique_ptr<zcIDAssigner> m_pIDAssigner;
  zcNodeIDIndex m_IDIndex;
  std::vector<zcNode*> m_apDuplicates;
  size_t m_nIndexed = 0;
  std::unique_ptr<zsEntryJournal> m_pEntryJournal;
  // The members of m_apDeleted; made again when the list's size shows it was changed directly.
  std::unordered_set<const zcNode*> m_DeletedIndex;
  std::vector<zcFilter*> m_apFilters;
  zcNode* m_pClipboard = nullptr;
  int m_nClipType = CLIP_COPY;
  std::vector<zcStyles*> m_apStyleSets;
  int m_nCurrentStyleSet = 0;
  zcDateTime m_Timestamp;
  bool m_bDirty = false;
  uint64_t m_nStamp;
  std::atomic<uint64_t> m_nChangeCount{0};
  std::vector<std::unique_ptr<zcBlock>> m_apBlocks;
  std::vector<zcSortMethod*> m_apSortMethods;
  std::unique_ptr<zcProperties> m_pProperties;
  std::unique_ptr<zcUserManager> m_pUserManager;
  mutable zcReadersWriterLock m_Lock;
  mutable std::mutex m_RefMutex;
  mutable std::atomic<bool> m_bRefsStale{true};
  mutable std::unordered_map<moID, std::vector<zcReferences*>> m_mapReferrers;
  // The IDs each indexed references node is listed under.
  mutable std::unordered_map<const zcReferences*, std::vector<moID>> m_mapIndexedTargets;
};

// Read access to a document for the lifetime of the object (nothing for a null document).
class zcDocumentReadLock : public zcReadersWriterReadLock {
public:
  explicit zcDocumentReadLock(const zcDocument* doc);
};
// Write access to a document for the lifetime of the object (nothing for a null document).
class zcDocumentWriteLock : public zcReadersWriterWriteLock {
public:
  explicit zcDocumentWriteLock(const zcDocument* doc);
};

// A detached node of the class that the element type's class calls for, with empty values and ID 0.
zcNode* zNewElementNode(zcElement* elem);

// Navigation helpers.
zcDocument* zGetNodeDoc(const zcNode* node);
zcDictionary* zGetNodeDictionary(zcNode* node);
zcLanguage* zGetNodeSection(zcNode* node);
// The nearest entry or subentry at or above the node; its top-level entry with bTop.
zcEntry* zGetNodeEntry(zcNode* node, bool bTop = false);
// Replaces every "~" in text by the lemma sign of the node's entry (zGetNodeEntry); with no entry
// the tildes are removed. Nothing is done for a null node. With escapeXML the lemma sign goes in
// XML-escaped (for text that goes into markup).
void zExpandTilde(std::wstring& text, zcNode* node, bool escapeXML = false);
bool zIsEntryNode(const zcNode* node);
// True for a termbase: a document of type "Terminology". False for null.
bool zIsTermDocument(const zcDocument* doc);

// Cross-references of an entry: a node that lists referenced entries by entry ID, each with a
// reference type and referenced senses by node ID; and the look-ups of who refers to an entry.
//
// References are kept by ID, so renaming a target changes nothing here and a deleted target
// resolves to null (its ID stays until removed). Changing a references node marks the
// document's referrer index stale; the index is rebuilt on the next query.
#pragma once

#include <vector>

#include "quendle/model/node.h"

class zcEntry;
class zcDocument;

// One reference as a record.
struct zcRef {
  moID idRefType = 0;
  moID idEntry = 0;
  std::vector<moID> aidSenses;
  zcEntry* pEntryRef = nullptr;
  std::vector<zcNode*> apSenses;
};

class zcReferences : public zcElementNode {
public:
  int GetClassType() const override { return NODE_REFERENCES; }
  bool IsKindOfClass(int cls) const override { return cls == NODE_REFERENCES || cls == NODE_NODE; }
  std::wstring GetClassName() override { return L"zcReferences"; }

  // Adding an entry that is already listed changes only its type.
  void AddRefEntry(moID entryID, moID type);
  void AddRefEntry(zcEntry* entry, moID type);
  // Adds the entry too when missing.
  void AddRefSense(moID entryID, moID senseID, moID type);
  void RemoveRefEntry(moID entryID);
  void RemoveRefEntryByIndex(unsigned index);
  void RemoveRefSense(moID senseID);
  // The referenced sense now lies in another entry: its reference names that entry, with the
  // sense's type. An item left without senses is replaced in place by the new entry's item (or
  // goes, when that entry is listed already). False when nothing changed.
  bool MoveRefSense(moID senseID, moID toEntryID);
  void RemoveRefSenseByIndex(moID entryID, unsigned index);
  // Move the entry one place; the new index, or -1 when nothing moved.
  int MoveU(moID entryID);
  int MoveD(moID entryID);

  bool HasRefEntry(moID entryID) const { return FindItem(entryID) >= 0; }
  bool HasRefSense(moID entryID, moID senseID) const;
  int GetNumRefEntries() const { return (int)m_aItems.size(); }
  // Null when out of range or when the target is not in the document.
  zcEntry* GetRefEntry(int index);
  moID GetRefEntryID(int index) const;
  int GetNumRefEntriesOfType(moID type) const;
  zcEntry* GetRefEntryOfType(moID type, int n);
  moID GetRefEntryIDFromSenseID(moID senseID) const;
  int GetNumRefSenses(moID entryID) const;
  zcNode* GetRefSense(moID entryID, int index);
  moID GetRefSenseID(moID entryID, int index) const;
  void SetRefSenseID(moID entryID, int index, moID senseID);
  moID GetRefType(int index) const;
  moID GetRefTypeByEntry(moID entryID) const;
  moID GetRefTypeBySense(moID senseID) const;
  void SetRefType(moID entryID, moID type);
  void SetRefTypeByIndex(int index, moID type);
  // The item at the index as a record (targets resolved).
  bool GetRef(int index, zcRef& out);
  void RemoveAll();

  void Clone(zcNode* src, zcCloneContext& ctx) override;
  bool CompareNode(zcNode* other, zsCompareContext& ctx) override;

private:
  struct Sense {
    moID id;
    moID type;
  };
  struct Item {
    moID entryID;
    moID type;
    std::vector<Sense> senses;
  };
  int FindItem(moID entryID) const;
  void Changed();
  friend class zcRefXML;
  std::vector<Item> m_aItems;
};

// The references nodes, in any section of the entry's document, that refer to the entry.
void LemmaFindReferrers(zcEntry* entry, std::vector<zcReferences*>& out);
// The references nodes that refer to the sense node.
void SenseFindReferrers(zcNode* sense, std::vector<zcReferences*>& out);
// The references nodes that refer to the node or to a node of its subtree as a sense (each once).
void SubtreeFindReferrers(zcNode* node, std::vector<zcReferences*>& out);
// After the node moved (with its subtree) into another entry: every reference to it or a node of
// its subtree as a sense that no longer lies in the entry it names, names the main entry that
// node is in now (MoveRefSense). Returns the references nodes that changed, each once; their
// sections rebuild their reference caches.
std::vector<zcReferences*> zReferencesFollowMovedNode(zcNode* node);
// A references node left without any reference goes from its entry, as it would stand there as a
// bare arrow: taken out of the document, Evt_NodeRemoved (parent, node) so that windows let go,
// then freed; its section rebuilds its reference cache. Call under the document's write lock
// after removing a reference; the caller marks the parent changed. Returns the parent it left,
// or null when it stays (it holds a reference, or has no parent or document).
zcNode* zDropEmptiedReferences(zcReferences* refs);
// The entries the entry refers to (targets present in the document), in reference order.
void zEntryFindReferred(zcEntry* entry, std::vector<zcEntry*>& out);
// The same from the entry's references nodes met in document order by a walk of its own.
void zReferredEntries(const std::vector<zcNode*>& references, std::vector<zcEntry*>& out);

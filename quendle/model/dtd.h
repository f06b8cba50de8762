// The structure definition of a document: element types with their permitted children and
// attribute types, attribute lists with label sets, entities, cross-reference types, reference
// label sets and special field types.
//
// The destructors report their object's end (zNotifyObjectDestroyed), so that a script holding
// one is told it is gone.
//
// Ownership: a definition owns its element types, lists, entities, reference types and reference
// label sets; an element type owns its attribute types; a list owns its label sets. Every Add*
// call takes ownership. Lookups that find nothing return null; text getters never return null.
// Mutators trigger only the structure events named at each method; the caller announces other
// changes with zDTDStructureHasChanged.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quendle/model/elementtag.h"
#include "quendle/model/modeldefs.h"
#include "quendle/model/textintern.h"

class zcDTD;
class zcElement;
class zcAttrList;

// Names one attribute of one element type; attribute ID 0 means the element's own text.
struct zcAttributeDesc {
  moID elemID = 0;
  moID attrID = 0;
  zcAttributeDesc() = default;
  zcAttributeDesc(moID e, moID a) : elemID(e), attrID(a) {}
  bool operator==(const zcAttributeDesc& o) const { return elemID == o.elemID && attrID == o.attrID; }
};

// True when the list holds the descriptor (element e, attribute a).
bool zHasDesc(const std::vector<zcAttributeDesc>& list, moID e, moID a);
// Removes every copy of the descriptor; returns whether one was there.
bool zRemoveDesc(std::vector<zcAttributeDesc>& list, const zcAttributeDesc& desc);

// One permitted child of an element type.
struct zcChildRelation {
  zeChildRelationConstraint eConstraint = CHILD_ZEROORMORE;
  zcElement* pElement = nullptr;
  int nFlags = 0;
};

// An attribute type of one element type.
class zcAttribute {
public:
  explicit zcAttribute(zcElement* owner);
  zcAttribute(const zcAttribute&) = default;
  zcAttribute& operator=(const zcAttribute&) = default;
  ~zcAttribute();

  zcElement* GetOwnerElement() const { return m_pOwner; }
  void SetOwnerElement(zcElement* e) { m_pOwner = e; }
  moID GetID() const { return m_nID; }
  void SetID(moID id) { m_nID = id; }
  const wchar_t* GetName() const { return m_sName.c_str(); }
  void SetName(const wchar_t* name);
  // Renames and triggers Evt_ElementAttributeRenamed (data: this attribute).
  void RenameAttribute(const wchar_t* name);
  zeType GetType() const { return m_eType; }
  void SetType(zeType t) { m_eType = t; }
  zeDefaultType GetDefaultType() const { return m_eDefType; }
  void SetDefaultType(zeDefaultType t) { m_eDefType = t; }
  const wchar_t* GetDefault() const { return m_sDefault.c_str(); }
  void SetDefault(const wchar_t* text);
  unsigned GetFlags() const { return m_nFlags; }
  void SetFlags(unsigned f) { m_nFlags = f; }
  void EnableFlags(unsigned f) { m_nFlags |= f; }
  void ClearFlags(unsigned f) { m_nFlags &= ~f; }
  bool TestFlag(unsigned f) const { return (m_nFlags & f) != 0; }
  zcAttrList* GetList() const { return m_pList; }
  void SetList(zcAttrList* list) { m_pList = list; }
  // Position in the owner's attribute list (kept by the owner), -1 when not added.
  int GetAttributeIndex() const { return m_nIndex; }
  void SetAttributeIndex(int i) { m_nIndex = i; }
  // -1 right to left, 1 left to right, 0 inherit.
  int GetDirection() const;
  // "Element.Attribute".
  std::wstring GetDescriptorName() const;
  bool IsListType() const { return m_eType == ATTR_LIST || IsMultiList(); }
  bool IsMultiList() const { return m_eType == ATTR_LISTN || m_eType == ATTR_LISTNS; }
  // Whether texts of this attribute type repeat enough to be shared (quendle/model/textintern.h).
  zsShareRecord& ShareRecord() const { return m_ShareRecord; }

private:
  mutable zsShareRecord m_ShareRecord;
  zcElement* m_pOwner;
  moID m_nID = 0;
  unsigned m_nFlags = 0;
  int m_nIndex = -1;
  zeType m_eType = ATTR_CDATA;
  zeDefaultType m_eDefType = ATTRDEF_IMPLIED;
  zcAttrList* m_pList = nullptr;
  std::wstring m_sName;
  std::wstring m_sDefault;
};

// An element type.
class zcElement {
public:
  explicit zcElement(zcDTD* dtd);
  virtual ~zcElement();
  zcElement(const zcElement&) = delete;
  zcElement& operator=(const zcElement&) = delete;

  virtual const wchar_t* GetName() const { return m_sName.c_str(); }
  virtual bool IsGroup() const { return false; }

  zcDTD* GetDTD() const { return m_pDTD; }
  void SetDTD(zcDTD* dtd) { m_pDTD = dtd; }
  moID GetID() const { return m_nID; }
  void SetID(moID id);
  void SetName(const wchar_t* name);
  int GetClass() const { return m_nClass; }
  void SetClass(int c) { m_nClass = c; }
  unsigned GetFlags() const { return m_nFlags; }
  void SetFlags(unsigned f) { m_nFlags = f; }
  void EnableFlags(unsigned f) { m_nFlags |= f; }
  void ClearFlags(unsigned f) { m_nFlags &= ~f; }
  bool AllowsPCDATA() const { return (m_nFlags & ELEMENTFLAG_PCDATA) != 0; }
  void SetAllowPCDATA(bool b) { b ? EnableFlags(ELEMENTFLAG_PCDATA) : ClearFlags(ELEMENTFLAG_PCDATA); }
  int GetDirection() const;

  // Permitted children, in order. Out-of-range indexes give null / 0 / -1.
  unsigned GetNumChildren() const { return (unsigned)m_aChildren.size(); }
  zcChildRelation GetChild(unsigned i) const;
  zcElement* GetChildElement(unsigned i) const;
  bool GetChildByID(moID id, zcChildRelation& out) const;
  zcElement* FindChildByID(moID id);
  int GetChildIndexByID(moID id) const;
  int GetChildIndexByName(const wchar_t* name) const;
  int GetChildFlags(unsigned i) const;
  void SetChildFlags(unsigned i, int flags);
  void AddChildElement(zcElement* child, zeChildRelationConstraint c, int flags);
  void AddChildElementAt(int index, zcElement* child, zeChildRelationConstraint c, int flags);
  void AddChildElementAt(int index, const zcChildRelation& rel);
  bool MoveElement(int from, int to);
  void SetChildRelationship(unsigned i, zeChildRelationConstraint c);
  void RemoveChildElement(unsigned i);
  void RemoveChildElementByID(moID id);
  void SwopChildElements(int a, int b);

  // Attribute types, in order; the element owns them.
  unsigned GetNumAttributes() const { return (unsigned)m_apAttributes.size(); }
  zcAttribute* GetAttribute(unsigned i) const { return i < m_apAttributes.size() ? m_apAttributes[i] : nullptr; }
  void AddAttribute(zcAttribute* attr);
  void InsertAttribute(int index, zcAttribute* attr);
  // Removes and frees the attribute type; triggers Evt_ElementAttributeDeleted (data: index).
  void DeleteAttribute(zcAttribute* attr);
  void DeleteAttribute(int index);
  zcAttribute* FindAttributeByName(const wchar_t* name) const;
  zcAttribute* FindAttributeByID(moID id) const;
  int FindAttributeIndexByID(moID id) const;
  zcAttribute* FindAttributePCData();
  void SwopAttributes(int a, int b);

  // The number nodes of this type keep for it (quendle/model/elementtag.h).
  uint32_t GetNodeTag() const {
    uint32_t t = m_nNodeTag.load(std::memory_order_acquire);
    return t ? t : zdmodel::GiveTag(this, m_nNodeTag);
  }

private:
  void Reindex();
  mutable std::atomic<uint32_t> m_nNodeTag{0};
  zcDTD* m_pDTD;
  moID m_nID = 0;
  int m_nClass = NODE_NODE;
  unsigned m_nFlags = 0;
  std::wstring m_sName;
  std::vector<zcChildRelation> m_aChildren;
  std::vector<zcAttribute*> m_apAttributes;
};

// A set of alternative labels for the items of a list.
class zcLabelSet {
public:
  zcLabelSet() = default;
  virtual ~zcLabelSet();
  void Destroy();
  void SetName(const wchar_t* name) { m_sName = name ? name : L""; }
  const wchar_t* GetName() const { return m_sName.c_str(); }
  // Renames and triggers Evt_LabelSetChanged.
  void RenameLabelSet(const wchar_t* name);
  unsigned GetNumLabels() const { return (unsigned)m_aLabels.size(); }
  int GetLabelIDFromIndex(int i) const;
  int GetIndexFromID(unsigned id) const;
  const wchar_t* GetLabelByID(unsigned id) const;
  const wchar_t* GetLabelByIndex(int i) const;
  void AddLabel(unsigned id, const wchar_t* text);
  void InsertLabel(unsigned index, unsigned id, const wchar_t* text);
  // Triggers Evt_LabelRenamed.
  void RenameLabel(unsigned id, const wchar_t* text);
  // Removes the label of the item ID.
  void RemoveLabel(unsigned id);
  void SwopLabels(int a, int b);
  // Puts the labels in the order of the item IDs `ids`; labels of other IDs follow in their order.
  void ReorderLabels(const std::vector<unsigned>& ids);

private:
  struct Label {
    unsigned id;
    std::wstring text;
  };
  std::wstring m_sName;
  std::vector<Label> m_aLabels;
};

// A list of items (integer ID and text) that list-typed attributes draw their values from.
class zcAttrList {
public:
  explicit zcAttrList(const wchar_t* name);
  virtual ~zcAttrList();
  zcAttrList(const zcAttrList&) = delete;
  zcAttrList& operator=(const zcAttrList&) = delete;

  void Destroy();
  const wchar_t* GetName() const { return m_sName.c_str(); }
  void RenameList(const wchar_t* name);
  moID GetID() const { return m_nID; }
  void SetID(moID id) { m_nID = id; }
  unsigned GetNumItems() const { return (unsigned)m_aItems.size(); }
  // Appends an item; a label is added to every label set. bLoad: no event.
  void AddListItem(int id, const wchar_t* text, bool bLoad = false);
  // Triggers Evt_ListChanged.
  void InsertListItem(unsigned index, int id, const wchar_t* text);
  const wchar_t* GetItemText(unsigned i) const;
  int GetItemID(unsigned i) const;
  // Null when no item has the ID.
  const wchar_t* GetTextFromID(int id) const;
  int GetIndexFromID(int id) const;
  // Item ID of the first item with the text; 0 when none.
  unsigned FindByText(const wchar_t* text) const;
  void RenameListItem(unsigned i, const wchar_t* text);
  void RemoveListItem(unsigned i);
  void SwopListItems(int a, int b, bool quiet = false);
  // Puts the items in a new order in one step, `order[k]` being the former index of item k, and
  // every label set's labels after them. False (nothing changed) unless `order` is a permutation
  // of the item indices. No event: the caller triggers Evt_ListChanged.
  bool ReorderItems(const std::vector<unsigned>& order);

  unsigned GetNumLabelSets() const { return (unsigned)m_apLabelSets.size(); }
  zcLabelSet* GetLabelSet(unsigned i) { return i < m_apLabelSets.size() ? m_apLabelSets[i] : nullptr; }
  void AddLabelSet(zcLabelSet* set);
  void AddLabelSetLoad(zcLabelSet* set);
  void DeleteLabelSet(int i);

private:
  struct Item {
    int id;
    std::wstring text;
  };
  moID m_nID = 0;
  std::wstring m_sName;
  std::vector<Item> m_aItems;
  std::vector<zcLabelSet*> m_apLabelSets;
};

// A named text entity of the definition.
class zcEntity {
public:
  explicit zcEntity(zcDTD* dtd) : m_pDTD(dtd) {}
  ~zcEntity();
  zcEntity(const zcEntity&) = default;
  zcEntity& operator=(const zcEntity&) = default;
  void SetEntity(const wchar_t* name) { m_sEntity = name ? name : L""; }
  void SetValue(const wchar_t* value) { m_sValue = value ? value : L""; }
  const wchar_t* GetEntity() const { return m_sEntity.c_str(); }
  const wchar_t* GetValue() const { return m_sValue.c_str(); }
  zcDTD* GetDTD() const { return m_pDTD; }

private:
  zcDTD* m_pDTD;
  std::wstring m_sEntity;
  std::wstring m_sValue;
};

// A kind of cross-reference (for example "see" or "synonym").
class zcRefType {
public:
  zcRefType(int id, const wchar_t* name) : m_nID(id), m_sName(name ? name : L"") {}
  virtual ~zcRefType();
  int GetID() const { return m_nID; }
  void SetID(int id) { m_nID = id; }
  const wchar_t* GetName() const { return m_sName.c_str(); }
  void SetName(const wchar_t* name) { m_sName = name ? name : L""; }

private:
  int m_nID;
  std::wstring m_sName;
};

// Singular and plural labels of the reference types, for one output language.
class zcRefLabelSet {
public:
  const wchar_t* GetName() const { return m_sName.c_str(); }
  void SetName(const wchar_t* name) { m_sName = name ? name : L""; }
  int GetNumLabels() const { return (int)m_aLabels.size(); }
  // Reference type ID of the label at the index; -1 past the end.
  int GetID(int index) const;
  const wchar_t* GetLabelByIndexS(int index) const;
  const wchar_t* GetLabelByIndexP(int index) const;
  void SetLabelByIndexS(int index, const wchar_t* text);
  void SetLabelByIndexP(int index, const wchar_t* text);
  void AddLabel(int typeID, const wchar_t* singular, const wchar_t* plural);
  const wchar_t* GetLabelS(int typeID) const;
  const wchar_t* GetLabelP(int typeID) const;
  void RemoveType(int typeID);
  void SwopIndexes(int a, int b);

private:
  struct Label {
    int typeID;
    std::wstring singular, plural;
  };
  std::wstring m_sName;
  std::vector<Label> m_aLabels;
};

// The attributes that play one special role (translation equivalent, sense, ...).
struct zcSpecialType {
  zeSpecialType eID = SPECIAL_UNDEFINED;
  std::vector<zcAttributeDesc> aDesc;
  // Supplied by the program for a document that lacks it: kept in memory and left out of what
  // is written until Select or Unselect changes it.
  bool bInMemoryOnly = false;

  bool IsSelected(const zcAttribute* attr) const;
  bool IsSelected(moID elemID, moID attrID) const;
  void Select(const zcAttribute* attr);
  void Unselect(const zcAttribute* attr);
  void Unselect(moID elemID, moID attrID);
  // True when one selected descriptor names the element; the descriptor is written to out.
  bool FindElement(const zcElement* elem, zcAttributeDesc& out) const;
};

// The structure definition.
class zcDTD {
public:
  zcDTD();
  virtual ~zcDTD();
  zcDTD(const zcDTD&) = delete;
  zcDTD& operator=(const zcDTD&) = delete;

  // Frees every element type, list, entity, reference type and label set.
  void Destroy();

  // One counter for element and attribute type IDs, one for lists and list items.
  moID AssignTypeID() { return m_nNextTypeID++; }
  moID GetNextTypeID() const { return m_nNextTypeID; }
  void SetNextTypeID(moID id) { m_nNextTypeID = id; }
  moID AssignListID() { return m_nNextListID++; }
  moID GetNextListID() const { return m_nNextListID; }
  void SetNextListID(moID id) { m_nNextListID = id; }
  // Raises the list counter past every list and item ID in use.
  void CalculateNextListID();
  // Raises the type counter past every element and attribute ID in use.
  void CalculateNextTypeID();

  unsigned GetNumElements() const { return (unsigned)m_apElements.size(); }
  zcElement* GetElement(unsigned i) { return i < m_apElements.size() ? m_apElements[i] : nullptr; }
  zcElement* GetElementByID(moID id) const;
  zcElement* FindElementByName(const wchar_t* name) const;
  bool CheckElementExists(moID id) const { return GetElementByID(id) != nullptr; }
  // Takes ownership; triggers Evt_ElementAdded. Refused (and freed) when the ID is in use.
  bool AddElement(zcElement* elem);
  // Loader form: no event; raises the type counter past the ID.
  bool AddElementLoad(zcElement* elem);
  // Removes the relations that name it and frees it; triggers Evt_ElementDeleted first.
  void DeleteElement(zcElement* elem);
  void SwopElements(int a, int b);
  // Keeps the ID lookup in step after zcElement::SetID.
  void ElementIDChanged(zcElement* elem, moID oldID);

  void AddAttrList(zcAttrList* list);
  void AddAttrListLoad(zcAttrList* list);
  unsigned GetNumLists() const { return (unsigned)m_apLists.size(); }
  zcAttrList* GetAttrList(unsigned i) { return i < m_apLists.size() ? m_apLists[i] : nullptr; }
  int GetListIndex(const zcAttrList* list) const;
  // Clears the list from every attribute type that uses it, then frees it.
  void DeleteList(zcAttrList* list);
  void SwopLists(int a, int b);
  zcAttrList* FindListByName(const wchar_t* name) const;
  zcAttrList* FindListByID(moID id) const;

  // Appends an entity (Evt_EntityChanged). False when the name is empty or in use. A name that is
  // not an XML name (the editor's new "-", "-2", ...) is kept in memory and left out of what the
  // native writer writes.
  bool AddEntity(const wchar_t* name, const wchar_t* value);
  void DeleteEntity(unsigned index);
  unsigned GetNumEntities() const { return (unsigned)m_apEntities.size(); }
  zcEntity* GetEntity(unsigned i) { return i < m_apEntities.size() ? m_apEntities[i] : nullptr; }
  const zcEntity* GetEntityByName(const wchar_t* name) const;

  int GetNumCrossRefTypes() const { return (int)m_apRefTypes.size(); }
  zcRefType* GetCrossRefTypeByIndex(unsigned i) { return i < m_apRefTypes.size() ? m_apRefTypes[i] : nullptr; }
  zcRefType* GetCrossRefTypeByID(unsigned id) const;
  zcRefType* GetCrossRefTypeByName(const wchar_t* name) const;
  void AddCrossRefType(zcRefType* type);
  unsigned AddNewRefType(const wchar_t* name);
  // Triggers Evt_RefTypePreDelete (data: ID) before removal; drops its labels.
  void DeleteCrossRefType(unsigned id);
  unsigned GetUnusedCrossRefTypeID() const;
  void SwopCrossRefTypes(int a, int b);

  int GetNumRefLabelSets() const { return (int)m_apRefLabelSets.size(); }
  zcRefLabelSet* GetRefLabelSet(int i) { return i >= 0 && i < (int)m_apRefLabelSets.size() ? m_apRefLabelSets[i] : nullptr; }
  void AddRefLabelSet(zcRefLabelSet* set);
  void DeleteRefLabelSet(int i);

private:
  moID m_nNextTypeID = FIRST_USER_TYPE_ID;
  moID m_nNextListID = 1;
  std::vector<zcElement*> m_apElements;
  std::unordered_map<moID, zcElement*> m_ElementByID;
  std::vector<zcAttrList*> m_apLists;
  std::vector<zcEntity*> m_apEntities;
  std::vector<zcRefType*> m_apRefTypes;
  std::vector<zcRefLabelSet*> m_apRefLabelSets;
};

// True for the built-in top-level element types (dictionary and section).
bool zIsSpecialElement(moID elemID);
// True for an XML name (letters, digits, '_', '-', '.', ':' ; not starting with a digit, '-' or '.').
bool zIsXMLName(const std::wstring& name);

// The text with every reference "&name;" to an entity of the definition (a name of at most 63
// characters) replaced by the entity's value, once, from left to right: a value is not expanded
// again, and references to unknown names stay as they are.
std::wstring zExpandEntities(const zcDTD* dtd, std::wstring_view text);

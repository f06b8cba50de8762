// Nodes of a document tree: element nodes with their attribute values, text, CDATA and error
// nodes.
//
// Contract:
// - A parent owns its children; deleting a node frees its subtree. Remove* calls detach without
//   freeing: the subtree keeps its IDs and may be attached elsewhere.
// - An element node holds one value per attribute type of its element type, by position
//   (GetNumAttributes equals the element's attribute count once created with defaults).
// - A node attached under a document's root is listed in the document's ID index: attaching,
//   detaching and SetID keep that index in step. A node never becomes its own ancestor.
// - Tree edits and value setters trigger no event and mark nothing dirty; callers announce.
// - Text results are never null; pointers returned by the attribute text getters stay valid until
//   the value changes (computed renderings: until the same thread's 8th next call). A long text
//   held as UTF-8 is decoded on its first such read and the decoded form kept with the value; code
//   that reads many values once (saving, export, search) takes GetAttributeDeprecatedAsString,
//   which gives a text attribute's same text as a copy and keeps nothing.
// - Readers hold the document's read lock, writers its write lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quendle/model/childarray.h"
#include "quendle/model/elementtag.h"
#include "quendle/model/modeldefs.h"

class zcDocument;
class zcDTD;
class zcElement;
class zcAttribute;
class zcAttrList;
struct zcAttributeDesc;
struct zsCompareContext;
class zcCloneContext;

// One attribute value of an element node.
//
// A text is held in one of three forms: a shared copy (short texts, quendle/model/textintern.h),
// a wide buffer of its own (lemma signs, AllocAttributeS buffers and texts that UTF-8 cannot
// carry unchanged), or UTF-8 (other long texts: a quarter of the wide size for most scripts).
// WideText decodes a UTF-8 text once, on first use, and keeps the decoded form beside it until
// the value changes; AppendText copies and keeps nothing, for code that reads many values once.
struct zcAttrValue {
  enum : uint8_t { EMPTY = 0, TEXT = 1, INT = 2, ITEM = 3, ITEMS = 4, UTF8 = 5 };
  zcAttrValue() = default;
  ~zcAttrValue() { Clear(); }
  zcAttrValue(const zcAttrValue&) = delete;
  zcAttrValue& operator=(const zcAttrValue&) = delete;
  void Clear() {
    if (m_nBits) ReleaseHeld();
  }
  void CopyFrom(const zcAttrValue& o);
  // bShare: a short text may be a shared copy, a long one is held as UTF-8 when that keeps it
  // unchanged; otherwise the text gets a wide buffer of its own.
  void SetText(const wchar_t* text, size_t len, bool bShare = true);
  // Text from UTF-16 units, decoded straight into the value (unpaired surrogates become U+FFFD;
  // the text ends at a NUL as SetText of a C string does).
  void SetTextUTF16(std::u16string_view units, bool bShare = true);
  // The same for a value of attr: shared only when texts of attr repeat enough to pay for it
  // (quendle/model/textintern.h); never for lemma signs.
  void SetTextFor(const zcAttribute* attr, const wchar_t* text, size_t len);
  void SetTextUTF16For(const zcAttribute* attr, std::u16string_view units);
  // Holds a shared copy that the caller got from zdmodel::InternText or zdmodel::HoldText, taking
  // over the caller's count (null empties the value).
  void SetSharedText(const wchar_t* shared);
  void SetInt(int v) { Clear(); Set(INT, (uint32_t)v); }
  void SetItem(int id) { Clear(); Set(ITEM, (uint32_t)id); }
  // Moves o's value here (whatever this held is cleared first) and leaves o empty; copies nothing.
  void TakeFrom(zcAttrValue& o) {
    if (&o == this) return;
    Clear();
    m_nBits = o.m_nBits;
    o.m_nBits = 0;
  }
  // A wide buffer of its own for len characters and a NUL, holding the text so far cut or padded
  // with NULs; the caller may write into it until the value changes.
  wchar_t* AllocText(size_t len);
  // The list of a multi-value list (an item becomes a list of one; another kind an empty list).
  std::vector<int>& Items();
  bool IsEmpty() const;
  uint8_t Kind() const { return (uint8_t)(m_nBits >> kKindShift); }
  bool IsText() const { return Kind() == TEXT || Kind() == UTF8; }
  // True for a text held as a copy shared with other values.
  bool IsSharedText() const { return Kind() == TEXT && !(m_nBits & kOwnBit); }
  // The number (INT) or item ID (ITEM); 0 for other kinds.
  int Int() const { return Kind() == INT || Kind() == ITEM ? (int)(uint32_t)m_nBits : 0; }
  // The list of a multi-value list (ITEMS), else null.
  std::vector<int>* ItemList() const { return Kind() == ITEMS ? static_cast<std::vector<int>*>(Pointer()) : nullptr; }
  // A text as NUL-terminated wide characters, valid until the value changes (null when the value
  // is not a text). Safe from several reading threads at once.
  const wchar_t* WideText() const;
  // A text appended to out as wide characters; keeps no decoded form. Nothing for other kinds.
  void AppendText(std::wstring& out) const;
  // The bytes of a text held as UTF-8 (Kind() == UTF8), valid until the value changes; empty for
  // other kinds and forms.
  std::string_view UTF8Text() const;
  // Bytes the value holds outside its slot for a text of its own (0 for shared copies and other
  // kinds); for statistics.
  size_t OwnTextBytes() const;

private:
  // One word: the kind in the top byte, an own-buffer flag below it, and either a number in the
  // low 32 bits or a pointer in the low 48 (user-space addresses of 64-bit Linux fit there).
  static constexpr unsigned kKindShift = 56;
  static constexpr uint64_t kOwnBit = uint64_t(1) << 55;
  static constexpr uint64_t kPointerMask = (uint64_t(1) << 48) - 1;
  void* Pointer() const { return reinterpret_cast<void*>((uintptr_t)(m_nBits & kPointerMask)); }
  void Set(uint8_t kind, uint64_t payload) { m_nBits = (uint64_t)kind << kKindShift | payload; }
  // SetText; with attr, a short text is shared only as InternTextFor decides.
  void StoreText(const wchar_t* text, size_t len, bool bShare, const zcAttribute* attr);
  void StoreTextUTF16(std::u16string_view units, bool bShare, const zcAttribute* attr);
  void SetPointer(uint8_t kind, const void* p, bool own = false);
  // Frees or lets go of what a non-empty value holds and empties it.
  void ReleaseHeld();
  uint64_t m_nBits = 0;
};
static_assert(sizeof(zcAttrValue) == 8, "a value slot is one word");

// Words of room a node gets in its own block (see zcNode::operator new).
struct zsNodeRoom {
  unsigned nWords;
};

// A node of a document tree.
//
// Layout: a node is one block of the node pool holding, before the object itself, a room of
// words: an element node's attribute value slots, a text node's length and UTF-8 bytes. What
// outgrows the room moves to a block of its own, whose address the room's first word keeps.
class zcNode {
public:
  zcNode();
  virtual ~zcNode();
  // Plain new gives one word of room, new (zsNodeRoom{n}) n words (0 to 255). A node without room
  // (built so, or on the stack or inside another object) keeps its values or text in a block of
  // their own, found through a table apart.
  static void* operator new(size_t size);
  static void* operator new(size_t size, zsNodeRoom room);
  static void operator delete(void* p, size_t size);
  static void operator delete(void* p, zsNodeRoom room);
  zcNode(const zcNode&) = delete;
  zcNode& operator=(const zcNode&) = delete;

  // ---- class and element type
  virtual int GetClassType() const;
  virtual bool IsKindOfClass(int cls) const;
  virtual std::wstring GetClassName();
  // UTF-8 element name, or the class name of a non-element node.
  virtual std::string GetName8();
  virtual std::wstring GetElementName();
  // Called by the document before the node leaves it.
  virtual void PreDeleteFromDoc() {}
  bool IsClass(int cls) const { return GetClassType() == cls; }
  bool IsElementNode() const { return ElementTag() != 0; }
  bool IsSpecialType(const std::vector<zcAttributeDesc>& descs) const;
  zcDTD* GetDTD();
  moID GetElementTypeID() const;
  zcElement* GetElement() const { return zdmodel::ElementOfTag(ElementTag()); }
  // Sets the element type; values are rebuilt (with defaults when bCreateDefaults).
  void SetElement(zcElement* elem, bool bCreateDefaults);
  // Gives every value its default (creation stamps only when not loading).
  void CreateDefaults(bool bLoading);

  // ---- identity and position
  moID GetID() const { return m_nID; }
  // Writes the ID; the document's ID index follows (a duplicate is logged, not refused).
  void SetID(moID id);
  zcNode* GetParent() const { return reinterpret_cast<zcNode*>((uintptr_t)(m_nLinks & kParentMask)); }
  // For a copy read apart from the document (a search's copy of an entry not in memory): the
  // detached node reads as a child of `parent` (GetParent, zGetNodeDoc, zGetNodeSection) without
  // being one of its children, so readers on other threads see the document unchanged. Nothing
  // is registered and the node cannot be attached anywhere; zDeleteTree frees it as before.
  // Refused (false) for a node that is attached or holds the place of a document root.
  bool SetOutsideParent(zcNode* parent);
  int GetNumChildren() const { return (int)m_apChildren.size(); }
  zcNode* GetChild(int i) const { return i >= 0 && i < (int)m_apChildren.size() ? m_apChildren[i] : nullptr; }
  // The children in order: size, indexing and iteration as a read-only vector offers them.
  const zcChildArray& GetChildren() const { return m_apChildren; }
  zcNode* GetPrevious();
  zcNode* GetNext();
  int FindIndex(const zcNode* child) const;
  int FindOurIndex() const;
  int FindOurIndexOfSameType() const;
  // How many of this node's children, in order, fit the element's permitted children read as a
  // sequence (index of the first child that does not fit; the child count when all fit).
  int FindChildElementInChildNodes(int numRelations);

  // ---- children by kind (n zero-based)
  int GetNumChildrenOfElementType(moID elemID);
  int GetNumChildrenOfClassType(int cls);
  int GetNumChildrenOfClassKind(int cls);
  bool HaveChildrenOfElementType(moID elemID) const;
  bool HaveChildrenOfClassType(int cls) const;
  bool HaveChildrenOfClassKind(int cls) const;
  zcNode* GetNthChildOfElementType(moID elemID, int n);
  zcNode* GetNthChildOfClassType(int cls, int n);
  zcNode* GetNthChildOfClassKind(int cls, int n);

  // ---- descendants (document order, this node excluded unless stated)
  int GetNumDescendants();
  int GetNumDescendantsOfElementType(moID elemID);
  int GetNumDescendantsOfClassType(int cls);
  int GetNumDescendantsOfClassKind(int cls);
  bool HasDescendantsOfElementType(moID elemID);
  bool HasDescendantsOfClassType(int cls);
  bool HasDescendantsOfClassKind(int cls);
  zcNode* GetNthDescendant(int n);
  zcNode* GetNthDescendantOfElementType(moID elemID, int n);
  zcNode* GetNthDescendantOfClassType(int cls, int n);
  zcNode* GetNthDescendantOfClassKind(int cls, int n);
  zcNode* GetNthDescendantOfSpecialType(const std::vector<zcAttributeDesc>& descs, int n);
  bool IsDescendantOf(const zcNode* ancestor) const;
  bool FindDescendant(const zcNode* node) const;
  // O(1) through the document's ID index when the node is in a document.
  zcNode* FindDescendantByID(moID id);
  zcNode* FindDescendantByMemoryAddress(intptr_t address);
  void FindDescendantsOfElementType(moID elemID, std::vector<zcNode*>& out);
  void FindDescendantsOfClassType(int cls, std::vector<zcNode*>& out);
  void FindDescendantsOfClassKind(int cls, std::vector<zcNode*>& out);
  // Appends this node, then every descendant, in document order.
  void GetAllDescendants(std::vector<zcNode*>& out);
  // Calls cb on this node and every descendant until it returns false; false when stopped.
  bool ForAllNodes(bool (*cb)(zcNode* node, void* ctx), void* ctx);

  // ---- tree edits (refused: a null node, a node that is attached elsewhere, or an ancestor)
  void AddChildLast(zcNode* child);
  // Inserts after the last child whose permitted-child position is not later; returns the index.
  int AddChildOrdered(zcNode* child);
  void InsertChild(int index, zcNode* child);
  // Replaces the child at the index (the old child is detached, not freed).
  void SetChildAt(int index, zcNode* child);
  void ReplaceChild(zcNode* oldChild, zcNode* newChild);
  bool MoveChild(int from, int to);
  // Moves this node to become the last child of newParent.
  void MoveNode(zcNode* newParent);
  int MoveNodeUp();
  int MoveNodeDown();
  // Up or down past the nearest sibling of the same element type; < 0 when nothing moved.
  int MoveUpRel();
  int MoveDownRel();
  void SwopChildren(int a, int b);
  // Stable sort of the children by the element's permitted-child order.
  void ReorderChildren();
  void ReserveSpaceForChildren(int n) { if (n > 0) m_apChildren.reserve(n); }
  virtual void RemoveChild(zcNode* child);
  virtual void RemoveNode();
  virtual void RemoveChildByIndex(unsigned index);
  // Detaches and frees every child.
  void DeleteAllChildren();

  // ---- XML text of the native vocabulary
  // bChildren: include the subtree; bIDs: write id="n"; bAttributes: write attribute values.
  virtual std::wstring GenerateXML(bool bChildren = true, bool bIDs = true, bool bAttributes = true);
  std::wstring GenerateXMLChildren(bool bIDs = true, bool bAttributes = true);
  // Replaces the children from firstChild on by the parsed content. Strict: on any problem the
  // tree is left exactly as it was and false is returned (see GetLastParseError). New nodes are
  // appended to `created` when given.
  virtual bool ParseXML(const std::wstring& xml, zcDocument* doc, int firstChild = 0,
                        std::vector<zcNode*>* created = nullptr);

  // ---- clone and compare
  // Copies this node's own content (attributes or text) from src.
  virtual void Clone(zcNode* src, zcCloneContext& ctx);
  // Clone, then copies src's subtree under this node (new nodes, new IDs in the target).
  void CloneTree(zcNode* src, zcCloneContext& ctx);
  virtual bool CompareNode(zcNode* other, zsCompareContext& ctx);
  bool CompareTree(zcNode* other, zsCompareContext& ctx);

  // ---- attribute types of the node
  unsigned GetNumAttributes() const { return m_nNumValues; }
  zcAttribute* GetAttributeDescriptor(int index) const;
  zcAttribute* GetAttrDesc(int index) const { return GetAttributeDescriptor(index); }
  int GetAttributeIndexByID(moID id) const;

  // ---- reading values (text results never null)
  const wchar_t* GetAttributeS(const zcAttribute* attr) const;
  const wchar_t* GetAttributeSByID(moID id) const;
  const wchar_t* GetAttributeSByIndex(unsigned index) const;
  const wchar_t* GetAttributeSByName(const wchar_t* name) const;
  const wchar_t* GetAttributeP(const zcAttribute* attr) const { return GetAttributeS(attr); }
  const wchar_t* GetAttributePStrValue(const zcAttribute* attr) const { return GetAttributeS(attr); }
  int GetAttributeI(const zcAttribute* attr) const;
  int GetAttributeIByID(moID id) const;
  int GetAttributeIByIndex(unsigned index) const;
  int GetAttributeIIntValue(const zcAttribute* attr) const { return GetAttributeI(attr); }
  std::wstring GetAttributeLuaStrValue(const zcAttribute* attr) const;
  // Null separator means ",".
  std::wstring GetAttributeDisplayAsString(const zcAttribute* attr, const wchar_t* sep = nullptr) const;
  std::wstring GetAttributeDisplayAsStringByIndex(unsigned index, const wchar_t* sep = nullptr) const;
  std::wstring GetAttributeRawAsString(const zcAttribute* attr, const wchar_t* sep = nullptr) const;
  std::wstring GetAttributeDeprecatedAsString(const zcAttribute* attr, const wchar_t* sep = nullptr) const;
  std::wstring GetAttributeDeprecatedAsStringByIndex(unsigned index, const wchar_t* sep = nullptr) const;
  // True for a non-empty text, a non-zero number or at least one list item.
  bool AttributeHasValue(const zcAttribute* attr) const;

  // ---- writing values (an attribute of another element type is ignored; ByID: false then)
  virtual void SetAttributeS(const zcAttribute* attr, const wchar_t* text);
  virtual bool SetAttributeSByID(moID id, const wchar_t* text);
  virtual void SetAttributeI(const zcAttribute* attr, int value);
  virtual bool SetAttributeIByID(moID id, int value);
  virtual void SetAttributeP(const zcAttribute* attr, const wchar_t* text) { SetAttributeS(attr, text); }
  virtual bool SetAttributePByID(moID id, const wchar_t* text) { return SetAttributeSByID(id, text); }
  // Display and deprecated texts: list items by text; with bCreate unknown texts become new items,
  // otherwise they are dropped and false is returned.
  bool SetAttributeDisplayByString(const zcAttribute* attr, const wchar_t* text, bool bCreate = true,
                                   const std::wstring& sep = L",");
  bool SetAttributeDeprecatedByString(const zcAttribute* attr, const wchar_t* text, bool bCreate = true,
                                      const std::wstring& sep = L",");
  // Raw text: list items by decimal ID; with bDropUnknown IDs the list lacks are dropped.
  bool SetAttributeRawByString(const zcAttribute* attr, const wchar_t* text, bool bDropUnknown = true,
                               const std::wstring& sep = L",");
  void ResetAttributeValue(int index);
  // A text buffer of len + 1 characters inside the node, valid until the value changes.
  wchar_t* AllocAttributeS(int index, unsigned len);

  // ---- list values
  unsigned GetAttributeListID(const zcAttribute* attr) const;
  unsigned GetAttributeListIDByIndex(unsigned index) const;
  // The items of a list value, read only: the node's own list when the value is held as one,
  // otherwise (unset, a single item, an attribute of another type) a per-thread copy valid
  // until the same thread's 8th next call. Never changes the node.
  const std::vector<int>& GetAttributeListN(const zcAttribute* attr) const;
  // The node's own item list of a multi-value list attribute, to change in place (an unset
  // value becomes an empty list). Null for an attribute that is not a multi-value list of
  // this node. The caller keeps the list in list order and announces the change.
  std::vector<int>* EditAttributeListN(const zcAttribute* attr);
  virtual void SetAttributeListID(const zcAttribute* attr, unsigned itemID);
  virtual void AddAttributeListID(const zcAttribute* attr, unsigned itemID);
  virtual bool HasAttributeListID(const zcAttribute* attr, unsigned itemID);
  virtual void RemoveAttributeListID(const zcAttribute* attr, unsigned itemID);
  virtual bool ToggleAttributeListID(const zcAttribute* attr, unsigned itemID);
  virtual bool ToggleAttributeListItem(const zcAttribute* attr, const wchar_t* itemText);
  // Puts a sorted multi-value list in list order; true when it changed.
  bool ReorderAttributeListItems(moID attrID);

  // ---- keeping values in step with the element type
  void AttributeAdded(const zcAttribute* attr);
  void AttributeInserted(int index, const zcAttribute* attr);
  void AttributeDeleted(int index);
  void AttributesSwopped(int a, int b);
  // Converts the stored value to the new data type. Call it while the attribute still has its
  // old type (with the new list already set); the caller sets the new type afterwards. What the
  // new type cannot hold (a text that is no whole number, texts matching no list item) is
  // dropped, never added to the list; false when something was dropped.
  bool ChangeAttributeType(int index, zeType newType, int defType, const wchar_t* defaultText);
  // Whether ChangeAttributeType to the type (with `list` for a list type) would keep the value.
  bool CanHoldAttributeValueAs(int index, zeType newType, const zcAttrList* list) const;
  void CreateDefaultAttrValue(int index, zeType type, int defType, const wchar_t* defaultText,
                              bool bLoading = false);

  // The value slot at an index (null out of range); for codecs and tests.
  const zcAttrValue* GetValueSlot(unsigned index) const { return index < m_nNumValues ? &Values()[index] : nullptr; }
  zcAttrValue* GetValueSlot(unsigned index) { return index < m_nNumValues ? &Values()[index] : nullptr; }
  // Bytes of the node's room, and of the block its values or text outgrew it into (0 when they
  // fit); for statistics.
  size_t RoomBytes() const { return m_nRoom * sizeof(zcAttrValue); }
  size_t SpillBytes() const;

  // True for the root node installed in a document.
  bool IsDocumentRoot() const { return (m_nNodeFlags & NF_DOCROOT) != 0; }
  // The document whose tree holds this node (walks to the root), or null.
  zcDocument* FindDocument() const;
  // A script holds a value of this node: its destructor reports its end (zNotifyObjectDestroyed).
  void MarkReachedByScript() { m_nNodeFlags |= NF_SCRIPTED; }

protected:
  // NF_SPILLED: the values or text are in a block of their own, whose address the room's first
  // word keeps (for a node without room: the table of such blocks).
  // NF_TEXT: the room holds a text (the node never has values).
  // NF_SCRIPTED: a script was handed the node (MarkReachedByScript).
  // The top four bits are the entry's edit flags (zcEntry), and for a text node how its text
  // fills the room.
  enum : uint8_t { NF_DOCROOT = 1, NF_SPILLED = 2, NF_TEXT = 4, NF_SCRIPTED = 8 };
  friend class zcDocument;
  char* Room() const { return const_cast<char*>(reinterpret_cast<const char*>(this)) - RoomBytes(); }
  void* SpilledBlock() const { return m_nRoom ? *reinterpret_cast<void* const*>(Room()) : SpilledBlockApart(); }
  // Records the block (null: none; the room holds the content) and sets NF_SPILLED to match.
  void SetSpilledBlock(void* p);
  void* SpilledBlockApart() const;
  zcAttrValue* Values() const {
    return (m_nNodeFlags & NF_SPILLED) ? static_cast<zcAttrValue*>(SpilledBlock()) : reinterpret_cast<zcAttrValue*>(Room());
  }
  void ResizeValues(unsigned n);
  // Gives the node n values: new value i takes old value oldOf(i) when that is a valid index,
  // else starts empty; old values not taken are freed.
  template <class F>
  void RebuildValues(unsigned n, F oldOf);
  void FreeValues();
  // Takes child into this node's list at index (clamped); no checks. Returns the index used.
  int LinkChild(int index, zcNode* child);
  // Checks before attaching: non-null, detached, not an ancestor of this node.
  bool CanAttach(const zcNode* child) const;
  void OnAttached(zcNode* child, int index);
  void OnDetached(zcNode* child);
  zcAttrValue* SlotFor(const zcAttribute* attr) const;
  // The slot a value of attr is written to. A node made before attribute types were added to
  // its element takes their slots (with their defaults) first, so the value is not lost.
  zcAttrValue* WritableSlotFor(const zcAttribute* attr);
  // Told after a child was attached or detached, and after the children were reordered.
  virtual void ChildAdded(zcNode* child, int index) {}
  virtual void ChildRemoved(zcNode* child) {}
  virtual void ChildrenReordered() {}
  // Where a child of this node probably is, found faster than by reading every child (a sorted
  // list's binary search), or -1 when there is no such way. FindIndex checks the answer and reads
  // every child when it is wrong, so a stale guess costs time, never correctness.
  virtual int GuessChildIndex(const zcNode* child) const { return -1; }

  // The element type's tag (quendle/model/elementtag.h), 0 for none.
  uint32_t ElementTag() const { return (uint32_t)((m_nLinks >> 45) & kTagHighMask) | (uint32_t)(m_nLinks & 7); }
  void SetParentLink(zcNode* parent);
  void SetElementTag(uint32_t tag) {
    m_nLinks = (m_nLinks & kParentMask) | (uint64_t)(tag >> 3) << 48 | (tag & 7);
  }

  zcChildArray m_apChildren;
  moID m_nID = 0;
  uint16_t m_nNumValues = 0;
  uint8_t m_nNodeFlags = 0;
  uint8_t m_nRoom = 0;  // words of room before the object

private:
  // One word: the parent's address (8-aligned, below 2^48: the bits 3 to 47) and the element
  // type's tag in the bits left, its low 3 bits in bits 0 to 2 and the rest in bits 48 to 63.
  static constexpr uint64_t kParentMask = ((uint64_t(1) << 48) - 1) & ~uint64_t(7);
  static constexpr uint32_t kTagHighMask = (zdmodel::kMaxElementTags - 1) & ~uint32_t(7);
  static_assert(zdmodel::kElementTagBits == 16 + 3, "a tag fills the bits a parent's address leaves");
  uint64_t m_nLinks = 0;
};
static_assert(sizeof(void*) != 8 || sizeof(zcNode) == 32, "a node object is four words");

// An element instance.
class zcElementNode : public zcNode {
public:
  zcElementNode() = default;
};

// Character data: a text node, and as zcCDATA a CDATA section. Stored as UTF-8 in the node's room
// (create it with zNewTextNode to give the room the text's size).
class zcText : public zcNode {
public:
  zcText() { m_nNodeFlags |= NF_TEXT; }
  zcText(const wchar_t* text, unsigned len);
  ~zcText() override;
  int GetClassType() const override { return NODE_TEXTNODE; }
  bool IsKindOfClass(int cls) const override { return cls == NODE_TEXTNODE || cls == NODE_NODE; }
  std::wstring GetClassName() override { return L"zcText"; }
  std::string GetName8() override { return "#text"; }
  std::wstring GetText() const;
  std::wstring GetTextStr() const { return GetText(); }
  void SetText(const wchar_t* text);
  // len counts wide characters; clamped to the text's real length.
  void SetTextWithLen(const wchar_t* text, unsigned len);
  void SetText(const std::wstring& text) { SetTextWithLen(text.c_str(), (unsigned)text.size()); }
  // From UTF-16 units as stored, copied once (unpaired surrogates become U+FFFD, the text ends at a
  // NUL as SetText does).
  void SetTextUTF16(std::u16string_view units);
  bool IsEmptyText() const { return GetUTF8().empty(); }
  void Clone(zcNode* src, zcCloneContext& ctx) override;
  bool CompareNode(zcNode* other, zsCompareContext& ctx) override;
  std::wstring GenerateXML(bool bChildren = true, bool bIDs = true, bool bAttributes = true) override;
  // Parses text with inline markup into nodes that replace this node in its parent.
  bool ParseXML(const std::wstring& xml, zcDocument* doc, int firstChild = 0,
                std::vector<zcNode*>* created = nullptr) override;

  // The text as UTF-8, valid until the text changes.
  std::string_view GetUTF8() const;
  void SetUTF8(std::string_view bytes);
};

class zcCDATA : public zcText {
public:
  zcCDATA() = default;
  int GetClassType() const override { return NODE_CDATA; }
  bool IsKindOfClass(int cls) const override { return cls == NODE_CDATA || cls == NODE_NODE; }
  std::wstring GetClassName() override { return L"zcCDATA"; }
  std::string GetName8() override { return "#cdata-section"; }
  std::wstring GenerateXML(bool bChildren = true, bool bIDs = true, bool bAttributes = true) override;
};

// Stands in a tree where a piece of text failed to read as valid structure.
class zcErrorNode : public zcNode {
public:
  zcErrorNode() = default;
  zcErrorNode(unsigned type, const std::wstring& text, const std::wstring& suggestion)
      : m_nType(type), m_sText(text), m_sSuggestion(suggestion) {}
  int GetClassType() const override { return NODE_ERROR; }
  bool IsKindOfClass(int cls) const override { return cls == NODE_ERROR || cls == NODE_NODE; }
  std::wstring GetClassName() override { return L"zcErrorNode"; }
  unsigned GetErrorType() const { return m_nType; }
  void SetErrorType(unsigned t) { m_nType = t; }
  std::wstring GetErrorText() const { return m_sText; }
  std::wstring GetErrorSuggestion() const { return m_sSuggestion; }
  void SetErrorText(const std::wstring& t) { m_sText = t; }
  void SetErrorSuggestion(const std::wstring& s) { m_sSuggestion = s; }
  // "error: <text> [<suggestion>]"
  std::wstring GetLabel() const;
  void Clone(zcNode* src, zcCloneContext& ctx) override;
  bool CompareNode(zcNode* other, zsCompareContext& ctx) override;
  std::wstring GenerateXML(bool bChildren = true, bool bIDs = true, bool bAttributes = true) override;

private:
  unsigned m_nType = PARSEERROR_UNKNOWN;
  std::wstring m_sText;
  std::wstring m_sSuggestion;
};

// The English text of a parse error code.
std::wstring zGetErrorText(unsigned type);

// Details of the last failed ParseXML on the calling thread.
struct zsParseError {
  unsigned nType = PARSEERROR_UNKNOWN;
  size_t nOffset = 0;  // wide-character offset into the parsed text
  int nLine = 1;       // 1-based
  int nColumn = 1;     // 1-based, in wide characters
  std::wstring sText;
};
const zsParseError& zGetLastParseError();

// A text node (a CDATA section with bCDATA) holding text, with room for it in its own block.
zcText* zNewTextNode(std::wstring_view text, bool bCDATA = false);
// The same from UTF-16 units as stored (unpaired surrogates become U+FFFD; the text ends at a NUL).
zcText* zNewTextNodeUTF16(std::u16string_view units, bool bCDATA = false);
zcText* zNewTextNodeUTF8(std::string_view bytes, bool bCDATA = false);

// Frees a detached subtree (no-op for null).
void zDeleteTree(zcNode* node);

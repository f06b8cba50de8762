// The dictionary node with its language sections, the entries of a section and the rows of an
// entry list.
//
// Contract:
// - A section's children are its entries, kept in the order of the section's sort method
//   (code-point order without one), then by homonym number, an entry without a number (0) after
//   its numbered homonyms; equal keys keep their order. InsertEntry, OnLemmaSignChanged and
//   ResortEntries keep that order and the sorted-order check uses the same one; AddChildLast
//   appends unsorted (for loaders, which re-sort once afterwards). A lemma sign written directly
//   that leaves its entry out of place marks the section unsorted until the next re-sort.
// - Lookups by lemma sign are O(log n) while the section is sorted; by entry ID O(1).
// - Text getters of optional attributes return null when the attribute is absent.
// - Nothing here triggers an event unless stated.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "quendle/model/dtd.h"
#include "quendle/model/node.h"

class zcDocument;
class zcLanguage;
class zcDictionary;
class zcReferences;
class zcSortMethod;
class zcSort;
class zcStrCmp;

// One dictionary entry: element 4, whose attribute 1 is the lemma sign.
class zcEntry : public zcElementNode {
public:
  zcEntry() = default;
  int GetClassType() const override { return NODE_ENTRY; }
  bool IsKindOfClass(int cls) const override { return cls == NODE_ENTRY || cls == NODE_NODE; }
  std::wstring GetClassName() override { return L"zcEntry"; }

  // Null when the entry's element has no lemma-sign attribute.
  const wchar_t* GetLemmaSign() const;
  std::wstring GetLemmaSignL() const;
  // Sets the text only; the section is told by OnLemmaSignChanged (until then a section the
  // entry is now out of place in counts as unsorted).
  void SetLemmaSign(const wchar_t* text);
  void SetAttributeS(const zcAttribute* attr, const wchar_t* text) override;

  int GetHomNum() const { return GetAttributeIByID(ATTRID_ENTRY_HOMNUM); }
  void SetHomNum(int n) { SetAttributeIByID(ATTRID_ENTRY_HOMNUM, n); }
  bool HasHomNumAttribute() const { return GetAttributeIndexByID(ATTRID_ENTRY_HOMNUM) >= 0; }
  bool IsIncomplete() const { return GetAttributeIByID(ATTRID_ENTRY_INCOMPLETE) != 0; }
  void SetIncomplete(bool b) { SetAttributeIByID(ATTRID_ENTRY_INCOMPLETE, b ? 1 : 0); }
  // Stores the number in the first frequency special field of the section, if any.
  void SetFrequency(int n);

  // Edit flags: bit 0 changed, bit 1 new (no stored record yet); bits 2 and 3 are kept, higher
  // bits are not (the flags share the node's flag byte, so that an entry needs no more room).
  bool HasChanged() const { return (GetEditFlags() & ENTRYFLAG_CHANGED) != 0; }
  bool IsNew() const { return (GetEditFlags() & ENTRYFLAG_NEW) != 0; }
  // bStamp: also stamps the entry's date-changed attributes. Marking a nested entry (a sub-entry)
  // changed marks its top-level entry changed too (unstamped), since that is what a save writes.
  void SetChanged(bool changed, bool bStamp);
  void SetNew(bool isNew, bool bStamp);
  void ClearEditedFlags() { SetEditFlags(0); }
  unsigned GetEditFlags() const { return m_nNodeFlags >> kEditFlagsShift; }
  // Turning the changed or new flag on tells the entry journal of the entry's document.
  void SetEditFlags(unsigned f) {
    const unsigned added = f & ~GetEditFlags() & (ENTRYFLAG_CHANGED | ENTRYFLAG_NEW);
    m_nNodeFlags = (uint8_t)((m_nNodeFlags & 0x0F) | ((f & 0x0F) << kEditFlagsShift));
    if (added) Flagged();
  }

  zcLanguage* GetLanguage() const;

private:
  void Stamp();
  void Flagged();
  static constexpr unsigned kEditFlagsShift = 4;
};

// An entry nested in an entry.
class zcSubentry : public zcEntry {
public:
  int GetClassType() const override { return NODE_SUBENTRY; }
  bool IsKindOfClass(int cls) const override { return cls == NODE_SUBENTRY || cls == NODE_ENTRY || cls == NODE_NODE; }
  std::wstring GetClassName() override { return L"zcSubentry"; }
};

// A language section.
class zcLanguage : public zcElementNode {
public:
  zcLanguage() = default;
  int GetClassType() const override { return NODE_SECTION; }
  bool IsKindOfClass(int cls) const override { return cls == NODE_SECTION || cls == NODE_NODE; }
  std::wstring GetClassName() override { return L"zcLanguage"; }

  // ---- comparisons by the section's sort method (negative, zero, positive)
  int CmpLemmaSigns(const zcEntry* a, const zcEntry* b);
  // The section order: lemma sign, then homonym number, 0 counting as after every number.
  // Entries of the identical lemma sign and number stand in node ID order.
  int CmpLemmaSignsAndHomNum(const zcEntry* a, const zcEntry* b);
  // The order InsertEntry places by: the section order, and among entries of the identical lemma
  // sign and number the lower node ID first (a new entry, with the highest ID, after its equals).
  int CmpLemmaSignsAndHomNumInsert(const zcEntry* a, const zcEntry* b);
  int CmpLemmaSignsSS(const wchar_t* a, const wchar_t* b);

  // ---- entries
  int GetNumEntries() const { return GetNumChildren(); }
  zcEntry* GetEntry(int index) const;
  // Inserts at the sorted place, after equal entries (among those of the identical lemma sign
  // and number by node ID); returns the index (-1 refused).
  int InsertEntry(zcEntry* entry);
  // Takes the entry out of the section (not freed).
  void RemoveLemma(zcEntry* entry);
  int FindLemmaIndex(const zcEntry* entry) const;
  bool EntryExists(const wchar_t* lemma);
  // Entries whose lemma sign equals the text exactly, in section order.
  void FindEntries(const wchar_t* lemma, std::vector<zcEntry*>& out);
  std::vector<zcEntry*> FindEntries(const wchar_t* lemma);

  // ---- many new entries at once (importers): StartAppendingEntries sorts the section if it is
  // not in order (as InsertEntry would) and returns the number of entries, `first`; the new
  // entries are then appended with AddChildLast, FindEntriesBefore(first, ...) finds among the
  // entries that were there, and PlaceAppendedEntries(first) puts every appended entry where
  // InsertEntry one at a time, in the order they were appended, would have put it, in one pass
  // (O(n + k log k) for k new entries instead of O(n k)). Until then the section may be unsorted.
  int StartAppendingEntries();
  void FindEntriesBefore(int first, const wchar_t* lemma, std::vector<zcEntry*>& out);
  void PlaceAppendedEntries(int first);
  // What an appended entry is placed by, as the code that made it knows it: the entry, its lemma
  // sign's text (equal to the entry's, valid during the call, never null), its homonym number, its
  // node ID and, when bHash is set, std::hash of the text.
  struct zsAppendedKey {
    const zcEntry* pEntry = nullptr;
    const wchar_t* pLemma = L"";
    int nHomNum = 0;
    moID nID = 0;
    bool bHash = false;
    size_t nHash = 0;
  };
  // The same, given the key of every appended entry in the order they were appended, so that no
  // new entry is read again (keys that do not name the appended entries in their order are not
  // used: each entry is then read). The result is PlaceAppendedEntries(first)'s.
  void PlaceAppendedEntries(int first, const std::vector<zsAppendedKey>& keys);
  // Entries whose lemma sign equals the text ignoring case and surrounding blanks, or starts with it.
  void FindEntriesInexact(const wchar_t* text, std::vector<zcEntry*>& out);
  void FindAllExactHomonyms(zcEntry* entry, std::vector<zcEntry*>& out);
  // The other entries of the numbered homonym group the entry stands in by its place, while its
  // lemma sign (and, after a restore, its number) may already be another: the group of its
  // neighbour numbered one below or above; when its number names none, the group of a numbered
  // neighbour of another lemma sign whose numbers are not 1..n (0 alone).
  void FindHomonymGroupByPlace(zcEntry* entry, std::vector<zcEntry*>& out);
  unsigned GetNumExactHomonyms(zcEntry* entry);
  zcEntry* FindEntryByID(moID id);

  // ---- sorting and homonyms
  // Moves the entry to its sorted place; with bFix the homonym numbers of its old and new
  // lemma groups are repaired. `affected` receives the entry and every entry whose homonym
  // number changed.
  void OnLemmaSignChanged(zcEntry* entry, std::vector<zcEntry*>& affected, bool bFix = true) {
    OnLemmaSignChanged(entry, affected, bFix, bFix);
  }
  // The same with each group on its own: bFixNew numbers the group the entry joins (the entry
  // last; else the entry keeps its number and stands among its equals by node ID), bFixOld the
  // group it left.
  void OnLemmaSignChanged(zcEntry* entry, std::vector<zcEntry*>& affected, bool bFixNew, bool bFixOld);
  // Numbers the exact homonyms of the entry 1..n in section order (0 when alone);
  // `changed` receives the entries whose number changed.
  void FixHomonymNumbers(zcEntry* entry, std::vector<zcEntry*>& changed);
  // The same for the lemma groups of `entries` (an import's), each group once; the section is put
  // in order first when it is not. Other groups are left as they are.
  void FixHomonymNumbers(const std::vector<zcEntry*>& entries, std::vector<zcEntry*>& changed);
  // Sorts every entry (stable; entries of the identical lemma sign and number by node ID). bFixHomonyms: repair all homonym numbers; bNotify: trigger
  // Evt_LemmasResorted; bRebuildRefCache: rebuild the reference cache.
  void ResortEntries(bool bFixHomonyms, bool bNotify, bool bRebuildRefCache);
  bool IsSorted() const { return m_bSorted; }
  // For a section whose entries are in order (IsSorted): puts entries of the identical lemma sign
  // and number in node ID order, as ResortEntries would, without comparing the rest again. Costs
  // nothing when no entry was added out of that order since the section was last put in order.
  void OrderEqualKeysByID();
  // The entry's lemma sign was written directly: the section counts as unsorted when the entry
  // is no longer in order with its neighbours.
  void LemmaSignWritten(zcEntry* entry);
  void SetSortMethod(zcSortMethod* method) { m_pSortMethod = method; }
  zcSortMethod* GetSectionSortMethod() const { return m_pSortMethod; }
  zcSort* GetSectionSort() const;

  // ---- reference cache: the cross-reference nodes of the section's entries
  void RebuildRefCache(bool bFull = false);
  std::vector<zcReferences*> m_apRefCache;
  bool m_bRebuildRefCache = true;

  // ---- special fields of this section
  std::vector<zcAttributeDesc> m_aTEDesc;
  zcAttributeDesc m_FreqDesc;
  std::vector<zcAttributeDesc> m_aSenseDesc;
  std::vector<zcAttributeDesc> m_aOutputLemmaSignDesc;
  std::vector<zcAttributeDesc> m_aNotesDesc;

  // ---- attributes of the section node
  const wchar_t* GetName() const;
  void SetName(const wchar_t* name) { SetAttributeSByID(ATTRID_SECTION_NAME, name); }
  int GetOptions() const { return GetAttributeIByID(ATTRID_SECTION_OPTIONS); }
  void SetOptions(int options) { SetAttributeIByID(ATTRID_SECTION_OPTIONS, options); }
  const wchar_t* GetAlphabetQuicklinks() const;
  // The same as texts, "" when absent.
  std::wstring GetNameL() const { const wchar_t* t = GetName(); return t ? t : L""; }
  std::wstring GetAlphabetQuicklinksL() const { const wchar_t* t = GetAlphabetQuicklinks(); return t ? t : L""; }
  void SetAlphabetQuicklinks(const wchar_t* text) { SetAttributeSByID(ATTRID_SECTION_QUICKLINKS, text); }
  std::wstring GetLanguageCode() const { return GetAttributeSByID(ATTRID_SECTION_LANGCODE); }
  void SetLanguageCode(const wchar_t* code) { SetAttributeSByID(ATTRID_SECTION_LANGCODE, code); }
  // The section's search and click scripts live in the attributes named "SearchScript" and
  // "ClickScript" (IDs 5 and 6 in the default structure, 9000 and 9001 when added on open).
  std::wstring GetSearchScript() const;
  const std::wstring& SetSearchScript(const std::wstring& s);
  std::wstring GetClickScript() const;
  const std::wstring& SetClickScript(const std::wstring& s);

  zcDictionary* GetDictionary() const;

private:
  // The ID of the section attribute `name`: `fixedID` when that attribute has the name, else
  // the attribute of that name, else `fixedID`.
  moID ScriptAttributeID(const wchar_t* name, moID fixedID) const;

protected:
  void ChildAdded(zcNode* child, int index) override;
  void ChildrenReordered() override;
  // In a sorted section: the entry's index among the entries whose lemma sign sorts equal to its
  // own (binary search), or -1. Otherwise the child is looked for at and next to the place found
  // last before a scan: work that moves along an unsorted section (deleting from its end, a walk
  // entry by entry) finds each place at once.
  int GuessChildIndex(const zcNode* child) const override;

private:
  zcStrCmp* Comparator() const;
  // First index whose entry does not sort before the text (binary search among the first `end`
  // entries, all of them when -1; they must be in order).
  int LowerBound(const wchar_t* lemma, int end = -1) const;
  zcSortMethod* m_pSortMethod = nullptr;
  bool m_bSorted = true;
  // While sorted: no entry was added before one of the same key and a higher node ID.
  bool m_bEqualKeysByID = true;
  // The place GuessChildIndex found last outside the binary search; readers share it.
  mutable std::atomic<int> m_nLastPlace{0};
};

// The dictionary node: metadata attributes 1..5 and the sections as children.
class zcDictionary : public zcElementNode {
public:
  zcDictionary() = default;
  int GetClassType() const override { return NODE_DICTIONARY; }
  bool IsKindOfClass(int cls) const override { return cls == NODE_DICTIONARY || cls == NODE_NODE; }
  std::wstring GetClassName() override { return L"zcDictionary"; }

  // Builds two sections (section 0 is lang1). The document must be set and have a definition.
  void Create(const std::wstring& name, const std::wstring& lang1, int opts1, const std::wstring& lang2, int opts2,
              const std::wstring& description, const std::wstring& createdBy);
  void CreateMonolingual(const std::wstring& name, const std::wstring& lang, int opts, const std::wstring& description,
                         const std::wstring& createdBy);
  // Null when the document cannot allocate a section.
  zcLanguage* AddLanguage(const std::wstring& name, int options);
  zcLanguage* InsertLanguage(const std::wstring& name, int position, int options);
  void Destroy() { DeleteAllChildren(); }

  const wchar_t* GetDatabaseName() const { return OptText(ATTRID_DICT_NAME); }
  const wchar_t* GetDescription() const { return OptText(ATTRID_DICT_DESCRIPTION); }
  const wchar_t* GetCreatedBy() const { return OptText(ATTRID_DICT_CREATEDBY); }
  const wchar_t* GetCopyright() const { return OptText(ATTRID_DICT_COPYRIGHT); }
  const wchar_t* GetURL() const { return OptText(ATTRID_DICT_URL); }
  const wchar_t* GetSoundPath() const { return OptText(ATTRID_DICT_SOUNDPATH); }
  // The same as texts, "" when absent.
  std::wstring GetDatabaseNameL() const { return OrEmpty(GetDatabaseName()); }
  std::wstring GetDescriptionL() const { return OrEmpty(GetDescription()); }
  std::wstring GetCreatedByL() const { return OrEmpty(GetCreatedBy()); }
  std::wstring GetCopyrightL() const { return OrEmpty(GetCopyright()); }
  std::wstring GetURLL() const { return OrEmpty(GetURL()); }
  std::wstring GetSoundPathL() const { return OrEmpty(GetSoundPath()); }
  void SetDatabaseName(const wchar_t* t) { SetAttributeSByID(ATTRID_DICT_NAME, t); }
  void SetDescription(const wchar_t* t) { SetAttributeSByID(ATTRID_DICT_DESCRIPTION, t); }
  void SetCreatedBy(const wchar_t* t) { SetAttributeSByID(ATTRID_DICT_CREATEDBY, t); }
  void SetCopyright(const wchar_t* t) { SetAttributeSByID(ATTRID_DICT_COPYRIGHT, t); }
  void SetURL(const wchar_t* t) { SetAttributeSByID(ATTRID_DICT_URL, t); }
  void SetSoundPath(const wchar_t* t) { SetAttributeSByID(ATTRID_DICT_SOUNDPATH, t); }

  int GetNumSections() const { return GetNumChildrenOfKind(); }
  zcNode* GetSection(int i) const { return GetLanguage(i); }
  int GetNumLanguages() const { return GetNumChildrenOfKind(); }
  zcLanguage* GetLanguage(int i) const;

  void SetDoc(zcDocument* doc) { m_pDoc = doc; }
  zcDocument* GetDoc() const { return m_pDoc; }

private:
  static std::wstring OrEmpty(const wchar_t* t) { return t ? t : L""; }
  const wchar_t* OptText(moID id) const;
  int GetNumChildrenOfKind() const;
  zcDocument* m_pDoc = nullptr;
};

// One row of an entry list: an entry, and the node and attribute whose value places it when the
// list is sorted by an attribute.
class zcSortedEntry {
public:
  zcSortedEntry() = default;
  explicit zcSortedEntry(zcEntry* entry) : m_pEntry(entry) {}
  zcSortedEntry(zcEntry* entry, const wchar_t* value);
  // A script may hold a row of an entry list: its end is reported (zNotifyObjectDestroyed).
  virtual ~zcSortedEntry();
  // The row's display text: the value of the value node's attribute, the cached value or the
  // lemma sign. False when the row has no entry.
  virtual bool GetVal(std::wstring& out);
  void SetValAttr(zcNode* node, zcAttribute* attr);
  zcAttribute* GetValAttr() const { return pValAttr; }
  zcEntry* GetEntry() const { return m_pEntry; }
  const wchar_t* GetCachedVal() const { return szCachedVal.c_str(); }

  std::wstring szCachedVal;
  unsigned idValNode = 0;
  unsigned idValAttr = 0;
  zcNode* pValNode = nullptr;
  zcAttribute* pValAttr = nullptr;

private:
  zcEntry* m_pEntry = nullptr;
};

// True when the section's frequency field is (element e, attribute a); never for element 0.
bool zIsFreqDesc(const zcLanguage* section, moID e, moID a);

// The entry as messages name it: its lemma sign, with " [n]" after it for homonym number n.
std::wstring zGetEntryFriendlyString(const zcEntry* entry);

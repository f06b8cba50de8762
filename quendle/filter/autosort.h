// Automatic sorting of nodes among their siblings: per section, the element types to keep sorted
// and the comparers (attribute values, query results) that order them.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class zcNode;
class zcAttribute;
class zcElement;
class zcStrCmp;
class zcLanguage;
class zcDocument;
class zcEntry;

// Orders two nodes of one element type; < 0, 0, > 0.
class zcNodeCmp {
public:
  virtual ~zcNodeCmp() = default;
  virtual int Compare(zcNode* a, zcNode* b) = 0;
  // The one text this comparer orders `node` by, when it orders by such a text (false: only
  // Compare tells nodes apart). Two nodes' texts compare with CompareKeys as Compare would.
  virtual bool KeyText(zcNode* node, std::wstring& text) { (void)node, (void)text; return false; }
  int CompareKeys(const std::wstring& a, const std::wstring& b) const { return CompareTexts(a, b); }

protected:
  // Texts through the section's sort (code-point order without one).
  int CompareTexts(const std::wstring& a, const std::wstring& b) const;
  zcStrCmp* m_pSort = nullptr;
};

// By the shown value of an attribute.
class zcNodeCmpAttr : public zcNodeCmp {
public:
  zcNodeCmpAttr() = default;
  zcNodeCmpAttr(zcAttribute* attr, zcStrCmp* sort) { Init(attr, sort); }
  void Init(zcAttribute* attr, zcStrCmp* sort);
  int Compare(zcNode* a, zcNode* b) override;
  bool KeyText(zcNode* node, std::wstring& text) override;

private:
  zcAttribute* m_pAttr = nullptr;
};

// By the first result of a query on each node (see zQuery).
class zcNodeCmpQuery : public zcNodeCmp {
public:
  void Init(const std::wstring& query, zcStrCmp* sort);
  int Compare(zcNode* a, zcNode* b) override;
  bool KeyText(zcNode* node, std::wstring& text) override;

private:
  std::wstring m_sQuery;
};

// The first comparer that tells the nodes apart decides; 0 when none does.
int zNodeCmpHelper(zcNode* a, zcNode* b, const std::vector<zcNodeCmp*>& cmps);

// The element types of one section kept sorted, each with its comparers in the order added
// (owned).
class zcNodeAutoSortConfig {
public:
  explicit zcNodeAutoSortConfig(zcLanguage* section) : m_pSection(section) {}
  ~zcNodeAutoSortConfig();
  zcNodeAutoSortConfig(const zcNodeAutoSortConfig&) = delete;
  zcNodeAutoSortConfig& operator=(const zcNodeAutoSortConfig&) = delete;
  void AddElementCmp(zcElement* elem, zcNodeCmp* cmp);  // takes ownership
  const std::vector<zcNodeCmp*>& GetElemNodeCmps(zcElement* elem) const;
  const std::map<zcElement*, std::vector<zcNodeCmp*>>& GetAll() const { return m_Cmps; }
  zcLanguage* GetSection() const { return m_pSection; }

private:
  zcLanguage* m_pSection;
  std::map<zcElement*, std::vector<zcNodeCmp*>> m_Cmps;
};

// The configurations of a document's sections.
class zcAutoSortManager {
public:
  // The section's configuration, made empty on first use.
  zcNodeAutoSortConfig* GetAutoSortConfig(zcLanguage* section);
  // Registers a configuration made by the caller (takes ownership; replaces an earlier one).
  void SetAutoSortConfig(zcLanguage* section, zcNodeAutoSortConfig* config);
  const std::map<zcLanguage*, std::unique_ptr<zcNodeAutoSortConfig>>& GetAll() const { return m_Configs; }

private:
  std::map<zcLanguage*, std::unique_ptr<zcNodeAutoSortConfig>> m_Configs;
};

// The automatic-sort manager kept for a document (a process-wide map keyed by the document):
// made on first use when `create`, else null when the document has none. The editor forgets a
// document's manager when the document goes (zForgetDocumentAutoSort).
zcAutoSortManager* zDocumentAutoSortManager(const zcDocument* doc, bool create);
void zForgetDocumentAutoSort(const zcDocument* doc);

// One run: the set that receives the entries changed (or, in a dry run, that would change).
class zcAutoSortContext {
public:
  void InitSortContext(std::set<zcEntry*>* entries, bool dryRun) {
    m_pEntries = entries;
    m_bDryRun = dryRun;
  }
  std::set<zcEntry*>* m_pEntries = nullptr;
  bool m_bDryRun = true;
  bool m_bMarkModified = false;     // real runs: announce each changed parent (document dirty)
  bool m_bUpdateTimestamps = false;  // real runs: stamp the changed entries' date and user fields
};

// Re-sorts, in every configured section, the nodes of every configured element type among their
// siblings (stable: equal nodes keep their order; other siblings keep their places) and adds
// every entry whose nodes change to the context's set. A dry run changes nothing. Returns the
// number of entries changed.
int zAutoResortAll(zcDocument* doc, zcAutoSortManager& manager, zcAutoSortContext& ctx);

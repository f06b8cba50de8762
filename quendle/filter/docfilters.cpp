/*
 * Judges entries by things outside their own text: the visibility of entries under a style set,
 * user records, files on disk and the answer of a Lua script. zcFilterMaskedReferences tests
 * single nodes, the others decide in Pass for the entry. Two filters carry state from one Pass to
 * the next: the last missing path, which changes the filter's text, and the script error, which
 * stops further script calls.
 */
#include "quendle/filter/docfilters.h"

#include "quendle/model/highlight.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/mask.h"
#include "quendle/model/references.h"
#include "quendle/model/user.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"

namespace {
zGUID G(const wchar_t* s) { return zStringToGUID(s); }
}  // namespace

const zGUID& zcFilterMaskVisible::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B218}");
  return g;
}
// The style set is fetched on each call, so a change of the current styles counts from the next
// entry on. Without a document nothing passes.
bool zcFilterMaskVisible::Pass(zcNode* entry, std::vector<zsHighlight>*) {
  return entry && m_pDoc && zIsVisible(entry, m_pDoc->GetCurrentStyles());
}
void zcFilterMaskVisible::GenerateHTMLTree(std::wstring& html, int depth, int& counter) {
  zAddFilterHTMLTreeLine(html, depth, counter, GetFilterString());
}

const zGUID& zcFilterMaskedReferences::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B219}");
  return g;
}
bool zcFilterMaskedReferences::NodeMatch(zcNode* node) {
  // The cast to zcReferences below relies on this test.
  if (!node->IsClass(NODE_REFERENCES)) return false;
  // An explicit style set wins over the document's current one; with neither, no node matches.
  const zcStyles* styles = m_pStyles ? m_pStyles : (m_pDoc ? m_pDoc->GetCurrentStyles() : nullptr);
  if (!styles) return false;
  auto* refs = static_cast<zcReferences*>(node);
  for (int i = 0; i < refs->GetNumRefEntries(); ++i) {
    zcEntry* target = refs->GetRefEntry(i);
    // One masked or hidden target is enough. A null target is skipped and does not count as
    // masked.
    if (target && !zIsVisible(target, styles)) return true;
  }
  return false;
}

const zGUID& zcFilterUser::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B21A}");
  return g;
}
// Looks only at the entry's own attributes and finds the field by its default type, not by its
// name. It stops at the first match, so it adds at most one highlight.
bool zcFilterUser::Pass(zcNode* entry, std::vector<zsHighlight>* highlights) {
  if (!entry || (m_nKind != ATTRDEF_USERCREATED && m_nKind != ATTRDEF_USERCHANGED)) return false;
  for (unsigned i = 0; i < entry->GetNumAttributes(); ++i) {
    zcAttribute* a = entry->GetAttributeDescriptor((int)i);
    // A field without a value is skipped, so it cannot match whatever m_nUserID is.
    if (!a || a->GetDefaultType() != m_nKind || !entry->AttributeHasValue(a)) continue;
    if ((unsigned)entry->GetAttributeI(a) == m_nUserID) {
      if (highlights) highlights->emplace_back(entry, a);
      return true;
    }
  }
  return false;
}
std::wstring zcFilterUser::GetFilterString() {
  zcUser* u = m_pUsers ? m_pUsers->FindUserByID(m_nUserID) : nullptr;
  // A user that cannot be found is shown by number, for example "Created by #12".
  std::wstring who = u ? u->GetName() : L"#" + zIntToString(m_nUserID);
  return (m_nKind == ATTRDEF_USERCREATED ? L"Created by " : L"Changed by ") + who;
}
void zcFilterUser::GenerateHTMLTree(std::wstring& html, int depth, int& counter) {
  zAddFilterHTMLTreeLine(html, depth, counter, GetFilterString());
}

const zGUID& zcFilterMissingFile::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B21B}");
  return g;
}
namespace {
// Walks the node and then its children, depth first. Without highlights it stops at the first
// missing file; with them it visits the whole subtree, so last ends up as the final missing path
// met.
bool MissingIn(zcNode* node, const std::wstring& base, std::vector<zsHighlight>* highlights, std::wstring& last) {
  bool any = false;
  for (unsigned i = 0; i < node->GetNumAttributes(); ++i) {
    zcAttribute* a = node->GetAttributeDescriptor((int)i);
    if (!a) continue;
    int def = a->GetDefaultType();
    if (def != ATTRDEF_SOUNDFILE && def != ATTRDEF_IMAGEFILE && def != ATTRDEF_VIDEOFILE) continue;
    if (!node->AttributeHasValue(a)) continue;
    std::wstring name = node->GetAttributeDeprecatedAsString(a);
    // A name starting with "/" is used as it stands, any other is looked up below base. With no
    // base the path stays empty and the next line skips the field, so an unknown folder is not
    // reported as a missing file.
    std::wstring path = !name.empty() && name[0] == L'/' ? name : (base.empty() ? L"" : zPathCombine(base, name));
    if (path.empty() || zFileExists(path)) continue;
    last = path;
    any = true;
    if (!highlights) return true;
    highlights->emplace_back(node, a);
  }
  for (zcNode* c : node->GetChildren()) {
    if (MissingIn(c, base, highlights, last)) {
      any = true;
      if (!highlights) return true;
    }
  }
  return any;
}
}  // namespace
bool zcFilterMissingFile::Pass(zcNode* entry, std::vector<zsHighlight>* highlights) {
  if (!entry) return false;
  zcDocument* doc = zGetNodeDoc(entry);
  zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
  // The base is found once per entry and handed down the recursion. When document, dictionary or
  // path is null, only names starting with "/" are checked.
  const wchar_t* base = dict ? dict->GetSoundPath() : nullptr;
  return MissingIn(entry, base ? base : L"", highlights, m_sLastMissing);
}
std::wstring zcFilterMissingFile::GetFilterString() {
  return m_sLastMissing.empty() ? L"Missing files" : L"Missing file: " + m_sLastMissing;
}
void zcFilterMissingFile::GenerateHTMLTree(std::wstring& html, int depth, int& counter) {
  // Uses fixed text, unlike GetFilterString, so the tree does not depend on which entries were
  // tested before.
  zAddFilterHTMLTreeLine(html, depth, counter, L"Missing files");
}

zcFilterLua::zcFilterLua(const std::wstring& scriptPath, bool elementQuery)
    : m_sScriptPath(scriptPath), m_bElementQuery(elementQuery) {
  // The script is read once, here; later edits to the file need a new filter object. A failed read
  // sets m_sError, which makes Pass refuse each entry.
  if (!zLoadFileIntoString(scriptPath, m_sScript)) m_sError = L"Cannot read the filter script " + scriptPath;
}
const zGUID& zcFilterLua::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B21C}");
  return g;
}
bool zcFilterLua::Ask(zcNode* node) {
  std::wstring result;
  // On a nonzero return, result holds the error text instead of the script's answer.
  if (zLuaExecuteScript(m_sScript, result, "main", {zsLuaArg::Object("zcNode", node)}) != 0) {
    m_sError = result;
    return false;
  }
  // The comparison is exact: "True" or "2" does not pass.
  return result == L"true" || result == L"1";
}
bool zcFilterLua::Pass(zcNode* entry, std::vector<zsHighlight>* highlights) {
  // Once an error is kept, later entries are turned down without running the script again.
  if (!entry || m_sScript.empty() || !m_sError.empty()) return false;
  if (!m_bElementQuery) return Ask(entry);
  std::vector<zcNode*> nodes;
  entry->GetAllDescendants(nodes);
  bool any = false;
  for (zcNode* n : nodes) {
    if (!n->IsElementNode() || !Ask(n)) continue;
    any = true;
    if (!highlights) return true;
    highlights->emplace_back(n, nullptr);
  }
  return any;
}
std::wstring zcFilterLua::GetFilterString() { return zFilenameGetNameWithoutExt(m_sScriptPath); }
void zcFilterLua::GenerateHTMLTree(std::wstring& html, int depth, int& counter) {
  zAddFilterHTMLTreeLine(html, depth, counter, GetFilterString());
}

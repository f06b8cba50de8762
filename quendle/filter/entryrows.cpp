/*
 * Ties each row to a unit node and a value node taken from an XML, TMX or XLIFF tree; the display
 * text is read from the value node at each GetVal call, not stored.
 */
#include "quendle/filter/entryrows.h"

#include "quendle/model/node.h"
#include "quendle/model/query.h"
#include "quendle/text/strings.h"

bool zcExperimentalRow::GetVal(std::wstring& out) {
  out.clear();
  if (!pValNode) return false;
  out = zQuery(pValNode, L"");
  return true;
}

zcExperimentalXML::zcExperimentalXML(zcNode* node) {
  m_pUnitNode = node;
  SetValAttr(node, nullptr);
}

bool zcExperimentalXML::GetVal(std::wstring& out) {
  if (!zcExperimentalRow::GetVal(out)) return false;
  if (out.empty()) out = pValNode->GetElementName();
  return true;
}

namespace {
std::wstring Attr(zcNode* n, const wchar_t* name) {
  const wchar_t* v = n->GetAttributeSByName(name);
  return v ? v : L"";
}
}  // namespace

// Resets both nodes first, so a failed call leaves no trace of an earlier unit. True only means
// that the node is a "tu": if no "tuv" has the language, the unit is set but the value node stays
// null and GetVal returns false.
bool zcExperimentalTMX::Init(zcNode* tu, const std::wstring& language) {
  m_pUnitNode = nullptr;
  SetValAttr(nullptr, nullptr);
  if (!tu || tu->GetElementName() != L"tu") return false;
  m_pUnitNode = tu;
  std::wstring want = zStrToLower(language);
  for (zcNode* tuv : tu->GetChildren()) {
    if (tuv->GetElementName() != L"tuv") continue;
    std::wstring lang = Attr(tuv, L"xml:lang");
    if (lang.empty()) lang = Attr(tuv, L"lang");
    if (zStrToLower(lang) != want) continue;
    for (zcNode* seg : tuv->GetChildren()) {
      if (seg->GetElementName() == L"seg") {
        SetValAttr(seg, nullptr);
        return true;
      }
    }
    // The first "tuv" in the language decides, even when it has no "seg" and a later one would.
    return true;
  }
  return true;
}

zcExperimentalXLIFF::zcExperimentalXLIFF(zcNode* source) {
  m_pUnitNode = source ? source->GetParent() : nullptr;
  SetValAttr(source, nullptr);
}

zcExperimentalXLIFFFile::zcExperimentalXLIFFFile(zcNode* file) {
  m_pUnitNode = file;
  SetValAttr(file, nullptr);
}

bool zcExperimentalXLIFFFile::GetVal(std::wstring& out) {
  out.clear();
  if (!pValNode) return false;
  out = Attr(pValNode, L"original");
  if (out.empty()) out = pValNode->GetElementName();
  return true;
}

/*
 * Runs parser rules on a single node. Both NodeMatch versions rule a node out by cheap tests first
 * and then go through Match, which keeps either the match or the error. A kept error makes them
 * refuse later nodes until it is cleared.
 */
#include "quendle/filter/parserfilter.h"

#include "quendle/model/dtd.h"
#include "quendle/model/node.h"

const zGUID& zcFilterParser::GetGUID() const {
  static const zGUID g = zStringToGUID(L"{9C1E7A42-5D3B-4E8F-A6B2-0F1E2D3C4B51}");
  return g;
}

bool zcFilterParser::Match(zcNode* node, bool anchored) {
  zsParseMatchInfo info;
  bool ok = anchored ? ParseAt(node, L"root", 0, info) : Parse(node, L"root", info);
  if (!info.sError.empty()) m_sLastError = info.sError;
  // Moved only on success, so after a failed parse m_LastMatch still describes an earlier node.
  if (ok) m_LastMatch = std::move(info);
  return ok;
}

bool zcFilterParser::NodeMatch(zcNode* node) {
  return IsPrepared() && m_sLastError.empty() && node->GetNumChildren() > 0 && Match(node, false);
}

const zGUID& zcFilterParserNode::GetGUID() const {
  static const zGUID g = zStringToGUID(L"{9C1E7A42-5D3B-4E8F-A6B2-0F1E2D3C4B52}");
  return g;
}

bool zcFilterParserNode::NodeMatch(zcNode* node) {
  // A null m_pElement is refused first, as it would equal the null element of a text node.
  if (!IsPrepared() || !m_sLastError.empty() || !m_pElement || node->GetElement() != m_pElement) return false;
  bool ok = Match(node, true);
  return m_bReportFailing ? !ok : ok;
}

std::wstring zcFilterParserNode::GetFilterString() {
  return std::wstring(m_bReportFailing ? L"Parser rules fail on " : L"Parser rules match ") +
         (m_pElement ? m_pElement->GetName() : L"?");
}

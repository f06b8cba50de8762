/*
 * Fills a match record and its group records, dropping old groups on Init and answering
 * out-of-range group requests with one shared unmatched record.
 */
#include "quendle/model/match.h"

const zcMatch& zcMatch::GetSubmatch(unsigned i) const {
  static const zcMatch none;
  return i < m_aSub.size() ? m_aSub[i] : none;
}

const std::wstring& zcMatch::Init(int pos, int len, const std::wstring& text) {
  m_nPos = pos;
  m_nLen = len;
  m_sText = text;
  m_aSub.clear();
  return text;
}

const std::wstring& zcMatch::AddSubmatch(int pos, int len, const std::wstring& text) {
  m_aSub.emplace_back(pos, len, text);
  return text;
}

// One regular-expression match: position, length, text and the matches of its groups.
#pragma once

#include <string>
#include <vector>

class zcMatch {
public:
  zcMatch() = default;
  zcMatch(int pos, int len, const std::wstring& text) : m_nPos(pos), m_nLen(len), m_sText(text) {}
  // Offsets count wide characters from the start of the searched text; negative: no match.
  int GetPos() const { return m_nPos; }
  int GetLen() const { return m_nLen; }
  const std::wstring& GetStr() const { return m_sText; }
  std::wstring GetStrW() const { return m_sText; }
  bool Matched() const { return m_nPos >= 0; }
  unsigned GetNumSubmatches() const { return (unsigned)m_aSub.size(); }
  // Index 1 is the first group. An index out of range gives an unmatched record.
  const zcMatch& GetSubmatch(unsigned i) const;
  const std::wstring& Init(int pos, int len, const std::wstring& text);
  const std::wstring& AddSubmatch(int pos, int len, const std::wstring& text);

private:
  int m_nPos = -1;
  int m_nLen = 0;
  std::wstring m_sText;
  std::vector<zcMatch> m_aSub;
};

/*
 * Turns lines of the form search->replace into compiled expressions, kept in parallel lists under
 * one index; the caller applies them by that index, one at a time, to a text.
 */
#include "editor/formats/replacementrules.h"

#include "quendle/text/format.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"

const wchar_t* const PREPROCESS_BAD_RULE_FORMAT = L"Invalid pre-process rule [%ls] should be of form search->replace";

zcReplacementRules::zcReplacementRules() = default;
zcReplacementRules::~zcReplacementRules() = default;
zcReplacementRules::zcReplacementRules(zcReplacementRules&&) noexcept = default;
zcReplacementRules& zcReplacementRules::operator=(zcReplacementRules&&) noexcept = default;

bool zcReplacementRules::Read(const std::wstring& text, const wchar_t* badLineFormat, std::wstring& error) {
  m_asSearches.clear();
  m_asReplacements.clear();
  m_apCompiled.clear();
  error.clear();
  std::vector<std::wstring> lines;
  zStrTok(text, lines, L"\r\n");
  for (const std::wstring& line : lines) {
    if (line.empty() || line[0] == L'#') continue;
    // The first arrow splits the line, so "a->b->c" replaces "a" with "b->c"; spaces around it
    // belong to the rule.
    const size_t arrow = line.find(L"->");
    if (arrow == std::wstring::npos) {
      error = zStrFormat(badLineFormat, line.c_str());
      break;
    }
    auto re = std::make_unique<zcRegEx>(line.substr(0, arrow));
    if (!re->IsValid()) {
      error = L"Invalid regexp [" + re->GetPattern() + L"]";
      break;
    }
    m_asSearches.push_back(re->GetPattern());
    m_asReplacements.push_back(line.substr(arrow + 2));
    m_apCompiled.push_back(std::move(re));
  }
  // An empty error means success; otherwise the rules read so far are dropped too.
  if (error.empty()) return true;
  m_asSearches.clear();
  m_asReplacements.clear();
  m_apCompiled.clear();
  return false;
}

bool zcReplacementRules::Apply(size_t i, std::wstring& text, std::wstring& error) const {
  // The index must be below the rule count. On failure the text stays unchanged.
  std::wstring out;
  if (!m_apCompiled[i]->Replace(text, m_asReplacements[i], out, error)) return false;
  text.swap(out);
  return true;
}

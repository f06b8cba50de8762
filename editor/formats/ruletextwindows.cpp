/*
 * Runs one pattern over one text and returns either its compile error or the stretches to mark,
 * with the engine's run-time message beside them.
 */
#include "editor/formats/ruletextwindows.h"

#include "quendle/text/regex.h"

zsRegexTesterMarks zRegexTesterMarks(const std::wstring& pattern, const std::wstring& text) {
  zsRegexTesterMarks marks;
  if (pattern.empty()) return marks;
  const zcRegEx re(pattern);
  if (!re.IsValid()) {
    marks.sError = re.GetError();
    return marks;
  }
  for (const zcMatch& m : re.SearchAll(text))
    if (m.GetLength() > 0) marks.aMatches.emplace_back(m.GetPos(), m.GetLength());
  marks.sError = re.GetLastRunError();
  return marks;
}

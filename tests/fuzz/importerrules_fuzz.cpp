// libFuzzer target: arbitrary bytes as a rule text and an input text (split at the first NUL
// byte). The text is read as a replacement rule list and every rule applied to the input; the
// same text is the segment rule that cuts the input, whose segments must follow each other
// without gaps or overlap and never be empty. The rule reader and the segmenter are compiled in
// for instrumentation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/formats/replacementrules.h"
#include "editor/formats/segmentation.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t nul = bytes.find('\0');
  const std::wstring rules = zFromUTF8(bytes.substr(0, nul));
  std::wstring input = nul == std::string_view::npos ? std::wstring() : zFromUTF8(bytes.substr(nul + 1));

  zcReplacementRules list;
  std::wstring error;
  if (list.Read(rules, PREPROCESS_BAD_RULE_FORMAT, error)) {
    if (!error.empty()) abort();
    for (size_t i = 0; i < list.GetCount() && input.size() < (1u << 16); ++i) list.Apply(i, input, error);
  } else if (error.empty() || list.GetCount() != 0) {
    abort();
  }

  const zcRegEx rule(rules);
  if (!rule.IsValid() || input.size() > (1u << 16)) return 0;
  size_t next = 0;
  const zeSegmentEnd end = zSegmentText(
      input, rule,
      [&](size_t pos, size_t length) {
        if (pos != next || length == 0 || pos + length > input.size()) abort();
        next = pos + length;
      },
      error);
  // Only white space may be left.
  if (end == zeSegmentEnd::Done && !zStrTrimmed(std::wstring_view(input).substr(next)).empty()) abort();
  return 0;
}

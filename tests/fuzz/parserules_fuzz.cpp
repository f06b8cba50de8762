// libFuzzer target: arbitrary bytes as a parse grammar and entry texts (split at NUL bytes: the
// grammar first, then one source text per entry). The grammar is run over a fresh dictionary's
// entries; it must never crash, and a run that compiled must report the entries it was given
// and no more matched characters than there were. The parse stage is compiled in for
// instrumentation. Texts are kept short: backtracking inside one pattern is the engine's and is
// not bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Shared/editing/importhelpers.h"
#include "editor/formats/importerdialogue.h"
#include "editor/formats/parserules.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"

namespace {
class CSilent : public zcImporterDialogue {
public:
  bool Ask(const std::wstring&) override { return false; }
  void Tell(const std::wstring&) override {}
  void Warn(const std::wstring&) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  std::vector<std::string_view> parts;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (size_t nul; (nul = bytes.find('\0')) != std::string_view::npos; bytes.remove_prefix(nul + 1))
    parts.push_back(bytes.substr(0, nul));
  parts.push_back(bytes);
  if (parts.size() > 9) return 0;
  for (size_t i = 1; i < parts.size(); ++i)
    if (parts[i].size() > 48) return 0;

  zcDocument doc;
  doc.CreateDoc(L"Zedra");
  doc.CreateDefaultZedraDTD();
  doc.SetupDefaultSorting();
  auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
  doc.SetDictionary(dict);
  dict->SetDoc(&doc);
  dict->Create(L"Fuzz", L"English", 0, L"French", 0, L"", L"");
  zcElement* entryElem = doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
  zcAttribute* input = zEnsureAttributeExists(&doc, entryElem, L"SourceInput");
  zcAttribute* letter = zEnsureAttributeExists(&doc, entryElem, L"SourceLetter");
  zcLanguage* section = dict->GetLanguage(0);
  for (size_t i = 1; i < parts.size(); ++i) {
    auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY, true, false));
    const std::wstring text = zFromUTF8(parts[i]);
    e->SetAttributeDisplayByString(input, text.c_str());
    e->SetAttributeDisplayByString(letter, text.substr(0, 1).c_str());
    section->AddChildLast(e);
  }
  CSilent dialogue;
  const int entries = (int)parts.size() - 1;
  const zsParseResult r = zRunParse(&doc, false, 0, 0, entries, zFromUTF8(parts[0]), dialogue);
  if (r.bRan && (r.nEntries != entries || r.nFailed > entries || r.nMatchedChars > r.nTotalChars ||
                 r.nPercent < 0 || r.nPercent > 100))
    abort();
  return 0;
}

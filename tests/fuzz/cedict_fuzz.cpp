// libFuzzer target: arbitrary bytes as the lines of a CEDICT file, each parsed into the first
// section of a dictionary with the default structure (entries, headword attributes, a sense of
// translation equivalents), and as numbered romanisation turned into tone marks. The importer
// is compiled in for instrumentation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/formats/cedictimporter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring text = zFromUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
  zPinyinFromNumbered(text);
  zcDocument doc;
  doc.CreateDoc(L"Zedra");
  doc.CreateDefaultZedraDTD();
  doc.SetupDefaultSorting();
  auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
  doc.SetDictionary(dict);
  dict->Create(L"CEDICT", L"Chinese", 0, L"English", 0, L"", L"");
  dict->GetLanguage(0)->m_aTEDesc.push_back(zcAttributeDesc(ELEMID_TE, 0));
  CImporterCEDICT io;
  io.SetDoc(&doc);
  if (!io.PrepareImport()) abort();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    io.ParseLine(text.substr(start, end - start));
    start = end + 1;
  }
  dict->GetLanguage(0)->ResortEntries(false, false, true);
  io.SetDoc(nullptr);
  return 0;
}

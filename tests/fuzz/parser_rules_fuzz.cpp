// libFuzzer target: arbitrary bytes as a parser-rules text, loaded against the shipped sample
// dictionary, prepared, and run as a filter over every entry; then the actions of the first few
// matches are applied to a copy-free part of the tree (the sample is reloaded when it was changed).
// Rules must load or fail with error texts, and every parse must end within the step limit.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "quendle/filter/parserfilter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

std::unique_ptr<zcDocument> LoadSample() {
  auto doc = std::make_unique<zcDocument>();
  doc->CreateDoc(L"Zedra");
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest r;
  r.pDoc = doc.get();
  r.pErrors = &errors;
  if (zReadNativeXMLFile(r, zFromUTF8(ZD_SOURCE_DIR "/data/samples/sample.xml")) != 0) {
    fprintf(stderr, "parser_rules_fuzz: the sample could not be read\n");
    abort();
  }
  return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<zcDocument> doc = LoadSample();
  if (size > 4096) return 0;
  std::wstring rules = zFromUTF8(std::string(reinterpret_cast<const char*>(data), size));

  zcFilterParser filter;
  zcParserRulesLoader loader(&filter);
  bool loaded = loader.LoadRulesFromMultiLineString(rules, doc.get());
  if (!loaded && loader.GetErrors().empty()) abort();  // a failure always says why
  std::vector<std::wstring> errors;
  if (!filter.PrepParseGraph(&errors)) {
    if (errors.empty()) abort();
    return 0;
  }
  zcDictionary* dict = doc->GetDictionary();
  bool changed = false;
  for (int l = 0; l < dict->GetNumLanguages(); ++l) {
    zcLanguage* lang = dict->GetLanguage(l);
    for (int i = 0; i < lang->GetNumEntries() && i < 40; ++i) {
      zcEntry* e = lang->GetEntry(i);
      if (!filter.Pass(e)) continue;
      if (i % 10 == 0 && !filter.m_Actions.empty()) {
        changed |= filter.ApplyActions(doc.get(), filter.GetLastMatch(), &errors) > 0;
        break;  // the entry list may have changed
      }
    }
  }
  if (changed) doc = LoadSample();
  return 0;
}

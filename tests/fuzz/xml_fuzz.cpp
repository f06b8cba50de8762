// libFuzzer target: arbitrary bytes as a native XML file, loaded into an empty document.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "quendle/model/document.h"
#include "quendle/xml/nativexml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zcDocument doc;
  doc.CreateDoc(L"Zedra");
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest r;
  r.pDoc = &doc;
  r.pErrors = &errors;
  zReadNativeXMLText(r, std::string_view(reinterpret_cast<const char*>(data), size));
  std::string back;
  zWriteNativeXML(&doc, back);
  return 0;
}

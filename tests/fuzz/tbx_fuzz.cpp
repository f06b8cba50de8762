// libFuzzer target: arbitrary bytes as a TBX file, loaded by the TBX driver (all languages, then
// a two-language subset with a tiny load-check interval so the orderly stop paths run), and the
// termbase written back as TBX.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/fuzz/scratchfile.h"
#include "editor/formats/tbximporter.h"
#include "quendle/export/xmlexportoptions.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/document.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/utf.h"
#include "quendle/xml/translationxml.h"

namespace {

const std::string& Scratch(const char* what) {
  static const zcFuzzScratchFile in("zd_fuzz_tbx_", ".tbx");
  static const zcFuzzScratchFile out("zd_fuzz_tbx_", "_out.tbx");
  return std::string(what) == "in" ? in.Path() : out.Path();
}

// Says stop at the second report.
class StopLater : public zcInterface {
public:
  bool ICallMethod(const char*, const std::vector<std::wstring>&) override { return ++m_nCalls < 2; }

private:
  int m_nCalls = 0;
};

uint64_t NoMemoryFigure() { return 0; }

void LoadAndWrite(const zsTBXImportSettings& settings, int checkEvery) {
  zcDocument doc;
  CTBXImporter io(settings);
  io.m_nCheckEvery = checkEvery;
  io.m_pMemoryInUse = &NoMemoryFigure;
  StopLater progress;
  io.SetInterfaceProgress(&progress);
  io.AttachDoc(&doc);
  io.OpenDatasource(zFromUTF8(Scratch("in")));
  int counter = 0;
  std::wstring status;
  if (io.LoadDictionary(counter, status) == 0)
    OutputTBX(&doc, doc.GetDictionary(), zFromUTF8(Scratch("out")), SExportOptions{}, zsXMLExportOptions{}, nullptr);
  io.DetachDoc();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fopen(Scratch("in").c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  LoadAndWrite(zsTBXImportSettings{}, 30000);
  zsTBXImportSettings subset;
  subset.bLoadAllLanguages = false;
  subset.sLanguageList = L"en, de";
  LoadAndWrite(subset, 3);
  return 0;
}

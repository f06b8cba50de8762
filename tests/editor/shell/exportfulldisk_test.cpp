// Every export writer on a disk that fills up part-way through the file: the export fails with a
// message that names the file, leaves no partial file behind and keeps the file that was there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "editor/formats/csvexport.h"
#include "editor/formats/rawxmlexport.h"
#include "editor/formats/xmlfexport.h"
#include "editor/shell/exportcommands.h"
#include "quendle/export/htmlexport.h"
#include "quendle/export/rtfexport.h"
#include "quendle/export/textexport.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/styles.h"
#include "quendle/xml/nativexml.h"
#include "quendle/xml/translationxml.h"
#include "tests/editor/shell/sampledoc_fixture.h"
#include "tests/quendle/text/file_size_limit.h"

namespace {

namespace fs = std::filesystem;

// An export into `path`: < 0 on failure, with what the user is told in `errors`.
using Export = std::function<int(zcDocument*, const std::wstring& path, std::vector<std::wstring>& errors)>;

// An export procedure run as the export command runs it.
Export Procedure(IO_EXPORTPROC proc) {
  return [proc](zcDocument* doc, const std::wstring& path, std::vector<std::wstring>& errors) {
    const zGUID guid = zStringToGUID(L"{6A0C2B1E-59A4-4F7B-9C1D-3E5F7A9B0C11}");
    zcIORegistry reg;
    reg.RegisterExporter(guid, IOFLAG_EXPORT, L"test", L"Test", proc);
    return zRunExport({&reg, guid, doc, nullptr, path, nullptr}, &errors);
  };
}

// A translation file writer, which says what failed in its error text.
Export Translation(int (*write)(zcDocument*, zcDictionary*, const std::wstring&, const SExportOptions&,
                                const zsXMLExportOptions&, std::wstring*)) {
  return [write](zcDocument* doc, const std::wstring& path, std::vector<std::wstring>& errors) {
    std::wstring error;
    const int rc = write(doc, doc->GetDictionary(), path, SExportOptions{}, zsXMLExportOptions{}, &error);
    if (!error.empty()) errors.push_back(error);
    return rc;
  };
}

struct Case {
  const char* name;
  Export run;
};

const Case kCases[] = {
    {"NativeXML", Procedure(Export_XML)},
    {"HTML", Procedure(Export_HTML)},
    {"RTF", Procedure(Export_RTF)},
    {"Text", Procedure(Export_Text)},
    {"Headwords", Procedure(Export_LemmaSigns)},
    {"Index", Procedure(Export_Index)},
    {"FormattedXML", Procedure(Export_XMLF)},
    {"RawXMLInOneFile", Procedure(zExport_RawXMLAsOneFile)},
    {"CSV",
     [](zcDocument* doc, const std::wstring& path, std::vector<std::wstring>& errors) {
       zcIORegistry reg;
       zRegisterCSVExporter(&reg, L"CSV", nullptr);
       return zRunExport({&reg, zStringToGUID(CSVEXPORTER_GUID), doc, nullptr, path, nullptr}, &errors);
     }},
    {"TBX", Translation(OutputTBX)},
    {"TMX", Translation(OutputTMX)},
    {"XLIFF", Translation(OutputXLIFF)},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> Names(const std::wstring& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(zToUTF8(folder))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Read(const std::wstring& path) {
  std::string bytes;
  zReadFileBytes(path, bytes);
  return bytes;
}

class ExportOnAFullDisk : public ::testing::TestWithParam<Case> {};

TEST_P(ExportOnAFullDisk, FailsNamingTheFileAndLeavesNothingPartial) {
  zsSampleDoc s(400);
  auto* styles = new zcStyles(L"Default");
  s.doc->AddStyleSet(styles);
  zCreateDefaultStyles(s.doc.get(), styles);
  // The full file first, for its size.
  std::vector<std::wstring> errors;
  zsTempFolder whole(std::string("whole-") + GetParam().name);
  ASSERT_GE(GetParam().run(s.doc.get(), whole / L"out.file", errors), 0) << (errors.empty() ? "" : zToUTF8(errors[0]));
  const int64_t size = zGetFileSize(whole / L"out.file");
  ASSERT_GT(size, 1);

  // Then on a disk with room for half of it: a new file, and over an earlier one.
  zsTempFolder dir(std::string("full-") + GetParam().name);
  const std::wstring fresh = dir / L"fresh.file", earlier = dir / L"earlier.file";
  const std::string previous = "the earlier file\n";
  ASSERT_TRUE(zWriteFileAtomic(earlier, previous));
  {
    FileSizeLimit full((rlim_t)size / 2);
    ASSERT_TRUE(full.IsSet());
    for (const std::wstring& target : {fresh, earlier}) {
      errors.clear();
      EXPECT_LT(GetParam().run(s.doc.get(), target, errors), 0) << zToUTF8(target);
      const bool named = std::any_of(errors.begin(), errors.end(),
                                     [&](const std::wstring& e) { return e.find(target) != std::wstring::npos; });
      EXPECT_TRUE(named) << "told: " << (errors.empty() ? "nothing" : zToUTF8(errors[0]));
    }
  }
  EXPECT_EQ(Read(earlier), previous);
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{"earlier.file"});
}

INSTANTIATE_TEST_SUITE_P(Writers, ExportOnAFullDisk, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

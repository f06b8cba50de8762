// The round trip through every format. Each fixture file (written by the outside tools of
// tests/fixtures/roundtrip/make.sh) is opened or imported by its data source, written by every
// writer that can take the result (the native file, native XML, the source's own format where
// its driver writes back, the CSV export), read again, and the two documents are compared node
// by node (zCompareDocuments). Then the outside tool reads what was written back: the same units
// and texts as it reads from the source file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/formats/cedictimporter.h"
#include "editor/formats/csvexport.h"
#include "editor/formats/csvimporter.h"
#include "editor/formats/excelimporter.h"
#include "editor/formats/tbximporter.h"
#include "editor/formats/translationimporters.h"
#include "editor/formats/xmlimporter.h"
#include "editor/shell/docstorage.h"
#include "quendle/io/exportoptions.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/doccompare.h"
#include "quendle/model/document.h"
#include "quendle/runtime/progress.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace fs = std::filesystem;

namespace {

enum class Source { NativeXML, GenericXML, TMX, XLIFF, TBX, CSV, Workbook, CEDICT, NativeFile };
enum class Target { NativeFile, NativeXML, TMX, XLIFF, TBX, CSV };

const char* SourceName(Source s) {
  switch (s) {
    case Source::NativeXML: return "native_xml";
    case Source::GenericXML: return "generic_xml";
    case Source::TMX: return "tmx";
    case Source::XLIFF: return "xliff";
    case Source::TBX: return "tbx";
    case Source::CSV: return "csv";
    case Source::Workbook: return "xlsx";
    case Source::CEDICT: return "cedict";
    case Source::NativeFile: return "zddict";
  }
  return "?";
}

const char* TargetName(Target t) {
  switch (t) {
    case Target::NativeFile: return "zddict";
    case Target::NativeXML: return "native_xml";
    case Target::TMX: return "tmx";
    case Target::XLIFF: return "xliff";
    case Target::TBX: return "tbx";
    case Target::CSV: return "csv";
  }
  return "?";
}

std::string FixturePath(const char* name) { return std::string(ZD_ROUNDTRIP_FIXTURES) + "/" + name; }

std::string Folder() {
  static const std::string dir = [] {
    const std::string d = testing::TempDir() + "zd_roundtrip_" + std::to_string(getpid());
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// The standard output of a command (argument vector quoted for the shell), and its exit status.
int RunCommand(const std::vector<std::string>& args, std::string& output) {
  std::string command;
  for (const std::string& a : args) {
    std::string q = "'";
    for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += q + "' ";
  }
  output.clear();
  FILE* p = popen((command + "2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  return pclose(p);
}

// ---- the windows of the CSV and workbook imports, answered as a user maps the columns

// The fixture's columns (headword, pronunciation, etymology, definition, example, translation).
const std::vector<std::wstring> kFixtureColumns = {L"Lemma::LemmaSign",
                                                   L"Lemma::Pronunciation",
                                                   L"Lemma::Etymology",
                                                   L"Lemma::Sense::Definition::Text",
                                                   L"Lemma::Sense::Example::Sentence",
                                                   L"Lemma::Sense::Example::Translation"};
// The columns the CSV export writes for such a document: the attributes its style set shows, in
// order (the homonym number after the headword, the example's source at the end). kExportedPicks
// names those that hold the fixture's columns, for the outside tool's reading.
const std::vector<std::wstring> kExportedColumns = {L"Lemma::LemmaSign",
                                                    L"Lemma::HomNum",
                                                    L"Lemma::Pronunciation",
                                                    L"Lemma::Etymology",
                                                    L"Lemma::Sense::Definition::Text",
                                                    L"Lemma::Sense::Example::Sentence",
                                                    L"Lemma::Sense::Example::Translation",
                                                    L"Lemma::Sense::Example::Source"};
const char* const kExportedPicks = "0,2,3,4,5,6";

class ColumnAnswers : public CSVImportUI {
public:
  ColumnAnswers(const std::vector<std::wstring>& columns, bool header) : m_Columns(columns), m_bHeader(header) {}
  bool AskSettings(zcDocument*, CSVImportSettings& s, std::wstring& separator, std::wstring& qualifier) override {
    s.bColumnMode = true;
    s.bFirstRowIsHeader = m_bHeader;
    s.aFields.clear();
    for (const std::wstring& f : m_Columns) s.aFields.push_back({f, 0});
    separator = L",";
    qualifier = L"\"";
    return true;
  }
  bool Confirm(const std::wstring&) override { return true; }
  void ShowError(const std::wstring& text) override { errors.push_back(zToUTF8(text)); }
  void ShowSummary(const std::wstring&) override {}
  std::unique_ptr<zcProgress> StartProgress(const std::wstring&) override { return nullptr; }
  std::vector<std::string> errors;

private:
  std::vector<std::wstring> m_Columns;
  bool m_bHeader;
};

// ---- opening

struct Opened {
  std::unique_ptr<zcDocument> doc;
  std::unique_ptr<zcIO> io;
  int result = -1;
  std::string errors;  // load errors and what the windows were told, one a line, the first ten
  int nErrors = 0;
  void AddError(const std::string& e) {
    if (++nErrors <= 10) errors += e + "\n";
    else if (nErrors == 11) errors += "...\n";
  }
  ~Opened() {
    if (io) {
      io->DetachDoc();
      io.reset();
    }
  }
};

// Opens the file with the driver into a new document as the frame does: the write lock held,
// the driver's open-and-load loop, the fixed additions. CSV-like drivers first prepare (their
// dialog, with the lock free), load, then report; a file the CSV export wrote has its columns and
// no header row.
void OpenWith(Opened& o, zcIO* io, const std::string& path, bool exported = false) {
  o.doc = std::make_unique<zcDocument>();
  o.doc->CreateDoc(L"");
  o.io.reset(io);
  io->AttachDoc(o.doc.get());
  auto* csv = dynamic_cast<CImporterCSV*>(io);
  if (csv) {
    auto answers = std::make_unique<ColumnAnswers>(exported ? kExportedColumns : kFixtureColumns, !exported);
    ColumnAnswers* seen = answers.get();
    csv->SetUI(std::move(answers));
    o.result = io->OpenDatasource(zFromUTF8(path));
    if (o.result > 0) o.result = io->PrepareLoad(false);
    if (o.result > 0) {
      zcDocumentWriteLock lock(o.doc.get());
      int progress = 0;
      std::wstring status;
      o.result = io->LoadDictionary(progress, status) < 0 ? -1 : 1;
    }
    if (o.result > 0) io->FinishLoad();
    for (const std::string& e : seen->errors) o.AddError(e);
  } else {
    zcDocumentWriteLock lock(o.doc.get());
    o.result = zOpenAndLoad(io, zFromUTF8(path), {});
  }
  for (int i = 0; i < io->GetNumLoadErrors(); ++i) o.AddError(zToUTF8(io->GetLoadError(i)));
  if (o.nErrors > 10) o.errors += std::to_string(o.nErrors) + " load errors\n";
  zAddFixedDocumentAdditions(o.doc.get());
}

zcIO* NewReader(Source s) {
  switch (s) {
    case Source::NativeXML: return new CXMLImporter;
    case Source::GenericXML: return new CGenericXMLImporterTest;
    case Source::TMX: return new CTMXImporter;
    case Source::XLIFF: return new CXLIFFImporter;
    case Source::TBX: return new CTBXImporter(zsTBXImportSettings{});
    case Source::CSV: return new CImporterCSV;
    case Source::Workbook: return new CImporterExcel;
    case Source::CEDICT: return new CImporterCEDICT;
    case Source::NativeFile: return new zcZedraFile;
  }
  return nullptr;
}

// The fixture each source reads; the native file is a copy of the shipped sample (the driver
// holds its file locked).
std::string SourceFile(Source s) {
  switch (s) {
    case Source::NativeXML: return FixturePath("native.xml");
    case Source::GenericXML: return FixturePath("generic.xml");
    case Source::TMX: return FixturePath("units.tmx");
    case Source::XLIFF: return FixturePath("units.xlf");
    case Source::TBX: return FixturePath("units.tbx");
    case Source::CSV: return FixturePath("words.csv");
    case Source::Workbook: return FixturePath("words.xlsx");
    case Source::CEDICT: return FixturePath("cedict.u8");
    case Source::NativeFile: {
      const std::string copy = Folder() + "/sample-source.zddict";
      fs::copy_file(fs::path(ZD_SOURCE_DIR) / "data/samples/sample.zddict", copy, fs::copy_options::overwrite_existing);
      return copy;
    }
  }
  return {};
}

// ---- writing and reading back

SExportOptions ExportEverything() {
  SExportOptions o;
  o.bIncludeIncomplete = true;
  return o;
}

// Writes the document with the target's writer; false with `error` set when it failed.
bool Write(Opened& src, Target t, const std::string& path, std::string& error) {
  zcDocument* doc = src.doc.get();
  int rc = -1;
  switch (t) {
    case Target::NativeFile: {
      zcZedraFile io;
      zeSaveLock lock = zSAVELOCK_NONE;
      rc = zRunDriverSaveAs(doc, &io, zFromUTF8(path), 5000, lock);
      for (int i = 0; i < io.GetNumSaveErrors(); ++i) error += zToUTF8(io.GetSaveError(i).first) + "\n";
      if (io.GetNumSaveErrors()) rc = -1;
      io.Close();
      io.SetDoc(nullptr);
      break;
    }
    case Target::NativeXML: {
      zsExportRequest request;
      request.sPath = zFromUTF8(path);
      std::vector<std::wstring> errors;
      request.pErrors = &errors;
      rc = Export_XML(doc, ExportEverything(), &request);
      for (const std::wstring& e : errors) error += zToUTF8(e) + "\n";
      break;
    }
    case Target::TMX:
    case Target::XLIFF:
    case Target::TBX: {
      // The document's own driver writes its format back (Save As).
      zcDocumentWriteLock lock(doc);
      rc = src.io->SaveAs(zFromUTF8(path));
      for (int i = 0; i < src.io->GetNumSaveErrors(); ++i) error += zToUTF8(src.io->GetSaveError(i).first) + "\n";
      break;
    }
    case Target::CSV: {
      zcDocumentReadLock lock(doc);
      rc = zExportSectionCSV(doc, doc->GetDictionary()->GetLanguage(0), zFromUTF8(path), ExportEverything()) ? 0 : -1;
      break;
    }
  }
  if (rc < 0 && error.empty()) error = "the writer returned " + std::to_string(rc);
  return rc >= 0 && error.empty();
}

zcIO* NewRereader(Source s, Target t) {
  switch (t) {
    case Target::NativeFile: return new zcZedraFile;
    case Target::NativeXML: return new CXMLImporter;
    case Target::TMX: return new CTMXImporter;
    case Target::XLIFF: return new CXLIFFImporter;
    case Target::TBX: return new CTBXImporter(zsTBXImportSettings{});
    case Target::CSV: return new CImporterCSV;
  }
  (void)s;
  return nullptr;
}

// Files that keep node IDs read back with them; the others are read as new nodes, compared by
// their places in the tree.
zsDocumentCompareOptions CompareOptions(Source s, Target t) {
  zsDocumentCompareOptions o;
  o.bNodeIDs = t == Target::NativeFile || t == Target::NativeXML;
  // The other readers grow the structure as the file comes, with types of their own numbering
  // (and attributes in the order the writer puts them): types are paired by name.
  o.bTypeIDs = o.bNodeIDs;
  // Native XML has no place for the document's type: it is read as a dictionary, or as a document
  // of type XML when it holds one read from XML of another vocabulary.
  o.bDocumentType = t != Target::NativeXML || s == Source::GenericXML;
  return o;
}

const char* Extension(Target t) {
  switch (t) {
    case Target::NativeFile: return ".zddict";
    case Target::NativeXML: return ".xml";
    case Target::TMX: return ".tmx";
    case Target::XLIFF: return ".xlf";
    case Target::TBX: return ".tbx";
    case Target::CSV: return ".csv";
  }
  return "";
}

// ---- what the outside tools read

// The units (or rows) the outside tool reads from a file, one a line; "kind" as units.py takes it.
std::string OutsideUnits(const std::string& kind, const std::string& path, std::string& failure,
                         const std::string& columns = "") {
  std::string out;
  std::vector<std::string> args = {"/usr/bin/python3", std::string(ZD_SOURCE_DIR) + "/tests/fixtures/roundtrip/units.py",
                                   kind, path};
  if (!columns.empty()) args.push_back(columns);
  const int rc = RunCommand(args, out);
  if (rc != 0) failure = kind + " reader failed on " + path + ":\n" + out;
  return out;
}

// The first line where two listings differ, both versions; empty when they are equal.
std::string FirstDifferentLine(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string lx, ly;
  for (int line = 1;; ++line) {
    const bool gx = static_cast<bool>(std::getline(x, lx));
    const bool gy = static_cast<bool>(std::getline(y, ly));
    if (!gx && !gy) return {};
    if (gx != gy || lx != ly)
      return "unit " + std::to_string(line) + ":\n  source:  " + (gx ? lx : "(none)") + "\n  written: " + (gy ? ly : "(none)");
  }
}

// ---- the table

struct Pair {
  Source source;
  Target target;
};

std::string PairName(const Pair& p) { return std::string(SourceName(p.source)) + "_to_" + TargetName(p.target); }

std::vector<Pair> AllPairs() {
  std::vector<Pair> out;
  for (Source s : {Source::NativeXML, Source::GenericXML, Source::TMX, Source::XLIFF, Source::TBX, Source::CSV,
                   Source::Workbook, Source::CEDICT, Source::NativeFile})
    for (Target t : {Target::NativeFile, Target::NativeXML}) out.push_back({s, t});
  out.push_back({Source::TMX, Target::TMX});
  out.push_back({Source::XLIFF, Target::XLIFF});
  out.push_back({Source::TBX, Target::TBX});
  out.push_back({Source::CSV, Target::CSV});
  out.push_back({Source::Workbook, Target::CSV});
  return out;
}

class RoundTrip : public testing::TestWithParam<Pair> {};

TEST_P(RoundTrip, WrittenAndReadBackTheDocumentIsTheSame) {
  const Pair p = GetParam();
  const std::string pair = std::string(SourceName(p.source)) + " -> " + TargetName(p.target);
  ASSERT_TRUE(fs::exists(FixturePath("done"))) << "the fixtures were not made: " << ZD_ROUNDTRIP_FIXTURES;

  Opened source;
  const std::string sourceFile = SourceFile(p.source);
  OpenWith(source, NewReader(p.source), sourceFile);
  ASSERT_GT(source.result, 0) << pair << ": " << sourceFile << " could not be read:\n" << source.errors;
  EXPECT_EQ(source.errors, "") << pair << ": load errors of " << sourceFile;
  ASSERT_TRUE(source.doc->GetDictionary()) << pair;

  const std::string written = Folder() + "/" + PairName(p) + Extension(p.target);
  std::string error;
  ASSERT_TRUE(Write(source, p.target, written, error)) << pair << ": writing " << written << " failed:\n" << error;

  Opened back;
  OpenWith(back, NewRereader(p.source, p.target), written, p.target == Target::CSV);
  ASSERT_GT(back.result, 0) << pair << ": " << written << " could not be read back:\n" << back.errors;
  EXPECT_EQ(back.errors, "") << pair << ": load errors of " << written;

  const std::vector<zsDocumentDifference> differences =
      zCompareDocuments(source.doc.get(), back.doc.get(), CompareOptions(p.source, p.target));
  EXPECT_TRUE(differences.empty()) << pair << ": the document read back differs from the one written:\n"
                                   << zFormatDocumentDifferences(differences, SourceName(p.source), "reread");

  // What the outside tool reads from the written file.
  std::string failure;
  switch (p.target) {
    case Target::NativeFile:
      break;
    case Target::NativeXML: {
      std::string out;
      EXPECT_EQ(RunCommand({"xmllint", "--noout", "--nonet", written}, out), 0) << pair << ": xmllint:\n" << out;
      break;
    }
    case Target::TMX:
    case Target::XLIFF:
    case Target::TBX:
    case Target::CSV: {
      const std::string kind = p.target == Target::TMX     ? "tmx"
                               : p.target == Target::XLIFF ? "xliff"
                               : p.target == Target::TBX   ? "tbx"
                                                           : "csv";
      const std::string fromSource =
          OutsideUnits(p.source == Source::Workbook ? "xlsx" : p.source == Source::CSV ? "csv-with-header" : kind,
                       sourceFile, failure);
      const std::string fromWritten = OutsideUnits(kind, written, failure, p.target == Target::CSV ? kExportedPicks : "");
      ASSERT_EQ(failure, "") << pair;
      EXPECT_FALSE(fromSource.empty()) << pair;
      const std::string diff = FirstDifferentLine(fromSource, fromWritten);
      EXPECT_EQ(diff, "") << pair << ": the outside tool reads other units from " << written << " than from "
                          << sourceFile;
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, testing::ValuesIn(AllPairs()),
                         [](const testing::TestParamInfo<Pair>& info) { return PairName(info.param); });

}  // namespace

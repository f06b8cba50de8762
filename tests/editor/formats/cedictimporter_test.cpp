// The CEDICT import driver: tone marks, the line format, load, merge and refused files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Shared/stresstest/consistency.h"
#include "editor/formats/cedictimporter.h"
#include "editor/formats/xmlimporter.h"
#include "quendle/base/globals.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/styles.h"
#include "quendle/model/structurebuild.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/guid.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

// Feeds CEDICT text to the importer and checks what arrives in the document. Write puts the bytes
// into a file, a Loaded holds the document and importer of one run, and Entry, Attr and Glosses
// read the result back. A run goes in a fixed order: SetDoc, OpenDatasource, then LoadDictionary
// for a document without a dictionary or LoadMerge for one that has it, and CollectErrors last.
// MakeDictionary prepares the target of a merge. The template for new documents is looked up under
// the global g_sDataPath, which DataFolder changes for the length of one test.
struct PinyinCase {
  const wchar_t* numbered;
  const wchar_t* marked;
};

class Pinyin : public testing::TestWithParam<PinyinCase> {};

TEST_P(Pinyin, MarksTheTone) { EXPECT_EQ(zPinyinFromNumbered(GetParam().numbered), GetParam().marked); }

// The cases fix which vowel takes the mark: in "gui4" and "jiu3" it is the second one, in "dou1"
// the o, in "xue2" the e. Tone 5 and syllables without a vowel, such as "r5", only lose their
// digit. In "yi1 , er4" the comma counts as a syllable without a digit and vanishes, so the blanks
// on both sides of it remain and the result has two in a row.
INSTANTIATE_TEST_SUITE_P(
    Syllables, Pinyin,
    testing::Values(PinyinCase{L"ni3 hao3", L"n\u01D0 h\u01CEo"}, PinyinCase{L"Bei3 jing1", L"B\u011Bi j\u012Bng"},
                    PinyinCase{L"jiu3", L"ji\u01D4"}, PinyinCase{L"gui4", L"gu\u00EC"},
                    PinyinCase{L"dou1", L"d\u014Du"}, PinyinCase{L"xue2", L"xu\u00E9"}, PinyinCase{L"ma5", L"ma"},
                    PinyinCase{L"r5 m2", L"r m"},
                    // u: is u with diaeresis, which takes the mark alone or passes it on.
                    PinyinCase{L"nu:3", L"n\u01DA"}, PinyinCase{L"lu:e4", L"l\u00FC\u00E8"},
                    PinyinCase{L"Lu:4", L"L\u01DC"},
                    // Capitals count and are marked in capitals.
                    PinyinCase{L"A1", L"\u0100"}, PinyinCase{L"Ao4", L"\u00C0o"}, PinyinCase{L"Ou1 zhou1", L"\u014Cu zh\u014Du"},
                    // Without a tone digit the syllable is left out, its blank kept.
                    PinyinCase{L"yi1 , er4", L"y\u012B  \u00E8r"}, PinyinCase{L"xx", L""},
                    PinyinCase{L"", L""}));

// Binary mode keeps line ends and invalid UTF-8 exactly as the test wrote them. The stream is a
// temporary that is destroyed at the end of its statement, so the file is flushed and closed
// before the caller gets the path. A second call with the same name replaces the file.
std::wstring Write(const std::string& name, const std::string& bytes) {
  std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return zFromUTF8(path);
}

// A CC-CEDICT-format file: comments, u: syllables, capitals, a line without brackets, an empty
// gloss and no final line break.
const char* const kFixture =
    "# CC-CEDICT\n"
    "#! version=1\n"
    "\n"
    "\xE4\xBD\xA0\xE5\xA5\xBD \xE4\xBD\xA0\xE5\xA5\xBD [ni3 hao3] /hello/hi/\n"
    "\xE5\xA5\xB3 \xE5\xA5\xB3 [nu:3] /female/woman/\n"
    "\xE5\x8C\x97\xE4\xBA\xAC \xE5\x8C\x97\xE4\xBA\xAC [Bei3 jing1] /Beijing, capital of China/\n"
    "\xE7\x95\xA5 \xE7\x95\xA5 [lu:e4] /a//b/\n"
    "nobrackets here\n"
    "justoneword\n"
    "\xE5\xA5\xA7 \xE5\xA5\xA5 [Ao4] /Austria (abbr.)/";

// The document is declared before the importer, so it is destroyed after it: the importer never
// outlives the document it was given through SetDoc.
struct Loaded {
  zcDocument doc;
  CImporterCEDICT io;
  int rc = 0;
  std::string errors;
  // The first section is the one the importer fills. The result is null as long as the document
  // has no dictionary, for example after a refused load.
  zcLanguage* Section() { return doc.GetDictionary() ? doc.GetDictionary()->GetLanguage(0) : nullptr; }
  // Returns the first entry in section order with this headword, or null. Where several entries
  // share a headword the others cannot be reached this way, so the homonym tests search the
  // section themselves.
  zcEntry* Entry(const wchar_t* simplified) {
    zcLanguage* s = Section();
    for (int i = 0; s && i < s->GetNumEntries(); ++i)
      if (std::wstring(s->GetEntry(i)->GetLemmaSign()) == simplified) return s->GetEntry(i);
    return nullptr;
  }
  // Appends to the string, one message per line, so it is called once after a run; a second call
  // would repeat the messages.
  void CollectErrors() {
    for (int i = 0; i < io.GetNumLoadErrors(); ++i) errors += zToUTF8(io.GetLoadError(i)) + "\n";
  }
};

// A null entry and a missing attribute both give an empty string. A comparison with L"" therefore
// does not prove that the entry exists; that has to be asserted separately.
std::wstring Attr(zcEntry* e, const wchar_t* name) {
  const wchar_t* v = e ? e->GetAttributeSByName(name) : nullptr;
  return v ? v : L"";
}

// Looks at the first sense only and gives one string for each of its children, joined from the
// text nodes directly below that child. A child without text still adds an empty string, so the
// size counts the children. No entry or no sense gives an empty list.
std::vector<std::wstring> Glosses(zcEntry* e) {
  std::vector<std::wstring> out;
  zcNode* sense = e ? e->GetNthChildOfElementType(ELEMID_SENSE, 0) : nullptr;
  for (int i = 0; sense && i < sense->GetNumChildren(); ++i) {
    zcNode* te = sense->GetChild(i);
    std::wstring t;
    for (int k = 0; k < te->GetNumChildren(); ++k)
      if (te->GetChild(k)->GetClassType() == NODE_TEXTNODE) t += static_cast<zcText*>(te->GetChild(k))->GetText();
    out.push_back(t);
  }
  return out;
}

TEST(CEDICTImporter, LoadsAFileIntoANewBilingualDictionary) {
  Loaded l;
  l.io.SetDoc(&l.doc);
  l.io.OpenDatasource(Write("fixture.u8", kFixture));
  int progress = 0;
  std::wstring status;
  l.rc = l.io.LoadDictionary(progress, status);
  l.CollectErrors();
  ASSERT_EQ(l.rc, 0) << l.errors;
  zcDictionary* d = l.doc.GetDictionary();
  ASSERT_TRUE(d);
  ASSERT_EQ(d->GetNumLanguages(), 2);
  EXPECT_STREQ(d->GetLanguage(0)->GetName(), L"Chinese");
  EXPECT_STREQ(d->GetLanguage(1)->GetName(), L"English");
  // Six entry lines, the last without a line break; the comment lines pass silently and
  // "justoneword" is named.
  EXPECT_EQ(l.Section()->GetNumEntries(), 6);
  EXPECT_EQ(l.errors, "Line 9 is not a CEDICT entry and was not imported: justoneword\n");

  zcElement* entry = l.doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
  // The headword attribute keeps its fixed ID and only its name changes. Code that must find it in
  // any document has to look it up by ID, since "LemmaSign" no longer leads to it here.
  EXPECT_EQ(entry->FindAttributeByName(L"Simplified")->GetID(), (moID)ATTRID_ENTRY_LEMMASIGN);
  EXPECT_FALSE(entry->FindAttributeByName(L"LemmaSign"));

  zcEntry* nihao = l.Entry(L"\u4F60\u597D");
  ASSERT_TRUE(nihao);
  EXPECT_EQ(Attr(nihao, L"Pinyin"), L"n\u01D0 h\u01CEo");
  EXPECT_EQ(Attr(nihao, L"PinyinNum"), L"ni3 hao3");
  EXPECT_EQ(Attr(nihao, L"Traditional"), L"\u4F60\u597D");
  EXPECT_EQ(Glosses(nihao), (std::vector<std::wstring>{L"hello", L"hi"}));
  EXPECT_EQ(Attr(l.Entry(L"\u5973"), L"Pinyin"), L"n\u01DA");
  EXPECT_EQ(Glosses(l.Entry(L"\u5317\u4EAC")), (std::vector<std::wstring>{L"Beijing, capital of China"}));
  // The line has "/a//b/": the empty gloss between the two slashes makes no child, so there are
  // two glosses and not three.
  EXPECT_EQ(Glosses(l.Entry(L"\u7565")), (std::vector<std::wstring>{L"a", L"b"}));
  zcEntry* austria = l.Entry(L"\u5965");
  ASSERT_TRUE(austria) << "the last line, without a final line break";
  EXPECT_EQ(Attr(austria, L"Traditional"), L"\u5967");
  EXPECT_EQ(Attr(austria, L"Pinyin"), L"\u00C0o");
  // In "nobrackets here" the first word is the traditional form and the second the simplified one,
  // so the entry is found under "here".
  zcEntry* nobrackets = l.Entry(L"here");
  ASSERT_TRUE(nobrackets);
  EXPECT_EQ(Attr(nobrackets, L"Pinyin"), L"");
  EXPECT_TRUE(Glosses(nobrackets).empty());
  // The section is in order.
  for (int i = 1; i < l.Section()->GetNumEntries(); ++i)
    EXPECT_LE(std::wstring(l.Section()->GetEntry(i - 1)->GetLemmaSign()), std::wstring(l.Section()->GetEntry(i)->GetLemmaSign()));
}

// The program's data folder, pointed elsewhere for one test.
struct DataFolder {
  // The initializer runs before the constructor's body, so this holds the previous path when the
  // body overwrites the global.
  std::wstring old = g_sDataPath;
  explicit DataFolder(const std::wstring& path) { g_sDataPath = path; }
  // Runs on every way out of the scope, also when a failed ASSERT returns early, so that the
  // changed path cannot reach later tests.
  ~DataFolder() { g_sDataPath = old; }
};

// The data folder of the source tree, which holds Templates/Bilingual.zddtd as shipped.
std::wstring SourceData() { return zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data"); }

std::wstring XMLLang(zcLanguage* section) {
  const wchar_t* v = section ? section->GetAttributeSByName(L"xml:lang") : nullptr;
  return v ? v : L"";
}

// The published file's shape: its comment block, then entries in its order (not sorted), with
// headwords that several lines share, a character outside the BMP, u: syllables and a line with
// many glosses.
std::string PublishedFile(int glosses) {
  std::string text =
      "# CC-CEDICT\n"
      "# Community maintained free Chinese-English dictionary.\n"
      "#\n"
      "# License:\n"
      "# Creative Commons Attribution-ShareAlike 4.0 International License\n"
      "# https://creativecommons.org/licenses/by-sa/4.0/\n"
      "#\n"
      "#! version=1\n"
      "#! subversion=0\n"
      "#! format=ts\n"
      "#! charset=UTF-8\n"
      "#! entries=9\n"
      "#! date=2024-01-01T00:00:00Z\n"
      "#! time=1704067200\n"
      "\xE8\xA1\x8C \xE8\xA1\x8C [xing2] /to walk/to go/\n"
      "\xE4\xBA\x86 \xE4\xBA\x86 [le5] /(completed action marker)/\n"
      "\xE8\xA1\x8C \xE8\xA1\x8C [hang2] /row/line/\n"
      "\xF0\xA0\x80\x80 \xF0\xA0\x80\x80 [qiu1] /variant of hill/\n"
      "\xE5\xA5\xB3 \xE5\xA5\xB3 [nu:3] /female/\n"
      "\xE7\xB6\xA0 \xE7\xBB\xBF [lu:4] /green/\n"
      "\xE4\xBA\x86 \xE4\xBA\x86 [liao3] /to finish/\n"
      "\xE8\xA1\x8C \xE8\xA1\x8C [heng2] /behaviour/\n"
      "\xE6\x89\x93 \xE6\x89\x93 [da3] /";
  // The text so far ends in an open "[da3] /", and each round adds a gloss with its closing slash:
  // for 2 the line ends in "/sense 1/sense 2/".
  for (int i = 1; i <= glosses; ++i) text += "sense " + std::to_string(i) + "/";
  return text + "\n";
}

TEST(CEDICTImporter, APublishedFileArrivesWholeLikeANewDocument) {
  // Set before the load, because that is when the importer reads the template for the new
  // document.
  DataFolder data(SourceData());
  constexpr int kGlosses = 300;
  Loaded l;
  l.io.SetDoc(&l.doc);
  l.io.OpenDatasource(Write("published.u8", PublishedFile(kGlosses)));
  int progress = 0;
  std::wstring status;
  l.rc = l.io.LoadDictionary(progress, status);
  l.CollectErrors();
  ASSERT_EQ(l.rc, 0) << l.errors;
  // The file's own comment block is no error.
  EXPECT_EQ(l.errors, "");
  // Three lines for the first headword, two for the second and one each for the other four: 3 + 2
  // + 4 = 9. Lines that share a headword must not be folded into one entry.
  ASSERT_EQ(l.Section()->GetNumEntries(), 9);
  zcDictionary* d = l.doc.GetDictionary();
  EXPECT_EQ(XMLLang(d->GetLanguage(0)), L"zh");
  EXPECT_EQ(XMLLang(d->GetLanguage(1)), L"en");

  // Same headword: 1..n in file order; a headword alone keeps 0; the homonym check agrees.
  struct Hom {
    const wchar_t* simplified;
    const wchar_t* pinyinNum;
    int number;
  };
  // The numbers follow the file and not the romanisation: xing2 stands first in the file and gets
  // 1, although hang2 and heng2 would come before it in the alphabet.
  const Hom homs[] = {{L"\u884C", L"xing2", 1}, {L"\u884C", L"hang2", 2}, {L"\u884C", L"heng2", 3},
                      {L"\u4E86", L"le5", 1},   {L"\u4E86", L"liao3", 2}, {L"\u5973", L"nu:3", 0}};
  for (const Hom& h : homs) {
    zcEntry* found = nullptr;
    // Entry() would give only the first of the entries that share a headword, so the search goes
    // by headword and PinyinNum together.
    for (int i = 0; i < l.Section()->GetNumEntries(); ++i)
      if (zcEntry* e = l.Section()->GetEntry(i); e->GetLemmaSign() == std::wstring(h.simplified) && Attr(e, L"PinyinNum") == h.pinyinNum)
        found = e;
    ASSERT_TRUE(found) << zToUTF8(h.pinyinNum);
    EXPECT_EQ(found->GetHomNum(), h.number) << zToUTF8(h.pinyinNum);
  }
  zsConsistencyReport report;
  zCheckHomonymNumbers(&l.doc, report);
  EXPECT_TRUE(report.Ok()) << (report.aFailures.empty() ? "" : report.aFailures[0]);

  // The four bytes F0 A0 80 80 in the file are the single character U+20000. It must arrive whole
  // in both headword attributes and not be cut into halves or replaced.
  zcEntry* outside = l.Entry(L"\U00020000");
  ASSERT_TRUE(outside) << "the headword outside the BMP";
  EXPECT_EQ(Attr(outside, L"Traditional"), L"\U00020000");
  EXPECT_EQ(Attr(outside, L"Pinyin"), L"qi\u016B");
  EXPECT_EQ(Attr(l.Entry(L"\u5973"), L"Pinyin"), L"n\u01DA");
  EXPECT_EQ(Attr(l.Entry(L"\u7EFF"), L"Pinyin"), L"l\u01DC");
  EXPECT_EQ(Attr(l.Entry(L"\u7EFF"), L"Traditional"), L"\u7DA0");
  const std::vector<std::wstring> many = Glosses(l.Entry(L"\u6253"));
  ASSERT_EQ(many.size(), (size_t)kGlosses);
  EXPECT_EQ(many.front(), L"sense 1");
  EXPECT_EQ(many.back(), L"sense " + std::to_wstring(kGlosses));

  // The style sets of a new document from the shipped template, the headword styled as there,
  // and every CEDICT attribute with a style and a place in the output order of each set.
  zcDocument shipped;
  // A second document reads the same template directly and serves as the yardstick. The expected
  // sets and styles are thus not written into the test, which keeps holding when the template
  // changes.
  shipped.CreateDoc(L"Zedra");
  std::vector<std::wstring> readErrors;
  ASSERT_TRUE(zReadStructureFile(&shipped, SourceData() + L"/Templates/Bilingual.zddtd", &readErrors));
  // The counts have to agree before the loop, which uses one index for the sets of both documents.
  ASSERT_EQ(l.doc.GetNumStyleSets(), shipped.GetNumStyleSets());
  ASSERT_GT(l.doc.GetNumStyleSets(), 0u);
  zcElement* entry = l.doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
  zcElement* shippedEntry = shipped.GetDTD()->GetElementByID(ELEMID_ENTRY);
  for (unsigned i = 0; i < l.doc.GetNumStyleSets(); ++i) {
    zcStyles* set = l.doc.GetStyleSet(i);
    EXPECT_EQ(std::wstring(set->GetName()), std::wstring(shipped.GetStyleSet(i)->GetName()));
    // Found by ID, because the attribute has been renamed in the import. Each style set is asked
    // with the element and attribute of its own document.
    const zcStyleAttribute* headword = set->FindAttributeStyle(entry, entry->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN));
    const zcStyleAttribute* shippedHeadword =
        shipped.GetStyleSet(i)->FindAttributeStyle(shippedEntry, shippedEntry->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN));
    ASSERT_TRUE(headword && shippedHeadword);
    EXPECT_EQ(headword->nB, shippedHeadword->nB);
    EXPECT_EQ(headword->sColourF, shippedHeadword->sColourF);
    for (const wchar_t* name : {L"Simplified", L"Traditional", L"Pinyin", L"PinyinNum"}) {
      zcAttribute* a = entry->FindAttributeByName(name);
      ASSERT_TRUE(a) << zToUTF8(name);
      EXPECT_TRUE(set->FindAttributeStyle(entry, a)) << zToUTF8(name);
      // A set may have no output order, or none for entries; the pointer then stays null and the
      // expectation fails with the attribute's name instead of crashing.
      zcElementOrderItems* order = set->GetOrder() ? set->GetOrder()->GetOrderElement(entry) : nullptr;
      EXPECT_TRUE(order && order->FindIndexAttribute(a->GetID()) >= 0) << zToUTF8(name);
    }
  }
}

// Without the shipped template, or with a damaged one, a new document still gets a style set
// made from its structure, and its sections their language codes.
TEST(CEDICTImporter, WithoutTheTemplateTheDefaultStructureIsStyled) {
  // The shipped template cut inside its style set: read in part, then refused.
  std::ifstream in(std::string(ZD_SOURCE_DIR) + "/data/Templates/Bilingual.zddtd", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The code below keeps the first 10 bytes as they are, replaces the next 4, which hold the
  // body's length, and cuts the body that starts at byte 14. The file must therefore be longer
  // than 14 bytes.
  ASSERT_GT(bytes.size(), 14u);
  std::string body = bytes.substr(14);
  ASSERT_NE(body.find("<styleset"), std::string::npos);
  body.resize(body.find("<styleset") + 300);
  // The length of the shortened body, lowest byte first: 1000 bytes, or 0x3E8, would give E8 03 00
  // 00. With a matching length the reader gets as far as the cut in the text and is not stopped by
  // a wrong size.
  std::string length(4, '\0');
  for (int i = 0; i < 4; ++i) length[(size_t)i] = char((body.size() >> (8 * i)) & 0xFF);
  const std::filesystem::path damaged = std::filesystem::path(testing::TempDir()) / "cedict_damaged_data";
  std::filesystem::create_directories(damaged / "Templates");
  std::ofstream(damaged / "Templates" / "Bilingual.zddtd", std::ios::binary) << bytes.substr(0, 10) + length + body;
  // Three ways of having no usable template: each must still end in a successful load with the
  // same result.
  for (const std::wstring& folder : {std::wstring(), std::wstring(L"/nonexistent/data"), damaged.wstring()}) {
    SCOPED_TRACE(zToUTF8(folder));
    DataFolder data(folder);
    Loaded l;
    l.io.SetDoc(&l.doc);
    l.io.OpenDatasource(Write("plain.u8", kFixture));
    int progress = 0;
    std::wstring status;
    ASSERT_EQ(l.io.LoadDictionary(progress, status), 0);
    EXPECT_EQ(l.Section()->GetNumEntries(), 6);
    // Exactly one set: whatever was read from the damaged template before the cut must not remain
    // beside the default one.
    ASSERT_EQ(l.doc.GetNumStyleSets(), 1u);
    zcElement* entry = l.doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
    EXPECT_TRUE(l.doc.GetStyleSet(0)->FindAttributeStyle(entry, entry->FindAttributeByName(L"Pinyin")));
    EXPECT_EQ(XMLLang(l.doc.GetDictionary()->GetLanguage(0)), L"zh");
  }
}

TEST(CEDICTImporter, LinesThatDoNotFitAreNamedAndNotImported) {
  const std::string text =
      "# a comment\n"
      "\xE4\xBD\xA0\xE5\xA5\xBD \xE4\xBD\xA0\xE5\xA5\xBD [ni3 hao3] /hello/\n"
      "justoneword\n"
      "\xE7\x94\xB2 \xE4\xB9\x99 stray text [jia3] /a/\n"
      "\xE7\x94\xB2  [jia3] /two blanks/\n"
      "\xE4\xB8\x99 \xE4\xB8\x99 [bing3 /no closing bracket/\n"
      "nobrackets here\n"
      "\xE4\xB8\x81 \xE4\xB8\x81 [ding1] /d/\n";
  Loaded l;
  l.io.SetDoc(&l.doc);
  l.io.OpenDatasource(Write("malformed.u8", text));
  int progress = 0;
  std::wstring status;
  l.rc = l.io.LoadDictionary(progress, status);
  l.CollectErrors();
  ASSERT_EQ(l.rc, 0) << l.errors;
  EXPECT_EQ(l.errors,
            "Line 3 is not a CEDICT entry and was not imported: justoneword\n"
            "Line 4 is not a CEDICT entry and was not imported: \xE7\x94\xB2 \xE4\xB9\x99 stray text [jia3] /a/\n"
            "Line 5 is not a CEDICT entry and was not imported: \xE7\x94\xB2  [jia3] /two blanks/\n"
            "Line 6 is not a CEDICT entry and was not imported: \xE4\xB8\x99 \xE4\xB8\x99 [bing3 /no closing bracket/\n");
  // The lines around them arrive; a line of two headwords alone is an entry without romanisation.
  EXPECT_EQ(l.Section()->GetNumEntries(), 3);
  EXPECT_TRUE(l.Entry(L"\u4F60\u597D"));
  EXPECT_TRUE(l.Entry(L"here"));
  EXPECT_TRUE(l.Entry(L"\u4E01"));

  // Many such lines: the first ones named, the others counted.
  std::string bad;
  for (int i = 0; i < 25; ++i) bad += "word" + std::to_string(i) + "\n";
  Loaded many;
  many.io.SetDoc(&many.doc);
  many.io.OpenDatasource(Write("manybad.u8", bad + "\xE4\xB8\x81 \xE4\xB8\x81 [ding1] /d/\n"));
  ASSERT_EQ(many.io.LoadDictionary(progress, status), 0);
  many.CollectErrors();
  EXPECT_EQ(many.io.GetNumLoadErrors(), 21);
  EXPECT_NE(many.errors.find("Line 20 is not a CEDICT entry and was not imported: word19\n"), std::string::npos);
  EXPECT_EQ(many.errors.find("word20"), std::string::npos);
  EXPECT_NE(many.errors.find("5 more lines are not CEDICT entries"), std::string::npos) << many.errors;
  EXPECT_EQ(many.Section()->GetNumEntries(), 1);
}

// A document with the default structure; its first section without a translation-equivalent
// descriptor unless asked.
void MakeDictionary(zcDocument& doc, bool teDescriptor) {
  doc.CreateDoc(L"Zedra");
  doc.CreateDefaultZedraDTD();
  doc.SetupDefaultSorting();
  auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
  doc.SetDictionary(dict);
  dict->Create(L"D", L"Lorvan", 0, L"English", 0, L"", L"");
  // This descriptor decides whether a merge can store glosses in the section; without it the
  // importer leaves them out and reports how many lines that concerned.
  if (teDescriptor) dict->GetLanguage(0)->m_aTEDesc.push_back(zcAttributeDesc(ELEMID_TE, 0));
  auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
  e->SetLemmaSign(L"zz");
  // The section starts with the single entry "zz". The merge tests add it to their counts, and the
  // tests of refused files expect it to be the only one left.
  dict->GetLanguage(0)->InsertEntry(e);
}

TEST(CEDICTImporter, MergesIntoTheFirstSection) {
  for (bool te : {true, false}) {
    SCOPED_TRACE(te ? "with a TE descriptor" : "without a TE descriptor");
    Loaded l;
    MakeDictionary(l.doc, te);
    l.io.SetDoc(&l.doc);
    l.io.OpenDatasource(Write("merge.u8", kFixture));
    int progress = 0;
    std::wstring status;
    l.rc = l.io.LoadMerge(progress, status);
    l.CollectErrors();
    ASSERT_EQ(l.rc, 0) << l.errors;
    // The section's own "zz" and the six entries of kFixture.
    EXPECT_EQ(l.Section()->GetNumEntries(), 7);
    EXPECT_TRUE(l.Entry(L"zz"));
    EXPECT_EQ(l.doc.GetDictionary()->GetLanguage(1)->GetNumEntries(), 0);
    EXPECT_EQ(Attr(l.Entry(L"\u4F60\u597D"), L"Pinyin"), L"n\u01D0 h\u01CEo");
    if (te) {
      EXPECT_EQ(Glosses(l.Entry(L"\u4F60\u597D")).size(), 2u);
    } else {
      // Without the descriptor only the glosses are lost: the entries and their Pinyin have
      // already been checked for both cases above.
      EXPECT_TRUE(Glosses(l.Entry(L"\u4F60\u597D")).empty());
      // Six lines become entries, but "nobrackets here" has no glosses to lose, so the message
      // counts 5.
      EXPECT_NE(l.errors.find("the glosses of 5 lines were not imported"), std::string::npos) << l.errors;
    }
  }
}

TEST(CEDICTImporter, AMergeNumbersItsHomonymsAfterTheSectionsOwn) {
  Loaded l;
  MakeDictionary(l.doc, true);
  l.io.SetDoc(&l.doc);
  // Taken before the merge and used after it: merging must keep the section's existing entry
  // objects and not rebuild them.
  zcEntry* own = l.Entry(L"zz");
  ASSERT_TRUE(own);
  // The "yy" line between the two "zz" lines shows that the numbers are counted for each headword
  // and not along the file.
  l.io.OpenDatasource(Write("homonyms.u8", "ZZ zz [zi1] /first/\nYY yy [ya1] /alone/\nZZ zz [zi3] /second/\n"));
  int progress = 0;
  std::wstring status;
  l.rc = l.io.LoadMerge(progress, status);
  l.CollectErrors();
  ASSERT_EQ(l.rc, 0) << l.errors;
  EXPECT_EQ(own->GetHomNum(), 1);
  // One slot for each number from 0 to 3. at() throws when an entry has a higher number, which
  // fails the test instead of writing past the end.
  std::vector<std::wstring> byNumber(4);
  for (int i = 0; i < l.Section()->GetNumEntries(); ++i)
    if (zcEntry* e = l.Section()->GetEntry(i); e->GetLemmaSign() == std::wstring(L"zz") && e != own)
      byNumber.at((size_t)e->GetHomNum()) = Attr(e, L"PinyinNum");
  // The section's own entry has 1, so the two merged ones continue with 2 and 3 in file order,
  // while "yy" stands alone and keeps 0.
  EXPECT_EQ(byNumber[2], L"zi1");
  EXPECT_EQ(byNumber[3], L"zi3");
  EXPECT_EQ(l.Entry(L"yy")->GetHomNum(), 0);
  zsConsistencyReport report;
  zCheckHomonymNumbers(&l.doc, report);
  EXPECT_TRUE(report.Ok()) << (report.aFailures.empty() ? "" : report.aFailures[0]);
}

TEST(CEDICTImporter, RefusedFilesChangeNothing) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The NUL is added as a string of its own, because a string made from a plain literal would end
  // there. In the last case E4 BD are two of a character's three bytes, so the fault shows only at
  // the end of the file.
  const Case cases[] = {
      {"a NUL byte", std::string("\xE4\xBD\xA0 \xE4\xBD\xA0 [ni3] /you/\n", 18) + std::string(1, '\0') + "x y [a1] /b/\n"},
      {"invalid UTF-8", "\xE4\xBD\xA0 \xE4\xBD\xA0 [ni3] /you/\n\xFF\xFE bad [a1] /b/\n"},
      {"a cut character at the end", "\xE4\xBD\xA0 \xE4\xBD\xA0 [ni3] /you/\n\xE4\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loaded l;
    MakeDictionary(l.doc, true);
    l.io.SetDoc(&l.doc);
    l.io.OpenDatasource(Write("bad.u8", c.bytes));
    int progress = 0;
    std::wstring status;
    EXPECT_EQ(l.io.LoadMerge(progress, status), -1);
    l.CollectErrors();
    EXPECT_NE(l.errors.find("not"), std::string::npos) << l.errors;
    // Only "zz" is left, although valid text comes before the bad bytes: a refused merge must
    // leave no entry behind.
    EXPECT_EQ(l.Section()->GetNumEntries(), 1);
    // The structure is untouched as well: the headword attribute still has its old name.
    EXPECT_TRUE(l.doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"LemmaSign"));
  }
  // A missing file, a load into a document that has a dictionary and a merge into one without.
  Loaded missing;
  missing.io.SetDoc(&missing.doc);
  // The result is not looked at here; the missing file has to show in the load below.
  missing.io.OpenDatasource(L"/nonexistent/cedict.u8");
  int progress = 0;
  std::wstring status;
  EXPECT_EQ(missing.io.LoadDictionary(progress, status), -1);
  EXPECT_FALSE(missing.doc.GetDictionary());
  EXPECT_EQ(missing.io.LoadMerge(progress, status), -1);
  Loaded full;
  MakeDictionary(full.doc, true);
  full.io.SetDoc(&full.doc);
  full.io.OpenDatasource(Write("ok.u8", kFixture));
  // LoadDictionary is only for a document without a dictionary. It must refuse even a good file
  // here and leave the existing section alone.
  EXPECT_EQ(full.io.LoadDictionary(progress, status), -1);
  EXPECT_EQ(full.Section()->GetNumEntries(), 1);
}

TEST(CEDICTImporter, AnOverlongLineIsSkippedNotHeld) {
  // The long line has the form of a complete entry, with two headwords, brackets and a gloss, so
  // only its length can keep it out. The last line, without a line break, shows that reading goes
  // on correctly after the skipped one.
  std::string text = "\xE4\xBD\xA0 \xE4\xBD\xA0 [ni3] /you/\n" + std::string(200000, 'x') + " y [a1] /b/\nz z [a1] /c/";
  Loaded l;
  l.io.SetDoc(&l.doc);
  l.io.OpenDatasource(Write("long.u8", text));
  int progress = 0;
  std::wstring status;
  l.rc = l.io.LoadDictionary(progress, status);
  l.CollectErrors();
  ASSERT_EQ(l.rc, 0) << l.errors;
  EXPECT_EQ(l.Section()->GetNumEntries(), 2);
  EXPECT_NE(l.errors.find("Line 2 is longer than"), std::string::npos) << l.errors;
}

// The headword attribute is the structure's "LemmaSign" renamed "Simplified": a dictionary file
// and a native XML file of the import must give back every entry with its headword.
TEST(CEDICTImporter, AnImportSavedAsADictionaryFileOrNativeXMLReopensWithEveryHeadword) {
  Loaded l;
  l.io.SetDoc(&l.doc);
  l.io.OpenDatasource(Write("two.u8",
                            "\xE4\xBD\xA0\xE5\xA5\xBD \xE4\xBD\xA0\xE5\xA5\xBD [ni3 hao3] /hello/hi/\n"
                            "\xE5\x8C\x97\xE4\xBA\xAC \xE5\x8C\x97\xE4\xBA\xAC [Bei3 jing1] /Beijing/\n"));
  int progress = 0;
  std::wstring status;
  l.rc = l.io.LoadDictionary(progress, status);
  l.CollectErrors();
  ASSERT_EQ(l.rc, 0) << l.errors;
  ASSERT_EQ(l.Section()->GetNumEntries(), 2);

  // A failed ASSERT in here leaves only the lambda, not the test, so the second format is still
  // checked when the first one fails. The entries are compared by index, which also checks that
  // their order is kept.
  auto expectSame = [&](zcDocument& back) {
    zcLanguage* s = back.GetDictionary() ? back.GetDictionary()->GetLanguage(0) : nullptr;
    ASSERT_TRUE(s);
    ASSERT_EQ(s->GetNumEntries(), 2);
    zcElement* entry = back.GetDTD()->GetElementByID(ELEMID_ENTRY);
    // An equal count shows that reading did not add a second headword attribute beside the renamed
    // one.
    ASSERT_EQ(entry->GetNumAttributes(), l.doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->GetNumAttributes());
    EXPECT_STREQ(entry->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN)->GetName(), L"Simplified");
    for (int i = 0; i < 2; ++i) {
      zcEntry* a = l.Section()->GetEntry(i);
      zcEntry* b = s->GetEntry(i);
      EXPECT_STREQ(b->GetLemmaSign(), a->GetLemmaSign());
      EXPECT_EQ(Attr(b, L"Simplified"), Attr(a, L"Simplified"));
      for (const wchar_t* name : {L"Traditional", L"Pinyin", L"PinyinNum"}) EXPECT_EQ(Attr(b, name), Attr(a, name));
      EXPECT_EQ(Glosses(b), Glosses(a));
    }
  };

  const std::string path = testing::TempDir() + "cedict-" + std::to_string(getpid()) + ".zddict";
  // Removes what an earlier run with the same process number may have left, so that SaveAs starts
  // without a file.
  std::remove(path.c_str());
  {
    // The block ends the writer's life before the file is opened again for reading.
    zcZedraFile out;
    out.SetDoc(&l.doc);
    ASSERT_GE(out.SaveAs(zFromUTF8(path)), 0);
  }
  {
    zcDocument back;
    zcZedraFile in;
    in.AttachDoc(&back);
    // Success looks different from call to call: SaveAs gives 0 or more, OpenDatasource more than
    // 0, and LoadDictionary exactly 0.
    ASSERT_GT(in.OpenDatasource(zFromUTF8(path)), 0);
    std::string errors;
    const int rc = in.LoadDictionary(progress, status);
    for (int i = 0; i < in.GetNumLoadErrors(); ++i) errors += zToUTF8(in.GetLoadError(i)) + "\n";
    ASSERT_EQ(rc, 0) << errors;
    EXPECT_EQ(errors, "");
    expectSame(back);
  }
  std::remove(path.c_str());

  std::string xml;
  ASSERT_TRUE(zWriteNativeXML(&l.doc, xml));
  zcDocument back;
  // Only the bare document is made here. Its structure, with the renamed attribute, has to come
  // from the XML text.
  back.CreateDoc(L"Zedra");
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest r;
  r.pDoc = &back;
  r.pErrors = &errors;
  ASSERT_EQ(zReadNativeXMLText(r, xml), 0);
  expectSame(back);
}

// A dictionary whose headword attribute keeps its name "LemmaSign", merged into an import whose
// headword attribute is "Simplified", as native XML and as a dictionary file: the file's
// headword is the document's headword whatever the names, the other attributes go by name, and
// the merged entries join the section in order with their homonyms numbered.
TEST(CEDICTImporter, NativeFilesMergedIntoAnImportBringTheirHeadwords) {
  const std::wstring kBeijing = L"\u5317\u4EAC";
  zcDocument source;
  MakeDictionary(source, true);
  zcLanguage* from = source.GetDictionary()->GetLanguage(0);
  // Gives the source's section the name that the import gives its first section, where the merged
  // entries are expected.
  from->SetName(L"Chinese");
  zcEntry* zz = from->GetEntry(0);
  zcAttribute* pronunciation = zz->GetElement()->FindAttributeByName(L"Pronunciation");
  ASSERT_TRUE(pronunciation);
  zz->SetAttributeS(pronunciation, L"zi");
  // Beijing meets an entry the import already has, and "apple" comes twice, so the merge has to
  // number homonyms both across the two sources and within one.
  for (const std::wstring& lemma : {kBeijing, std::wstring(L"apple"), std::wstring(L"apple")}) {
    auto* e = static_cast<zcEntry*>(source.AllocateElementByID(ELEMID_ENTRY));
    e->SetLemmaSign(lemma.c_str());
    from->InsertEntry(e);
  }
  from->ResortEntries(true, false, false);
  const std::string base = testing::TempDir() + "cedict-merge-" + std::to_string(getpid());
  std::string xml;
  ASSERT_TRUE(zWriteNativeXML(&source, xml));
  const std::wstring xmlPath = Write("cedict-merge-" + std::to_string(getpid()) + ".xml", xml);
  const std::wstring filePath = zFromUTF8(base + ".zddict");
  std::remove((base + ".zddict").c_str());
  {
    zcZedraFile out;
    out.SetDoc(&source);
    ASSERT_GE(out.SaveAs(filePath), 0);
  }

  // Both files come from the same source document, and each is merged into a fresh import, so one
  // list of expectations serves both formats.
  for (bool dictionaryFile : {false, true}) {
    SCOPED_TRACE(dictionaryFile ? "a dictionary file" : "native XML");
    Loaded l;
    l.io.SetDoc(&l.doc);
    l.io.OpenDatasource(Write("beijing.u8", "\xE5\x8C\x97\xE4\xBA\xAC \xE5\x8C\x97\xE4\xBA\xAC [Bei3 jing1] /Beijing/\n"
                                            "\xE4\xBD\xA0 \xE4\xBD\xA0 [ni3] /you/\n"));
    int progress = 0;
    std::wstring status;
    ASSERT_EQ(l.io.LoadDictionary(progress, status), 0);
    zcElement* entryType = l.doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
    // Read now because entryType points into the document that the merge is about to extend.
    const unsigned attributesBefore = entryType->GetNumAttributes();
    std::unique_ptr<zcIO> merge;
    if (dictionaryFile) merge = std::make_unique<zcZedraFile>();
    else merge = std::make_unique<CXMLImporter>();
    merge->SetDoc(&l.doc);
    ASSERT_GT(merge->OpenDatasource(dictionaryFile ? filePath : xmlPath), 0);
    std::string errors;
    const int rc = merge->LoadMerge(progress, status);
    for (int i = 0; i < merge->GetNumLoadErrors(); ++i) errors += zToUTF8(merge->GetLoadError(i)) + "\n";
    ASSERT_EQ(rc, 0) << errors;

    // No second headword attribute: "Pronunciation" is the only one the merge brings.
    EXPECT_STREQ(entryType->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN)->GetName(), L"Simplified");
    EXPECT_FALSE(entryType->FindAttributeByName(L"LemmaSign"));
    EXPECT_LE(entryType->GetNumAttributes(), attributesBefore + 1);
    zcLanguage* section = l.Section();
    // The import's two entries and the source's four: "zz", Beijing and "apple" twice.
    ASSERT_EQ(section->GetNumEntries(), 6);
    std::vector<std::pair<std::wstring, int>> got;
    for (int i = 0; i < section->GetNumEntries(); ++i) {
      zcEntry* e = section->GetEntry(i);
      EXPECT_EQ(Attr(e, L"Simplified"), e->GetLemmaSign());
      got.push_back({e->GetLemmaSign(), e->GetHomNum()});
    }
    // The import's own "Beijing" keeps the first number; the merged one follows it.
    const std::vector<std::pair<std::wstring, int>> expected = {
        {L"apple", 1}, {L"apple", 2}, {L"zz", 0}, {L"\u4F60", 0}, {kBeijing, 1}, {kBeijing, 2}};
    // The order is by character code, Latin letters before U+4F60 and that before U+5317. The
    // pairs check the order and the homonym numbers together.
    EXPECT_EQ(got, expected);
    // Only the imported entry has a PinyinNum, so this tells which of the two Beijing entries
    // received number 1.
    EXPECT_EQ(Attr(section->GetEntry(4), L"PinyinNum"), L"Bei3 jing1");
    EXPECT_EQ(Attr(section->GetEntry(5), L"PinyinNum"), L"");
    EXPECT_EQ(Attr(l.Entry(L"zz"), L"Pronunciation"), L"zi");
    zsConsistencyReport report;
    zCheckSortedSections(&l.doc, report);
    zCheckHomonymNumbers(&l.doc, report);
    EXPECT_TRUE(report.Ok()) << (report.aFailures.empty() ? "" : report.aFailures[0]);
    // Separates the driver from the document while both still exist; at the end of the round the
    // driver is destroyed first, because it was declared later.
    merge->DetachDoc();
  }
  std::remove((base + ".zddict").c_str());
}

// Automatic numbers of what an import adds are made as a reopened file makes them.
TEST(CEDICTImporter, MergedSensesAreNumbered) {
  Loaded l;
  MakeDictionary(l.doc, true);
  zcElement* sense = l.doc.GetDTD()->GetElementByID(ELEMID_SENSE);
  // The attribute is added before the merge, and the file says nothing about it, so the 1 expected
  // below can only come from the numbering done for the merged entries.
  zcAttribute* number = zCreateAttribute(&l.doc, sense, L"Number", ATTRDEF_AUTONUMBER, ATTR_NDATA);
  ASSERT_TRUE(number);
  l.io.SetDoc(&l.doc);
  l.io.OpenDatasource(Write("numbered.u8", "\xE4\xBD\xA0 \xE4\xBD\xA0 [ni3] /you/\n"));
  int progress = 0;
  std::wstring status;
  ASSERT_EQ(l.io.LoadMerge(progress, status), 0);
  zcEntry* you = l.Entry(L"\u4F60");
  ASSERT_TRUE(you);
  zcNode* s = you->GetNthChildOfElementType(ELEMID_SENSE, 0);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->GetAttributeI(number), 1);
}

TEST(CEDICTImporter, RegistersUnderItsGUIDAndTag) {
  zcIORegistry reg;
  ASSERT_TRUE(zRegisterCEDICTImporter(&reg));
  zGUID guid;
  ASSERT_TRUE(reg.GetIOTypeFromTag(L"cedict", guid));
  EXPECT_EQ(guid, zStringToGUID(CEDICTIMPORTER_GUID));
  EXPECT_EQ(reg.GetIOName(guid), L"CEDICT Chinese - English Dictionary Format");
  // The registry hands over a new object, and the unique_ptr takes it and deletes it.
  std::unique_ptr<zcIO> io(reg.AllocateIO(guid));
  // The cast gives null for a missing object as well as for one of another type, so this one check
  // covers both.
  EXPECT_TRUE(dynamic_cast<CImporterCEDICT*>(io.get()));
}

}  // namespace

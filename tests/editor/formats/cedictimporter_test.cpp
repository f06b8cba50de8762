// The CEDICT import driver: tone marks, the line format, load, merge and refused files.
#include <gtest/gtest.h>

#include <fstream>

#include "editor/formats/cedictimporter.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/guid.h"
#include "quendle/text/utf.h"

namespace {

struct PinyinCase {
  const wchar_t* numbered;
  const wchar_t* marked;
};

class Pinyin : public testing::TestWithParam<PinyinCase> {};

TEST_P(Pinyin, MarksTheTone) { EXPECT_EQ(zPinyinFromNumbered(GetParam().numbered), GetParam().marked); }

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

struct Loaded {
  zcDocument doc;
  CImporterCEDICT io;
  int rc = 0;
  std::string errors;
  zcLanguage* Section() { return doc.GetDictionary() ? doc.GetDictionary()->GetLanguage(0) : nullptr; }
  zcEntry* Entry(const wchar_t* simplified) {
    zcLanguage* s = Section();
    for (int i = 0; s && i < s->GetNumEntries(); ++i)
      if (std::wstring(s->GetEntry(i)->GetLemmaSign()) == simplified) return s->GetEntry(i);
    return nullptr;
  }
  void CollectErrors() {
    for (int i = 0; i < io.GetNumLoadErrors(); ++i) errors += zToUTF8(io.GetLoadError(i)) + "\n";
  }
};

std::wstring Attr(zcEntry* e, const wchar_t* name) {
  const wchar_t* v = e ? e->GetAttributeSByName(name) : nullptr;
  return v ? v : L"";
}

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
  // Six entry lines, the last without a line break; the comment lines and "justoneword" are not.
  EXPECT_EQ(l.Section()->GetNumEntries(), 6);
  EXPECT_NE(l.errors.find("3 lines are not CEDICT entries"), std::string::npos) << l.errors;

  zcElement* entry = l.doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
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
  EXPECT_EQ(Glosses(l.Entry(L"\u7565")), (std::vector<std::wstring>{L"a", L"b"}));
  zcEntry* austria = l.Entry(L"\u5965");
  ASSERT_TRUE(austria) << "the last line, without a final line break";
  EXPECT_EQ(Attr(austria, L"Traditional"), L"\u5967");
  EXPECT_EQ(Attr(austria, L"Pinyin"), L"\u00C0o");
  zcEntry* nobrackets = l.Entry(L"here");
  ASSERT_TRUE(nobrackets);
  EXPECT_EQ(Attr(nobrackets, L"Pinyin"), L"");
  EXPECT_TRUE(Glosses(nobrackets).empty());
  // The section is in order.
  for (int i = 1; i < l.Section()->GetNumEntries(); ++i)
    EXPECT_LE(std::wstring(l.Section()->GetEntry(i - 1)->GetLemmaSign()), std::wstring(l.Section()->GetEntry(i)->GetLemmaSign()));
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
  if (teDescriptor) dict->GetLanguage(0)->m_aTEDesc.push_back(zcAttributeDesc(ELEMID_TE, 0));
  auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
  e->SetLemmaSign(L"zz");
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
    EXPECT_EQ(l.Section()->GetNumEntries(), 7);
    EXPECT_TRUE(l.Entry(L"zz"));
    EXPECT_EQ(l.doc.GetDictionary()->GetLanguage(1)->GetNumEntries(), 0);
    EXPECT_EQ(Attr(l.Entry(L"\u4F60\u597D"), L"Pinyin"), L"n\u01D0 h\u01CEo");
    if (te) {
      EXPECT_EQ(Glosses(l.Entry(L"\u4F60\u597D")).size(), 2u);
    } else {
      EXPECT_TRUE(Glosses(l.Entry(L"\u4F60\u597D")).empty());
      EXPECT_NE(l.errors.find("the glosses of 5 lines were not imported"), std::string::npos) << l.errors;
    }
  }
}

TEST(CEDICTImporter, RefusedFilesChangeNothing) {
  struct Case {
    const char* what;
    std::string bytes;
  };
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
    EXPECT_EQ(l.Section()->GetNumEntries(), 1);
    EXPECT_TRUE(l.doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"LemmaSign"));
  }
  // A missing file, a load into a document that has a dictionary and a merge into one without.
  Loaded missing;
  missing.io.SetDoc(&missing.doc);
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
  EXPECT_EQ(full.io.LoadDictionary(progress, status), -1);
  EXPECT_EQ(full.Section()->GetNumEntries(), 1);
}

TEST(CEDICTImporter, AnOverlongLineIsSkippedNotHeld) {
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
  EXPECT_NE(l.errors.find("1 lines longer than"), std::string::npos) << l.errors;
}

TEST(CEDICTImporter, RegistersUnderItsGUIDAndTag) {
  zcIORegistry reg;
  ASSERT_TRUE(zRegisterCEDICTImporter(&reg));
  zGUID guid;
  ASSERT_TRUE(reg.GetIOTypeFromTag(L"cedict", guid));
  EXPECT_EQ(guid, zStringToGUID(CEDICTIMPORTER_GUID));
  EXPECT_EQ(reg.GetIOName(guid), L"CEDICT Chinese - English Dictionary Format");
  std::unique_ptr<zcIO> io(reg.AllocateIO(guid));
  EXPECT_TRUE(dynamic_cast<CImporterCEDICT*>(io.get()));
}

}  // namespace

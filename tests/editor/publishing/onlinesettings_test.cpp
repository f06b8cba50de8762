/*
 * Checks the settings and options of the online SQL export: what gets registered in a property
 * store for the machine and for a document's profiles, the default search-index replacements, and
 * the defaults of the options record. The registration tests fill a zcProperties through
 * zcOnlineExportController, then read back the variables in order or their values by group and
 * key. Stored values are written before the registering call, because the tests demand that
 * registration builds on them and leaves them alone. One test also writes the replacement list to
 * a temporary folder and has a Python interpreter parse it.
 */
#include "editor/publishing/onlineoptions.h"
#include "editor/publishing/onlinesettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "Shared/options/appoptions.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

#ifdef ZD_PYTHON3
// ZD_PYTHON3 has to expand to a string literal. Without it the shell that runs the command looks
// up python3 on the search path.
const char* const kPython3 = ZD_PYTHON3;
#else
const char* const kPython3 = "python3";
#endif

// Values are read and written with this leading separator, while a registered variable reports its
// path without it. The tests rely on both spellings meeting in the same group.
const std::wstring G = L"/Exporters/OnlinePublishing";

// The held registration of one key, or null.
const zcVar* Find(const std::vector<zcVar>& vars, const std::wstring& group, const std::wstring& key) {
  // The comparison is exact, so the group must be given as GetPath returns it, with no leading
  // separator. The result points into vars and is good only while that vector lives unchanged.
  for (const zcVar& v : vars)
    if (v.GetPath() == group && v.GetName() == key) return &v;
  return nullptr;
}

// Reads the variables by index, so the vector keeps the order in which the store lists them. The
// table tests compare position by position and depend on that.
std::vector<zcVar> Vars(const zcProperties& p) {
  std::vector<zcVar> out;
  for (unsigned i = 0; i < p.GetNumProperties(); ++i) out.push_back(p.GetPropertyVar(i));
  return out;
}

// One expected registration. Its position in the table counts as much as its contents.
struct LocalRow {
  const wchar_t* group;  // as the store keeps it: no leading or trailing separator
  const wchar_t* key;
  int type;
  const wchar_t* def;  // null: checked on its own
  int metatype;
  // Only the start of the help text is compared, so the rest of a description can be reworded
  // without touching the table.
  const wchar_t* helpStart;
};

// Serves as the expected default of both the registered StopWords setting and the StopWords field
// of the options record, so changing one of them alone breaks a test. It has static storage, which
// keeps the pointer taken from it in the table below valid.
const std::wstring kStop =
    L"a,an,the,to,he,she,it,and,or,with,for,have,by,that,this,which,in,of,is,not,their,his,her,they,has,very,usually";

// The table must mirror the registrations one for one: a setting added, removed or moved needs the
// same edit here. Rows with a null default are the booleans, which are read back as values further
// down, and the two texts that are computed, OutputFolder and Replacements.
TEST(OnlineSettings, TheThirtyFiveMachineSettingsWithTypesDefaultsEditorsAndHelp) {
  const LocalRow rows[] = {
      {L"Exporters/OnlinePublishing", L"StyleSet", zTYPE_STRING, L"", 0, L"[Optional] Set of styles to use during export"},
      {L"Exporters/OnlinePublishing", L"TitleID", zTYPE_INTEGER, L"1", 0, L"Title ID"},
      {L"Exporters/OnlinePublishing", L"EntryIDBase", zTYPE_INTEGER, L"0", 0, L"Minimum entry ID to add to entries for title"},
      {L"Exporters/OnlinePublishing", L"EntryIDMax", zTYPE_INTEGER, L"9999999", 0, L"Upper value of ID range for title"},
      {L"Exporters/OnlinePublishing", L"BatchSize", zTYPE_INTEGER, L"50000", 0, L"[Advanced] If this batch size is too large"},
      {L"Exporters/OnlinePublishing", L"EntryIDQuery", zTYPE_STRING, L"", 0, L"[Optional][Advanced] Use this zQuery expression to determine entry ID instead"},
      {L"Exporters/OnlinePublishing", L"TitleIDQuery", zTYPE_STRING, L"", 0, L"[Optional][Advanced] Use this zQuery expression to determine title ID"},
      {L"Exporters/OnlinePublishing", L"OverridePathImages", zTYPE_STRING, L"", 0, L"[Optional] URL or absolute path or relative path for image files"},
      {L"Exporters/OnlinePublishing/Sounds", L"OverridePathSounds", zTYPE_STRING, L"", 0, L"[Optional] URL or absolute path or relative path for sound files"},
      {L"Exporters/OnlinePublishing", L"OutputDropTables", zTYPE_BOOL, nullptr, 0, L"Export 'drop table' commands"},
      {L"Exporters/OnlinePublishing", L"OutputCreateTables", zTYPE_BOOL, nullptr, 0, L"Export 'create table' commands"},
      {L"Exporters/OnlinePublishing", L"OutputDeleteEntries", zTYPE_BOOL, nullptr, 0, L"Delete entire title first"},
      {L"Exporters/OnlinePublishing", L"UpdateIndexes", zTYPE_BOOL, nullptr, 0, L"Update database search indexes."},
      {L"Exporters/OnlinePublishing", L"Charset", zTYPE_STRING, L"utf8mb4", 0, L"Connection encoding (MySQL 'SET NAMES')"},
      {L"Exporters/OnlinePublishing", L"TableCharset", zTYPE_STRING, L"utf8mb4", 0, L"Table charset specified during table create"},
      {L"Exporters/OnlinePublishing", L"TableCollation", zTYPE_STRING, L"utf8mb4_general_ci", 0, L"Table collation specified during table create"},
      {L"Exporters/OnlinePublishing", L"PublishURL", zTYPE_STRING, L"", 0, L"[Optional] Address (URL) to automatically 'publish' to"},
      {L"Exporters/OnlinePublishing/Sounds", L"AudioTag", zTYPE_BOOL, nullptr, 0, L"Export sounds using new HTML5 audio tag"},
      {L"Exporters/OnlinePublishing/Sounds", L"AudioTagNoDownload", zTYPE_BOOL, nullptr, 0, L"If exporting HTML5 audio tag, add 'nodownload' option"},
      {L"Exporters/OnlinePublishing/Sounds", L"AudioTagControls", zTYPE_BOOL, nullptr, 0, L"If exporting HTML5 audio tag, add 'controls'"},
      {L"Exporters/OnlinePublishing", L"OutputFolder", zTYPE_STRING, nullptr, zMETATYPE_FOLDER, L"Output folder. SQL files will be generated here."},
      {L"Exporters/OnlinePublishing", L"TablePrefix", zTYPE_STRING, L"t", 0, L"Optional common database table name prefix"},
      {L"Exporters/OnlinePublishing", L"StopWords", zTYPE_STRING, kStop.c_str(), 0, L"Comma-separated search index 'stop word' list"},
      {L"Exporters/OnlinePublishing/IndexGen", L"Prefixes", zTYPE_STRING, L"", 0, L"[Optional] Common prefixes to strip"},
      {L"Exporters/OnlinePublishing/IndexGen", L"Suffixes", zTYPE_STRING, L"!\r?", 0, L"[Optional] Common suffixes to strip"},
      {L"Exporters/OnlinePublishing/IndexGen", L"Replacements", zTYPE_STRING, nullptr, 0, L"[Optional] Common string replacements"},
      {L"Exporters/OnlinePublishing/IndexGen", L"HeadwordRegexSplitters", zTYPE_STRING, L"", 0, L"[Optional][Advanced] If you have headwords/terms such as \"dog/hound\""},
      {L"Exporters/OnlinePublishing/IndexGen", L"MinScorePercent", zTYPE_INTEGER, L"0", 0, L"[Optional][Advanced] Search index keys have a relevance score"},
      {L"Exporters/OnlinePublishing/Tables", L"GenerateTableList", zTYPE_BOOL, nullptr, 0, L"tableprefix+l [Optional][Advanced] This should usually be ON."},
      {L"Exporters/OnlinePublishing/Tables", L"GenerateTableFullText", zTYPE_BOOL, nullptr, 0, L"tableprefix+f [Optional][Advanced] This should usually be ON."},
      {L"Exporters/OnlinePublishing/Tables", L"GenerateTableReverseIndex", zTYPE_BOOL, nullptr, 0, L"tableprefix+ii [Optional][Advanced] This should usually be ON."},
      {L"Exporters/OnlinePublishing/Tables", L"GenerateTableRefs", zTYPE_BOOL, nullptr, 0, L"tableprefix+r [Optional][Advanced] This should usually be ON."},
      {L"Exporters/OnlinePublishing/HTMLGen", L"UseCSS", zTYPE_BOOL, nullptr, 0, L"[Default: OFF] If true, generates HTML that uses a CSS class"},
      {L"Exporters/OnlinePublishing/HTMLGen", L"AlwaysOutputClassNames", zTYPE_BOOL, nullptr, 0, L"[Default: OFF] If enabled, always output class="},
      {L"Exporters/OnlinePublishing/Events/OnExport", L"LuaScript", zTYPE_STRING, L"", zMETATYPE_LUASCRIPT, L"[Optional][Advanced] Run this Lua script when the export (publish) is complete"},
  };
  zcProperties p;
  // The store starts out empty, so what is listed afterwards comes from this one call.
  zcOnlineExportController::InitLocalSettings(&p);
  const std::vector<zcVar> vars = Vars(p);
  // This has to stop the test on a mismatch, because the loop indexes vars by the length of the
  // table and would run past the end of a shorter list.
  ASSERT_EQ(vars.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const LocalRow& r = rows[i];
    SCOPED_TRACE(r.key);
    EXPECT_EQ(vars[i].GetPath(), r.group);  // registration order
    EXPECT_EQ(vars[i].GetName(), r.key);
    EXPECT_EQ(vars[i].GetType(), r.type);
    EXPECT_EQ(vars[i].GetMetatype(), r.metatype);
    // A null pointer must not reach the text comparison, so those rows are skipped here.
    if (r.def) {
      EXPECT_EQ(vars[i].GetDefault(), r.def);
    }
    EXPECT_TRUE(zStrStartsWithW(vars[i].GetDescription(), r.helpStart)) << zToUTF8(vars[i].GetDescription());
  }
  // The boolean defaults, as the store reads them.
  const struct { const wchar_t* group; const wchar_t* key; bool value; } bools[] = {
      {L"", L"OutputDropTables", false}, {L"", L"OutputCreateTables", false}, {L"", L"OutputDeleteEntries", true},
      {L"", L"UpdateIndexes", true}, {L"/Sounds", L"AudioTag", true}, {L"/Sounds", L"AudioTagNoDownload", true},
      {L"/Sounds", L"AudioTagControls", true}, {L"/Tables", L"GenerateTableList", true},
      {L"/Tables", L"GenerateTableFullText", true}, {L"/Tables", L"GenerateTableReverseIndex", true},
      {L"/Tables", L"GenerateTableRefs", true}, {L"/HTMLGen", L"UseCSS", false},
      {L"/HTMLGen", L"AlwaysOutputClassNames", false}};
  // The last argument is the opposite of the expected value. For OutputDropTables, expected false,
  // it is true, so a read that merely handed back its argument would fail instead of passing by
  // chance.
  for (const auto& b : bools) EXPECT_EQ(p.GetBool(G + b.group, b.key, !b.value), b.value) << zToUTF8(b.key);
  // This default depends on the machine and the user, so the expected path is built at run time
  // from the same documents folder.
  std::wstring folder = GetDefaultAppDocumentsFolder();
  EXPECT_EQ(p.GetString(G, L"OutputFolder", L""), zPathCombineW(folder, L"_zdOnlinePublishExport_"));
  // Ties the setting to the function that builds the text. What the text holds is checked by the
  // OnlineReplacements tests.
  EXPECT_EQ(p.GetString(G + L"/IndexGen", L"Replacements", L""), zcOnlineExportController::DefaultReplacementsString());
  // The whole texts the Part quotes in full for a few of them.
  EXPECT_EQ(Find(vars, L"Exporters/OnlinePublishing", L"OutputCreateTables")->GetDescription(),
            L"Export 'create table' commands at start of output, to re-create the tables for the database.  Normally "
            L"only 'true' for initial database setup, or major schema change (along with 'drop tables').");
  EXPECT_EQ(Find(vars, L"Exporters/OnlinePublishing/IndexGen", L"Replacements")->GetDescription(),
            L"[Optional] Common string replacements when generating search index. Comma-Separated-Values multi-line "
            L"two-column data, with each line being a pair consisting of StringToReplace,StringToReplaceWith");
}

// Registering again must neither reset a value nor add a variable. The stored values differ from
// the defaults "t", 50000 and true, so a reset would show.
TEST(OnlineSettings, AStoredValueSurvivesASecondRegistration) {
  zcProperties p;
  zcOnlineExportController::InitLocalSettings(&p);
  p.SetString(G, L"TablePrefix", L"dict_");
  p.SetInt(G, L"BatchSize", 10000000);
  p.SetBool(G + L"/Sounds", L"AudioTag", false);
  zcOnlineExportController::InitLocalSettings(&p);
  EXPECT_EQ(p.GetString(G, L"TablePrefix", L""), L"dict_");
  EXPECT_EQ(p.GetInt(G, L"BatchSize", 0), 10000000);
  EXPECT_FALSE(p.GetBool(G + L"/Sounds", L"AudioTag", true));
  // The count is the same as after one registration, which shows that neither the writes nor the
  // second call made duplicates.
  EXPECT_EQ(p.GetNumProperties(), 35u);
}

// The suffix list keeps its lines apart with a carriage return, not a line feed. Split on it, the
// default "!\r?" gives the two suffixes "!" and "?".
TEST(OnlineSettings, DefaultSuffixesAreTwoLines) {
  std::vector<std::wstring> lines;
  zStrTokW(L"!\r?", lines, L"\r");
  ASSERT_EQ(lines, (std::vector<std::wstring>{L"!", L"?"}));
}

// A document with the given number of sections (the dictionary's two, plus more).
std::unique_ptr<zcDocument> Doc(int sections) {
  auto doc = std::make_unique<zcDocument>();
  doc->CreateDoc(L"Zedra");
  doc->CreateDefaultZedraDTD();
  // The cast relies on this element ID yielding a zcDictionary. The document is handed the
  // dictionary on the next line, and nothing here deletes it.
  auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
  doc->SetDictionary(dict);
  dict->Create(L"T", L"English", 0, L"French", 0, L"", L"tests");
  // Counting starts from the sections that Create made, so Doc(2) adds nothing and Doc(3) adds one
  // language named "Extra2". A request below the starting count leaves the dictionary as it is.
  for (int s = dict->GetNumSections(); s < sections; ++s) dict->AddLanguage(L"Extra" + std::to_wstring(s), 0);
  return doc;
}

// One starting state of the property set and what registration must make of it. The number of
// profiles registered and the count read back are separate fields because they differ for large
// and for negative counts.
struct ProfileCase {
  const char* name;
  // The marker has to be a number that no case stores as a count. It cannot be -1, since a stored
  // -1 is a case of its own.
  int stored;         // -1000: no stored count
  bool profileGroup;  // the set already holds "OnlinePublishing/1" keys
  int profiles;       // profile groups registered
  int countAfter;     // NumProfiles read back
};

class OnlineDocumentProfiles : public ::testing::TestWithParam<ProfileCase> {};

// Prepares the set as the case says, registers once, then probes the groups "OnlinePublishing/1"
// to "OnlinePublishing/40". The largest expected number of profiles is 36, so the probe also sees
// that nothing is registered just past the end.
TEST_P(OnlineDocumentProfiles, RegistersEveryProfileOfTheCount) {
  const ProfileCase& c = GetParam();
  auto doc = Doc(2);
  zcProperties p;
  // Both writes must come before the registering call, which works out the number of profiles from
  // what the set already holds.
  if (c.stored != -1000) p.SetInt(L"OnlinePublishing", L"NumProfiles", c.stored);
  if (c.profileGroup) p.SetString(L"OnlinePublishing/1", L"TablePrefix", L"kept_");
  zcOnlineExportController::InitDocumentProperties(&p, doc.get());
  // No case expects -5, so a count that was never registered cannot pass for a right one.
  EXPECT_EQ(p.GetInt(L"OnlinePublishing", L"NumProfiles", -5), c.countAfter);
  // This shared key appears only when at least one profile is registered, unlike NumProfiles,
  // which reads back in the empty case too.
  EXPECT_EQ(p.PropertyExists(L"OnlinePublishing", L"AutoIncrementTitleIDForEachSection"), c.profiles >= 1);
  for (int n = 1; n <= 40; ++n) {
    const std::wstring group = L"OnlinePublishing/" + std::to_wstring(n);
    const bool want = n <= c.profiles;
    // The two keys probed are ones the test never writes itself, so their presence comes from
    // registration. One sits in the profile group and the other in its IndexGen subgroup, which
    // covers both levels.
    EXPECT_EQ(p.PropertyExists(group, L"PublishURLPassword"), want) << n;
    EXPECT_EQ(p.PropertyExists(group + L"/IndexGen", L"Replacements"), want) << n;
  }
  // The profile that was there before keeps its own prefix instead of getting the default, which
  // is empty.
  if (c.profileGroup) {
    EXPECT_EQ(p.GetString(L"OnlinePublishing/1", L"TablePrefix", L""), L"kept_");
  }
}

// Positive counts wrap at 64: 64 registers no profile, 65 registers one and 100 registers 36,
// while the stored count reads back unchanged. A negative count registers none and stays as
// stored. If profile 1 already has keys, a missing or negative count becomes 1 and that profile is
// registered. The lambda turns the case names into test names, so they must be unique and made of
// plain letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Counts, OnlineDocumentProfiles,
    ::testing::Values(ProfileCase{"GroupWithoutCount", -1000, true, 1, 1}, ProfileCase{"NoProfiles", -1000, false, 0, 0},
                      ProfileCase{"SixtyFour", 64, false, 0, 64}, ProfileCase{"SixtyFive", 65, false, 1, 65},
                      ProfileCase{"Hundred", 100, false, 36, 100}, ProfileCase{"Two", 2, false, 2, 2},
                      ProfileCase{"Negative", -1, false, 0, -1},
                      ProfileCase{"NegativeWithGroup", -1, true, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Fixes the order, types, defaults and help of what one profile registers. TablePrefix and
// StopWords default to empty here, whereas the machine settings of the same names have a text. The
// password is told apart from a plain string by its metatype alone.
TEST(OnlineDocumentProperties, ProfileKeysTypesAndTheMaskedPassword) {
  auto doc = Doc(2);
  zcProperties p;
  // The count has to be stored first, since an empty set would register no profile keys at all.
  // The table still expects "0" for NumProfiles because it compares the default, not the stored 1.
  p.SetInt(L"OnlinePublishing", L"NumProfiles", 1);
  zcOnlineExportController::InitDocumentProperties(&p, doc.get());
  const std::vector<zcVar> vars = Vars(p);
  const struct { const wchar_t* group; const wchar_t* key; int type; const wchar_t* def; int meta; } rows[] = {
      {L"OnlinePublishing", L"NumProfiles", zTYPE_INTEGER, L"0", 0},
      {L"OnlinePublishing", L"AutoIncrementTitleIDForEachSection", zTYPE_BOOL, nullptr, 0},
      {L"OnlinePublishing/1", L"StyleSet", zTYPE_STRING, L"", 0},
      {L"OnlinePublishing/1", L"TablePrefix", zTYPE_STRING, L"", 0},
      {L"OnlinePublishing/1", L"StopWords", zTYPE_STRING, L"", 0},
      {L"OnlinePublishing/1", L"PublishURL", zTYPE_STRING, L"", 0},
      {L"OnlinePublishing/1", L"PublishURLPassword", zTYPE_STRING, L"", zMETATYPE_PASSWORD},
      {L"OnlinePublishing/1", L"EntryIDBase", zTYPE_INTEGER, L"0", 0},
      {L"OnlinePublishing/1", L"TitleID", zTYPE_INTEGER, L"1", 0},
      {L"OnlinePublishing/1", L"EntryIDQuery", zTYPE_STRING, L"", 0},
      {L"OnlinePublishing/1", L"TitleIDQuery", zTYPE_STRING, L"", 0},
      {L"OnlinePublishing/1", L"OverridePathImages", zTYPE_STRING, L"", 0},
      {L"OnlinePublishing/1/IndexGen", L"HeadwordRegexSplitters", zTYPE_STRING, L"", 0},
      {L"OnlinePublishing/1/IndexGen", L"Prefixes", zTYPE_STRING, L"", 0},
      {L"OnlinePublishing/1/IndexGen", L"Suffixes", zTYPE_STRING, L"!\r?", 0},
      {L"OnlinePublishing/1/IndexGen", L"Replacements", zTYPE_STRING, nullptr, 0},
  };
  // Guards the indexing in the loop, as a shorter list would be read past its end.
  ASSERT_EQ(vars.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].key);
    EXPECT_EQ(vars[i].GetPath(), rows[i].group);
    EXPECT_EQ(vars[i].GetName(), rows[i].key);
    EXPECT_EQ(vars[i].GetType(), rows[i].type);
    EXPECT_EQ(vars[i].GetMetatype(), rows[i].meta);
    // Two rows carry no default text: the boolean, whose value depends on the document and is
    // tested separately, and the computed Replacements.
    if (rows[i].def) {
      EXPECT_EQ(vars[i].GetDefault(), rows[i].def);
    }
    // A new profile key therefore needs a help text as well as a row in the table.
    EXPECT_FALSE(vars[i].GetDescription().empty());
  }
}

// With nothing stored, two sections give false and three give true. The last two cases store the
// opposite of what the section count would give, so they pass only if the stored value wins.
TEST(OnlineDocumentProperties, AutoIncrementDefaultFollowsTheSectionCountAndAStoredValueWins) {
  const struct { int sections; bool stored; bool storedValue; bool expected; } cases[] = {
      {2, false, false, false}, {3, false, false, true}, {2, true, true, true}, {3, true, false, false}};
  for (const auto& c : cases) {
    auto doc = Doc(c.sections);
    // Makes sure the helper really built the number of sections the case is about, as the expected
    // default hangs on it.
    ASSERT_EQ(doc->GetDictionary()->GetNumSections(), c.sections);
    zcProperties p;
    // At least one profile is needed, or the key under test would not be registered.
    p.SetInt(L"OnlinePublishing", L"NumProfiles", 1);
    if (c.stored) p.SetBool(L"OnlinePublishing", L"AutoIncrementTitleIDForEachSection", c.storedValue);
    zcOnlineExportController::InitDocumentProperties(&p, doc.get());
    EXPECT_EQ(p.GetBool(L"OnlinePublishing", L"AutoIncrementTitleIDForEachSection", !c.expected), c.expected)
        << c.sections << " sections, stored " << c.stored;
  }
}

// The set holds a key of profile 1, which with a real document is enough to register NumProfiles.
// Its absence afterwards therefore comes from the null document and not from an empty set.
TEST(OnlineDocumentProperties, ANullDocumentRegistersNothing) {
  zcProperties p;
  p.SetString(L"OnlinePublishing/1", L"StyleSet", L"x");
  zcOnlineExportController::InitDocumentProperties(&p, nullptr);
  EXPECT_FALSE(p.PropertyExists(L"OnlinePublishing", L"NumProfiles"));
}

// The map orders its keys by comparing wide characters, which is the order the text form is
// checked for in the next test.
TEST(OnlineReplacements, FiftyFivePairsInCodeUnitOrder) {
  std::map<std::wstring, std::wstring> map;
  zcOnlineExportController::GetDefaultReplacements(map);
  ASSERT_EQ(map.size(), 55u);
  // A sample of both kinds of pair: accented letters, capital or small, become the small base
  // letter, while the apostrophe, the full stop and the right single quotation mark are replaced
  // by nothing.
  const struct { wchar_t key; const wchar_t* value; } some[] = {
      {L'\u00c0', L"a"}, {L'\u01ce', L"a"}, {L'\u00cb', L"e"}, {L'\u011b', L"e"}, {L'\u00cf', L"i"},
      {L'\u01d0', L"i"}, {L'\u00d6', L"o"}, {L'\u01d2', L"o"}, {L'\u00dc', L"u"}, {L'\u01d4', L"u"},
      {L'\u0160', L"s"}, {L'\u0161', L"s"}, {L'\'', L""}, {L'.', L""}, {L'\u2019', L""}};
  for (const auto& s : some) EXPECT_EQ(map[std::wstring(1, s.key)], s.value) << (int)s.key;
  // One character per key means a replacement never has to match a longer run of text.
  for (const auto& [k, v] : map) EXPECT_EQ(k.size(), 1u);
}

// The default list read back by Python's csv module, and split again by zStrTokW.
TEST(OnlineReplacements, TheDefaultStringReadsBackAsFiftyFiveCSVRows) {
  const std::wstring text = zcOnlineExportController::DefaultReplacementsString();
  // The process ID keeps test runs that go on at the same time out of each other's folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zd-repl-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    // Binary mode stops line feeds from being translated on any platform, which matters because
    // the script checks the last bytes of the file. The enclosing block closes the stream, so the
    // data is on disk before Python opens it.
    std::ofstream out(dir / "repl.csv", std::ios::binary);
    out << zToUTF8(text);
  }
  // A failed assert makes Python exit with a nonzero status, which is how a mismatch gets back to
  // the test. Sorting by the big-endian UTF-16 bytes gives code unit order, and newline='' leaves
  // the line ends to the csv module. The last row is U+2019 with an empty replacement, hence the
  // file must end in a comma and a line feed.
  const std::string script =
      "import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline='')))\n"
      "assert len(rows)==55, len(rows)\n"
      "assert all(len(r)==2 for r in rows)\n"
      "keys=[r[0] for r in rows]\n"
      "assert keys==sorted(keys,key=lambda k:k.encode('utf-16-be')), keys\n"
      "assert [r for r in rows if r[1]==''] == [[\"'\",''],['.',''],['\\u2019','']], rows\n"
      "assert rows[0][0]==\"'\" and rows[1][0]=='.' and rows[-1][0]=='\\u2019'\n"
      "assert open(sys.argv[1],'rb').read().endswith(b',\\n')\n"
      "print('ok')\n";
  {
    std::ofstream out(dir / "check.py");
    out << script;
  }
  const std::string cmd = std::string(kPython3) + " " + (dir / "check.py").string() + " " + (dir / "repl.csv").string();
  // This does not stop the test on failure, so the folder is still removed on the next line.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::filesystem::remove_all(dir);

  std::map<std::wstring, std::wstring> expected;
  zcOnlineExportController::GetDefaultReplacements(expected);
  std::vector<std::wstring> lines;
  zStrTokW(text, lines, L"\n");
  // The text ends in a line feed, yet there are 55 lines and not 56: the tokenizer must not report
  // an empty line after the last break.
  ASSERT_EQ(lines.size(), 55u);
  std::map<std::wstring, std::wstring> read;
  for (const std::wstring& line : lines) {
    std::vector<std::wstring> pair;
    // Each line must split in two even when the replacement is empty, as with the full stop.
    // Stopping here also protects the access to pair[1].
    ASSERT_EQ(zStrTokW(line, pair, L",", L'"'), 2u) << zToUTF8(line);
    read[pair[0]] = pair[1];
  }
  EXPECT_EQ(read, expected);
}

// These are the defaults of the bare record, before any settings are read, and they are not the
// registered ones throughout. OutputDeleteEntries is off here but on as a setting, TablePrefix is
// empty instead of "t", and EntryIDBase is 10000000 instead of 0.
TEST(OnlineOptions, TheRecordsDefaults) {
  SOnlineExportOptions o;
  EXPECT_EQ(o.OutputFolder, L"c:\\");
  EXPECT_EQ(o.StopWords, kStop);
  EXPECT_EQ(o.TitleID, 1u);
  EXPECT_EQ(o.EntryIDBase, 10000000u);
  // The default maximum lies below the default base. The SQL tests show what the deletes make of
  // that pair: a range from 10000000 to 19999999.
  EXPECT_EQ(o.EntryIDMax, 9999999u);
  EXPECT_EQ(o.BatchSize, 50000u);
  EXPECT_EQ(o.TableCharset, L"utf8mb4");
  EXPECT_EQ(o.TableCollation, L"utf8mb4_general_ci");
  EXPECT_EQ(o.Charset, L"utf8mb4");
  const bool offs[] = {o.UseCSS, o.AlwaysOutputClassNames, o.OutputDropTables, o.OutputCreateTables,
                       o.OutputDeleteEntries, o.IsTermDocument};
  for (bool b : offs) EXPECT_FALSE(b);
  const bool ons[] = {o.UpdateIndexes, o.AudioTag, o.AudioTagNoDownload, o.AudioTagControls, o.GenerateTableList,
                      o.GenerateTableFullText, o.GenerateTableReverseIndex, o.GenerateTableRefs, o.GenerateTableJ,
                      o.OptimizeTables};
  for (bool b : ons) EXPECT_TRUE(b);
  EXPECT_TRUE(o.TablePrefix.empty() && o.PublishURL.empty() && o.PublishURLPassword.empty() && o.Replacements.empty() &&
              o.IncludedFields.empty() && o.LanguageConfigurations.empty() && o.AttributeLinkRules.empty());
  EXPECT_EQ(o.MinScorePercent, 0u);
  // The entry list: always for a termbase, else the table switch.
  o.GenerateTableList = false;
  EXPECT_FALSE(o.WantsEntryList());
  // GenerateTableList is still off at this point, so the true result below can come only from the
  // term document flag.
  o.IsTermDocument = true;
  EXPECT_TRUE(o.WantsEntryList());
}

}  // namespace

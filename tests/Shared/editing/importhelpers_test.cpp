#include "Shared/editing/importhelpers.h"

#include <cwctype>

#include "editing_fixture.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortplugin.h"

namespace {

// A sort that takes upper and lower case as equal: "Owl", "owl" and "OWL" sort as one text.
class CaseBlindSort : public zcSort {
public:
  int Cmp(const wchar_t* a, const wchar_t* b) override {
    for (a = a ? a : L"", b = b ? b : L"";; ++a, ++b) {
      const wint_t x = std::towlower((wint_t)*a), y = std::towlower((wint_t)*b);
      if (x != y) return x < y ? -1 : 1;
      if (!x) return 0;
    }
  }
};

// An entry of a case: its lemma sign, its homonym number before, and whether it is one of the
// entries an importer hands over (new or changed).
struct Seed {
  const wchar_t* lemma;
  int hom;
  bool given;
};

struct HomonymCase {
  const char* name;
  std::vector<Seed> seeds;
  const wchar_t* expected;  // the section after the numbering, filler entries left out (null: as one at a time)
};

// Renumbering the groups of many entries at once (an import) gives the numbers the editor's
// one-entry renumbering gives, with few of them among many others and with many.
class ImportHomonyms : public EditingTest, public testing::WithParamInterface<HomonymCase> {
protected:
  void SetUp() override {
    EditingTest::SetUp();
    auto* method = new zcSortMethod;
    method->SetName(L"case-blind");
    method->SetSort(new CaseBlindSort);
    doc->AddSortMethod(method);
    en->SetSortMethod(method);
  }
  // Fills the section with `filler` entries that are not handed over, then adds the seeds.
  std::vector<zcEntry*> Build(int filler) {
    for (int i = 0; i < filler; ++i) Add(L"~filler" + std::to_wstring(1000 + i), 0);
    std::vector<zcEntry*> given;
    for (const Seed& s : GetParam().seeds) {
      zcEntry* e = Add(s.lemma, s.hom);
      if (s.given) given.push_back(e);
    }
    return given;
  }
  zcEntry* Add(const std::wstring& lemma, int hom) {
    auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
    e->SetLemmaSign(lemma.c_str());
    e->SetHomNum(hom);
    en->InsertEntry(e);
    return e;
  }
  std::wstring Dump() const {
    std::wstring out;
    bool first = true;
    for (int i = 0; i < en->GetNumEntries(); ++i) {
      zcEntry* e = en->GetEntry(i);
      const std::wstring lemma = e->GetLemmaSign() ? e->GetLemmaSign() : L"";
      if (lemma.rfind(L"~filler", 0) == 0) continue;
      out += (first ? L"" : L" | ") + lemma + (e->GetHomNum() ? L"#" + std::to_wstring(e->GetHomNum()) : L"");
      first = false;
    }
    return out;
  }
};

TEST_P(ImportHomonyms, ManyAtOnceNumberAsOneAtATime) {
  for (int filler : {0, 200}) {
    SCOPED_TRACE(filler ? "among many other entries" : "the section is the given entries");
    en->DeleteAllChildren();
    std::vector<zcEntry*> given = Build(filler);
    std::vector<zcEntry*> changed;
    for (zcEntry* e : given) en->FixHomonymNumbers(e, changed);
    const std::wstring oneAtATime = Dump();

    en->DeleteAllChildren();
    given = Build(filler);
    zFixLangHomonymNumbers(en, given);
    EXPECT_EQ(Dump(), oneAtATime);
    if (GetParam().expected) {
      EXPECT_EQ(Dump(), GetParam().expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImportHomonyms,
    testing::Values(
        HomonymCase{"NewEntriesJoinANumberedGroupAfterItsNumbers",
                    {{L"cat", 1, false}, {L"cat", 2, false}, {L"dog", 0, false}, {L"cat", 0, true}, {L"cat", 0, true},
                     {L"emu", 0, true}},
                    L"cat#1 | cat#2 | cat#3 | cat#4 | dog | emu"},
        HomonymCase{"AGroupOfNewEntriesIsNumberedInSectionOrder",
                    {{L"ox", 0, true}, {L"ant", 0, true}, {L"ox", 0, true}, {L"ox", 0, true}},
                    L"ant | ox#1 | ox#2 | ox#3"},
        HomonymCase{"AStaleNumberOnAnEntryAloneIsCleared", {{L"yak", 4, true}, {L"zebu", 0, true}}, L"yak | zebu"},
        HomonymCase{"EntriesWithoutALemmaSignAreNumberedZeroEach",
                    {{L"", 2, true}, {L"", 3, true}, {L"", 0, true}, {L"gnu", 0, true}}, L" |  |  | gnu"},
        HomonymCase{"AGapInAGroupIsClosed", {{L"hen", 1, false}, {L"hen", 3, false}, {L"hen", 0, true}},
                    L"hen#1 | hen#2 | hen#3"},
        HomonymCase{"SpellingsTheSortMayEquateAreGroupsOfTheirOwn",
                    {{L"Owl", 0, true}, {L"owl", 0, true}, {L"Owl", 0, true}, {L"OWL", 0, false}},
                    nullptr}),
    [](const testing::TestParamInfo<HomonymCase>& info) { return std::string(info.param.name); });

}  // namespace

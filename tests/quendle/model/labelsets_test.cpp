/*
 * Damages the label sets of a small document in one way per case, then checks that zCheckLabelSets
 * reports the damage, repairs it and afterwards finds nothing. Each case carries a function that
 * does the damage and the state expected after the repair. The list's state is compared as plain
 * text lines, so the order of sets and labels counts as much as their contents.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "quendle/model/dtd.h"
#include "quendle/model/labelsets.h"

namespace {

// A list "Register" with items formal (id 101), informal (102), slang (103) and one label set
// "French" holding a label for each, in item order; and the reference label set "English".
struct zsLabelDoc : zsBilingual {
  // Handed to the DTD in the constructor; this struct keeps the pointer for access and does not
  // delete it.
  zcAttrList* list = nullptr;
  zsLabelDoc() {
    list = new zcAttrList(L"Register");
    list->SetID(doc->GetDTD()->AssignListID());
    list->AddListItem(101, L"formal", true);
    list->AddListItem(102, L"informal", true);
    list->AddListItem(103, L"slang", true);
    doc->GetDTD()->AddAttrListLoad(list);
    list->AddLabelSetLoad(Set(L"French", {{101, L"soutenu"}, {102, L"familier"}, {103, L"argot"}}));
    doc->CreateDefaultRefLabels();
  }
  // Labels go in exactly in the order given, with no look at the list's items. The cases rely on
  // this to build sets whose names clash.
  static zcLabelSet* Set(const wchar_t* name, std::vector<std::pair<unsigned, const wchar_t*>> labels) {
    auto* set = new zcLabelSet;
    set->SetName(name);
    for (auto& [id, text] : labels) set->AddLabel(id, text);
    return set;
  }
  // "name: id=text id=text" for every label set of the list.
  std::vector<std::wstring> Sets() const {
    // A snapshot by value, so one taken before a repair can still be compared with the state after
    // it.
    std::vector<std::wstring> out;
    for (unsigned s = 0; s < list->GetNumLabelSets(); ++s) {
      zcLabelSet* set = list->GetLabelSet(s);
      std::wstring line = set->GetName() + std::wstring(L":");
      for (unsigned k = 0; k < set->GetNumLabels(); ++k)
        line += L" " + std::to_wstring(set->GetLabelIDFromIndex((int)k)) + L"=" + set->GetLabelByIndex((int)k);
      out.push_back(line);
    }
    return out;
  }
};

// One kind of damage with its expected outcome. The damage is applied to a fresh zsLabelDoc, so
// cases do not affect each other.
struct LabelSetCase {
  const char* name;
  std::function<void(zsLabelDoc&)> damage;
  size_t problems;                    // lines reported
  std::vector<std::wstring> repaired;  // the list's label sets afterwards
  // The default serves the cases that leave the reference label sets alone; only the last case
  // overrides it.
  std::wstring refSetNames = L"English";
};

const wchar_t* const kFrench = L"French: 101=soutenu 102=familier 103=argot";

class LabelSetCheck : public ::testing::TestWithParam<LabelSetCase> {};

// Runs three passes over the same document: a check only, a repair, and a second check. The first
// two must report the same number of problems, and the return value tells whether there were any,
// even when they have just been repaired.
TEST_P(LabelSetCheck, FindsRepairsAndThenFindsNothing)
{
  const LabelSetCase& c = GetParam();
  zsLabelDoc d;
  c.damage(d);
  // Counted after the damage, because some cases add label sets. A repair may rename sets and mend
  // labels, but the number of items and sets must stay.
  const unsigned items = d.list->GetNumItems();
  const unsigned sets = d.list->GetNumLabelSets();
  const std::vector<std::wstring> before = d.Sets();

  std::vector<std::wstring> found;
  EXPECT_EQ(zCheckLabelSets(d.doc.get(), false, &found), c.problems > 0);
  EXPECT_EQ(found.size(), c.problems);
  EXPECT_EQ(d.Sets(), before) << "a check alone changes nothing";

  std::vector<std::wstring> mended;
  EXPECT_EQ(zCheckLabelSets(d.doc.get(), true, &mended), c.problems > 0);
  EXPECT_EQ(mended.size(), c.problems);
  EXPECT_EQ(d.Sets(), c.repaired);
  EXPECT_EQ(d.list->GetNumItems(), items) << "no item goes";
  EXPECT_EQ(d.list->GetNumLabelSets(), sets) << "no label set goes";
  std::wstring refNames;
  // Joined with commas, so two sets read as "English,English 2".
  for (int i = 0; i < d.doc->GetDTD()->GetNumRefLabelSets(); ++i)
    refNames += (i ? L"," : L"") + std::wstring(d.doc->GetDTD()->GetRefLabelSet(i)->GetName());
  EXPECT_EQ(refNames, c.refSetNames);

  std::vector<std::wstring> again;
  EXPECT_FALSE(zCheckLabelSets(d.doc.get(), false, &again));
  EXPECT_TRUE(again.empty()) << (again.empty() ? std::wstring() : again.front());
}

// A missing label is filled in at its item's place, not at the end: 102 gets "informal" between
// 101 and 103. Of two labels for one item the first stays, so "soutenu" wins over "encore". The
// names given to the cases become parts of test names and may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelSetCheck,
    ::testing::Values(
        LabelSetCase{"Sound", [](zsLabelDoc&) {}, 0, {kFrench}},
        LabelSetCase{"RepeatedNameGetsANumber",
                     [](zsLabelDoc& d) {
                       // The sets are now French, French, French 2, French. The first keeps its
                       // name. The second cannot become "French 2", since a later set already has
                       // that name, so it becomes "French 3" and the last one "French 4". "French
                       // 2" itself is sound, hence two problems and not three.
                       d.list->AddLabelSetLoad(zsLabelDoc::Set(L"French", {{101, L"a"}, {102, L"b"}, {103, L"c"}}));
                       d.list->AddLabelSetLoad(zsLabelDoc::Set(L"French 2", {{101, L"x"}, {102, L"y"}, {103, L"z"}}));
                       d.list->AddLabelSetLoad(zsLabelDoc::Set(L"French", {{101, L"p"}, {102, L"q"}, {103, L"r"}}));
                     },
                     2,
                     {kFrench, L"French 3: 101=a 102=b 103=c", L"French 2: 101=x 102=y 103=z",
                      L"French 4: 101=p 102=q 103=r"}},
        LabelSetCase{"EmptyNameGetsOne",
                     [](zsLabelDoc& d) {
                       d.list->AddLabelSetLoad(zsLabelDoc::Set(L"", {{101, L"a"}, {102, L"b"}, {103, L"c"}}));
                     },
                     1, {kFrench, L"Label set 1: 101=a 102=b 103=c"}},
        LabelSetCase{"MissingLabelGetsTheItemsText",
                     [](zsLabelDoc& d) { d.list->GetLabelSet(0)->RemoveLabel(102); }, 1,
                     {L"French: 101=soutenu 102=informal 103=argot"}},
        LabelSetCase{"LabelOfAVanishedItemGoes",
                     [](zsLabelDoc& d) { d.list->GetLabelSet(0)->AddLabel(999, L"vieux"); }, 1, {kFrench}},
        LabelSetCase{"RepeatedLabelOfAnItemGoes",
                     [](zsLabelDoc& d) { d.list->GetLabelSet(0)->AddLabel(101, L"encore"); }, 1,
                     {kFrench}},
        LabelSetCase{"LabelsOutOfOrderAreReordered",
                     [](zsLabelDoc& d) { d.list->GetLabelSet(0)->SwopLabels(0, 2); }, 1, {kFrench}},
        LabelSetCase{"RepeatedReferenceLabelSetName",
                     [](zsLabelDoc& d) {
                       // Reference label sets belong to the DTD and not to the list, so the list's
                       // own sets must come through unchanged while the second "English" gets a
                       // number.
                       auto* extra = new zcRefLabelSet;
                       extra->SetName(L"English");
                       d.doc->GetDTD()->AddRefLabelSet(extra);
                     },
                     1, {kFrench}, L"English,English 2"}),
    [](const ::testing::TestParamInfo<LabelSetCase>& info) { return std::string(info.param.name); });

}  // namespace

// The attribute panels' configuration, the rows and columns they plan for a node of the sample
// dictionary, and the writes they make.
#include "editor/entry/attributeedits.h"
#include "editor/entry/attributerows.h"
#include "editor/entry/f1config.h"

#include "entry_fixture.h"
#include "Shared/localisation/translate.h"
#include "quendle/base/log.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/runtime/properties.h"

#include <algorithm>

#include <tuple>
#include <vector>

namespace {

// Widths read from the settings are held to 30..500: 10 is raised to 30, 900 is lowered to 500,
// and 30 itself passes unchanged.
TEST(F1Config, TextLabelWidthIsClamped)
{
  for (auto [stored, read] : std::vector<std::pair<int, int>>{{10, 30}, {900, 500}, {200, 200}, {30, 30}}) {
    zcProperties props;
    props.SetInt(L"/AttrWindow", L"TextLabelWidth", stored);
    zcF1Config config;
    config.GetAttrWindowOptions(&props);
    EXPECT_EQ(config.m_nTextLabelWidth, read) << stored;
  }
  zcF1Config config;
  // 77 is a value set by hand, so it shows that reading without properties leaves the field alone
  // instead of putting a default there.
  config.m_nTextLabelWidth = 77;
  config.GetAttrWindowOptions(nullptr);
  EXPECT_EQ(config.m_nTextLabelWidth, 77);
}

// A separate suite name is needed because googletest does not allow TEST and TEST_F in the same
// suite, and F1Config already uses TEST.
class F1ConfigSample : public SampleDocTest {};

TEST_F(F1ConfigSample, AutoNewEditControlsLinesGiveEachPairOnce)
{
  // Four rules split by all three line endings: \n, \r\n and a lone \r. The second repeats the
  // first with blanks around the slash, so it must be trimmed and then dropped as a duplicate.
  doc->GetProperties()->SetString(L"UserInterface", L"AutoNewEditControls",
                                  L"Sense/TE\nSense / TE\r\nLemma/References\r Sense/Example:Source");
  zcF1Config config;
  zLoadF1Settings(config, doc.get());
  const moID sense = Elem(L"Sense")->GetID(), te = Elem(L"TE")->GetID();
  const moID lemma = Elem(L"Lemma")->GetID(), example = Elem(L"Example")->GetID();
  using Pairs = std::vector<std::pair<moID, moID>>;
  // The pairs keep the order of the rules. An attribute id of 0 means that the rule named no
  // attribute.
  EXPECT_EQ(config.m_NewBoxes[sense], (Pairs{{te, 0}, {example, Attr(L"Example", L"Source")->GetID()}}));
  EXPECT_EQ(config.m_NewBoxes[lemma], (Pairs{{Elem(L"References")->GetID(), 0}}));
}

TEST_F(F1ConfigSample, RulesThatNameNoPermittedPairDoNothing)
{
  zcF1Config config;
  const std::vector<std::wstring> rules = {
      L"Lemma/TE",            // both exist, TE is no child of Lemma
      L"Sense/Example:A:B",   // three tokens
      L"Nowhere/TE",          // no such parent, no caller parent
      L"Sense/Nothing",       // no such child
      L"",                    // empty
      L"TE",                  // no parent at all
  };
  // The empty third argument is the caller's parent, which is why the rule "TE" has no parent to
  // fall back on.
  for (const std::wstring& rule : rules)
    EXPECT_FALSE(Helper_AddAutoNewControls(config, doc.get(), L"", rule)) << std::string(rule.begin(), rule.end());
  // A refused rule must not leave even an empty list under its parent's id.
  EXPECT_TRUE(config.m_NewBoxes.empty());
  // Without "/" the caller's parent is used; an unknown attribute gives the pair without one.
  EXPECT_TRUE(Helper_AddAutoNewControls(config, doc.get(), L"Sense", L"Example:NoSuchAttribute"));
  EXPECT_EQ(config.m_NewBoxes[Elem(L"Sense")->GetID()].front(), std::make_pair(Elem(L"Example")->GetID(), moID(0)));
  EXPECT_FALSE(Helper_AddAutoNewControls(config, nullptr, L"Sense", L"TE"));
}

// The tests here compare a whole plan as one string, so a missing, extra or misplaced row shows up
// in a single comparison.
class RowPlan : public SampleDocTest {
protected:
  // The translation-equivalent box a sense offers for the Definition's Text.
  static std::string TEBox() { return "N(\u00B0Text (" + zToUTF8(zTranslate("ATTRIBUTES_AUTOCREATE_NEW")) + ")) "; }
  // Writes each row as its kind, the label in brackets and "ro" if it is read-only, then a blank.
  // A read-only list choice for POS becomes "Ch(POS)ro ".
  static std::string Kinds(const zsF1Plan& plan)
  {
    std::string s;
    for (const zsF1RowPlan& r : plan.m_aRows) {
      // Indexed by the numeric value of zeF1RowKind, so the order must follow the enum. A kind
      // added there needs its name here too, or the lookup reads past the end of the array.
      static const char* names[] = {"H", "T", "C", "Ch", "X", "CD", "N", "NC"};
      s += std::string(names[static_cast<int>(r.m_eKind)]) + "(" + zToUTF8(r.m_sLabel) + ")" +
           (r.m_bReadOnly ? "ro" : "") + " ";
    }
    return s;
  }
};

TEST_F(RowPlan, EntryRowsOfTheSample)
{
  zcEntry* always = Lemma(0, L"always");
  ASSERT_TRUE(always);
  zcF1Config config;
  zLoadF1Settings(config, doc.get());
  // The entry is both the node shown and the entry it belongs to, so its own heading and all its
  // senses are planned.
  const zsF1Plan plan = zPlanAttributeRows(always, always, config, true);
  // HomNum and the sense number are hidden from the panel by their flag (the number heads its
  // sense); TE has text only, so no heading of its own; the multiple-choice Usage becomes an F2
  // column per sense, named with the sense's number.
  EXPECT_EQ(Kinds(plan),
            "H(Lemma: ) T(LemmaSign) T(Incomplete) T(Pronunciation) T(Etymology) "
            "H(Sense: 1) Ch(POS) " + TEBox() + "X(TE) H(Example: ) T(Sentence) T(Translation) T(Source) "
            "H(Sense: 2) Ch(POS) " + TEBox() + "X(TE) ");
  ASSERT_EQ(plan.m_aColumns.size(), 2u);
  EXPECT_EQ(plan.m_aColumns[0].m_sCaption, L"Sense[1]:Usage");
  // The caption carries the sense's number and the column points at that same sense, so a tick in
  // it lands in the right node.
  EXPECT_EQ(plan.m_aColumns[0].m_pNode, always->GetChild(0));
}

TEST_F(RowPlan, ThePanelsShowHiddenSwitchShowsWhatTheStructureHidesAndOutlivesASettingsReload)
{
  zcEntry* always = Lemma(0, L"always");
  ASSERT_TRUE(always);
  zcF1Config config;
  zLoadF1Settings(config, doc.get());
  // Pronunciation is hidden through the configuration here, while HomNum is hidden by its own
  // flag. The switch has to bring back both.
  config.m_HiddenAttributes.insert(Attr(L"Lemma", L"Pronunciation"));
  const std::string hidden = Kinds(zPlanAttributeRows(always, always, config, true));
  EXPECT_EQ(hidden.find("T(HomNum)"), std::string::npos);
  EXPECT_EQ(hidden.find("T(Pronunciation)"), std::string::npos);
  config.m_bShowHiddenAttributes = true;
  const std::string shown = Kinds(zPlanAttributeRows(always, always, config, true));
  EXPECT_NE(shown.find("T(HomNum)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("T(Pronunciation)"), std::string::npos) << shown;
  // Numbers the program keeps have no editable row either way.
  EXPECT_EQ(shown.find("T(Number)"), std::string::npos) << shown;
  // Loading the settings again must not reset the switch, which was set on the configuration and
  // not in the document's settings.
  zLoadF1Settings(config, doc.get());
  EXPECT_TRUE(config.m_bShowHiddenAttributes);
}

TEST_F(RowPlan, NodeBelowTheEntryShowsTheEntryHeadingAndLemmaFirst)
{
  zcEntry* always = Lemma(0, L"always");
  zcF1Config config;
  // The configuration is left at its defaults, and the translation box still appears: it does not
  // depend on a rule in the settings.
  const zsF1Plan plan = zPlanAttributeRows(always->GetChild(1), always, config, true);
  EXPECT_EQ(Kinds(plan), "H(Lemma:) T(LemmaSign) H(Sense: 2) Ch(POS) " + TEBox() + "X(TE) ");
  // Row 5 is X(TE), after the two headings, LemmaSign, POS and the new box. It must point at the
  // TE node itself, not at the sense.
  EXPECT_EQ(plan.m_aRows[5].m_pNode, always->GetChild(1)->GetChild(0));
}

TEST_F(RowPlan, ReadOnlyWithoutTheRightToEditAndNewBoxesOnlyWhenEditable)
{
  zcEntry* alone = Lemma(0, L"alone");
  ASSERT_TRUE(alone);
  zcF1Config config;
  // Both rules are accepted because the structure permits the pairs. Whether a box is shown is
  // decided later, when the plan looks at the children the sense has.
  ASSERT_TRUE(Helper_AddAutoNewControls(config, doc.get(), L"", L"Sense/Definition"));
  ASSERT_TRUE(Helper_AddAutoNewControls(config, doc.get(), L"", L"Sense/TE"));
  zcNode* sense = alone->GetChild(0);
  // The box for the missing Definition stands before the TE; the present TE gets none.
  EXPECT_EQ(Kinds(zPlanAttributeRows(sense, alone, config, true)),
            "H(Lemma:) T(LemmaSign) H(Sense: ) Ch(POS) " + TEBox() +
                "N(Definition) X(TE) H(Example: ) T(Sentence) T(Translation) T(Source) ");
  // Without the right to edit, both new boxes vanish and each remaining row except the headings is
  // marked read-only.
  EXPECT_EQ(Kinds(zPlanAttributeRows(sense, alone, config, false)),
            "H(Lemma:) T(LemmaSign)ro H(Sense: ) Ch(POS)ro X(TE)ro H(Example: ) T(Sentence)ro T(Translation)ro "
            "T(Source)ro ");
}

TEST_F(RowPlan, TranslationBoxOnlyWhileTheSenseMayTakeOneMore)
{
  zcEntry* alone = Lemma(0, L"alone");
  zcNode* sense = alone->GetChild(0);
  zcF1Config config;
  const zsF1Plan before = zPlanAttributeRows(sense, alone, config, true);
  const auto box = std::find_if(before.m_aRows.begin(), before.m_aRows.end(),
                                [](const zsF1RowPlan& r) { return r.m_eKind == zeF1RowKind::NewText; });
  // Must stop the test here, since the checks below dereference the iterator.
  ASSERT_NE(box, before.m_aRows.end());
  // The box points at the parent that is to receive the child. The element and attribute ids say
  // what to create, and they go unchanged into zCreateFromNewBox below.
  EXPECT_EQ(box->m_pNode, sense);
  EXPECT_EQ(box->m_nElemID, Elem(L"Definition")->GetID());
  EXPECT_EQ(box->m_nAttrID, Attr(L"Definition", L"Text")->GetID());
  EXPECT_FALSE(box->m_bReadOnly);
  // Typing into it creates the Definition; the next plan shows its rows instead of the box.
  zcNode* def = zCreateFromNewBox(sense, box->m_nElemID, box->m_nAttrID, L"a");
  ASSERT_TRUE(def);
  // The sense now has its Definition, so the box is gone and a heading with the Text row stands in
  // its place, still before the TE.
  EXPECT_EQ(Kinds(zPlanAttributeRows(sense, alone, config, true)),
            "H(Lemma:) T(LemmaSign) H(Sense: ) Ch(POS) H(Definition: ) T(Text) X(TE) H(Example: ) "
            "T(Sentence) T(Translation) T(Source) ");
}

TEST(F1Config, MaxRebuildTime)
{
  // The ceiling is 60000. Zero and negative values also read as 60000, so they do not stop a plan
  // at once; 250 lies in range and is kept.
  for (auto [stored, read] : std::vector<std::pair<int, int>>{{0, 60000}, {70000, 60000}, {-5, 60000}, {250, 250}}) {
    zcProperties props;
    props.SetInt(L"/AttrWindow", L"MaxRebuildTime", stored);
    EXPECT_EQ(zReadMaxRebuildTime(&props), read) << stored;
  }
  // A setting that was never stored gives 6000, unlike a stored 0, which gives the ceiling.
  zcProperties empty;
  EXPECT_EQ(zReadMaxRebuildTime(&empty), 6000);
}

TEST_F(RowPlan, TimeLimitEndsThePlanAtTheNextChild)
{
  zcEntry* always = Lemma(0, L"always");
  zcF1Config config;
  zsF1Limits limits;
  // Only the message uses this number here. The time is up when m_fnTimeUp says so, which keeps
  // the test independent of the clock.
  limits.m_nMaxRebuildMs = 250;
  int asked = 0;
  // Asked before every child: before the first sense, before its TE, and the third time,
  // before its example, the time is up.
  limits.m_fnTimeUp = [&asked] { return ++asked > 2; };
  const zsF1Plan plan = zPlanAttributeRows(always, always, config, false, limits);
  EXPECT_TRUE(plan.m_bStopped);
  // back() on an empty vector is undefined, so this has to stop the test.
  ASSERT_FALSE(plan.m_aRows.empty());
  EXPECT_EQ(plan.m_aRows.back().m_sLabel,
            L"Attr MaxRebuildTime hit 250milliseconds, if this is too low, increase in Attributes F1 Settings");
  // The rows built before the stop are kept, and the message follows them as a last heading.
  EXPECT_EQ(Kinds(plan), "H(Lemma: ) T(LemmaSign)ro T(Incomplete)ro T(Pronunciation)ro T(Etymology)ro H(Sense: 1) Ch(POS)ro "
                         "X(TE)ro H(" +
                             zToUTF8(plan.m_aRows.back().m_sLabel) + ") ");
}

TEST_F(RowPlan, HeightLimitEndsThePlan)
{
  zcEntry* always = Lemma(0, L"always");
  zcF1Config config;
  zsF1Limits limits;
  // Rows this high reach 16000 pixels less two rows with six rows; asked before each child, the
  // limit lets the entry's five rows and the first sense's two be built, then stops before
  // the sense's first child.
  limits.m_nRowHeight = 16000 / 7;
  // 16000 / 7 is 2285, so the limit is 16000 - 2 * 2285 = 11430. The entry's five rows make 11425,
  // just under it; with the sense's two they make 15995, and the next check stops the plan.
  const zsF1Plan plan = zPlanAttributeRows(always, always, config, false, limits);
  EXPECT_TRUE(plan.m_bStopped);
  EXPECT_EQ(plan.m_aRows.back().m_sLabel, L"Max Windows controlheight 16000");
  // Five rows of the entry, two of the first sense and the message row.
  EXPECT_EQ(plan.m_aRows.size(), 8u);
  // The same entry with the default limits runs to its end, so the stop above comes from the row
  // height alone.
  const zsF1Plan free = zPlanAttributeRows(always, always, config, false);
  EXPECT_FALSE(free.m_bStopped);
}

TEST_F(RowPlan, ListColumnsPastTheLimitAreCountedAndLogged)
{
  zcEntry* always = Lemma(0, L"always");
  zcElement* sense = Elem(L"Sense");
  ASSERT_TRUE(always && sense);
  // The columns the entry already has are counted first, so the loop adds just enough senses to
  // reach kMaxF2Columns + 5 in total.
  const size_t own = zPlanAttributeRows(always, always, zcF1Config(), false).m_aColumns.size();
  // Enough senses, each with its multiple-choice Usage, for five columns past the limit.
  for (size_t i = own; i < kMaxF2Columns + 5; ++i)
    always->AddChildLast(zNewElementNode(sense));
  zsF1Limits limits;
  limits.m_nRowHeight = 1;  // the panel-height limit out of the way
  const zsF1Plan plan = zPlanAttributeRows(always, always, zcF1Config(), false, limits);
  EXPECT_EQ(plan.m_aColumns.size(), kMaxF2Columns);
  // Columns past the limit are still counted, though not built. With 1205 wanted and 1200 kept, 5
  // are left out.
  EXPECT_EQ(plan.m_nColumnsLeftOut, 5u);
  // Planning writes the log line itself, so it is looked for among the latest lines right after
  // the call.
  EXPECT_NE(zcLog::GetRecentLines(20).find("F2: 5 list columns left out; the panel shows the first 1200"),
            std::string::npos);
  // At the default row height the panel's height ends the plan before it gets to the column limit,
  // so no column is counted as left out.
  EXPECT_EQ(zPlanAttributeRows(always, always, zcF1Config(), false).m_nColumnsLeftOut, 0u)
      << "a plan the panel's height stops leaves nothing out";
}

class Edits : public SampleDocTest {};

TEST_F(Edits, TextEditMarksTheEntryAndTheDocument)
{
  zcEntry* always = Lemma(0, L"always");
  zcNode* example = always->GetChild(0)->GetNthChildOfElementType(Elem(L"Example")->GetID(), 0);
  ASSERT_TRUE(example);
  // The document must start clean, or the IsDirty check below would pass without the edit.
  ASSERT_FALSE(doc->IsDirty());
  const moID source = Attr(L"Example", L"Source")->GetID();
  // The ampersand is typed as plain text and must come back as typed, not as an entity.
  ASSERT_TRUE(zEditAttributeText(example, source, L"Corpus & co"));
  EXPECT_STREQ(example->GetAttributeSByID(source), L"Corpus & co");
  EXPECT_TRUE(always->HasChanged());
  EXPECT_TRUE(doc->IsDirty());
  // One edit asks the gate for the entry once, not once for each step of the write.
  EXPECT_EQ(gate.requests, 1);
}

TEST_F(Edits, AnEditInsideASubEntryMarksItsTopLevelEntryToo)
{
  // Save writes the top-level entries marked changed: marking the sub-entry alone loses the edit.
  zcEntry* always = Lemma(0, L"always");
  zcNode* sense = always->GetChild(0);
  zcNode* example = sense->GetNthChildOfElementType(Elem(L"Example")->GetID(), 0);
  ASSERT_TRUE(example);
  auto* sub = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_SUBENTRY));
  ASSERT_TRUE(sub);
  sense->AddChildLast(sub);
  // Unlinks the example without destroying it, since it is hung under the sub-entry next. The path
  // is then always, sense, sub, example.
  example->RemoveNode();
  sub->AddChildLast(example);
  // Clears the mark on the top-level entry after the rebuilding above, so that only the edit can
  // set it again.
  always->SetChanged(false, false);
  ASSERT_TRUE(zEditAttributeText(example, Attr(L"Example", L"Source")->GetID(), L"Corpus"));
  EXPECT_TRUE(sub->HasChanged());
  EXPECT_TRUE(always->HasChanged());
}

TEST_F(Edits, EntryChangeIsAnnouncedFromTheScopesSender)
{
  // The window whose panel edits names itself, so it can tell its own edits from others'.
  zcEntry* always = Lemma(0, L"always");
  const moID incomplete = Attr(L"Lemma", L"Incomplete")->GetID();
  // Only the addresses of these two matter: they stand in for two windows and are told apart by
  // pointer.
  int window = 0, inner = 0;
  std::vector<void*> senders;
  int token;
  // Keeps the senders for this entry only, in the order the events arrive. The address of token is
  // the key by which the handler is removed again.
  Evt_EntryChanged.AddHandler(&token, zEventFunction([&](zcEvent*, void* sender, void* e) {
    if (e == always)
      senders.push_back(sender);
  }));
  ASSERT_TRUE(zEditAttributeText(always, incomplete, L"1"));
  {
    // A scope sets the sender for the edits made while it lives. When the nested one ends, the
    // outer window is the sender again, not null.
    const zcEditSenderScope outer(&window);
    ASSERT_TRUE(zEditAttributeText(always, incomplete, L"2"));
    {
      const zcEditSenderScope nested(&inner);
      ASSERT_TRUE(zEditAttributeText(always, incomplete, L"3"));
    }
    ASSERT_TRUE(zEditAttributeText(always, incomplete, L"4"));
  }
  ASSERT_TRUE(zEditAttributeText(always, incomplete, L"5"));
  // The handler holds a reference to the local vector, so it must be gone before the test returns;
  // the event itself lives on.
  Evt_EntryChanged.RemoveHandler(&token);
  // One sender for each of the five edits: none, outer, inner, outer again, none.
  EXPECT_EQ(senders, (std::vector<void*>{nullptr, &window, &inner, &window, nullptr}));
}

TEST_F(Edits, IntegerTakesTheLeadingNumber)
{
  zcEntry* always = Lemma(0, L"always");
  const moID incomplete = Attr(L"Lemma", L"Incomplete")->GetID();
  // Leading blanks are skipped and a minus sign counts. Reading stops at the first character that
  // is no digit, and text without a number stores 0 and is not refused.
  for (auto [typed, stored] : std::vector<std::pair<std::wstring, int>>{{L"12abc", 12}, {L"abc", 0}, {L" 7", 7}, {L"-3", -3}}) {
    ASSERT_TRUE(zEditAttributeText(always, incomplete, typed));
    EXPECT_EQ(always->GetAttributeIByID(incomplete), stored);
  }
}

TEST_F(Edits, RefusedCheckoutChangesNothing)
{
  zcEntry* always = Lemma(0, L"always");
  // From here on the gate turns down requests for this entry, and each of the four kinds of edit
  // below must give up before it writes.
  gate.refused.insert(always);
  // The XML of the whole entry is compared at the end, so a half-done write anywhere in it would
  // show.
  const std::wstring before = always->GenerateXML();
  zcNode* sense = always->GetChild(0);
  EXPECT_FALSE(zEditAttributeText(always, ATTRID_ENTRY_LEMMASIGN, L"never"));
  EXPECT_FALSE(zEditSingleListItem(sense, Attr(L"Sense", L"POS")->GetID(), 0));
  const zcAttribute* usage = Attr(L"Sense", L"Usage");
  EXPECT_FALSE(zEditMultiListItem(sense, usage->GetID(), usage->GetList()->GetItemID(0), true));
  EXPECT_EQ(zCreateFromNewBox(sense, Elem(L"Definition")->GetID(), 0, L"x"), nullptr);
  EXPECT_EQ(always->GenerateXML(), before);
  // A refused edit must not leave a mark either, or the entry would count as changed with nothing
  // changed in it.
  EXPECT_FALSE(always->HasChanged());
  EXPECT_FALSE(doc->IsDirty());
}

TEST_F(Edits, UnsetMultiListCountsAsEmpty)
{
  zcEntry* always = Lemma(0, L"always");
  zcNode* sense = always->GetChild(0);
  const zcAttribute* usage = Attr(L"Sense", L"Usage");
  ASSERT_TRUE(usage->GetList() && usage->GetList()->GetNumItems() >= 2);
  // The attribute has never been set on this sense, and reading it gives an empty list, so the
  // first tick has a list to add to.
  ASSERT_TRUE(sense->GetAttributeListN(usage).empty());
  const int second = usage->GetList()->GetItemID(1), first = usage->GetList()->GetItemID(0);
  // The second item is ticked first on purpose: the stored ids follow the order of ticking, not
  // the order of the attribute's list.
  ASSERT_TRUE(zEditMultiListItem(sense, usage->GetID(), second, true));
  ASSERT_TRUE(zEditMultiListItem(sense, usage->GetID(), first, true));
  EXPECT_EQ(sense->GetAttributeListN(usage), (std::vector<int>{second, first}));
  ASSERT_TRUE(zEditMultiListItem(sense, usage->GetID(), second, false));
  EXPECT_EQ(sense->GetAttributeListN(usage), (std::vector<int>{first}));
  // Taking out the last item leads back to the empty list the test began with.
  ASSERT_TRUE(zEditMultiListItem(sense, usage->GetID(), first, false));
  EXPECT_TRUE(sense->GetAttributeListN(usage).empty());
  // An id that is not in the attribute's list is refused, not stored.
  EXPECT_FALSE(zEditMultiListItem(sense, usage->GetID(), 999999, true)) << "no such item";
}

TEST_F(Edits, SingleListChoiceAndNone)
{
  zcEntry* always = Lemma(0, L"always");
  zcNode* sense = always->GetChild(0);
  const zcAttribute* pos = Attr(L"Sense", L"POS");
  const int item = pos->GetList()->GetItemID(0);
  ASSERT_TRUE(zEditSingleListItem(sense, pos->GetID(), item));
  EXPECT_EQ(static_cast<int>(sense->GetAttributeListID(pos)), item);
  // Item 0 is the choice of none: it succeeds and clears the attribute, whereas a refused edit
  // returns false.
  ASSERT_TRUE(zEditSingleListItem(sense, pos->GetID(), 0));
  EXPECT_EQ(sense->GetAttributeListID(pos), 0u);
}

TEST_F(Edits, CDataEditStaysCDataAndMarksTheEntry)
{
  zcEntry* always = Lemma(0, L"always");
  zcNode* te = always->GetChild(0)->GetNthChildOfElementType(Elem(L"TE")->GetID(), 0);
  auto* cdata = new zcCDATA;
  // The node has to hang below the entry before the edit, because the entry to be marked is the
  // one above it.
  te->AddChildLast(cdata);
  // The markup characters are content here. They must come back unescaped, and the node must not
  // turn into ordinary text or elements.
  ASSERT_TRUE(zEditCData(cdata, L"a <b> & c"));
  EXPECT_EQ(cdata->GetClassType(), NODE_CDATA);
  EXPECT_EQ(cdata->GetText(), L"a <b> & c");
  EXPECT_TRUE(always->HasChanged());
  EXPECT_TRUE(doc->IsDirty());
}

TEST_F(Edits, NewBoxCreatesOnlyPermittedChildren)
{
  zcEntry* alone = Lemma(0, L"alone");
  zcNode* sense = alone->GetChild(0);
  const std::wstring before = alone->GenerateXML();
  // The structure decides what a sense may hold. A child it does not permit is refused before
  // anything is created, so the XML and the changed mark stay as they were.
  EXPECT_EQ(zCreateFromNewBox(sense, Elem(L"Subentry")->GetID(), 0, L"x"), nullptr) << "not a child of Sense";
  EXPECT_EQ(alone->GenerateXML(), before);
  EXPECT_FALSE(alone->HasChanged());
  // With attribute id 0 the text becomes the element's content and is taken as XML, so the
  // ampersand is given as an entity. Text for an attribute is plain, as in the edits above.
  zcNode* def = zCreateFromNewBox(sense, Elem(L"Definition")->GetID(), 0, L"solo &amp; x");
  ASSERT_TRUE(def);
  EXPECT_EQ(def->GetParent(), sense);
  // The new child goes where the structure's order puts it, not at the end of the sense.
  EXPECT_EQ(sense->GetChild(0), def) << "in document order, before the TE";
  EXPECT_EQ(def->GenerateXMLChildren(false), L"solo &amp; x");
  EXPECT_TRUE(alone->HasChanged());
  // With an attribute id the typed text goes into that attribute of the new element.
  zcNode* ex = zCreateFromNewBox(sense, Elem(L"Example")->GetID(), Attr(L"Example", L"Source")->GetID(), L"src");
  ASSERT_TRUE(ex);
  EXPECT_STREQ(ex->GetAttributeSByID(Attr(L"Example", L"Source")->GetID()), L"src");
}

} // namespace

namespace {

class ListBox : public SampleDocTest {};

TEST_F(ListBox, ListNewBoxCreatesTheElementWithTheChosenItem)
{
  zcEntry* alone = Lemma(0, L"alone");
  zcF1Config config;
  // The rule names a list attribute, so the box it leads to offers a choice of items and not a
  // text field.
  ASSERT_TRUE(Helper_AddAutoNewControls(config, doc.get(), L"", L"Lemma/Sense:POS"));
  // Entry without senses: the box is offered as a list choice.
  zcNode* sense = alone->GetChild(0);
  {
    // Removing the sense needs the document's write lock. The inner block releases it before the
    // plan and the creation below, and sense must not be used after it.
    zcDocumentWriteLock lock(doc.get());
    doc->DeleteTreeFromDoc(sense);
    doc->DeleteTreeFromMem(sense);
  }
  const zsF1Plan plan = zPlanAttributeRows(alone, alone, config, true);
  const auto box = std::find_if(plan.m_aRows.begin(), plan.m_aRows.end(),
                                [](const zsF1RowPlan& r) { return r.m_eKind == zeF1RowKind::NewChoice; });
  ASSERT_NE(box, plan.m_aRows.end());
  // The box belongs to the entry, since the entry is the parent that will get the new sense.
  EXPECT_EQ(box->m_pNode, alone);
  const zcAttribute* pos = Attr(L"Sense", L"POS");
  const int verb = pos->GetList()->GetItemID(1);
  EXPECT_EQ(zCreateListElemFromNewBox(alone, box->m_nElemID, box->m_nAttrID, 999999), nullptr) << "no such item";
  // The unknown item was refused before the element was made, so no empty sense is left behind.
  EXPECT_EQ(alone->GetNumChildren(), 0);
  zcNode* created = zCreateListElemFromNewBox(alone, box->m_nElemID, box->m_nAttrID, verb);
  ASSERT_TRUE(created);
  EXPECT_EQ(static_cast<int>(created->GetAttributeListID(pos)), verb);
  EXPECT_TRUE(alone->HasChanged());
  // "-" creates the element without an item.
  zcNode* none = zCreateListElemFromNewBox(alone, box->m_nElemID, box->m_nAttrID, 0);
  // This works although the entry has a sense by now: a present child only keeps the box from
  // being offered, it does not forbid creating another.
  ASSERT_TRUE(none);
  EXPECT_EQ(none->GetAttributeListID(pos), 0u);
}

} // namespace

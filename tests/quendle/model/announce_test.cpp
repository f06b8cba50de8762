/*
 * Checks how changes to a dictionary are announced: the change functions stamp the entry, mark the
 * document dirty, set change flags and trigger events. Small guards record the triggers of one
 * event and restore the global no-stamping switch, while a prepared dictionary offers stamp
 * attributes and a logged-on user. Tests clear the dirty state after setting up, make one call,
 * then compare flags, attributes and the two event arguments. The last tests cover recognising
 * terminology documents and the values new nodes start with, made anew or for loading.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model_fixture.h"
#include "quendle/base/datetime.h"
#include "quendle/base/globals.h"
#include "quendle/model/announce.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/runtime/coreevents.h"

namespace {

// Records (a, b) of every trigger of one event while alive.
struct zsTriggers {
  // The event is held by reference and must outlive the recorder. The handler captures this and is
  // registered under it, so a recorder has to stay where it was built and must not be copied.
  zcEvent& evt;
  std::vector<std::pair<void*, void*>> seen;
  explicit zsTriggers(zcEvent& e) : evt(e) {
    evt.AddHandler(this, [this](zcEvent*, void* a, void* b) { seen.emplace_back(a, b); });
  }
  // The events outlive a single test; a handler left behind would write into a destroyed vector at
  // the next trigger.
  ~zsTriggers() { evt.RemoveHandler(this); }
};

// Restores the no-stamping switch.
struct zsNoStampGuard {
  // Saves the value when built, so it must be declared before the switch is changed. The
  // destructor also runs when a failed ASSERT leaves the test early.
  bool old = g_bAdminNoUpdateTimestamps;
  ~zsNoStampGuard() { g_bAdminNoUpdateTimestamps = old; }
};

// A dictionary whose entries carry date-changed and user-changed attributes, with user 7 logged on.
struct zsStamped : zsBilingual {
  zcAttribute* changed = nullptr;
  zcAttribute* changedBy = nullptr;
  zcEntry* entry = nullptr;
  // The order matters: the attributes and the logged-on user are in place before the entry is
  // added, and the dirty flag is cleared last, since building the dictionary changes it.
  zsStamped() {
    zcElement* e = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    changed = AddElementAttribute(doc.get(), e, L"Changed", ATTR_CDATA, ATTRDEF_DATECHANGED, nullptr,
                                  (int)doc->GetDTD()->GetNextTypeID(), 0);
    changedBy = AddElementAttribute(doc.get(), e, L"ChangedBy", ATTR_NDATA, ATTRDEF_USERCHANGED, nullptr,
                                    (int)doc->GetDTD()->GetNextTypeID(), 0);
    zcUser* u = doc->GetUserManager()->AddUserLoad(7, L"ann", "x", L"", L"");
    doc->GetUserManager()->ForceLogon(u);
    entry = Add(en, L"walk", L"loop");
    doc->ClearDirty();
  }
};

TEST(ModelAnnounce, NodeModifiedStampsTheEntryDirtiesAndTriggers) {
  zsNoStampGuard guard;
  g_bAdminNoUpdateTimestamps = false;
  struct Case {
    bool dates, users, noStampSwitch;
    bool dateWritten, userWritten;
  };
  // Columns: ask for dates, ask for users, no-stamping switch, then whether the date and the user
  // are expected. The last row asks for both stamps, but the switch suppresses them.
  const Case cases[] = {
      {true, true, false, true, true},   {true, false, false, true, false}, {false, true, false, false, true},
      {false, false, false, false, false}, {true, true, true, false, false},
  };
  for (const Case& k : cases) {
    zsStamped s;
    g_bAdminNoUpdateTimestamps = k.noStampSwitch;
    // A node below the entry is changed, yet the stamps are looked for on the entry that contains
    // it. The event carries the node itself in both arguments.
    zcNode* te = s.entry->GetNthDescendantOfElementType(ELEMID_TE, 0);
    zsTriggers modified(Evt_NodeModified);
    zNodeModified(s.doc.get(), te, k.dates, k.users);
    g_bAdminNoUpdateTimestamps = false;
    EXPECT_EQ(std::wstring(s.entry->GetAttributeS(s.changed)).empty(), !k.dateWritten);
    EXPECT_EQ(s.entry->GetAttributeI(s.changedBy), k.userWritten ? 7 : 0);
    // Expected in all rows: dirtying and the trigger do not depend on stamping.
    EXPECT_TRUE(s.doc->IsDirty());
    ASSERT_EQ(modified.seen.size(), 1u);
    EXPECT_EQ(modified.seen[0].first, te);
    EXPECT_EQ(modified.seen[0].second, te);
  }
}

TEST(ModelAnnounce, NodeModifiedFindsTheDocumentAndToleratesNulls) {
  zsStamped s;
  // With no document given, it is found through the node.
  zNodeModified(nullptr, s.entry, false, false);
  EXPECT_TRUE(s.doc->IsDirty());
  zNodeModified(nullptr, nullptr, true, true);
  // A detached node has no entry and no document: announced without stamps.
  zcNode* loose = s.doc->AllocateElementByID(ELEMID_SENSE);
  zsTriggers modified(Evt_NodeModified);
  zNodeModified(nullptr, loose, true, true);
  EXPECT_EQ(modified.seen.size(), 1u);
  // The node was never attached to the tree, so the test has to delete it itself.
  zDeleteTree(loose);
}

TEST(ModelAnnounce, EntrySetChangedStampsUnlessSwitchedOff) {
  zsNoStampGuard guard;
  zsStamped s;
  // The suppressed call comes first, because a date once written would make the empty check
  // meaningless. The changed flag is set even when the stamps are held back.
  g_bAdminNoUpdateTimestamps = true;
  s.entry->SetChanged(true, true);
  EXPECT_STREQ(s.entry->GetAttributeS(s.changed), L"");
  EXPECT_TRUE(s.entry->HasChanged());
  g_bAdminNoUpdateTimestamps = false;
  s.entry->SetChanged(true, true);
  EXPECT_STRNE(s.entry->GetAttributeS(s.changed), L"");
  EXPECT_EQ(s.entry->GetAttributeI(s.changedBy), 7);
}

TEST(ModelAnnounce, StructureChangeFlagsDirtiesMarksCachesAndNotifies) {
  for (bool notify : {false, true}) {
    zsBilingual b;
    b.doc->ClearDirty();
    // Both languages' flags are cleared first, so a true value afterwards can only come from the
    // call.
    b.en->m_bRebuildRefCache = false;
    b.af->m_bRebuildRefCache = false;
    zsTriggers evt(Evt_DTDStructureHasChanged);
    zDTDStructureHasChanged(b.doc.get(), notify);
    EXPECT_TRUE(b.doc->m_bDTDChanged);
    EXPECT_TRUE(b.doc->IsDirty());
    EXPECT_TRUE(b.en->m_bRebuildRefCache);
    EXPECT_TRUE(b.af->m_bRebuildRefCache);
    ASSERT_EQ(evt.seen.size(), notify ? 1u : 0u);
    if (notify) {
      EXPECT_EQ(evt.seen[0].second, b.doc->GetDTD());
    }
  }
  zcDTD other;
  zsBilingual b;
  zsTriggers evt(Evt_DTDStructureHasChanged);
  // A DTD passed explicitly is announced in place of the document's own.
  zDTDStructureHasChanged(b.doc.get(), true, &other);
  ASSERT_EQ(evt.seen.size(), 1u);
  EXPECT_EQ(evt.seen[0].second, &other);
  // A null document is ignored, and the count stays at 1.
  zDTDStructureHasChanged(nullptr, true);
  EXPECT_EQ(evt.seen.size(), 1u);
}

TEST(ModelAnnounce, StyleSetsChangedFlagsAndKeepsTheCurrentSetValid) {
  zsBilingual b;
  b.doc->AddStyleSet(new zcStyles(L"One"));
  b.doc->AddStyleSet(new zcStyles(L"Two"));
  b.doc->SetCurrentStyleSet(5);  // left out of range by an edit of the set list
  b.doc->ClearDirty();
  zsTriggers evt(Evt_StylesChanged);
  zStyleSetsChanged(b.doc.get(), false, false);
  EXPECT_TRUE(b.doc->m_bStylesChanged);
  EXPECT_TRUE(b.doc->IsDirty());
  EXPECT_TRUE(evt.seen.empty());
  // With both flags off, the index 5 is left as it is, even though it is out of range.
  EXPECT_EQ(b.doc->GetCurrentStyleSet(), 5);
  zStyleSetsChanged(b.doc.get(), true, true);
  // With both flags on, the index is brought back to the last set, and only then can the event
  // carry valid current styles.
  EXPECT_EQ(b.doc->GetCurrentStyleSet(), (int)b.doc->GetNumStyleSets() - 1);
  ASSERT_EQ(evt.seen.size(), 1u);
  EXPECT_EQ(evt.seen[0].second, b.doc->GetCurrentStyles());
  // Without this the comparison above would also pass if both sides were null.
  EXPECT_NE(evt.seen[0].second, nullptr);
  zStyleSetsChanged(nullptr, true, true);
  EXPECT_EQ(evt.seen.size(), 1u);
}

TEST(ModelAnnounce, StyleChangedFlagsDirtiesAndNotifiesOnlyWhenAsked) {
  zsBilingual b;
  auto* set = new zcStyles(L"One");
  b.doc->AddStyleSet(set);
  b.doc->SetCurrentStyleSet(0);
  zcStyle* style = set->AddStyle(new zcStyleElement(b.doc->GetDTD()->GetElementByID(ELEMID_ENTRY)));
  b.doc->ClearDirty();
  // Adding the set and the style may already have raised the flag, so it is cleared for the call
  // to raise it.
  b.doc->m_bStylesChanged = false;
  zsTriggers evt(Evt_StylesChanged);
  zStyleChanged(b.doc.get(), style, false);
  EXPECT_TRUE(b.doc->m_bStylesChanged);
  EXPECT_TRUE(b.doc->IsDirty());
  EXPECT_TRUE(evt.seen.empty());
  zStyleChanged(b.doc.get(), style, true);
  ASSERT_EQ(evt.seen.size(), 1u);
  EXPECT_EQ(evt.seen[0].first, style);
  // The event names the style first and the set it belongs to second.
  EXPECT_EQ(evt.seen[0].second, set);
  zStyleChanged(nullptr, style, true);
  EXPECT_EQ(evt.seen.size(), 1u);
}

TEST(ModelDocument, TermDocumentIsTheTerminologyType) {
  struct Case {
    const wchar_t* type;
    bool term;
  };
  // The type must match exactly: "terminology" in lower case is not accepted.
  for (const Case& k : {Case{L"Terminology", true}, Case{L"Zedra", false}, Case{L"TMX", false}, Case{L"", false},
                        Case{L"terminology", false}}) {
    zcDocument doc;
    doc.CreateDoc(k.type);
    EXPECT_EQ(zIsTermDocument(&doc), k.term) << std::wstring(k.type).size();
  }
  EXPECT_FALSE(zIsTermDocument(nullptr));
}

TEST(ModelAllocation, NewNodesTakeTheDefaultsOfTheirTypes) {
  zsBilingual b;
  zcElement* sense = b.doc->GetDTD()->GetElementByID(ELEMID_SENSE);
  struct Case {
    const wchar_t* name;
    zeType type;
    zeDefaultType def;
    const wchar_t* value;
    const wchar_t* made;    // the value of a node made anew
    const wchar_t* loaded;  // of a node made for loading
  } cases[] = {
      {L"Given", ATTR_CDATA, ATTRDEF_VALUE, L"given", L"given", L"given"},
      {L"Needed", ATTR_CDATA, ATTRDEF_REQUIRED, L"needed", L"needed", L"needed"},
      {L"Count", ATTR_NDATA, ATTRDEF_VALUE, L"12", L"12", L"12"},
      {L"Optional", ATTR_CDATA, ATTRDEF_IMPLIED, L"unused", L"", L""},
      {L"Fixed", ATTR_CDATA, ATTRDEF_FIXED, L"fixed", L"fixed", L"fixed"},  // read from the type
      {L"EmptyDefault", ATTR_CDATA, ATTRDEF_VALUE, L"", L"", L""},
      {L"Stamp", ATTR_CDATA, ATTRDEF_DATECREATED, nullptr, L"<now>", L""},
  };
  // Stops at the first attribute that cannot be added, since the loop below looks each one up by
  // name and needs it to exist.
  for (const Case& c : cases)
    ASSERT_NE(AddElementAttribute(b.doc.get(), sense, c.name, c.type, c.def, c.value,
                                  (int)b.doc->GetDTD()->GetNextTypeID(), 0),
              nullptr)
        << c.name;
  for (bool loading : {false, true}) {
    // The two flags are opposites here: a node is either made anew with its defaults or made for
    // loading. Only the creation date differs between them, as a loaded node must not look newly
    // created. A default on an implied attribute is not used in either case.
    zcNode* n = b.doc->AllocateElement(sense, !loading, loading);
    for (const Case& c : cases) {
      const std::wstring value = n->GetAttributeDisplayAsString(sense->FindAttributeByName(c.name));
      const std::wstring want = loading ? c.loaded : c.made;
      // "<now>" is a marker in the table, not a value: the exact time cannot be known, so any
      // valid date passes.
      if (want == L"<now>")
        EXPECT_TRUE(zStrToDateTime(value).IsValid()) << c.name << ": " << value;
      else
        EXPECT_EQ(value, want) << c.name << (loading ? " (loading)" : "");
    }
    zDeleteTree(n);
  }
}

TEST(ModelAllocation, NewNodesCarryTheirCreatorUnlessLoaded) {
  zsStamped s;
  zcElement* e = s.doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
  zcAttribute* createdBy = AddElementAttribute(s.doc.get(), e, L"CreatedBy", ATTR_NDATA, ATTRDEF_USERCREATED, nullptr,
                                               (int)s.doc->GetDTD()->GetNextTypeID(), 0);
  ASSERT_NE(createdBy, nullptr);
  zcNode* made = s.doc->AllocateElement(e, true, false);
  zcNode* loaded = s.doc->AllocateElement(e, false, true);
  EXPECT_EQ(made->GetAttributeI(createdBy), 7);
  EXPECT_EQ(loaded->GetAttributeI(createdBy), 0);
  // After logging off there is no user to record, so the creator stays 0 even for a node made
  // anew.
  s.doc->GetUserManager()->Logoff(false);
  zcNode* anonymous = s.doc->AllocateElement(e, true, false);
  EXPECT_EQ(anonymous->GetAttributeI(createdBy), 0);
  // None of the three nodes was attached to the document tree, so they are deleted here.
  for (zcNode* n : {made, loaded, anonymous}) zDeleteTree(n);
}

}  // namespace

// Filters that need the document's context: users, media files, masks and filter scripts.
#include <unistd.h>

#include <fstream>

#include "sample_fixture.h"
#include "quendle/filter/docfilters.h"
#include "quendle/model/highlight.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/user.h"

namespace {

// Tests filters that look beyond a single node: at who changed an entry, at files on disk, at
// masks and at Lua scripts. The sample has no user or sound attributes, so those tests first add
// one to the structure, then give the existing nodes a slot through AddSlots, and only then set
// values. Files needed on disk come from TempFile, which remembers them for TearDown to delete.
class DocFilters : public SampleDictionary {
public:
  std::string TempFile(const std::string& name, const std::string& content) {
    // The process ID in the name keeps test processes that run at the same time from overwriting
    // each other's files.
    std::string path = ::testing::TempDir() + "/" + std::to_string(getpid()) + "_" + name;
    // The temporary stream closes at the end of this statement, so the content is on disk before a
    // filter opens the file.
    std::ofstream(path) << content;
    m_Files.push_back(path);
    return path;
  }
  void TearDown() override {
    for (const auto& f : m_Files) std::remove(f.c_str());
  }
  // Gives every node of the element a value slot for an attribute added to the structure.
  void AddSlots(zcElement* elem, zcAttribute* attr) {
    // These nodes were created before the attribute existed, so they have to be told about it
    // before a value is set.
    std::vector<zcNode*> nodes;
    dict->FindDescendantsOfElementType(elem->GetID(), nodes);
    for (zcNode* n : nodes) n->AttributeAdded(attr);
  }
  std::vector<std::string> m_Files;
};

TEST_F(DocFilters, UserFieldsPassTheirUserOnly) {
  zcAttribute* changedBy =
      AddElementAttribute(&doc, Elem(L"Lemma"), L"ChangedBy", ATTR_NDATA, ATTRDEF_USERCHANGED, nullptr, 950, 0);
  ASSERT_TRUE(changedBy);
  AddSlots(Elem(L"Lemma"), changedBy);
  entries[4]->SetAttributeI(changedBy, 7);
  entries[9]->SetAttributeI(changedBy, 8);
  zcFilterUser byUser7(nullptr, ATTRDEF_USERCHANGED, 7);
  // Entry 9 was changed by user 8 and the other entries have no user set, so only entry 4 is left.
  EXPECT_EQ(Passing(byUser7), Strings{Key(entries[4])});
  zcFilterUser created7(nullptr, ATTRDEF_USERCREATED, 7);
  // User 7 is recorded as the changer only; a filter for the creator must not pick up that value.
  EXPECT_TRUE(Passing(created7).empty());
  zcFilterUser otherKind(nullptr, 3, 7);
  EXPECT_TRUE(Passing(otherKind).empty());
  EXPECT_EQ(byUser7.GetFilterString(), L"Changed by #7");
}

TEST_F(DocFilters, MissingMediaFilesBelowTheSoundPath) {
  zcAttribute* sound =
      AddElementAttribute(&doc, Elem(L"Sense"), L"Sound", ATTR_CDATA, ATTRDEF_SOUNDFILE, nullptr, 951, 0);
  ASSERT_TRUE(sound);
  AddSlots(Elem(L"Sense"), sound);
  std::string present = TempFile("present.wav", "RIFF");
  std::string folder = present.substr(0, present.rfind('/'));
  zcNode* s1 = entries[1]->GetChild(0);
  zcNode* s2 = entries[2]->GetChild(0);
  // The name is stored relative to the folder: the + 1 drops the slash as well, leaving the
  // process ID followed by _present.wav.
  s1->SetAttributeS(sound, zFromUTF8(present.substr(folder.size() + 1)).c_str());
  s2->SetAttributeS(sound, L"absent.wav");
  zcFilterMissingFile f;
  EXPECT_TRUE(Passing(f).empty()) << "without a sound path relative names are not checked";
  dict->SetSoundPath(zFromUTF8(folder).c_str());
  std::vector<zsHighlight> h;
  // The filter passes entries with a missing file, so the entry whose file exists is the one that
  // fails.
  EXPECT_FALSE(f.Pass(entries[1]));
  ASSERT_TRUE(f.Pass(entries[2], &h));
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].node, s2);
  EXPECT_EQ(h[0].attr, sound);
  EXPECT_NE(f.GetFilterString().find(L"absent.wav"), std::wstring::npos);
  // The full path would not exist if it were appended to the sound path, so a false result shows
  // that it was used alone.
  s1->SetAttributeS(sound, zFromUTF8(present).c_str());  // absolute names are checked as they are
  EXPECT_FALSE(f.Pass(entries[1]));
}

TEST_F(DocFilters, EverythingVisibleWithoutMasks) {
  zcFilterMaskVisible visible(&doc);
  // All 328 sample entries pass, since no mask has been set up; for the same reason no reference
  // can point to a masked entry.
  EXPECT_EQ(Passing(visible).size(), 328u);
  zcFilterMaskedReferences masked(&doc, nullptr);
  EXPECT_TRUE(Passing(masked).empty());
}

TEST_F(DocFilters, ScriptFiltersAskTheScript) {
  // The script filters need a running Lua state, so this comes before the first of them is asked.
  ASSERT_TRUE(zLuaInit());
  std::string script = TempFile("starts_b.lua", "function main(node) return true end\n");
  zcFilterLua all(zFromUTF8(script), false);
  // The filter's text is the script's file name without folder and extension; the process ID is
  // there because TempFile put it in front.
  EXPECT_EQ(all.GetFilterString(), zFromUTF8(std::to_string(getpid()) + "_starts_b"));
  EXPECT_EQ(Passing(all).size(), 328u) << zToUTF8(all.GetError());

  std::string none = TempFile("none.lua", "function main(node) return false end\n");
  zcFilterLua nothing(zFromUTF8(none), false);
  EXPECT_TRUE(Passing(nothing).empty());
  // A script that answers false has run correctly, so rejecting all entries leaves no error. This
  // sets it apart from the broken script below, which also passes nothing.
  EXPECT_TRUE(nothing.GetError().empty());

  // Asked about every element node: each one that passes is highlighted.
  zcFilterLua perNode(zFromUTF8(script), true);
  std::vector<zsHighlight> h;
  ASSERT_TRUE(perNode.Pass(entries[0], &h));
  std::vector<zcNode*> nodes;
  entries[0]->GetAllDescendants(nodes);
  size_t elements = 0;
  for (zcNode* n : nodes) elements += n->IsElementNode() ? 1 : 0;
  // The script accepts whatever it is asked about, so the number of highlights shows how many
  // nodes were asked; text nodes are left out of the count.
  EXPECT_EQ(h.size(), elements);

  // The missing parenthesis is a syntax error, so main never comes into being: no entry passes and
  // the error text is filled.
  std::string broken = TempFile("broken.lua", "function main(node return end\n");
  zcFilterLua bad(zFromUTF8(broken), false);
  EXPECT_TRUE(Passing(bad).empty());
  EXPECT_FALSE(bad.GetError().empty());

  zcFilterLua missing(L"/nonexistent/filter.lua", true);
  EXPECT_TRUE(Passing(missing).empty());
  EXPECT_FALSE(missing.GetError().empty());
  zLuaDone();
}

}  // namespace

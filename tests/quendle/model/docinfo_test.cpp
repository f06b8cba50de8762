// The document information cache: friendly names read from the document's "DTD"
// "AlternativeFieldNames" lines, what a line that names nothing does, names following a rename,
// and the copy other threads take.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "model_fixture.h"
#include "quendle/model/docinfo.h"
#include "quendle/model/dtd.h"
#include "quendle/model/structurebuild.h"
#include "quendle/runtime/properties.h"

namespace {

// Tests how friendly names get from a document property to lookups by element or attribute.
// SetNames stores the text, InitDocInfo builds the cache from it, and GetDocDTDInfo or
// CopyDocDTDInfo gives access to the result. A changed text is therefore followed by another
// InitDocInfo before its names are checked. Parsing and renaming are also tested directly, without
// the cache.
struct DocInfo : ::testing::Test {
  zsBilingual s;
  zcElement* Elem(const wchar_t* name) { return s.doc->GetDTD()->FindElementByName(name); }
  void SetNames(const std::wstring& text) {
    s.doc->GetProperties()->SetString(kFriendlyNamesGroup, kFriendlyNamesKey, text);
  }
};

TEST_F(DocInfo, FriendlyNamesSetAndUnset) {
  zcElement* sense = Elem(L"Sense");
  zcElement* te = Elem(L"TE");
  zcElement* ex = Elem(L"Example");
  ASSERT_TRUE(sense && te && ex);
  zcAttribute* sentence = ex->FindAttributeByName(L"Sentence");
  zcDocInfo info;
  EXPECT_EQ(info.GetDocDTDInfo(), nullptr) << "nothing before the first build";
  // Line ends of every kind; blanks around names; a blank name and lines naming nothing.
  SetNames(L"Sense : Meaning\r\nTE:\n  \rNoSuchElement:Ghost\rExample:Sentence: Phrase \nTE:NoSuchAttribute:Ghost\n"
           L"NoColonAtAll");
  info.InitDocInfo(s.doc.get());
  const zcDocDTDInfo* names = info.GetDocDTDInfo();
  ASSERT_NE(names, nullptr);
  EXPECT_TRUE(names->HaveFriendlyNameElem(sense));
  EXPECT_EQ(names->GetFriendlyNameElem(sense), L"Meaning");
  EXPECT_FALSE(names->HaveFriendlyNameElem(te)) << "a blank friendly name is none";
  EXPECT_EQ(names->GetFriendlyNameElem(te), L"");
  EXPECT_FALSE(names->HaveFriendlyNameElem(ex)) << "an attribute's name is not its element's";
  EXPECT_TRUE(names->HaveFriendlyNameAttr(ex, sentence));
  EXPECT_EQ(names->GetFriendlyNameAttr(ex, sentence), L"Phrase");
  EXPECT_FALSE(names->HaveFriendlyNameAttr(ex, ex->FindAttributeByName(L"Source")));
  // Of the seven lines only "Sense : Meaning" and "Example:Sentence: Phrase" count; the blank
  // name, the blank line, the unknown element, the unknown attribute and the line without a colon
  // add nothing.
  EXPECT_EQ(names->GetNumFriendlyNames(), 2u);
  EXPECT_FALSE(names->HaveFriendlyNameElem(nullptr));

  // Unset: the next build has none.
  SetNames(L"");
  info.InitDocInfo(s.doc.get());
  // Asked of the cache again, not through names, which was fetched before this build.
  EXPECT_FALSE(info.GetDocDTDInfo()->HaveFriendlyNameElem(sense));
  EXPECT_EQ(info.GetNumBuilds(), 2u);
  // A null document still leaves an info that can be asked and holds no names, unlike the null
  // pointer before the first build.
  info.InitDocInfo(nullptr);
  EXPECT_EQ(info.GetDocDTDInfo()->GetNumFriendlyNames(), 0u);
}

TEST_F(DocInfo, AttributeNamesWithColonsAreFoundByTheirLastColon) {
  zcElement* ex = Elem(L"Example");
  zcAttribute* attr = zCreateAttribute(s.doc.get(), ex, L"xml:lang", ATTRDEF_IMPLIED, ATTR_CDATA);
  ASSERT_NE(attr, nullptr);
  zcDocDTDInfo names;
  int unknown = 0;
  // The element ends at the first colon and the friendly name starts after the last, so what lies
  // between, "xml:lang", is the attribute's name.
  names.Parse(s.doc->GetDTD(), L"Example:xml:lang:Language code", &unknown);
  EXPECT_EQ(names.GetFriendlyNameAttr(ex, attr), L"Language code");
  EXPECT_EQ(unknown, 0);
}

TEST(FriendlyNameRename, NamesFollowTheRenamedElementOrAttributeOnly) {
  struct Case {
    const char* what;
    // An empty attrOld renames the element in its own line and in its attribute lines. With
    // attrOld set, only that element's attribute changes: Sns:Pos becomes Sns:POS while TE:Pos
    // stays. Line ends are kept as they were, even when mixed.
    std::wstring text, elemOld, elemNew, attrOld, attrNew, expected;
  };
  const Case cases[] = {
      {"element line and its attribute lines", L"Sns:Sense\r\nSns:Pos:Part\nTE:Equivalent", L"Sns", L"Sense", L"", L"",
       L"Sense:Sense\r\nSense:Pos:Part\nTE:Equivalent"},
      {"an attribute only", L"Sns:Sense\nSns:Pos:Part\nTE:Pos:Other", L"Sns", L"Sns", L"Pos", L"POS",
       L"Sns:Sense\nSns:POS:Part\nTE:Pos:Other"},
      {"a name that only starts the same", L"Sense2:Other\nSense:Main", L"Sense", L"Meaning", L"", L"",
       L"Sense2:Other\nMeaning:Main"},
      {"nothing named", L"TE:Equivalent\n", L"Sns", L"Sense", L"", L"", L"TE:Equivalent\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zRenameInFriendlyNames(c.text, c.elemOld, c.elemNew, c.attrOld, c.attrNew), c.expected) << c.what;
}

TEST_F(DocInfo, AnotherThreadReadsItsOwnCopyWhileTheCacheIsRebuilt) {
  SetNames(L"Sense:Meaning");
  zcDocInfo info;
  info.InitDocInfo(s.doc.get());
  // Looked up before the reader starts, so that thread uses only the pointer and never touches the
  // document while its properties are rewritten.
  zcElement* sense = Elem(L"Sense");
  bool allSeen = true;
  std::thread reader([&] {
    for (int i = 0; i < 2000; ++i) {
      const zcDocDTDInfo copy = info.CopyDocDTDInfo();
      const std::wstring name = copy.GetFriendlyNameElem(sense);
      // Either name may be current when the copy is taken; an empty or mixed one would mean the
      // copy caught a build halfway.
      allSeen = allSeen && (name == L"Meaning" || name == L"Sense meaning");
    }
  });
  for (int i = 0; i < 200; ++i) {
    SetNames(i % 2 ? L"Sense:Meaning" : L"Sense:Sense meaning");
    info.InitDocInfo(s.doc.get());
  }
  // The join must come before allSeen is read, since the reader writes it without a lock.
  reader.join();
  EXPECT_TRUE(allSeen);
}

}  // namespace

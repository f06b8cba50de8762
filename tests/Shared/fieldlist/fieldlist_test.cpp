// The rows of the search-field list for the sample dictionary's structure, the rule that ticks an
// element with its attribute, and the search-hit record.
#include "Shared/fieldlist/fieldlist.h"

#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/xml/nativexml.h"
#include "quendle/text/utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Loads the sample dictionary once for all tests of the suite. They share the document and its
// structure, so a test must not change either.
class SampleStructure : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pDoc = new zcDocument;
        s_pDoc->CreateDoc(L"Zedra");
        std::vector<std::wstring> errors;
        zsNativeXMLReadRequest r;
        r.pDoc = s_pDoc;
        r.pErrors = &errors;
        ASSERT_EQ(zReadNativeXMLFile(r, zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.xml")), 0);
    }
    static void TearDownTestSuite()
    {
        delete s_pDoc;
        s_pDoc = nullptr;
    }
    // Builds the rows for the given options and returns their labels. On the way it checks two
    // rules that hold for any options used here: items and labels run in parallel, and each row
    // starts out ticked.
    static std::vector<std::wstring> Labels(const zsFieldListOptions& o)
    {
        std::vector<zsFieldListItem> items;
        std::vector<std::wstring> labels;
        zBuildFieldListRows(s_pDoc->GetDTD(), o, L"Text", items, labels);
        EXPECT_EQ(items.size(), labels.size());
        for (const zsFieldListItem& i : items)
            EXPECT_TRUE(i.m_bChecked);
        return labels;
    }
    static zcDocument* s_pDoc;
};
zcDocument* SampleStructure::s_pDoc = nullptr;

TEST_F(SampleStructure, RowsOfTheSampleStructure)
{
    // By default only attributes are listed, without indentation. References and TE have no
    // attribute rows, so they are absent here and appear only once elements are listed.
    zsFieldListOptions attributesOnly;
    EXPECT_EQ(Labels(attributesOnly),
              (std::vector<std::wstring>{L"Lemma::LemmaSign", L"Lemma::HomNum", L"Lemma::Incomplete",
                                         L"Lemma::Pronunciation", L"Lemma::Etymology", L"Sense::POS  [Part of speech]",
                                         L"Sense::Usage  [Usage]", L"Sense::Number", L"Subentry::LemmaSign", L"Example::Sentence",
                                         L"Example::Translation", L"Example::Source", L"Definition::Text"}));

    zsFieldListOptions search;  // the section window's search panel: text row, elements listed
    search.bListTextNode = true;
    search.bListElements = true;
    // 21 rows: the general text row, 7 elements and the same 13 attributes as above, now indented
    // by two spaces under their element.
    EXPECT_EQ(Labels(search),
              (std::vector<std::wstring>{L"[Text]", L"Lemma", L"  Lemma::LemmaSign", L"  Lemma::HomNum",
                                         L"  Lemma::Incomplete", L"  Lemma::Pronunciation", L"  Lemma::Etymology",
                                         L"Sense", L"  Sense::POS  [Part of speech]", L"  Sense::Usage  [Usage]",
                                         L"  Sense::Number", L"References", L"Subentry", L"  Subentry::LemmaSign", L"TE", L"Example",
                                         L"  Example::Sentence", L"  Example::Translation", L"  Example::Source",
                                         L"Definition", L"  Definition::Text"}));

    // An element's text row comes before its attributes. With no element rows to stand under, the
    // attributes are not indented.
    zsFieldListOptions text;
    text.bListElementText = true;
    const std::vector<std::wstring> labels = Labels(text);
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels[0], L"Lemma->[Text]");
    EXPECT_EQ(labels[1], L"Lemma::LemmaSign");
}

TEST_F(SampleStructure, TickingAnAttributeTicksItsElementOnlyWithElementRows)
{
    zsFieldListOptions o;
    o.bListElements = true;
    o.bListElementText = true;
    std::vector<zsFieldListItem> items;
    std::vector<std::wstring> labels;
    zBuildFieldListRows(s_pDoc->GetDTD(), o, L"Text", items, labels);
    // Rows: Lemma, Lemma->[Text], Lemma::LemmaSign, Lemma::HomNum, ...
    ASSERT_EQ(labels[3], L"  Lemma::HomNum");
    items[1].m_bChecked = false;  // Lemma's text row, the nearest non-attribute row above
    items[3].m_bChecked = true;
    // The search goes up from row 3: row 2 is an attribute and is passed over, row 1 is not and is
    // unticked, so 1 is returned. The result is the row to tick as well, or -1 for none.
    EXPECT_EQ(zFieldListRowToTickAlong(items, 3, true), 1);
    EXPECT_EQ(zFieldListRowToTickAlong(items, 3, false), -1) << "without element rows nothing else changes";
    items[3].m_bChecked = false;
    EXPECT_EQ(zFieldListRowToTickAlong(items, 3, true), -1) << "unticking leaves the element as it is";
    items[1].m_bChecked = true;
    items[3].m_bChecked = true;
    EXPECT_EQ(zFieldListRowToTickAlong(items, 3, true), -1) << "a ticked element stays";
    EXPECT_EQ(zFieldListRowToTickAlong(items, 0, true), -1) << "element rows tick nothing else";
    // An index beyond the list gives -1 rather than reading past its end.
    EXPECT_EQ(zFieldListRowToTickAlong(items, 999, true), -1);
}

TEST_F(SampleStructure, FindsRowsByElementAndAttribute)
{
    zsFieldListOptions o;
    o.bListElements = true;
    std::vector<zsFieldListItem> items;
    std::vector<std::wstring> labels;
    zBuildFieldListRows(s_pDoc->GetDTD(), o, L"Text", items, labels);
    zcElement* sense = s_pDoc->GetDTD()->FindElementByName(L"Sense");
    ASSERT_NE(sense, nullptr);
    // A null attribute asks for the element's own row. Row 0 is a valid result, so only a negative
    // number means not found.
    const int row = zFindFieldListRow(items, sense, nullptr);
    ASSERT_GE(row, 0);
    EXPECT_EQ(labels[row], L"Sense");
    const int pos = zFindFieldListRow(items, sense, sense->GetAttribute(0));
    ASSERT_GE(pos, 0);
    EXPECT_EQ(labels[pos], L"  Sense::POS  [Part of speech]");
    // Two null pointers ask for the general text row, which exists only with bListTextNode.
    EXPECT_EQ(zFindFieldListRow(items, nullptr, nullptr), -1) << "no general text row was listed";
}

TEST(FieldListRows, NoStructureGivesNothingOrTheTextRow)
{
    // Both vectors start with three entries to show that the builder empties them, even when there
    // is no structure to list.
    std::vector<zsFieldListItem> items(3);
    std::vector<std::wstring> labels(3);
    zBuildFieldListRows(nullptr, zsFieldListOptions{}, L"Text", items, labels);
    EXPECT_TRUE(items.empty() && labels.empty());
    zsFieldListOptions o;
    o.bListTextNode = true;
    // The word for text is passed in by the caller and only put in brackets, so it can be in
    // another language.
    zBuildFieldListRows(nullptr, o, L"Texte", items, labels);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(labels[0], L"[Texte]");
    EXPECT_EQ(items[0].m_nType, zsFieldListItem::TEXT);
    // The general text row belongs to no element, which is why it is looked up with null pointers.
    EXPECT_EQ(items[0].m_pElement, nullptr);
}

TEST(SearchHits, ClearEmptiesEverything)
{
    // The members are first given values other than their empty state, so one that Clear forgot
    // would show. The three counters add up to 5 before the call and must add up to 0 after it.
    zsSearchHits hits;
    hits.m_Hits.push_back({7u, std::vector<zsHighlight>(2)});
    hits.m_nMatchedNodes = 1;
    hits.m_nResults = 2;
    hits.m_nTextHits = 2;
    hits.m_AttributeHits[nullptr] = 1;
    hits.m_ElementTextHits[nullptr] = 1;
    hits.m_sSearchText = L"run";
    hits.Clear();
    EXPECT_TRUE(hits.m_Hits.empty() && hits.m_AttributeHits.empty() && hits.m_ElementTextHits.empty());
    EXPECT_EQ(hits.m_nMatchedNodes + hits.m_nResults + hits.m_nTextHits, 0);
    EXPECT_TRUE(hits.m_sSearchText.empty());
}

} // namespace

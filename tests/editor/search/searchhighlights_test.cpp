// The marks Find leaves: the current match and the entry's further matches in their own styles,
// and after Replace the replaced text and the next match of the same field recoloured, the later
// marks of that field moved by the change of length, those of other fields left where they were.
#include "editor/search/searchhighlights.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/search/searchengine.h"
#include "quendle/model/border.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace
{
class SearchHighlights : public ::testing::Test
{
public:
    void SetUp() override
    {
        doc.CreateDoc(L"Zedra");
        std::vector<std::wstring> errors;
        zsNativeXMLReadRequest r;
        r.pDoc = &doc;
        r.pErrors = &errors;
        ASSERT_EQ(zReadNativeXMLFile(r, zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.xml")), 0);
        // "bright": its TE "quaqua" and its example's translation "Ve daeru quaqua dorlaun." hold
        // "qua" twice each.
        const std::vector<zcEntry*> found = doc.GetDictionary()->GetLanguage(0)->FindEntries(L"bright");
        ASSERT_EQ(found.size(), 1u);
        bright = found[0];
        ctx.bCaseSensitive = true;
    }

    std::wstring MarkedText(const zsHighlight& mark)
    {
        zsFindPosition at;
        at.pNode = mark.node;
        at.pAttr = mark.attr;
        return zGetPositionText(at).substr(static_cast<size_t>(mark.start), static_cast<size_t>(mark.len));
    }

    zcDocument doc;
    zcEntry* bright = nullptr;
    zsSearchContext ctx;
};

void ExpectCurrent(const zsHighlight& mark)
{
    EXPECT_EQ(mark.style.sColourF, L"3C331C");
    EXPECT_EQ(mark.style.sColourB, L"FF9473");
    EXPECT_EQ(mark.style.BorderB.width, 1.0f);
    EXPECT_EQ(mark.style.BorderB.colour, L"FFFF00");
    EXPECT_EQ(mark.style.BorderB.style, BORDER_DOTTED);
    EXPECT_EQ(mark.style.BorderT.style, BORDER_NONE);
}

void ExpectFurther(const zsHighlight& mark)
{
    for (const zcBorder* side : {&mark.style.BorderT, &mark.style.BorderB, &mark.style.BorderL, &mark.style.BorderR}) {
        EXPECT_EQ(side->width, 1.0f);
        EXPECT_EQ(side->colour, L"70B020");
        EXPECT_EQ(side->style, BORDER_DOTTED);
    }
    EXPECT_TRUE(mark.style.sColourB.empty());
    EXPECT_TRUE(mark.style.sColourF.empty());
    EXPECT_EQ(mark.style.fIndentL, -1.0f);
    EXPECT_EQ(mark.style.fIndentR, -1.0f);
    EXPECT_EQ(mark.style.fSpaceA, -1.0f);
    EXPECT_EQ(mark.style.fSpaceB, -1.0f);
}
} // namespace

// Find marks the match it stops at and every further match of the entry after it, in order; the
// next Find marks from the next match on.
TEST_F(SearchHighlights, FindMarksTheMatchAndTheEntrysFurtherMatches)
{
    const std::vector<zcEntry*> entries{bright};
    zsFindPosition pos;
    const std::vector<int> expectedStarts{0, 3, 9, 12};
    for (size_t find = 0; find < 2; ++find) {
        SCOPED_TRACE(find);
        const zsFindOutcome outcome = zFindNext(entries, L"qua", ctx, pos);
        ASSERT_EQ(outcome.eResult, zeFindResult::Found);
        const std::vector<zsHighlight> marks = zFindHighlights(outcome.aMatches);
        ASSERT_EQ(marks.size(), expectedStarts.size() - find);
        EXPECT_EQ(marks[0].node, pos.pNode);
        EXPECT_EQ(marks[0].start, pos.nPos);
        ExpectCurrent(marks[0]);
        for (size_t i = 0; i < marks.size(); ++i) {
            EXPECT_EQ(marks[i].start, expectedStarts[find + i]);
            EXPECT_EQ(MarkedText(marks[i]), L"qua");
            if (i > 0)
                ExpectFurther(marks[i]);
        }
        EXPECT_EQ(marks[0].attr, nullptr);
        EXPECT_NE(marks.back().attr, nullptr) << "the translation's matches are marked too";
    }
    // A whole-entry match (no node) is not marked.
    EXPECT_TRUE(zFindHighlights({zsSearchResult{}}).empty());
}

// Replace of a match with a shorter or a longer text: the replaced mark covers the replacement in
// the replaced colour; the next mark of the same field moves with the text and turns the
// next-in-field colour, marks of other fields stay; a last match of its field colours no next.
TEST_F(SearchHighlights, ReplaceRecoloursAndMovesTheMarksOfTheField)
{
    struct Case
    {
        const wchar_t* replacement;
        int skipFinds;  // Finds before the one whose match is replaced
        bool nextInField;
        std::vector<std::wstring> marked;  // the marks' texts after the replacement
    };
    const Case cases[] = {
        {L"k", 0, true, {L"k", L"qua", L"qua", L"qua"}},
        {L"QUAQUA", 0, true, {L"QUAQUA", L"qua", L"qua", L"qua"}},
        {L"k", 1, false, {L"k", L"qua", L"qua"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zToUTF8(c.replacement) + " after " + std::to_string(c.skipFinds));
        SetUp();
        const std::vector<zcEntry*> entries{bright};
        zsFindPosition pos;
        zsFindOutcome outcome;
        for (int i = 0; i <= c.skipFinds; ++i)
            outcome = zFindNext(entries, L"qua", ctx, pos);
        ASSERT_EQ(outcome.eResult, zeFindResult::Found);
        std::vector<zsHighlight> marks = zFindHighlights(outcome.aMatches);
        const std::vector<zsHighlight> before = marks;
        const int matchedLength = pos.nLen;
        std::wstring error;
        ASSERT_EQ(ReplaceOne(&doc, entries, L"qua", c.replacement, ctx, pos, error), zeReplaceResult::Replaced)
            << zToUTF8(error);
        EXPECT_EQ(zMarkReplacement(marks, pos.nLen - matchedLength), c.nextInField);
        ASSERT_EQ(marks.size(), c.marked.size());
        for (size_t i = 0; i < marks.size(); ++i)
            EXPECT_EQ(MarkedText(marks[i]), c.marked[i]) << "mark " << i;
        EXPECT_EQ(marks[0].style.sColourB, L"73D69B");
        EXPECT_EQ(marks[1].style.sColourB, c.nextInField ? L"FFFF00" : L"");
        for (size_t i = 2; i < marks.size(); ++i) {
            EXPECT_TRUE(marks[i].style.sColourB.empty());
            EXPECT_EQ(marks[i].start, before[i].start) << "a mark in another field stays";
        }
    }
    std::vector<zsHighlight> none;
    EXPECT_FALSE(zMarkReplacement(none, 3));
}

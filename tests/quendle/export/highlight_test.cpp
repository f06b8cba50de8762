// Highlights drawn by the formatted walk and the HTML generator: ranges of stored values with
// their markup, overlapping ranges, unstyled ranges, bad colours, and whole entries.
#include "export_fixture.h"
#include "quendle/export/exportformatted.h"
#include "quendle/model/highlight.h"
#include "quendle/export/htmlgenerator.h"
#include "quendle/model/node.h"
#include "quendle/text/stream.h"

namespace {

zsHighlight Underline(int start, int length)
{
    zsHighlight h(nullptr, nullptr, start, length);
    h.style.BorderB.width = 2;
    h.style.BorderB.style = BORDER_DOTTED;
    h.style.BorderB.colour = L"900000";
    return h;
}

std::string Draw(const std::wstring& text, const std::vector<zsHighlight>& highlights)
{
    zcMemoryOutStream out;
    zcHTMLGenerator gen;
    gen.InitGenerator(&out);
    std::vector<const zsHighlight*> marks;
    for (const zsHighlight& h : highlights)
        marks.push_back(&h);
    zWriteMarkedUpText(gen, text, marks);
    return out.GetString();
}

const std::string kSpan = "<span class=\"zdhl\" style=\"border-bottom:2px dotted #900000;\">";

TEST(Highlight, RangesOfAValueBecomeSpansWithTheirBorder)
{
    struct Case
    {
        std::wstring text;
        std::vector<zsHighlight> highlights;
        std::string expected;
    };
    const Case cases[] = {
        {L"a speling error", {Underline(2, 7)}, "a " + kSpan + "speling</span> error"},
        {L"tail", {Underline(2, 100)}, "ta" + kSpan + "il</span>"},
        {L"outside", {Underline(7, 2), Underline(3, 0)}, "outside"},
        // -1 as start counts from the text's start, -1 as length runs to its end.
        {L"whole", {Underline(-1, -1)}, kSpan + "whole</span>"},
        {L"rest", {Underline(1, -1)}, "r" + kSpan + "est</span>"},
        // Escaped text inside and around the range.
        {L"<x> bad", {Underline(4, 3)}, "&lt;x&gt; " + kSpan + "bad</span>"},
        // Markup counted in positions; bold closed and reopened inside the range.
        {L"%bvery wrnog%b", {Underline(7, 5)}, "<b>very </b>" + kSpan + "<b>wrnog</b></span><b></b>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Draw(c.text, c.highlights), c.expected) << testing::PrintToString(c.text);
}

// The always-italic and always-bold markers are formats, shown by HTML as italic and bold; a
// doubled percent sign keeps them as text.
TEST(Highlight, AlwaysItalicAndAlwaysBoldAreFormats)
{
    EXPECT_EQ(Draw(L"%Iword%I and %Bstrong%B, %%I", {}), "<i>word</i> and <b>strong</b>, %I");
    EXPECT_EQ(Draw(L"open %I", {}), "open <i></i>");
    EXPECT_EQ(zStripInlineMarkup(L"%Ia%I %Bb%B"), L"a b");
}

TEST(Highlight, OverlapsNestAndStylesAreChecked)
{
    zsHighlight whole;  // -1, -1: the whole value
    whole.style.sColourB = L"f0dddd";
    whole.style.sBeforeI = L"[";
    whole.style.sAfterI = L"]";
    const std::string html = Draw(L"one twx", {whole, Underline(4, 3)});
    const std::string outer = "<span class=\"zdhl\" style=\"background-color:#f0dddd;\">";
    EXPECT_EQ(html, outer + "[one </span>" + outer + kSpan + "twx</span>]</span>");

    zsHighlight bad = Underline(0, 3);
    bad.style.BorderB.colour = L"90\"000";
    bad.style.sColourF = L"red;x";
    EXPECT_EQ(Draw(L"abc", {bad}), "<span class=\"zdhl\" style=\"border-bottom:2px dotted;\">abc</span>");
}

// One generator draws highlights of many looks in a row: each opening is the one a fresh
// generator writes for that highlight, whichever look came before it.
TEST(Highlight, EachLookGetsItsOwnOpeningWhateverCameBefore)
{
    zsHighlight base;
    base.SetBorder(1.0f, L"FF3030", BORDER_SOLID);
    std::vector<zsHighlight> looks{base};
    const auto vary = [&](auto change) {
        zsHighlight h = base;
        change(h.style);
        looks.push_back(h);
    };
    vary([](zcStyleElement& s) { s.sColourF = L"0000FF"; });
    vary([](zcStyleElement& s) { s.sColourB = L"F0DDDD"; });
    vary([](zcStyleElement& s) { s.BorderT.style = BORDER_DOTTED; });
    vary([](zcStyleElement& s) { s.BorderR.width = 3.0f; });
    vary([](zcStyleElement& s) { s.BorderB.colour = L"00A000"; });
    vary([](zcStyleElement& s) { s.BorderL.style = BORDER_NONE; });
    looks.push_back(base);
    looks.push_back(base);
    std::string fresh;
    for (const zsHighlight& h : looks)
        fresh += Draw(L"v", {h});
    zcMemoryOutStream out;
    zcHTMLGenerator gen;
    gen.InitGenerator(&out);
    for (const zsHighlight& h : looks)
        zWriteMarkedUpText(gen, L"v", {&h});
    EXPECT_EQ(out.GetString(), fresh);
    EXPECT_EQ(fresh.find("<span class=\"zdhl\" style=\"border-top:1px solid #FF3030;border-right:1px solid "
                         "#FF3030;border-bottom:1px solid #FF3030;border-left:1px solid #FF3030;\">v</span>"),
              0u)
        << fresh;
}

struct WalkHighlightTest : ExportSampleTest
{
    std::string Write(zcEntry* entry, std::vector<zsHighlight>* highlights)
    {
        zcMemoryOutStream out;
        zcHTMLGenerator gen;
        gen.SetDoc(doc.get());
        gen.SetStyles(doc->GetCurrentStyles());
        gen.SetFullPage(false);
        zcExportFormatted walk;
        EXPECT_TRUE(walk.Init(out, SExportOptions{}, &gen));
        walk.SetHighlights(highlights);
        walk.SetLanguage(entry->GetLanguage());
        walk.WriteArticle(entry);
        walk.Done();
        return out.GetString();
    }
};

TEST_F(WalkHighlightTest, TheWalkDrawsStyledRangesOfTheirOwnNodeOnly)
{
    zcEntry* apple = FindEntry(L"apple");
    ASSERT_TRUE(apple);
    zcAttribute* headword = apple->GetElement()->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
    ASSERT_TRUE(headword);
    std::vector<zsHighlight> highlights;
    zsHighlight h = Underline(1, 3);
    h.node = apple;
    h.attr = headword;
    highlights.push_back(h);
    // A range without style (a search hit kept for navigation) draws nothing; nor does a styled
    // one on the entry's own text, which is not the headword attribute.
    highlights.emplace_back(apple, headword, 0, 2);
    zsHighlight ownText = Underline(0, 2);
    ownText.node = apple;
    highlights.push_back(ownText);
    const std::string html = Write(apple, &highlights);
    EXPECT_NE(html.find("a" + kSpan + "ppl</span>e"), std::string::npos) << html;
    EXPECT_EQ(html.find("class=\"zdhl\"", html.find(kSpan) + kSpan.size()), std::string::npos);
    // Another entry with the same list gets none.
    zcEntry* bread = FindEntry(L"bread");
    ASSERT_TRUE(bread);
    EXPECT_EQ(Write(bread, &highlights).find("zdhl"), std::string::npos);
}

TEST_F(WalkHighlightTest, TextAndCDATANodesOfOneElementAreToldApartByNode)
{
    zcEntry* apple = FindEntry(L"apple");
    ASSERT_TRUE(apple);
    std::vector<zcNode*> all;
    apple->GetAllDescendants(all);
    zcNode* text = nullptr;
    for (zcNode* n : all)
        if (n->IsKindOfClass(NODE_TEXTNODE) && n->GetParent() && n->GetParent()->IsElementNode() &&
            !static_cast<zcText*>(n)->GetText().empty())
            text = n;
    ASSERT_TRUE(text);
    const std::wstring shown = static_cast<zcText*>(text)->GetText();
    zcCDATA* cdata = doc->AllocateCDataNode();
    cdata->SetText(L"qqzz");
    text->GetParent()->AddChildLast(cdata);
    zsHighlight onCDATA = Underline(-1, -1);
    onCDATA.node = cdata;
    zsHighlight onElement = Underline(0, 1);  // the element itself holds no text of its own
    onElement.node = text->GetParent();
    std::vector<zsHighlight> highlights{onCDATA, onElement};
    const std::string html = Write(apple, &highlights);
    EXPECT_NE(html.find(kSpan + "qqzz</span>"), std::string::npos) << html;
    EXPECT_EQ(html.find(kSpan), html.rfind(kSpan)) << "only the CDATA node is marked: " << html;
}

// A frame around a whole element is drawn whether or not the list holds other highlights, and a
// list that gains a frame between two articles draws it in the second.
TEST_F(WalkHighlightTest, NodeFramesAreDrawnWhenTheListHoldsThem)
{
    zcEntry* apple = FindEntry(L"apple");
    ASSERT_TRUE(apple);
    zcNode* element = nullptr;
    for (int i = 0; i < apple->GetNumChildren() && !element; ++i)
        if (apple->GetChild(i)->IsElementNode() && apple->GetChild(i)->GetNumChildren() > 0)
            element = apple->GetChild(i);
    ASSERT_TRUE(element);
    const zsHighlight frame = zMakeNodeFrame(element, L"00A000", BORDER_DOTTED);
    ASSERT_TRUE(frame.bFrameNode);
    const std::string kFrame = "<span class=\"zdhl\" style=\"border-top:1px dotted #00A000;";
    zcAttribute* headword = apple->GetElement()->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
    ASSERT_TRUE(headword);
    zsHighlight value = Underline(1, 3);
    value.node = apple;
    value.attr = headword;

    std::vector<zsHighlight> alone{frame};
    EXPECT_NE(Write(apple, &alone).find(kFrame), std::string::npos);

    std::vector<zsHighlight> highlights{value};
    zcMemoryOutStream out;
    zcHTMLGenerator gen;
    gen.SetDoc(doc.get());
    gen.SetStyles(doc->GetCurrentStyles());
    gen.SetFullPage(false);
    zcExportFormatted walk;
    ASSERT_TRUE(walk.Init(out, SExportOptions{}, &gen));
    walk.SetHighlights(&highlights);
    walk.SetLanguage(apple->GetLanguage());
    walk.WriteArticle(apple);
    const size_t first = out.GetString().size();
    EXPECT_EQ(out.GetString().find(kFrame), std::string::npos);
    EXPECT_NE(out.GetString().find(kSpan), std::string::npos);
    highlights.push_back(frame);
    walk.WriteArticle(apple);
    walk.Done();
    EXPECT_NE(out.GetString().find(kFrame, first), std::string::npos) << out.GetString().substr(first);
}

}  // namespace

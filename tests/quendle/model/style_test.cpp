// Styles as data: lookups per element and attribute with their defaults, the one-line text
// form, colours, numbering texts, output orders and style-set copies.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "quendle/model/dtd.h"
#include "quendle/model/numbering.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"

namespace {

// A small structure: Lemma (4) with LemmaSign (1) and Homonym (6), allowing text and the
// child Sense (5) twice; Sense with Definition (attribute 1).
struct SmallDTD {
    // The fixture has no destructor, and nothing in this file deletes the elements and attributes.
    // The pointers below are shortcuts into this structure for the tests.
    zcDTD dtd;
    zcElement* lemma = nullptr;
    zcElement* sense = nullptr;
    zcAttribute* lemmaSign = nullptr;
    zcAttribute* homonym = nullptr;
    zcAttribute* definition = nullptr;

    // Both elements must exist before Sense can be listed as a child of Lemma. The order of the
    // calls matters too: OutputOrder expects LemmaSign at index 0 and Homonym at index 1, as they
    // are added here.
    SmallDTD()
    {
        lemma = AddElement(4, L"Lemma");
        sense = AddElement(5, L"Sense");
        // LemmaSign and Definition both get ID 1, so an attribute ID identifies nothing without
        // its element. Several tests below depend on this clash.
        lemmaSign = AddAttribute(lemma, 1, L"LemmaSign");
        homonym = AddAttribute(lemma, 6, L"Homonym");
        definition = AddAttribute(sense, 1, L"Definition");
        lemma->SetAllowPCDATA(true);
        // The same child is listed twice with different occurrence rules. This gives Lemma two
        // separate Sense items in an output order, which the removal by occurrence number needs.
        lemma->AddChildElement(sense, CHILD_ZEROORMORE, 0);
        lemma->AddChildElement(sense, CHILD_ZEROORONE, 0);
    }
    zcElement* AddElement(moID id, const wchar_t* name)
    {
        auto* e = new zcElement(nullptr);  // AddElement attaches it
        e->SetID(id);
        e->SetName(name);
        // EXPECT is used because gtest's ASSERT macros return without a value and so don't compile
        // in a function that returns a pointer.
        EXPECT_TRUE(dtd.AddElement(e));
        return e;
    }
    static zcAttribute* AddAttribute(zcElement* e, moID id, const wchar_t* name)
    {
        auto* a = new zcAttribute(e);
        a->SetID(id);
        a->SetName(name);
        e->AddAttribute(a);
        return a;
    }
};

TEST(StyleSet, LookupsByElementAttributeIdAndName)
{
    SmallDTD d;
    zcStyles set(L"Default");
    // AddStyle returns the stored style through the base type, hence the casts. The order of these
    // four calls fixes the indices checked at the end: element styles at 0 and 1, attribute styles
    // at 2 and 3.
    auto* lemmaStyle = static_cast<zcStyleElement*>(set.AddStyle(new zcStyleElement(d.lemma)));
    auto* senseStyle = static_cast<zcStyleElement*>(set.AddStyle(new zcStyleElement(d.sense)));
    auto* signStyle = static_cast<zcStyleAttribute*>(set.AddStyle(new zcStyleAttribute(d.lemma, d.lemmaSign)));
    auto* defStyle = static_cast<zcStyleAttribute*>(set.AddStyle(new zcStyleAttribute(d.sense, d.definition)));

    EXPECT_EQ(set.FindElementStyle(d.lemma), lemmaStyle);
    EXPECT_EQ(set.FindElementStyleByID(5), senseStyle);
    EXPECT_EQ(set.FindElementStyleByName(L"Lemma"), lemmaStyle);
    EXPECT_EQ(set.FindAttributeStyle(d.lemma, d.lemmaSign), signStyle);
    EXPECT_EQ(set.FindAttributeStyleByName(L"Sense", L"Definition"), defStyle);
    // Same attribute ID on another element is another style.
    EXPECT_NE(set.FindAttributeStyleByName(L"Lemma", L"LemmaSign"), defStyle);

    // Misses give null.
    EXPECT_EQ(set.FindElementStyleByName(L"Nothing"), nullptr);
    // Definition exists, but on Sense, and its ID equals that of LemmaSign. The lookup must miss
    // here instead of answering with the style of Lemma's own attribute 1.
    EXPECT_EQ(set.FindAttributeStyleByName(L"Lemma", L"Definition"), nullptr);
    // Homonym is a real attribute of Lemma that was given no style. The set answers null and makes
    // no style on demand.
    EXPECT_EQ(set.FindAttributeStyle(d.lemma, d.homonym), nullptr);
    EXPECT_EQ(set.FindElementStyleByID(99), nullptr);
    EXPECT_EQ(set.FindElementStyle(nullptr), nullptr);

    EXPECT_EQ(set.GetStyle(0)->GetType(), STYLE_ELEMENT);
    EXPECT_EQ(set.GetStyle(2)->GetType(), STYLE_ATTRIBUTE);
    // The set holds four styles, so this asks for index 4, one past the last, and must get null.
    EXPECT_EQ(set.GetStyle(set.GetNumStyles()), nullptr);
}

TEST(StyleSet, NewStylesInheritEverything)
{
    zcStyleElement s;
    // The seven switches must start as STYLE_INHERIT, which is a different value from STYLE_OFF: a
    // new style leaves the decision open and does not turn anything off.
    for (int v : {s.GetBold(), s.GetItalics(), s.GetUnderline(), s.GetSuperscript(), s.GetSubscript(),
                  s.GetSmallCaps(), s.GetCaps()})
        EXPECT_EQ(v, STYLE_INHERIT);
    // Any size below 1 counts as inherited, so the test checks the range and not one particular
    // value.
    EXPECT_LT(s.GetFontSize(), 1.0f);  // inherit
    EXPECT_TRUE(s.GetColourF().empty());
    EXPECT_TRUE(s.GetColourB().empty());
    EXPECT_FALSE(s.IsHidden());
    EXPECT_FALSE(s.HasLuaModifier());
    EXPECT_FALSE(s.HasContentOverride());
    zcStyleAttribute a;
    EXPECT_TRUE(a.aAutoNumber.empty());
}

TEST(StyleSet, AddingASecondStyleForTheSameTypeReplacesIt)
{
    SmallDTD d;
    zcStyles set(L"S");
    set.AddStyle(new zcStyleElement(d.lemma));
    auto* second = new zcStyleElement(d.lemma);
    second->SetBold(STYLE_ON);
    set.AddStyle(second);
    // The count shows that the second style took the place of the first. The bold switch, set only
    // on the second, shows which of the two the lookup returns.
    EXPECT_EQ(set.GetNumStyles(), 1u);
    EXPECT_EQ(set.FindElementStyle(d.lemma)->GetBold(), STYLE_ON);
}

TEST(StyleSet, LookupFollowsAStyleThatWasRepointed)
{
    // Scripts may assign pElement directly; lookups must not return a stale answer.
    SmallDTD d;
    zcStyles set(L"S");
    auto* s = static_cast<zcStyleElement*>(set.AddStyle(new zcStyleElement(d.lemma)));
    // This assignment goes past the set, which gets no call that could update its index. Both
    // directions matter: the old element must miss and the new one must hit.
    s->pElement = d.sense;
    EXPECT_EQ(set.FindElementStyle(d.lemma), nullptr);
    EXPECT_EQ(set.FindElementStyle(d.sense), s);
}

TEST(StyleSet, ConcurrentReadersShareASetWithAStaleIndex)
{
    // Renderers look styles up from several threads at once; a lookup must not write.
    SmallDTD d;
    zcStyles set(L"S");
    auto* s = static_cast<zcStyleElement*>(set.AddStyle(new zcStyleElement(d.lemma)));
    set.AddStyle(new zcStyleAttribute(d.lemma, d.lemmaSign));
    s->pElement = d.sense;  // the index is stale now
    // Each thread writes only to its own slot, so the counters need no lock. They are read after
    // the joins.
    int found[2] = {0, 0};
    std::thread readers[2];
    // The thread number is captured by value because the loop variable changes while the thread
    // runs. The set, the styles and the counters are captured by reference and outlive the
    // threads, which are joined below.
    for (int t = 0; t < 2; ++t)
        readers[t] = std::thread([&, t] {
            // A pass adds 1 only if all three lookups are right: Sense finds the repointed style,
            // Lemma finds none, and the attribute style is still there. One wrong answer in 500
            // passes leaves the total below 500.
            for (int i = 0; i < 500; ++i)
                found[t] += set.FindElementStyle(d.sense) == s && !set.FindElementStyle(d.lemma) &&
                            set.FindAttributeStyle(d.lemma, d.lemmaSign);
        });
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(found[0], 500);
    EXPECT_EQ(found[1], 500);
}

TEST(StyleSet, RemovingAnElementTakesItsAttributeStylesAndOrderItems)
{
    SmallDTD d;
    zcStyles set(L"S");
    set.AddStyle(new zcStyleElement(d.lemma));
    set.AddStyle(new zcStyleElement(d.sense));
    set.AddStyle(new zcStyleAttribute(d.sense, d.definition));
    set.AddStyle(new zcStyleAttribute(d.lemma, d.lemmaSign));
    // Init fills the order from the structure, so that the removals below have items to take out.
    // Without it the order would hold no items for Lemma to look up.
    set.GetOrder()->Init(&d.dtd);

    set.RemoveElementCompletely(d.sense);
    EXPECT_EQ(set.FindElementStyle(d.sense), nullptr);
    EXPECT_EQ(set.FindAttributeStyle(d.sense, d.definition), nullptr);
    // LemmaSign shares ID 1 with the removed Definition. A removal that matched attribute styles
    // by ID alone would take this one as well.
    EXPECT_NE(set.FindAttributeStyle(d.lemma, d.lemmaSign), nullptr);
    EXPECT_EQ(set.GetOrder()->GetOrderElement(d.sense), nullptr);
    // Lemma lists Sense twice, so -1 means that both occurrences have gone from the parent's
    // items, in addition to the item list of Sense itself.
    EXPECT_EQ(set.GetOrder()->GetOrderElement(d.lemma)->FindIndexElement(5), -1);

    set.RemoveAttributeCompletely(d.lemmaSign);
    EXPECT_EQ(set.FindAttributeStyle(d.lemma, d.lemmaSign), nullptr);
    EXPECT_EQ(set.GetOrder()->GetOrderElement(d.lemma)->FindIndexAttribute(1), -1);
}

TEST(StyleSet, CloneIsDeepAndNamed)
{
    SmallDTD d;
    zcStyles set(L"Original");
    set.AddStyle(new zcStyleElement(d.lemma));
    set.GetOrder()->Init(&d.dtd);
    // The mask gives the set a third part that the clone must copy, next to its styles and its
    // order.
    set.GetMasks()->AddMask(new zcMask())->AddMasked(7);

    // The caller owns the clone, hence the unique_ptr.
    std::unique_ptr<zcStyles> copy(zCloneStyleSet(&set, L"Copy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), L"Copy");
    // The next three lines change only the copy, once in each part. If the clone shared a style,
    // an order or a mask with its source, the matching check below would see the change in the
    // original.
    copy->FindElementStyle(d.lemma)->SetBold(STYLE_ON);
    copy->GetOrder()->GetOrderElement(d.lemma)->RemoveOrderItem(0);
    copy->GetMasks()->GetMask(0)->AddMasked(8);

    EXPECT_EQ(set.FindElementStyle(d.lemma)->GetBold(), STYLE_INHERIT);
    // The original keeps its five items (two attributes, text, two children) and the copy has four
    // after the removal.
    EXPECT_EQ(set.GetOrder()->GetOrderElement(d.lemma)->GetNumOrderItems(),
              copy->GetOrder()->GetOrderElement(d.lemma)->GetNumOrderItems() + 1);
    EXPECT_FALSE(set.GetMasks()->GetMask(0)->IsMasked(8));
    EXPECT_EQ(zCloneStyleSet(nullptr, L"x"), nullptr);
    // A set made without a name reports null, not an empty text.
    EXPECT_EQ(zcStyles().GetName(), nullptr);
}

TEST(OutputOrder, InitFollowsTheStructureAndChildOccurrencesAreRemovedByNumber)
{
    SmallDTD d;
    zcOrder order;
    order.Init(&d.dtd);
    // The tests below go on using this pointer after items are removed and added through the
    // order, so those calls must change the list in place and not replace it.
    zcElementOrderItems* items = order.GetOrderElement(d.lemma);
    ASSERT_NE(items, nullptr);
    // Attributes, text, then children: LemmaSign, Homonym, PCDATA, Sense, Sense.
    ASSERT_EQ(items->GetNumOrderItems(), 5u);
    EXPECT_EQ(items->FindIndexAttribute(1), 0);
    EXPECT_EQ(items->FindIndexAttribute(6), 1);
    EXPECT_EQ(items->FindIndexPCDATA(), 2);
    EXPECT_EQ(items->FindIndexElement(5), 3);
    EXPECT_EQ(items->GetElementItem(-1), nullptr);
    EXPECT_EQ(items->GetOrderItem(99), nullptr);

    // Hiding the second Sense item marks it, because the two are otherwise alike. After the
    // removal, the hidden item at index 3 proves that the first one went.
    items->GetOrderItem(4)->SetVisible(false);
    // Occurrences count from 1, while item indices count from 0: occurrence 1 is the item at index
    // 3 here.
    order.RemoveElementOrderChild(d.lemma, d.sense, 1);  // the first Sense goes
    ASSERT_EQ(items->GetNumOrderItems(), 4u);
    EXPECT_FALSE(items->GetOrderItem(3)->IsVisible());   // the second one is left

    // Swapping the ends turns LemmaSign, Homonym, PCDATA, Sense into Sense, Homonym, PCDATA,
    // LemmaSign.
    items->SwopItems(0, 3);
    EXPECT_EQ(items->FindIndexElement(5), 0);
    items->SwopItems(0, 99);  // out of range: nothing
    EXPECT_EQ(items->FindIndexElement(5), 0);
    // Sense, Homonym, PCDATA, LemmaSign: the Sense to the end keeps the others' order.
    items->MoveItemToEnd(0);
    EXPECT_EQ(items->FindIndexAttribute(6), 0);
    EXPECT_EQ(items->FindIndexPCDATA(), 1);
    EXPECT_EQ(items->FindIndexAttribute(1), 2);
    EXPECT_EQ(items->FindIndexElement(5), 3);
    items->MoveItemToEnd(3);   // the last stays
    items->MoveItemToEnd(99);  // out of range: nothing
    EXPECT_EQ(items->FindIndexElement(5), 3);
    EXPECT_EQ(items->FindIndexAttribute(6), 0);

    order.RemoveElementOrderPCDATA(d.lemma);
    EXPECT_EQ(items->FindIndexPCDATA(), -1);
    // The text item comes back at the end of the list, not at its former index 1, and carries the
    // visibility passed in. That is why the next check looks at the last item.
    EXPECT_NE(order.AddElementOrderPCDATA(d.lemma, false), nullptr);
    EXPECT_FALSE(items->GetOrderItem(items->GetNumOrderItems() - 1)->IsVisible());
    EXPECT_EQ(order.AddElementOrderChild(nullptr, d.sense), nullptr);
}

// --- the one-line text form ----------------------------------------------------------------

TEST(StyleText, RoundTripsEveryField)
{
    // The values are set on an attribute style and read back into an element style, so the text
    // form must not depend on the kind of style.
    zcStyleAttribute s;
    // The explicit length of 5 keeps the bytes after the NUL, which would otherwise end the
    // string. The handle is binary data and may also hold the separator and the quote character.
    s.m_sCompiledHandle = std::string("h\0\xff,\"", 5);
    s.sFont = L"Gentium, \"Plus\"";
    s.fSize = 10.5f;
    s.nB = STYLE_ON;
    s.nI = STYLE_INVERT;
    s.nSC = STYLE_OFF;
    s.sColourF = L"3C331C";
    s.sColourB = L"ffffff";
    s.sBeforeI = L" [";
    s.sAfterI = L"]";
    s.sBetween = L"; ";
    // Line breaks inside a value must survive although the text form is a single line.
    s.sAfterG = L"line\nbreak\r\n";
    s.bParagraph = true;
    s.eAlignment = ALIGN_JUSTIFY;
    s.fIndent = -12.25f;
    s.fSpaceA = 0.1f;
    s.BorderT.width = 1.5f;
    s.BorderT.colour = L"FF0000";
    s.BorderT.style = BORDER_DOUBLE;
    s.BorderR.padding = 3;
    s.sHTMLStyle = L"letter-spacing:1px";
    s.m_sContentOverride = L"\U0001F600";
    s.m_sLuaModifier = L"if x then y = \"a,b\" end";
    // A list inside one field has to keep its own empty items, commas and quotes apart from those
    // of the surrounding text.
    s.m_asFutureStyles = {L"", L"a,b", L"\"q\""};
    s.m_bRow = true;
    s.m_bColE = true;
    s.m_TableBorder.style = BORDER_SOLID;
    s.m_fTableWidth = 80;
    s.m_nTableWidthUnit = zUNIT_PIXELS;
    s.m_fCellWidth = 2.54f;
    s.m_nCellWidthUnit = zUNIT_CM;
    s.m_bHidden = true;
    s.m_sTableHeadings = L"A|B";

    const std::wstring text = s.GetStyleAsCSVString();
    EXPECT_EQ(text.rfind(L"v1,", 0), 0u);
    zcStyleElement back;
    ASSERT_TRUE(back.SetStyleFromCSVString(text));
    // Equal texts alone prove little, since a field that is never written would be missing from
    // both. The comparisons of single members below close that gap.
    EXPECT_EQ(back.GetStyleAsCSVString(), text);
    EXPECT_EQ(back.m_sCompiledHandle, s.m_sCompiledHandle);
    EXPECT_EQ(back.sFont, s.sFont);
    EXPECT_EQ(back.fSize, 10.5f);
    EXPECT_EQ(back.fSpaceA, 0.1f);  // shortest text still reads back exactly
    EXPECT_EQ(back.sAfterG, s.sAfterG);
    EXPECT_EQ(back.m_asFutureStyles, s.m_asFutureStyles);
    EXPECT_EQ(back.BorderT, s.BorderT);
    EXPECT_TRUE(back.SameFormatting(s));
    EXPECT_EQ(back.m_sTableHeadings, L"A|B");
    // The column flag was left off while its neighbours were set, so a shift or mix-up among the
    // table flags shows here.
    EXPECT_TRUE(back.m_bHidden && back.m_bRow && back.m_bColE && !back.m_bCol);
}

TEST(StyleText, SameValuesTellsTheStylesApartWhereverTheirTextsDiffer)
{
    using Change = void (*)(zcStyle&);
    // Each function changes one field away from its default. A list with one empty future style
    // has its own entry because it must differ from a list with none. A new field in the text form
    // needs an entry here to be covered.
    const Change changes[] = {
        [](zcStyle& s) { s.m_sCompiledHandle = "h"; },
        [](zcStyle& s) { s.sFont = L"Serif"; },
        [](zcStyle& s) { s.fSize = 9.5f; },
        [](zcStyle& s) { s.nB = STYLE_ON; },
        [](zcStyle& s) { s.nC = STYLE_OFF; },
        [](zcStyle& s) { s.sColourB = L"000000"; },
        [](zcStyle& s) { s.sBeforeI = L"("; },
        [](zcStyle& s) { s.sAfterI = L")"; },
        [](zcStyle& s) { s.sBeforeO = L"["; },
        [](zcStyle& s) { s.sAfterO = L"]"; },
        [](zcStyle& s) { s.sBeforeG = L"{"; },
        [](zcStyle& s) { s.sAfterG = L"}"; },
        [](zcStyle& s) { s.sBetween = L"; "; },
        [](zcStyle& s) { s.bParagraph = true; },
        [](zcStyle& s) { s.eAlignment = ALIGN_RIGHT; },
        [](zcStyle& s) { s.fIndentNested = 1; },
        [](zcStyle& s) { s.fSpaceB = 2; },
        [](zcStyle& s) { s.BorderL.width = 1; },
        [](zcStyle& s) { s.sHTMLStyle = L"x:y"; },
        [](zcStyle& s) { s.m_sContentOverride = L"-"; },
        [](zcStyle& s) { s.m_sLuaModifier = L"return 1"; },
        [](zcStyle& s) { s.m_asFutureStyles = {L"a"}; },
        [](zcStyle& s) { s.m_asFutureStyles = {L""}; },
        [](zcStyle& s) { s.m_bTableG = true; },
        [](zcStyle& s) { s.m_bTable = true; },
        [](zcStyle& s) { s.m_bRow = true; },
        [](zcStyle& s) { s.m_bCol = true; },
        [](zcStyle& s) { s.m_bTableB = true; },
        [](zcStyle& s) { s.m_bRowB = true; },
        [](zcStyle& s) { s.m_bColB = true; },
        [](zcStyle& s) { s.m_bColE = true; },
        [](zcStyle& s) { s.m_bTableE = true; },
        [](zcStyle& s) { s.m_bRowE = true; },
        [](zcStyle& s) { s.m_TableBorder.style = BORDER_SOLID; },
        [](zcStyle& s) { s.m_fTableWidth = 50; },
        [](zcStyle& s) { s.m_nTableWidthUnit = zUNIT_CM; },
        [](zcStyle& s) { s.m_fCellWidth = 3; },
        [](zcStyle& s) { s.m_nCellWidthUnit = zUNIT_PIXELS; },
        [](zcStyle& s) { s.m_bHidden = true; },
        [](zcStyle& s) { s.m_sTableHeadings = L"A"; },
    };
    const zcStyleElement base;
    EXPECT_TRUE(base.SameValues(zcStyleElement(base)));
    for (size_t i = 0; i < std::size(changes); ++i) {
        zcStyleElement changed(base);
        changes[i](changed);
        // This guards the table itself: a change that left the text as it was would make the
        // checks after it meaningless.
        ASSERT_NE(changed.GetStyleAsCSVString(), base.GetStyleAsCSVString()) << "change " << i;
        // The comparison is made from both sides, so that it can't depend on which of the two
        // styles is asked.
        EXPECT_FALSE(base.SameValues(changed)) << "change " << i;
        EXPECT_FALSE(changed.SameValues(base)) << "change " << i;
        // Read back from its text, a style has the same values again.
        zcStyleElement back;
        ASSERT_TRUE(back.SetStyleFromCSVString(changed.GetStyleAsCSVString())) << "change " << i;
        EXPECT_TRUE(back.SameValues(changed)) << "change " << i;
    }
}

TEST(StyleText, BadTextLeavesTheStyleUnchanged)
{
    zcStyleElement s;
    s.SetFont(L"Arial");
    s.SetBold(STYLE_ON);
    const std::wstring before = s.GetStyleAsCSVString();
    // Several cases have good fields before the bad one. In the colour case the font, the size 10
    // and seven switches are readable before "red" fails, and yet none of them may reach the
    // style.
    const std::wstring cases[] = {
        L"",
        L"v2,,Arial",                 // unknown version
        L"v1,,\"Arial",               // unclosed quote
        L"v1,,\"Ari\"al",             // text after a closing quote
        L"v1,,Arial,big",             // size is not a number
        L"v1,,Arial,10,1,1,1,1,1,1,1,red",  // invalid colour
        L"v1,,Arial,10,x",            // switch is not a number
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(s.SetStyleFromCSVString(c));
        EXPECT_EQ(s.GetStyleAsCSVString(), before);
    }
}

TEST(StyleText, ShortTextKeepsTheRemainingFieldsAndExtraFieldsAreIgnored)
{
    zcStyleElement s;
    s.SetItalics(STYLE_ON);
    // The empty field after the version is the compiled handle, followed by font and size. The
    // text ends before the switches, so the italics set above must stay.
    ASSERT_TRUE(s.SetStyleFromCSVString(L"v1,,Times,12"));
    EXPECT_EQ(s.GetFont(), L"Times");
    EXPECT_EQ(s.GetFontSize(), 12.0f);
    EXPECT_EQ(s.GetItalics(), STYLE_ON);

    std::wstring text = s.GetStyleAsCSVString() + L",future,fields";
    zcStyleElement t;
    EXPECT_TRUE(t.SetStyleFromCSVString(text));
    EXPECT_TRUE(t.SameFormatting(s));
}

// --- colours -------------------------------------------------------------------------------

TEST(StyleColour, ValidationAndConversion)
{
    struct Case {
        // The text has no leading # and exactly six hex digits of either case. For invalid texts
        // the expected colour is a value-initialised zcRGB, and such a text doesn't count as
        // darkish.
        const char* text;
        bool valid;
        zcRGB rgb;
        bool darkish;
    };
    const Case cases[] = {
        {"000000", true, {0, 0, 0}, true},     {"FFFFFF", true, {255, 255, 255}, false},
        {"ffffff", true, {255, 255, 255}, false}, {"3C331C", true, {0x3C, 0x33, 0x1C}, true},
        {"000080", true, {0, 0, 0x80}, true},  {"FFFF00", true, {255, 255, 0}, false},
        {"#FFFFFF", false, {}, false},         {"FFFFF", false, {}, false},
        {"GGGGGG", false, {}, false},          {"", false, {}, false},
        {"FFFFFFF", false, {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidColourString(std::string(c.text)), c.valid) << c.text;
        // A fresh value for each case keeps the result of an earlier conversion from hiding a
        // failed one.
        zcRGB rgb;
        EXPECT_EQ(HexToColour(c.text, rgb), c.valid) << c.text;
        EXPECT_EQ(rgb, c.rgb) << c.text;
        EXPECT_EQ(zIsColourDarkish(c.text), c.darkish) << c.text;
    }
}

TEST(StyleColour, SettersRefuseInvalidColours)
{
    zcStyleElement s;
    EXPECT_TRUE(s.SetColourF(L"00FF00"));
    // A refused colour returns false and leaves the earlier value in place, as the next line
    // checks.
    EXPECT_FALSE(s.SetColourF(L"green"));
    EXPECT_EQ(s.GetColourF(), L"00FF00");
    EXPECT_TRUE(s.SetColourB(L""));  // unset is allowed
    EXPECT_TRUE(s.SetColourB(nullptr));
    zcBorder b;
    EXPECT_FALSE(b.SetColour(L"#000000"));
    EXPECT_TRUE(b.SetColour(L"abcdef"));
    EXPECT_EQ(b.GetColour(), L"abcdef");
}

// --- numbering -----------------------------------------------------------------------------

TEST(Numbering, TextsPerScheme)
{
    struct Case {
        int style;
        int number;
        const wchar_t* expected;
    };
    // Letters have no zero digit: 26 is z, 27 is aa, 52 is az (one full round of 26 plus the 26th
    // letter) and 53 is ba. Schemes built on single Unicode characters fall back past their last
    // one, to "(21)", "21." or plain digits. Numbers below 1, Roman numbers above 3999 and unknown
    // styles also give plain digits.
    const Case cases[] = {
        {AUTONUMBER_HIDE, 3, L""},
        {AUTONUMBER_NUMBERS, 12, L"12"},
        {AUTONUMBER_ALPHABETL, 1, L"a"},
        {AUTONUMBER_ALPHABETL, 26, L"z"},
        {AUTONUMBER_ALPHABETL, 27, L"aa"},
        {AUTONUMBER_ALPHABETL, 52, L"az"},
        {AUTONUMBER_ALPHABETL, 53, L"ba"},
        {AUTONUMBER_ALPHABETU, 28, L"AB"},
        {AUTONUMBER_ROMANL, 4, L"iv"},
        {AUTONUMBER_ROMANL, 14, L"xiv"},
        {AUTONUMBER_ROMANU, 1994, L"MCMXCIV"},
        {AUTONUMBER_ROMANU, 3999, L"MMMCMXCIX"},
        {AUTONUMBER_ROMANU, 4000, L"4000"},
        {AUTONUMBER_CIRCLEDDIGIT, 1, L"\u2460"},
        {AUTONUMBER_CIRCLEDDIGIT, 20, L"\u2473"},
        {AUTONUMBER_CIRCLEDDIGIT, 21, L"21"},
        {AUTONUMBER_PARENTHESIZEDDIGIT, 2, L"\u2475"},
        {AUTONUMBER_PARENTHESIZEDDIGIT, 21, L"(21)"},
        {AUTONUMBER_DIGITFULLSTOP, 20, L"\u249B"},
        {AUTONUMBER_DIGITFULLSTOP, 21, L"21."},
        {AUTONUMBER_PARENTHESIZEDLATIN, 26, L"\u24B5"},
        {AUTONUMBER_PARENTHESIZEDLATIN, 27, L"(aa)"},
        {AUTONUMBER_CIRCLEDLATINL, 1, L"\u24D0"},
        {AUTONUMBER_CIRCLEDLATINU, 26, L"\u24CF"},
        {AUTONUMBER_DOUBLECIRCLEDDIGIT, 10, L"\u24FE"},
        {AUTONUMBER_DOUBLECIRCLEDDIGIT, 11, L"11"},
        {AUTONUMBER_NEGCIRCLEDDIGIT, 10, L"\u277F"},
        {AUTONUMBER_NEGCIRCLEDDIGIT, 11, L"\u24EB"},
        {AUTONUMBER_NEGCIRCLEDDIGIT, 20, L"\u24F4"},
        {AUTONUMBER_CIRCLEDSANSSERIFDIGIT, 3, L"\u2782"},
        {AUTONUMBER_NEGCIRCLEDSANSSERIFDIGIT, 10, L"\u2793"},
        {AUTONUMBER_GREEKALPHABETL, 1, L"\u03B1"},
        {AUTONUMBER_GREEKALPHABETL, 17, L"\u03C1"},
        {AUTONUMBER_GREEKALPHABETL, 18, L"\u03C3"},  // no final sigma
        {AUTONUMBER_GREEKALPHABETL, 24, L"\u03C9"},
        {AUTONUMBER_GREEKALPHABETL, 25, L"\u03B1\u03B1"},
        {AUTONUMBER_ALPHABETL, 0, L"0"},
        {AUTONUMBER_ROMANL, -3, L"-3"},
        {99, 5, L"5"},
    };
    // The helper takes the number first and the style second, the reverse of the table's columns.
    // Both are ints, so the compiler would not notice a swap.
    for (const auto& c : cases)
        EXPECT_EQ(AutoNumberHelper_GetString(c.number, c.style), c.expected)
            << "style " << c.style << " number " << c.number;
}

TEST(Numbering, SchemeNamesAndPackedRules)
{
    EXPECT_EQ(zGetAutoNumberSchemeName(AUTONUMBER_NUMBERS), L"1,2,3 ...");
    EXPECT_EQ(zGetAutoNumberSchemeName(AUTONUMBER_HIDE), L"-");
    // AUTONUMBER_MAX and negative values are outside the schemes and get a placeholder name.
    EXPECT_EQ(zGetAutoNumberSchemeName(AUTONUMBER_MAX), L"?");
    EXPECT_EQ(zGetAutoNumberSchemeName(-1), L"?");

    for (const zcAutoNumber& rule : {zcAutoNumber{AUTONUMBER_ROMANU, true, false, true},
                                     zcAutoNumber{AUTONUMBER_HIDE, false, true, false},
                                     zcAutoNumber{AUTONUMBER_GREEKALPHABETL, true, true, true}})
        EXPECT_EQ(zcAutoNumber::Unpack(rule.Pack()), rule);
    // A packed value with an unknown style must unpack to a usable one. Only the style is checked,
    // not the flags.
    EXPECT_EQ(zcAutoNumber::Unpack(0xFF).eStyle, AUTONUMBER_NUMBERS);  // unknown style
}

}  // namespace

// The XML edit control's text for a node: the children's XML with hidden node IDs, the style runs
// in UTF-8 byte positions, colours numbered per distinct colour, and the text helpers.
#include "Shared/xmledit/xmltext.h"

#include "Shared/editqueue/parseback.h"

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/text/utf.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A small document for the tests: one entry, "run", with a sense that holds one definition. The
// raw pointers reach into the document's tree and must not be used after doc is gone.
struct EditDoc
{
    std::unique_ptr<zcDocument> doc{new zcDocument};
    zcEntry* entry = nullptr;
    zcNode* sense = nullptr;
    // Points to the child made by the constructor's parse. Parsing the sense again replaces its
    // children, so tests that do so fetch them anew through GetChild.
    zcNode* def = nullptr;

    EditDoc()
    {
        doc->CreateDoc(L"Zedra");
        doc->CreateDefaultZedraDTD();
        doc->SetupDefaultSorting();
        auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
        doc->SetDictionary(dict);
        dict->Create(L"Edit", L"English", 0, L"French", 0, L"", L"tests");
        entry = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        entry->SetLemmaSign(L"run");
        dict->GetLanguage(0)->InsertEntry(entry);
        sense = doc->AllocateElementByID(ELEMID_SENSE);
        entry->AddChildOrdered(sense);
        // EXPECT is used because the ASSERT macros return from the function and cannot be used in
        // a constructor.
        EXPECT_TRUE(zParseNodeTextLenient(sense, L"<Definition>to go fast</Definition>", doc.get(), 0));
        def = sense->GetChild(0);
    }
    zcElement* Element(moID id) const { return doc->GetDTD()->GetElementByID(id); }
};

TEST(XMLEditText, ChildrenAsXMLWithTheIDsHidden)
{
    EditDoc d;
    const std::wstring id = std::to_wstring(d.def->GetID());
    const zsXMLEditText shown = zGenerateXMLEditText(d.sense, 0, nullptr, false);
    EXPECT_EQ(shown.sText, L"<Definition id=\"" + id + L"\">to go fast</Definition>");
    EXPECT_EQ(shown.aRuns.size(), 1u) << "without colours and with IDs shown: one run";

    const zsXMLEditText hidden = zGenerateXMLEditText(d.sense, 0, nullptr, true);
    EXPECT_EQ(hidden.sText, shown.sText) << "hidden IDs stay in the text";
    // Three runs: the default style from the start, the hidden ID, and the default style again
    // after it.
    ASSERT_EQ(hidden.aRuns.size(), 3u);
    // "<" and the ten letters of "Definition" make 11, the position of the blank before id.
    EXPECT_EQ(hidden.aRuns[1], zXMLStyleRun(11, kXMLStyleHiddenID));  // after "<Definition"
    // The 6 counts the blank, id, the equals sign and two quotes. For an ID of "12" the hidden run
    // starts at 11 and the default style returns at 11 + 6 + 2 = 19.
    EXPECT_EQ(hidden.aRuns[2], zXMLStyleRun(static_cast<long>(11 + 6 + id.size()), kXMLStyleDefault));
    // The hidden run covers exactly ' id="n"'.
    EXPECT_EQ(shown.sText.substr(11, 6 + id.size()), L" id=\"" + id + L"\"");

    // The text parses back into the same children, IDs kept.
    ASSERT_TRUE(zParseNodeTextLenient(d.sense, hidden.sText, d.doc.get(), 0));
    // The hidden ID has to stay in the text for this: it is what lets an edited child keep its
    // identity after parsing.
    EXPECT_EQ(d.sense->GetChild(0)->GetID(), std::stoul(id));
}

TEST(XMLEditText, PositionsCountUTF8Bytes)
{
    EditDoc d;
    ASSERT_TRUE(zParseNodeTextLenient(d.sense, L"<Definition>été</Definition><Definition>x</Definition>",
                                      d.doc.get(), 0));
    const zsXMLEditText t = zGenerateXMLEditText(d.sense, 0, nullptr, true);
    const std::wstring second = std::to_wstring(d.sense->GetChild(1)->GetID());
    // A closing tag starts with "</", so the last match is the opening tag of the second
    // definition.
    const size_t at = t.sText.rfind(L"<Definition");
    ASSERT_NE(at, std::wstring::npos);
    const long bytes = static_cast<long>(zUTF8Length(t.sText.substr(0, at)));
    EXPECT_EQ(bytes, static_cast<long>(at) + 2) << "two accented letters take a byte more each";
    // The last run returns to the default style after the ID, so the hidden run of the second
    // definition is the one before it.
    EXPECT_EQ(t.aRuns[t.aRuns.size() - 2], zXMLStyleRun(bytes + 11, kXMLStyleHiddenID));
}

TEST(XMLEditText, FirstChildIndexSelectsTheShownChildren)
{
    EditDoc d;
    ASSERT_TRUE(zParseNodeTextLenient(d.sense, L"<Definition>a</Definition><Definition>b</Definition>",
                                      d.doc.get(), 0));
    EXPECT_NE(zGenerateXMLEditText(d.sense, 1, nullptr, false).sText.find(L">b<"), std::wstring::npos);
    EXPECT_EQ(zGenerateXMLEditText(d.sense, 1, nullptr, false).sText.find(L">a<"), std::wstring::npos);
    // A negative index shows all children, like 0. An index equal to or beyond the number of
    // children, and a null node, give empty text.
    EXPECT_EQ(zGenerateXMLEditText(d.sense, -3, nullptr, false).sText,
              zGenerateXMLEditText(d.sense, 0, nullptr, false).sText);
    EXPECT_EQ(zGenerateXMLEditText(d.sense, 2, nullptr, false).sText, L"");
    EXPECT_EQ(zGenerateXMLEditText(d.sense, 9, nullptr, false).sText, L"");
    EXPECT_EQ(zGenerateXMLEditText(nullptr, 0, nullptr, false).sText, L"");
}

TEST(XMLEditText, AnErrorNodeShowsTheTextThatFailed)
{
    EditDoc d;
    // The parse reports failure but keeps the input in the node, so the user sees exactly what was
    // typed, without generated tags around it.
    EXPECT_FALSE(zParseNodeTextLenient(d.sense, L"<Definition>open", d.doc.get(), 0));
    EXPECT_EQ(zGenerateXMLEditText(d.sense, 0, nullptr, true).sText, L"<Definition>open");
}

TEST(XMLEditStyles, ColoursAreNumberedOncePerColour)
{
    EditDoc d;
    auto* set = new zcStyles(L"Default");
    // Entry and example share one colour, sense and TE another, and the definition has its own. So
    // only two colours need a number besides the default.
    const auto style = [&](moID id, const wchar_t* colour) {
        auto* s = new zcStyleElement(d.Element(id));
        s->SetColourF(colour);
        set->AddStyle(s);
    };
    style(ELEMID_ENTRY, L"112233");
    style(ELEMID_SENSE, L"FF0000");
    style(ELEMID_DEFINITION, L"00FF00");
    style(ELEMID_TE, L"FF0000");
    style(ELEMID_EXAMPLE, L"112233");
    d.doc->AddStyleSet(set);
    // The new set was added last, so its index is the number of sets minus one.
    d.doc->SetCurrentStyleSet(d.doc->GetNumStyleSets() - 1);

    const zsXMLEditStyles styles = zAssignXMLEditStyles(d.doc.get());
    EXPECT_EQ(styles.m_sLemmaForeground, L"#112233");
    EXPECT_EQ(styles.m_ElementStyles.at(ELEMID_ENTRY), kXMLStyleDefault);
    const int red = styles.m_ElementStyles.at(ELEMID_SENSE);
    // Numbers handed out for colours start at 2.
    EXPECT_GE(red, 2);
    EXPECT_EQ(styles.m_ElementStyles.at(ELEMID_TE), red) << "same colour, same number";
    EXPECT_NE(styles.m_ElementStyles.at(ELEMID_DEFINITION), red);
    EXPECT_EQ(styles.m_ElementStyles.at(ELEMID_EXAMPLE), kXMLStyleDefault) << "the entry's colour is the default";
    EXPECT_EQ(styles.m_Colours.at(red), L"#FF0000");
    EXPECT_EQ(styles.m_ElementStyles.count(ELEMID_SUBENTRY), 0u) << "no colour, no mapping";

    // The sense's text: its definition child in the definition's colour, the tail in red.
    EXPECT_EQ(zXMLEditBaseStyle(d.def, &styles), styles.m_ElementStyles.at(ELEMID_DEFINITION));
    const zsXMLEditText t = zGenerateXMLEditText(d.sense, 0, &styles, false);
    ASSERT_GE(t.aRuns.size(), 2u);
    // Both runs start at 0: the sense's own colour opens the text, and the definition's colour
    // takes over at once because the child comes first.
    EXPECT_EQ(t.aRuns[0], zXMLStyleRun(0, red));
    EXPECT_EQ(t.aRuns[1], zXMLStyleRun(0, styles.m_ElementStyles.at(ELEMID_DEFINITION)));
}

TEST(XMLEditStyles, NumbersSkipTheDefaultAndRunOut)
{
    EditDoc d;
    auto* set = new zcStyles(L"Many");
    zcDTD* dtd = d.doc->GetDTD();
    // 260 elements of 260 colours: numbers 2..255 without 32 are 253.
    for (int i = 0; i < 260; ++i) {
        // The IDs 1000 to 1259 give each added element its own key in the style map.
        zcElement* e = AddElement(d.doc.get(), (L"e" + std::to_wstring(i)).c_str(), NODE_NODE, 1000 + i, 0);
        ASSERT_NE(e, nullptr);
        auto* s = new zcStyleElement(e);
        wchar_t colour[8];
        // Six hex digits keep the colours distinct: i = 0 gives 000001 and i = 259 gives 000104.
        // Eight characters hold the digits and the terminator.
        swprintf(colour, 8, L"%06X", i + 1);
        s->SetColourF(colour);
        set->AddStyle(s);
    }
    d.doc->AddStyleSet(set);
    d.doc->SetCurrentStyleSet(d.doc->GetNumStyleSets() - 1);
    const zsXMLEditStyles styles = zAssignXMLEditStyles(d.doc.get());
    // 260 colours compete for 253 numbers. An element that gets none, such as the last one, falls
    // back to the default style instead of reusing a number.
    EXPECT_EQ(styles.m_Colours.size(), 253u);
    EXPECT_EQ(styles.m_Colours.count(kXMLStyleDefault), 0u);
    // 31 and 33 are both in use, so the numbering steps over the default's 32 and goes on.
    EXPECT_EQ(styles.m_Colours.count(31), 1u);
    EXPECT_EQ(styles.m_Colours.count(33), 1u);
    EXPECT_EQ(styles.m_ElementStyles.at(dtd->FindElementByName(L"e259")->GetID()), kXMLStyleDefault);
}

TEST(XMLEditText, CopiedTextLosesNodeIDs)
{
    // The blank before id goes with it, while other attributes stay as they are.
    EXPECT_EQ(zStripNodeIDs(L"<a id=\"12\">x</a><b id=\"7\" n=\"1\"/>"), L"<a>x</a><b n=\"1\"/>");
    EXPECT_EQ(zStripNodeIDs(L"<a id=\"\">"), L"<a>");
    EXPECT_EQ(zStripNodeIDs(L"<a id=\"1x\">"), L"<a id=\"1x\">") << "not a node ID";
    // The attribute name must match as a whole, so xid is left alone. Text without a complete
    // attribute in a tag also stays unchanged.
    EXPECT_EQ(zStripNodeIDs(L"<a xid=\"1\">"), L"<a xid=\"1\">");
    EXPECT_EQ(zStripNodeIDs(L"plain id=\"3"), L"plain id=\"3");
}

TEST(XMLEditText, EntityUnderTheMouse)
{
    const std::wstring t = L"a &ndash; b&hellip; c &x d;";
    // Positions 2, 5 and 8 are the "&", a letter inside the name and the ";", so the whole entity
    // counts as hit, both ends included.
    EXPECT_EQ(zEntityNameAt(t, 2), L"ndash");
    EXPECT_EQ(zEntityNameAt(t, 5), L"ndash");
    EXPECT_EQ(zEntityNameAt(t, 8), L"ndash");
    // Position 13 lies in "b&hellip;", where a letter stands directly before the "&" and must not
    // become part of the name.
    EXPECT_EQ(zEntityNameAt(t, 13), L"hellip") << "the word starts at the &";
    EXPECT_EQ(zEntityNameAt(t, 0), L"");
    EXPECT_EQ(zEntityNameAt(t, 22), L"") << "no ; before the blank";
    EXPECT_EQ(zEntityNameAt(t, 25), L"") << "no & before the blank";
    // The text has 27 characters; a position past its end gives an empty name.
    EXPECT_EQ(zEntityNameAt(t, 99), L"");
}

} // namespace

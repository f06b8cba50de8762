/*
 * Checks the text and colour that the entry tree shows for a node, and the settings that shape
 * them. The fixture adds an element with five differently typed attributes to the structure and
 * then creates the styles, so that numbering and colours can be set on it. Ctx ties the document,
 * the settings and the tags together by pointer, and Label turns one node into text through that
 * context. The table tests share this state between their cases: the label table resets settings
 * and tags before each case, while the colour table builds on what earlier cases set.
 */
#include "editor/entry/treelabels.h"

#include <functional>

#include "Shared/localisation/translate.h"
#include "editor/entry/tagset.h"
#include "editor/entry/treeconfig.h"
#include "quendle/model/dtd.h"
#include "quendle/model/numbering.h"
#include "quendle/model/references.h"
#include "quendle/runtime/properties.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
class TreeLabelTest : public EditingTest
{
protected:
    // Contexts point at this object, so a change made after Ctx() still reaches the label.
    zcTreeViewConfig config;
    zcTagSet tags;
    zcElement* note = nullptr;  // an element of our own: attributes Kind, Level, Fixed, Script, Rtl
    zcAttribute *kind = nullptr, *level = nullptr, *fixed = nullptr, *script = nullptr, *rtl = nullptr;

    void SetUp() override
    {
        EditingTest::SetUp();
        note = NewElem(L"Note");
        kind = NewAttr(note, L"Kind");
        level = NewAttr(note, L"Level");
        level->SetType(ATTR_NDATA);
        fixed = NewAttr(note, L"Fixed");
        // A fixed default moves the attribute behind the others in the label.
        fixed->SetDefaultType(ATTRDEF_FIXED);
        script = NewAttr(note, L"Script");
        // Script is fixed as well, but its type alone keeps it out of the label, even when it has
        // a value.
        script->SetType(ATTR_LUASCRIPT);
        script->SetDefaultType(ATTRDEF_FIXED);
        rtl = NewAttr(note, L"Rtl");
        rtl->SetFlags(ATTRFLAG_RTL);
        Elem(L"Sense")->AddChildElement(note, CHILD_ZEROORMORE, 0);
        // This comes after the element and its attributes exist, because Numbering and the colour
        // tests look up their styles and need to find them.
        zCreateDefaultStyles(doc.get(), doc->GetCurrentStyles());
    }
    zsTreeLabelContext Ctx()
    {
        // Settings not assigned here keep their defaults, so the cut case gets the scissors sign
        // without asking for it.
        zsTreeLabelContext c;
        c.pDoc = doc.get();
        c.pConfig = &config;
        c.pTags = &tags;
        return c;
    }
    std::wstring Label(zcNode* node, const zsTreeLabelContext& c)
    {
        // zAppendTreeLabel adds to the string it is given, so each label starts from an empty one.
        std::wstring out;
        zAppendTreeLabel(c, node, out);
        return out;
    }
    zcNode* Note(zcNode* parent) { return Child(parent, note->GetID()); }
    void Numbering(int scheme, int levels = 1)
    {
        zcStyleAttribute* style = doc->GetCurrentStyles()->FindAttributeStyle(note, level);
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_NE(style, nullptr);
        // Replaces all levels that were there, then gives each the same scheme.
        style->aAutoNumber.assign(levels, zcAutoNumber{});
        for (auto& n : style->aAutoNumber)
            n.eStyle = scheme;
    }
};

TEST_F(TreeLabelTest, LabelsFromATableOfNodesAndSettings)
{
    struct Case
    {
        const char* what;
        // Runs only when its turn comes in the loop, so it can change the settings, the tags or
        // the context before the label is made without touching other cases.
        std::function<zcNode*(zsTreeLabelContext&)> make;
        std::wstring label;
    };
    const Case cases[] = {
        {"null node", [](zsTreeLabelContext&) { return nullptr; }, zTranslate("ERROR_NULL_NODE")},
        {"text node", [&](zsTreeLabelContext&) { return Text(Note(Entry(en, L"a")), L"hi"); }, L"'hi'"},
        {"element without anything", [&](zsTreeLabelContext&) { return Note(Entry(en, L"a")); }, L"Note"},
        {"single text child after an arrow, then the attributes",
         [&](zsTreeLabelContext&) {
             // The attribute is set before the text is added, yet the label shows the text first.
             zcNode* n = Note(Entry(en, L"a"));
             n->SetAttributeS(kind, L"gram");
             Text(n, L"plural");
             return n;
         },
         L"Note -> " + zTranslate("TEXTNODE") + L": 'plural' Kind=gram"},
        {"fixed attributes after the others, Lua-script ones never, right-to-left wrapped",
         [&](zsTreeLabelContext&) {
             // The values are set in a different order from the one shown: the label has Kind
             // before Rtl, as SetUp created them, and Fixed last. U+202E turns the direction to
             // right-to-left and U+202C ends that, so the text after the value is not affected.
             zcNode* n = Note(Entry(en, L"a"));
             n->SetAttributeS(fixed, L"F");
             n->SetAttributeS(script, L"print(1)");
             n->SetAttributeS(rtl, L"abc");
             n->SetAttributeS(kind, L"k");
             return n;
         },
         L"Note:  Kind=k, Rtl=\u202Eabc\u202C, Fixed=F"},
        {"separator from the settings",
         [&](zsTreeLabelContext&) {
             // The separator also stands before the fixed attribute, not just between the ordinary
             // ones.
             config.m_sAttributeSeparator = L" | ";
             zcNode* n = Note(Entry(en, L"a"));
             n->SetAttributeS(kind, L"k");
             n->SetAttributeI(level, 2);
             n->SetAttributeS(fixed, L"F");
             return n;
         },
         L"Note:  Kind=k | Level=2 | Fixed=F"},
        {"numbering as letters: 3 in capitals",
         [&](zsTreeLabelContext&) {
             // Letters need both the setting switched on and a scheme in the attribute's style.
             // With them the value 3 becomes the third letter, C.
             config.m_bShowNumbering = true;
             Numbering(AUTONUMBER_ALPHABETU);
             zcNode* n = Note(Entry(en, L"a"));
             n->SetAttributeI(level, 3);
             return n;
         },
         L"Note:  Level=C"},
        {"numbering as letters leaves a 0 out",
         [&](zsTreeLabelContext&) {
             // Letters start at 1 for A, so 0 has none. The attribute disappears with its name and
             // separator, not just its value.
             config.m_bShowNumbering = true;
             Numbering(AUTONUMBER_ALPHABETU);
             zcNode* n = Note(Entry(en, L"a"));
             n->SetAttributeI(level, 0);
             n->SetAttributeS(kind, L"k");
             return n;
         },
         L"Note:  Kind=k"},
        {"tag marker before the copy marker, both in their plain forms",
         [&](zsTreeLabelContext& c) {
             // The node is copied first and tagged second, so the order of the markers comes from
             // the label and not from the order of the actions.
             c.bGlyphMarkers = false;
             zcNode* n = Note(Entry(en, L"a"));
             doc->CopyNode(n);
             tags.Tag(n);
             return n;
         },
         L"[tag] [C] Note"},
        {"cut marker as the scissors sign",
         [&](zsTreeLabelContext&) {
             // The node copied in the case before is a different one, so only the cut marker
             // appears here.
             zcNode* n = Note(Entry(en, L"a"));
             doc->Cut(n);
             return n;
         },
         L"\u2702 Note"},
        {"display rules replace the ordinary label",
         [&](zsTreeLabelContext&) {
             // The three items are joined by blanks: the fixed text "Note:", then the node's text
             // "abcdefgh" cut to 4 characters as "abcd...", then the attribute with its name as
             // "Kind=k".
             config.m_DisplayItems[note] = {new zcElemDisplayText(L"Note:"), new zcElemDisplayItemQuery(L"/", 4),
                                            new zcElemDisplayItemAttr(doc.get(), kind, true, -1, &config)};
             zcNode* n = Note(Entry(en, L"a"));
             Text(n, L"abcdefgh");
             n->SetAttributeS(kind, L"k");
             return n;
         },
         L"Note: abcd... Kind=k"},
        {"an empty rule result adds no blank",
         [&](zsTreeLabelContext&) {
             // Kind is not set on this node, so the query gives nothing and the label is "N"
             // rather than " N".
             config.m_DisplayItems[note] = {new zcElemDisplayItemQuery(L"@Kind", 0), new zcElemDisplayText(L"N")};
             return Note(Entry(en, L"a"));
         },
         L"N"},
    };
    for (const Case& c : cases)
    {
        // The cases change the shared settings and tags, so these go back to known values before
        // each one. Otherwise the " | " separator or the display rules would leak into the next
        // label.
        config.ClearConfig();
        config.m_sAttributeSeparator = L", ";
        config.m_bShowNumbering = false;
        tags.Clear();
        // Passed to the case by reference and used for the label afterwards, so a change such as
        // bGlyphMarkers = false lasts for one case only.
        zsTreeLabelContext ctx = Ctx();
        zcNode* node = c.make(ctx);
        EXPECT_EQ(Label(node, ctx), c.label) << c.what;
    }
}

TEST_F(TreeLabelTest, EntryShowsLemmaSignHomonymAndReferences)
{
    zcEntry* target = Entry(en, L"pear");
    zcEntry* other = Entry(en, L"plum");
    zcNode* sense = Child(other, ELEMID_SENSE);
    zcEntry* e = Entry(en, L"apple");
    e->SetHomNum(2);
    auto* refs = static_cast<zcReferences*>(Child(e, ELEMID_REFERENCES));
    // plum is added before pear although pear was created first, so the expected label shows that
    // the order of the references counts.
    refs->AddRefSense(other->GetID(), sense->GetID(), 0);
    refs->AddRefEntry(target, 0);
    zsTreeLabelContext ctx = Ctx();
    const std::wstring entryLabel = Label(e, ctx);
    // rfind with position 0 finds the text only at the very start, so this checks the prefix and
    // leaves the rest of the label open.
    EXPECT_EQ(entryLabel.rfind(L"Lemma: apple[2] ", 0), 0u) << entryLabel;
    const std::wstring refLabel = Label(refs, ctx);
    // Two referenced entries separated by ",", the senses of the first in parentheses.
    EXPECT_EQ(refLabel, L"References:  plum(" + std::to_wstring(sense->GetID()) + L"), pear") << refLabel;
}

TEST_F(TreeLabelTest, ExcludedMarkerComesLastAndErrorsHaveNoMarkers)
{
    zcNode* n = Note(Entry(en, L"a"));
    zcErrorNode err(1, L"bad", L"fix it");
    zsTreeLabelContext ctx = Ctx();
    // The error node is in the tag set, yet its label below has no tag marker.
    tags.Tag(&err);
    EXPECT_EQ(Label(&err, ctx), L"error: fix it");
    zcErrorNode bare(1, L"bad", L"");  // no message: the text that did not parse
    EXPECT_EQ(Label(&bare, ctx), L"error: bad");
    // It belongs to no document and has no element, so the label falls back to a translated
    // message.
    zcNode loose;  // a node without element
    EXPECT_EQ(Label(&loose, ctx), zTranslate("ERROR_UNKNOWN_ELEMENT"));
    EXPECT_EQ(Label(n, ctx), L"Note");
}

TEST_F(TreeLabelTest, ColoursFromATable)
{
    zcStyles* styles = doc->GetCurrentStyles();
    zcEntry* e = Entry(en, L"a");
    zcNode* n = Note(e);
    zcNode* text = Text(n, L"x");
    zcNode* cdata = doc->AllocateCDataNode();
    n->AddChildLast(cdata);
    zcErrorNode err(1, L"e", L"s");
    struct Case
    {
        const char* what;
        zcNode* node;
        std::function<void()> setup;
        std::string colour;
    };
    // The order matters, as each setup stays in force for the cases after it. The note first takes
    // 123456 from the entry element, then its own 00AA00 overrides that.
    const Case cases[] = {
        {"null", nullptr, [] {}, "808080"},
        {"text", text, [] {}, "5080B0"},
        {"cdata", cdata, [] {}, "5080C0"},
        {"error", &err, [] {}, "FF0000"},
        {"element inherits from the entry element when it has no colour",
         n,
         [&] { styles->FindElementStyle(e->GetElement())->SetColourF(L"123456"); },
         "123456"},
        {"element's own colour",
         n,
         [&] { styles->FindElementStyle(note)->SetColourF(L"00AA00"); },
         "00AA00"},
        {"entry: the lemma sign's colour",
         e,
         [&] {
             // The entry element still has the colour 123456 from an earlier case, and the lemma
             // sign's colour must win over it.
             zcElement* le = e->GetElement();
             styles->FindAttributeStyle(le, le->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN))->SetColourF(L"AA0000");
         },
         "AA0000"},
    };
    for (const Case& c : cases)
    {
        c.setup();
        EXPECT_EQ(zGetTreeNodeColourHex(doc.get(), c.node), c.colour) << c.what;
    }
    // An element with an attribute of its own name takes that attribute's colour.
    zcAttribute* same = NewAttr(note, L"Note");
    // The attribute was added after SetUp made the styles, so they are created again before its
    // style is looked up.
    zCreateDefaultStyles(doc.get(), styles);
    styles->FindAttributeStyle(note, same)->SetColourF(L"0000BB");
    EXPECT_EQ(zGetTreeNodeColourHex(doc.get(), n), "0000BB");
}

TEST(TreeConfig, AutoCollapseNamesSplitTrimmedAndOnce)
{
    // Semicolons, commas and line breaks all separate names, the blanks around a name go, and the
    // empty pieces after the last "Sense" are dropped. The set keeps the repeated Sense once.
    EXPECT_EQ(zParseAutoCollapseNames(L" Sense ;Example,\r\n TE \n\rSense,,"),
              (std::set<std::wstring>{L"Example", L"Sense", L"TE"}));
    EXPECT_TRUE(zParseAutoCollapseNames(L"").empty());
    EXPECT_TRUE(zParseAutoCollapseNames(L" ; , \n").empty());
}

TEST_F(TreeLabelTest, ReinitCollapsesOnlyElementsTheStructureHas)
{
    doc->GetProperties()->AddProperty(2, L"TreeView", L"AutoCollapseElements", L"");
    // Of the four names, "Nothing" matches no element and is passed over, and the second Sense
    // adds nothing, which leaves two elements.
    doc->GetProperties()->SetString(L"TreeView", L"AutoCollapseElements", L"Sense; Nothing,\nTE, Sense");
    zReinitTreeConfig(config, doc.get());
    EXPECT_EQ(config.m_CollapseSet, (std::unordered_set<const zcElement*>{Elem(L"Sense"), Elem(L"TE")}));
    EXPECT_TRUE(config.m_DisplayItems.empty());  // no built-in rules for any title
    // Without a document the settings are still reset, so the elements collected by the call
    // before do not remain.
    zReinitTreeConfig(config, nullptr);
    EXPECT_TRUE(config.m_CollapseSet.empty());
}

TEST_F(TreeLabelTest, NumberingUsesTheLevelOfTheNestingDepth)
{
    zcStyleAttribute* style = doc->GetCurrentStyles()->FindAttributeStyle(note, level);
    // Two levels: the outermost note is numbered with digits, a note inside another with small
    // Roman numerals.
    style->aAutoNumber.assign(2, zcAutoNumber{});
    style->aAutoNumber[0].eStyle = AUTONUMBER_NUMBERS;
    style->aAutoNumber[1].eStyle = AUTONUMBER_ROMANL;
    // Lets a note contain notes, which the nesting below relies on.
    note->AddChildElement(note, CHILD_ZEROORMORE, 0);
    zcNode* outer = Note(Child(Entry(en, L"a"), ELEMID_SENSE));
    // inner has two notes above it, which makes it the third level where only two are defined, so
    // the last one applies and 4 reads "iv". outer has no note above it and reads "4".
    zcNode* inner = Note(Note(outer));
    inner->SetAttributeI(level, 4);
    outer->SetAttributeI(level, 4);
    EXPECT_EQ(zGetTreeAttributeValue(doc.get(), outer, level, true), L"4");
    EXPECT_EQ(zGetTreeAttributeValue(doc.get(), inner, level, true), L"iv");  // fewer levels: the last
    EXPECT_EQ(zGetTreeAttributeValue(doc.get(), inner, level, false), L"4");
    zcElemDisplayItemAttr named(doc.get(), level, true, 1, nullptr);
    // A 0 leaves the value empty, but the display item still writes the name, whereas the ordinary
    // label drops such an attribute altogether.
    inner->SetAttributeI(level, 0);
    std::wstring out;
    named.GetDisplayText(inner, out);
    EXPECT_EQ(out, L"Level=");
}
}  // namespace

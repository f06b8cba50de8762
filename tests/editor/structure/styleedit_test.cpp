/*
 * Covers the logic behind the style editor: converting stored style values to list items and back,
 * building the rows for elements and attributes, and changing styles, style sets, output order and
 * numbering samples. The conversions are pure functions checked with tables of cases, while the
 * rest works on a fresh dictionary from the fixture. Edits pass through helpers that refuse while
 * the global edit gate is closed and otherwise raise an event. The refusal checks therefore look
 * at the return value together with the state, the event count or the dirty flag.
 */
#include "editor/structure/styleedit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Shared/editing/editgate.h"
#include "quendle/model/dtd.h"
#include "quendle/model/numbering.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"
#include "structurefixture.h"

using namespace structuretest;

namespace {

// Finds an element of the document's structure by name. The tests name types that the fixture's
// bilingual template defines.
zcElement* Elem(zcDocument* doc, const wchar_t* name)
{
    return doc->GetDTD()->FindElementByName(name);
}

// The element must exist, since its result is used without a check.
zcAttribute* Attr(zcDocument* doc, const wchar_t* elem, const wchar_t* name)
{
    return Elem(doc, elem)->FindAttributeByName(name);
}

// Counts how often an event is raised during the object's lifetime and keeps the sender of the
// last one. The object's own address is the key under which the handler is added and removed, and
// the handler writes into the object, so the destructor has to unregister it. The event must
// outlive the counter.
struct EventCount
{
    explicit EventCount(zcEvent& e) : event(e)
    {
        event.AddHandler(this, [this](zcEvent*, void* a, void*) {
            ++n;
            sender = a;
        });
    }
    ~EventCount() { event.RemoveHandler(this); }
    zcEvent& event;
    int n = 0;
    void* sender = nullptr;
};

// Holds the edit gate closed for one scope, so it opens again even when a failed ASSERT leaves the
// test early. It does not nest: the destructor opens the gate whatever its state was before, so an
// inner object would end the closure of an outer one.
struct GateClosed
{
    GateClosed() { zSetEditGateClosed(true); }
    ~GateClosed() { zSetEditGateClosed(false); }
};

}  // namespace

// In these lists item 0 is "<Inherit>", stored as -1, and each value offered sits one place higher
// than its number. For example, Invertible 2 shows item 3, "Invert", and choosing that item gives
// 2 again.
TEST(StyleEdit, CharacterChoicesShowAndWriteTheStoredValues)
{
    struct Case
    {
        zeStyleChoice kind;
        int value;         // stored
        int shown;         // item shown for it
        const wchar_t* item;  // text of that item
    };
    const Case cases[] = {
        {zeStyleChoice::Invertible, -1, 0, L"<Inherit>"}, {zeStyleChoice::Invertible, 0, 1, L"Off"},
        {zeStyleChoice::Invertible, 1, 2, L"On"},         {zeStyleChoice::Invertible, 2, 3, L"Invert"},
        {zeStyleChoice::Switch, -1, 0, L"<Inherit>"},     {zeStyleChoice::Switch, 0, 1, L"Off"},
        {zeStyleChoice::Switch, 1, 2, L"On"},             {zeStyleChoice::OnOnly, -1, 0, L"<Inherit>"},
        {zeStyleChoice::OnOnly, 1, 1, L"On"},
    };
    for (const Case& c : cases) {
        const auto items = zStyleChoiceItems(c.kind);
        EXPECT_EQ(zStyleChoiceIndex(c.kind, c.value), c.shown) << c.value;
        // Checked with ASSERT because the next lines use the index on the vector.
        ASSERT_LT(static_cast<size_t>(c.shown), items.size());
        EXPECT_EQ(items[static_cast<size_t>(c.shown)], c.item);
        EXPECT_EQ(zStyleChoiceValue(c.kind, c.shown, items[static_cast<size_t>(c.shown)]), c.value) << c.item;
    }
    // A superscript stored as 0 (off, which its choice does not offer) shows "<Inherit>".
    EXPECT_EQ(zStyleChoiceIndex(zeStyleChoice::OnOnly, 0), 0);
    // The sizes rule out extra items: four for Invertible, three for Switch, which has no
    // "Invert", and two for OnOnly, which has no "Off" either.
    EXPECT_EQ(zStyleChoiceItems(zeStyleChoice::Invertible).size(), 4u);
    EXPECT_EQ(zStyleChoiceItems(zeStyleChoice::Switch).size(), 3u);
    EXPECT_EQ(zStyleChoiceItems(zeStyleChoice::OnOnly).size(), 2u);
}

// The list is "<Inherit>" followed by the whole sizes 6 to 32, which makes 28 items and puts size
// n at index n - 5. A size of 10.7 is cut to 10 and shown at index 5.
TEST(StyleEdit, FontSizeChoiceShowsTheTruncatedSizeOrInheritOrNothing)
{
    const auto items = zFontSizeItems();
    ASSERT_EQ(items.size(), 28u);
    EXPECT_EQ(items.front(), L"<Inherit>");
    EXPECT_EQ(items[1], L"6");
    EXPECT_EQ(items.back(), L"32");
    struct Case
    {
        float size;
        int index;
    };
    // Sizes below 1 mean inherit and give index 0. A size that is set but not in the list, such as
    // 3 or 40, gives -1, so no item is selected. 32.9 is cut to 32 and still finds the last item.
    for (const Case& c : {Case{10.7f, 5}, Case{0.5f, 0}, Case{-1.0f, 0}, Case{0.0f, 0}, Case{40.0f, -1},
                          Case{6.0f, 1}, Case{32.9f, 27}, Case{3.0f, -1}}) {
        EXPECT_EQ(zFontSizeIndex(c.size), c.index) << c.size;
        // Index 0 is left out because "<Inherit>" reads back as -1, and index -1 names no item at
        // all. For the others the value read back is the truncated size, not the stored one.
        if (c.index > 0)
            EXPECT_EQ(zFontSizeValue(items[static_cast<size_t>(c.index)]), static_cast<float>(static_cast<int>(c.size)));
    }
    EXPECT_EQ(items[static_cast<size_t>(zFontSizeIndex(10.7f))], L"10");
    EXPECT_EQ(zFontSizeValue(L"<Inherit>"), -1.0f);
    EXPECT_EQ(zFontValue(L"<Inherit>"), L"");
    EXPECT_EQ(zFontValue(L"DejaVu Sans"), L"DejaVu Sans");
}

// With an amount of 16, {100, 10, 200} becomes {84, 0, 184}. One channel above the amount is
// enough for the whole colour to be darkened, as {17, 0, 0} shows. If none is above it, the colour
// keeps its alpha too.
TEST(StyleEdit, DarkenColourLowersEachChannelButLeavesNearBlack)
{
    struct Case
    {
        zsColour in, out;
    };
    const Case cases[] = {
        {{255, 255, 255, 255}, {239, 239, 239, 255}},
        {{100, 10, 200, 40}, {84, 0, 184, 255}},   // a channel clamps at 0; alpha becomes opaque
        {{16, 16, 16, 40}, {16, 16, 16, 40}},      // all at most the amount: untouched
        {{17, 0, 0, 255}, {1, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        zsColour colour = c.in;
        zDarkenColour(colour, 16);
        EXPECT_EQ(colour, c.out) << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b);
    }
}

// Each space is replaced singly, including leading, trailing and doubled ones, so the text keeps
// its length. The menu text is cut at its first tab and loses its ampersands, doubled ones
// included, so "R&&D" with two tabbed parts gives "RD".
TEST(StyleEdit, LabelsAreMadeNonBreakingAndStrippedOfMenuMarks)
{
    EXPECT_EQ(zMakeNonBreaking(L"Font size"), L"Font\u00A0size");
    EXPECT_EQ(zMakeNonBreaking(L" a  b "), L"\u00A0a\u00A0\u00A0b\u00A0");
    EXPECT_EQ(zMakeNonBreaking(L""), L"");
    struct Case
    {
        const wchar_t* in;
        const wchar_t* out;
    };
    for (const Case& c : {Case{L"&Bold\tCtrl+B", L"Bold"}, Case{L"Sub&script", L"Subscript"}, Case{L"Plain", L"Plain"},
                          Case{L"\tCtrl+U", L""}, Case{L"R&&D\tx\ty", L"RD"}}) {
        EXPECT_EQ(zStripMenuLabel(c.in), c.out) << c.in;
    }
}

// Picked colours become six upper-case hex digits with leading zeros, so 0x0a gives "0A". A swatch
// shows its text, in the case it was typed, when that is exactly six hex digits, and "..." for
// anything else, including a text with a leading "#".
TEST(StyleEdit, ColourTextsAndSwatches)
{
    EXPECT_EQ(zColourPickText(255, 0, 0), L"FF0000");
    EXPECT_EQ(zColourPickText(0x0a, 0xbc, 0x01), L"0ABC01");
    struct Case
    {
        const wchar_t* text;
        const wchar_t* label;
    };
    for (const Case& c : {Case{L"ff0000", L"ff0000"}, Case{L"00FF7A", L"00FF7A"}, Case{L"#FF0000", L"..."},
                          Case{L"", L"..."}, Case{L"FF00", L"..."}, Case{L"GG0000", L"..."}}) {
        EXPECT_EQ(zColourSwatchLabel(c.text), c.label) << c.text;
    }
}

// Each element row is followed by the rows of its attributes, whose names are indented by four
// spaces. Row lookup needs both the element and the attribute, with a null attribute for the
// element's own row.
TEST(StyleEdit, RowsFollowTheStructureWithAttributesIndented)
{
    auto doc = NewDictionary();
    const auto rows = zStyleRows(doc->GetDTD());
    ASSERT_FALSE(rows.empty());
    // Elements of class 1 or 2 get no row, neither for themselves nor for their attributes.
    for (const zsStyleRow& row : rows) {
        EXPECT_NE(row.pElement->GetClass(), 1);
        EXPECT_NE(row.pElement->GetClass(), 2);
    }
    const int lemma = zFindStyleRow(rows, Elem(doc.get(), L"Lemma"), nullptr);
    ASSERT_GE(lemma, 0);
    EXPECT_EQ(zStyleRowName(rows[lemma]), L"Lemma");
    EXPECT_STREQ(zStyleRowTypeKey(rows[lemma]), "STYLE_ELEMENT");
    const zsStyleRow& first = rows[static_cast<size_t>(lemma) + 1];
    EXPECT_EQ(first.pElement, Elem(doc.get(), L"Lemma"));
    EXPECT_EQ(zStyleRowName(first), L"    LemmaSign");
    EXPECT_STREQ(zStyleRowTypeKey(first), "STYLE_ATTRIBUTE");
    // HomNum is an integer attribute and gets a type key of its own, unlike LemmaSign above.
    const int homnum = zFindStyleRow(rows, Elem(doc.get(), L"Lemma"), Attr(doc.get(), L"Lemma", L"HomNum"));
    ASSERT_GT(homnum, lemma);
    EXPECT_STREQ(zStyleRowTypeKey(rows[homnum]), "STYLE_ATTRIBUTE_INTEGER");
    // Database is known to the structure but has no row, so the lookup gives -1, as callers must
    // expect before they index the rows.
    EXPECT_EQ(zFindStyleRow(rows, Elem(doc.get(), L"Database"), nullptr), -1);
    EXPECT_TRUE(zStyleRows(nullptr).empty());
}

// The text is built from a leading space, the set's name and then the row, if there is one.
// Without a set only the space is left.
TEST(StyleEdit, SignpostNamesSetElementAndAttribute)
{
    auto doc = NewDictionary();
    zcStyles named(L"Print");
    zcStyles unnamed;
    zsStyleRow elem{Elem(doc.get(), L"Sense"), nullptr};
    zsStyleRow attr{Elem(doc.get(), L"Sense"), Attr(doc.get(), L"Sense", L"POS")};
    EXPECT_EQ(zStyleSignpost(nullptr, nullptr), L" ");
    EXPECT_EQ(zStyleSignpost(&named, nullptr), L" Print");
    // An empty name still leaves both separating spaces, so two of them stand before the slash.
    EXPECT_EQ(zStyleSignpost(&unnamed, &elem), L"  / Sense");
    EXPECT_EQ(zStyleSignpost(&named, &elem), L" Print / Sense");
    EXPECT_EQ(zStyleSignpost(&named, &attr), L" Print / Sense::POS");
}

// The style of Sense is removed first, so that the lookup has something to repair. A repair
// changes the document and therefore needs the gate open. With it closed the result is null and no
// warning is given.
TEST(StyleEdit, MissingStyleIsAddedOnceWithAWarningButNotInAClosedDocument)
{
    auto doc = NewDictionary();
    zcStyles* set = doc->GetCurrentStyles();
    ASSERT_NE(set, nullptr);
    zcElement* sense = Elem(doc.get(), L"Sense");
    zcAttribute* pos = Attr(doc.get(), L"Sense", L"POS");
    set->RemoveElementCompletely(sense);
    ASSERT_EQ(set->FindElementStyle(sense), nullptr);
    std::wstring warning;
    {
        GateClosed closed;
        EXPECT_EQ(zFindOrRepairStyle(doc.get(), set, {sense, nullptr}, warning), nullptr);
        EXPECT_TRUE(warning.empty());
    }
    zcStyle* style = zFindOrRepairStyle(doc.get(), set, {sense, nullptr}, warning);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(warning, L"Adding missing element style [Sense]");
    EXPECT_EQ(style->sBetween, L", ");
    EXPECT_EQ(set->FindElementStyle(sense), style);
    // The warning still holds the text of the repair above. Finding it empty here shows that a
    // plain lookup clears it, so a caller can reuse one string for several calls.
    EXPECT_EQ(zFindOrRepairStyle(doc.get(), set, {sense, nullptr}, warning), style);
    EXPECT_TRUE(warning.empty());
    // The attribute style went together with the element's, so it needs a repair of its own, with
    // its own wording and the attribute's type.
    zcStyle* attrStyle = zFindOrRepairStyle(doc.get(), set, {sense, pos}, warning);
    ASSERT_NE(attrStyle, nullptr);
    EXPECT_EQ(warning, L"Adding missing attribute style [Sense:POS]");
    EXPECT_EQ(attrStyle->GetType(), STYLE_ATTRIBUTE);
    EXPECT_EQ(attrStyle->sBetween, L", ");
    EXPECT_EQ(zFindOrRepairStyle(doc.get(), nullptr, {sense, pos}, warning), nullptr);
}

// The search starts beside the given row and stops at either end of the list. Row -1 means no
// selection, from which a forward search begins at row 0 and a backward search finds nothing.
TEST(StyleEdit, SmartStylesAreSteppedWithoutWrapping)
{
    auto doc = NewDictionary();
    zcStyles* set = doc->GetCurrentStyles();
    const auto rows = zStyleRows(doc->GetDTD());
    ASSERT_GT(rows.size(), 6u);
    std::vector<std::wstring> warnings;
    EXPECT_EQ(zStepSmartStyle(doc.get(), set, rows, -1, true, warnings), -1);
    // More than six rows put b at 5 or higher. So a and b are distinct, have a row between them,
    // and neither is the first or the last row.
    const int a = 2, b = static_cast<int>(rows.size()) - 2;
    std::wstring w;
    zFindOrRepairStyle(doc.get(), set, rows[a], w)->SetLuaModifier(L"return 1");
    zFindOrRepairStyle(doc.get(), set, rows[b], w)->SetLuaModifier(L"return 2");
    struct Case
    {
        int from;
        bool forward;
        int found;
    };
    // The start row is never the answer: from a the forward search goes on to b, and from b it
    // finds nothing more. Starting at a - 1 shows that the row directly after the start is
    // examined.
    for (const Case& c : {Case{-1, true, a}, Case{a, true, b}, Case{b, true, -1}, Case{-1, false, -1},
                          Case{0, false, -1}, Case{b, false, a}, Case{a, false, -1}, Case{a - 1, true, a}}) {
        EXPECT_EQ(zStepSmartStyle(doc.get(), set, rows, c.from, c.forward, warnings), c.found)
            << c.from << (c.forward ? " forward" : " back");
    }
    // A missing style on the way is repaired with its warning.
    set->RemoveElementCompletely(rows[a + 1].pElement);
    // Cleared so that a warning found after the next step comes from the repair made during that
    // step.
    warnings.clear();
    EXPECT_EQ(zStepSmartStyle(doc.get(), set, rows, a, true, warnings), b);
    EXPECT_FALSE(warnings.empty());
}

// One row of each kind is set against the presence of a style set and the right to edit. Numbering
// belongs to integer attributes, and grouping to elements and to list attributes such as POS.
TEST(StyleEdit, EnabledStatesFollowTheRowAndTheRight)
{
    auto doc = NewDictionary();
    zcElement* sense = Elem(doc.get(), L"Sense");
    zcElement* lemma = Elem(doc.get(), L"Lemma");
    const zsStyleRow elemRow{sense, nullptr};
    const zsStyleRow listRow{sense, Attr(doc.get(), L"Sense", L"POS")};
    const zsStyleRow intRow{lemma, Attr(doc.get(), L"Lemma", L"HomNum")};
    const zsStyleRow textRow{lemma, Attr(doc.get(), L"Lemma", L"LemmaSign")};
    struct Case
    {
        bool set;
        const zsStyleRow* row;
        bool may;
        bool list, edit, numbering, group;
    };
    // Without a set everything is off, and with a set but no row just the list is usable. The last
    // case takes the right away from the integer row, which leaves the list usable for looking but
    // switches editing and numbering off.
    const Case cases[] = {
        {false, nullptr, true, false, false, false, false}, {true, nullptr, true, true, false, false, false},
        {true, &elemRow, true, true, true, false, true},     {true, &listRow, true, true, true, false, true},
        {true, &intRow, true, true, true, true, false},      {true, &textRow, true, true, true, false, false},
        {true, &intRow, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        const zsStyleControlStates s = zStyleControlStates(c.set, c.row, c.may);
        const std::wstring name = c.row ? zStyleRowName(*c.row) : L"-";
        EXPECT_EQ(s.bList, c.list) << name.size();
        EXPECT_EQ(s.bEdit, c.edit) << name.size();
        EXPECT_EQ(s.bNumbering, c.numbering) << name.size();
        EXPECT_EQ(s.bGroup, c.group) << name.size();
    }
}

// An edit is passed as a callable that zEditStyle runs on the style. On success the style itself
// is the event's sender, and the document is marked both as dirty and as changed in its styles.
TEST(StyleEdit, EditStyleAnnouncesAndRefusesInAClosedDocument)
{
    auto doc = NewDictionary();
    zcStyle* style = doc->GetCurrentStyles()->FindElementStyle(Elem(doc.get(), L"Lemma"));
    ASSERT_NE(style, nullptr);
    EventCount changed(Evt_StylesChanged);
    {
        GateClosed closed;
        EXPECT_FALSE(zEditStyle(doc.get(), style, [](zcStyle& s) { s.nB = 1; }));
    }
    // The refused call must not have run the callable at all, so the field, the event count and
    // the dirty flag are each checked.
    EXPECT_NE(style->nB, 1);
    EXPECT_EQ(changed.n, 0);
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_TRUE(zEditStyle(doc.get(), style, [](zcStyle& s) { s.nB = 1; }));
    EXPECT_EQ(style->nB, 1);
    EXPECT_EQ(changed.n, 1);
    EXPECT_EQ(changed.sender, style);
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_TRUE(doc->m_bStylesChanged);
    // A colour text is kept only when it is a colour: "#FF0000" leaves the last colour.
    EXPECT_TRUE(zEditStyle(doc.get(), style, [](zcStyle& s) { s.SetColourF(L"FF0000"); }));
    // The call returns true although the colour text is rejected. The result tells that the edit
    // was run, not that a value changed.
    EXPECT_TRUE(zEditStyle(doc.get(), style, [](zcStyle& s) { s.SetColourF(L"#FF0000"); }));
    EXPECT_EQ(style->sColourF, L"FF0000");
    EXPECT_FALSE(zEditStyle(doc.get(), nullptr, [](zcStyle& s) { s.nB = 2; }));
}

// Deleting needs at least two sets, moving up needs a set before the selected one and moving down
// a set after it. With three sets, index 0 can move down, index 1 both ways and index 2 up.
TEST(StyleEdit, StyleSetButtonStates)
{
    struct Case
    {
        int selected;
        unsigned count;
        bool may;
        bool clone, rename, del, up, down;
    };
    // Selection -1 switches all five buttons off whether or not there are sets, and so does the
    // missing right in the last case.
    const Case cases[] = {
        {-1, 0, true, false, false, false, false, false}, {-1, 3, true, false, false, false, false, false},
        {0, 1, true, true, true, false, false, false},     {0, 3, true, true, true, true, false, true},
        {1, 3, true, true, true, true, true, true},        {2, 3, true, true, true, true, true, false},
        {1, 3, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const zsStyleSetButtons b = zStyleSetButtons(c.selected, c.count, c.may);
        EXPECT_EQ(b.bClone, c.clone) << c.selected << "/" << c.count;
        EXPECT_EQ(b.bRename, c.rename) << c.selected << "/" << c.count;
        EXPECT_EQ(b.bDelete, c.del) << c.selected << "/" << c.count;
        EXPECT_EQ(b.bUp, c.up) << c.selected << "/" << c.count;
        EXPECT_EQ(b.bDown, c.down) << c.selected << "/" << c.count;
    }
}

// Follows one document from one set to three and back to one. The positions matter, because each
// helper takes an index and the indices shift with every clone, move and deletion.
TEST(StyleEdit, StyleSetsAreClonedRenamedMovedAndDeleted)
{
    auto doc = NewDictionary();
    ASSERT_EQ(doc->GetNumStyleSets(), 1u);
    doc->SetCurrentStyleSet(0);
    zcStyles* first = doc->GetStyleSet(0);
    // This value marks the first set, so that its clone can be recognised as a real copy below. It
    // is written directly and not through zEditStyle, which keeps the document clean for the check
    // after the refused calls.
    first->FindElementStyle(Elem(doc.get(), L"Lemma"))->nB = 1;
    EventCount added(Evt_StyleSetAdded), deleted(Evt_StyleSetDeleted), renamed(Evt_StyleSetRenamed);
    {
        GateClosed closed;
        EXPECT_EQ(zCloneStyleSetAt(doc.get(), 0, L"Print", nullptr), nullptr);
        EXPECT_FALSE(zRenameStyleSetAt(doc.get(), 0, L"X"));
    }
    EXPECT_EQ(doc->GetNumStyleSets(), 1u);
    EXPECT_FALSE(doc->IsDirty());
    zcStyles* print = zCloneStyleSetAt(doc.get(), 0, L"Print", &added);
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(added.n, 1);
    // The pointer given as the last argument arrives as the event's sender, so a listener can
    // recognise a change it made itself.
    EXPECT_EQ(added.sender, &added);
    EXPECT_EQ(doc->GetStyleSet(1), print);
    EXPECT_EQ(print->FindElementStyle(Elem(doc.get(), L"Lemma"))->nB, 1);
    EXPECT_TRUE(doc->IsDirty());
    // A name used twice is accepted as typed.
    ASSERT_NE(zCloneStyleSetAt(doc.get(), 1, L"Print", nullptr), nullptr);
    EXPECT_EQ(doc->GetNumStyleSets(), 3u);
    EXPECT_TRUE(zRenameStyleSetAt(doc.get(), 2, L"Screen"));
    EXPECT_EQ(renamed.n, 1);
    EXPECT_STREQ(doc->GetStyleSet(2)->GetName(), L"Screen");
    // Moving keeps the current set the same set.
    doc->SetCurrentStyleSet(1);
    // The result is the set's new index, or -1 when it already stands at that end. The Print set
    // goes from 1 to 0 here and back to 1 below, and the current index has to follow it each time.
    EXPECT_EQ(zMoveStyleSet(doc.get(), 1, true), 0);
    EXPECT_EQ(doc->GetStyleSet(0), print);
    EXPECT_EQ(doc->GetCurrentStyles(), print);
    EXPECT_EQ(zMoveStyleSet(doc.get(), 0, true), -1);
    EXPECT_EQ(zMoveStyleSet(doc.get(), 2, false), -1);
    EXPECT_EQ(zMoveStyleSet(doc.get(), 0, false), 1);
    EXPECT_EQ(doc->GetStyleSet(1), print);
    EXPECT_EQ(doc->GetCurrentStyles(), print);
    // Deleting the last set when it is current makes the new last set current.
    doc->SetCurrentStyleSet(2);
    // The current index is 2 and would point past the end once two sets are left, so it drops to
    // 1.
    EXPECT_TRUE(zDeleteStyleSetAt(doc.get(), 2));
    EXPECT_EQ(deleted.n, 1);
    EXPECT_EQ(doc->GetCurrentStyleSet(), 1);
    EXPECT_TRUE(zDeleteStyleSetAt(doc.get(), 1));
    EXPECT_FALSE(zDeleteStyleSetAt(doc.get(), 0));  // the last one stays
    EXPECT_EQ(doc->GetNumStyleSets(), 1u);
}

// A document can have no style sets, in which case there is nothing to clone and a first set has
// to be built from the structure. The document's own DeleteStyleSet is used to get there, because
// zDeleteStyleSetAt keeps the last set.
TEST(StyleEdit, FirstStyleSetGetsDefaultStyles)
{
    auto doc = NewDictionary();
    while (doc->GetNumStyleSets() > 0)
        doc->DeleteStyleSet(0);
    EXPECT_EQ(zCloneStyleSetAt(doc.get(), 0, L"X", nullptr), nullptr);
    zcStyles* set = zAddFirstStyleSet(doc.get(), L"", nullptr);
    ASSERT_NE(set, nullptr);
    // The empty name passed in is replaced by this default. The new set also gets element styles
    // and an output order.
    EXPECT_STREQ(set->GetName(), L"Default styles");
    EXPECT_NE(set->FindElementStyle(Elem(doc.get(), L"Sense")), nullptr);
    EXPECT_NE(set->GetOrder(), nullptr);
    // Once a set exists the call is refused, whatever name it is given.
    EXPECT_EQ(zAddFirstStyleSet(doc.get(), L"Again", nullptr), nullptr);
}

// Uses the order items of Sense for the rows, moves and visibility, and a small hand-made list
// under TE for the cases that need an element admitting text.
TEST(StyleEdit, OutputOrderRowsMovesAndVisibility)
{
    auto doc = NewDictionary();
    zcStyles* set = doc->GetCurrentStyles();
    zcElement* sense = Elem(doc.get(), L"Sense");
    zcElement* te = Elem(doc.get(), L"TE");
    EXPECT_EQ(zOrderItemsOf(set, Elem(doc.get(), L"Database")), nullptr);
    EXPECT_EQ(zOrderItemsOf(nullptr, sense), nullptr);
    zcElementOrderItems* items = zOrderItemsOf(set, sense);
    ASSERT_NE(items, nullptr);
    ASSERT_GE(items->GetNumOrderItems(), 3u);
    // The kinds of rows: child elements shaded (grey only under an element that admits text),
    // attributes plain, the text item in the window colour.
    bool sawElement = false, sawAttribute = false;
    for (unsigned i = 0; i < items->GetNumOrderItems(); ++i) {
        const zsOrderRow row = zOrderRow(items, i, sense);
        if (items->GetOrderItem(i)->GetType() == ORDER_ELEMENT) {
            sawElement = true;
            EXPECT_EQ(row.sKind, L"OUTPUTORDER_ELEMENT");
            EXPECT_TRUE(row.bShaded);
            EXPECT_FALSE(row.bGrey);  // Sense admits no text
        } else if (items->GetOrderItem(i)->GetType() == ORDER_ATTRIBUTE) {
            sawAttribute = true;
            EXPECT_EQ(row.sKind, L"OUTPUTORDER_ATTRIBUTE");
            EXPECT_FALSE(row.bShaded);
        }
    }
    EXPECT_TRUE(sawElement);
    EXPECT_TRUE(sawAttribute);
    // TE admits text, so the child element in this list is shown grey, while the same kind of row
    // under Sense was not.
    zcElementOrderItems textItems(te);
    textItems.AddOrderItem(new zcOrderElement(sense));
    textItems.AddOrderItem(new zcOrderPCDATA);
    const zsOrderRow grey = zOrderRow(&textItems, 0, te);
    EXPECT_TRUE(grey.bGrey);
    EXPECT_EQ(grey.sName, L"Sense");
    const zsOrderRow text = zOrderRow(&textItems, 1, te);
    EXPECT_EQ(text.sName, L"[ Child Elements and text 'as is' in actual in-document order ]");
    EXPECT_EQ(text.sKind, L"PCDATA");
    // The kind of the text row is shown as it stands, whereas the kinds of the other rows are keys
    // to be looked up.
    EXPECT_FALSE(text.bKindIsKey);
    EXPECT_TRUE(text.bWindowColour);

    zcOrderItem* second = items->GetOrderItem(1);
    EventCount orderChanged(Evt_OutputOrderChanged), stylesChanged(Evt_StylesChanged);
    // The first item cannot go up nor the last one down. Both calls return -1 and raise no event,
    // which the count below confirms.
    EXPECT_EQ(zMoveOrderItem(doc.get(), items, 0, true, nullptr), -1);
    const int last = static_cast<int>(items->GetNumOrderItems()) - 1;
    EXPECT_EQ(zMoveOrderItem(doc.get(), items, last, false, nullptr), -1);
    EXPECT_EQ(orderChanged.n, 0);
    // The item from index 1 arrives at index 0, which is also the result. A change of order is
    // announced as a change of styles as well.
    EXPECT_EQ(zMoveOrderItem(doc.get(), items, 1, true, nullptr), 0);
    EXPECT_EQ(items->GetOrderItem(0), second);
    EXPECT_EQ(orderChanged.n, 1);
    EXPECT_GE(stylesChanged.n, 1);
    bool done = false;
    const bool was = second->IsVisible();
    // The result is the item's new visibility, and done tells whether the toggle took place. The
    // second toggle restores the first state.
    EXPECT_EQ(zToggleOrderItem(doc.get(), items, 0, nullptr, done), !was);
    EXPECT_TRUE(done);
    EXPECT_EQ(zToggleOrderItem(doc.get(), items, 0, nullptr, done), was);
    {
        GateClosed closed;
        EXPECT_EQ(zMoveOrderItem(doc.get(), items, 0, false, nullptr), -1);
        // The variable done is still true from the toggles above, so finding it false shows that a
        // refused call sets it. The returned visibility alone could not tell a refusal from a
        // toggle.
        zToggleOrderItem(doc.get(), items, 0, nullptr, done);
        EXPECT_FALSE(done);
        EXPECT_EQ(second->IsVisible(), was);
    }
}

TEST(StyleEdit, NumberingSchemesHaveDescriptionsAndSamples)
{
    // The first sample character of each scheme (the hiding scheme has none).
    const wchar_t first[AUTONUMBER_MAX] = {0,      L'1',    L'a',    L'A',    L'i',    L'I',
                                           0x2460, 0x2474, 0x2488, 0x249C, 0x24D0, 0x24B6,
                                           0x24F5, 0x2776, 0x2780, 0x278A, 0x03B1};
    // Goes through each scheme number up to AUTONUMBER_MAX. A sample with exactly two spaces holds
    // three numbers, as in "i ii iii".
    for (int scheme = 0; scheme < AUTONUMBER_MAX; ++scheme) {
        EXPECT_FALSE(zNumberingSchemeDescription(scheme).empty()) << scheme;
        const std::wstring sample = zNumberingSample(scheme);
        // The hiding scheme has a description but no sample, so it must leave the loop before the
        // first character is read.
        if (scheme == AUTONUMBER_HIDE) {
            EXPECT_TRUE(sample.empty());
            continue;
        }
        ASSERT_FALSE(sample.empty()) << scheme;
        EXPECT_EQ(sample[0], first[scheme]) << scheme;
        EXPECT_EQ(std::count(sample.begin(), sample.end(), L' '), 2) << scheme;
    }
    EXPECT_EQ(zNumberingSample(AUTONUMBER_NUMBERS), L"1 2 3");
    EXPECT_EQ(zNumberingSample(AUTONUMBER_ROMANL), L"i ii iii");
    // Numbers outside the range, AUTONUMBER_MAX itself and -1, give empty texts.
    EXPECT_TRUE(zNumberingSample(AUTONUMBER_MAX).empty());
    EXPECT_TRUE(zNumberingSchemeDescription(-1).empty());
    // For the check of the samples' character names: one line per scheme, "number<TAB>sample".
    if (const char* out = std::getenv("ZD_NUMBERING_SAMPLES")) {
        // Written when the environment variable holds a path. Binary mode keeps the line ends as a
        // single "\n" on Windows too, and the samples are converted to UTF-8. The hiding scheme
        // also gets its line, with nothing after the tab.
        std::FILE* file = std::fopen(out, "wb");
        ASSERT_NE(file, nullptr);
        for (int scheme = 0; scheme < AUTONUMBER_MAX; ++scheme)
            std::fprintf(file, "%d\t%s\n", scheme, zToUTF8(zNumberingSample(scheme)).c_str());
        std::fclose(file);
    }
}

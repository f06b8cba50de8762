/*
 * Tests the editing of element attributes in a document's DTD and what each edit does to the rest
 * of the document. Most tests build a small dictionary, change an attribute through a zDTD
 * function, then look at the definition and at the nodes, styles, output order and section fields
 * that refer to it. Others cover the rules that decide which controls are enabled, which names are
 * accepted and what a change must ask first. Some save and reopen the document to see that
 * definitions and values still match. The last one closes the global edit gate and expects
 * refusals.
 */
#include "editor/structure/dtdattributes.h"

#include <gtest/gtest.h>

#include <functional>

#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/dtdtext.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"
#include "structurefixture.h"

using namespace structuretest;

namespace {

zcElement* Elem(zcDocument* doc, const wchar_t* name)
{
    return doc->GetDTD()->FindElementByName(name);
}

/// Counts the triggers of an event while alive.
struct EventCount
{
    // The handler is registered under this object's address and also captures it. The counter must
    // therefore stay where it was built, and the event must outlive it, because the destructor
    // removes the handler by the same key.
    explicit EventCount(zcEvent& e) : event(e)
    {
        event.AddHandler(this, [this](zcEvent*, void*, void*) { ++n; });
    }
    ~EventCount() { event.RemoveHandler(this); }
    zcEvent& event;
    int n = 0;
};

// Joins the names in definition order, so comparing two results detects a changed order as well as
// an added, removed or renamed attribute.
std::wstring AttributeNames(const zcElement* elem)
{
    std::wstring out;
    for (unsigned i = 0; i < elem->GetNumAttributes(); ++i)
        out += std::wstring(out.empty() ? L"" : L",") + elem->GetAttribute(i)->GetName();
    return out;
}

/// A dictionary whose entries each hold two senses; the senses' values of `attr` are written by
/// the caller.
struct Senses
{
    // Owns everything the other two members point to. `sense` and `nodes` are borrowed pointers
    // and are valid only while this document lives.
    std::unique_ptr<zcDocument> doc;
    zcElement* sense = nullptr;
    std::vector<zcNode*> nodes;  // entry 0 sense 0, entry 0 sense 1, entry 1 sense 0, ...
};

// Builds `entries` words with two senses each, so the default of 2 gives four nodes. Node 2 * i +
// k is sense k of entry i, and tests rely on this order when they pair nodes with a table of
// values.
Senses WithSenses(int entries = 2)
{
    Senses s;
    std::vector<std::wstring> words;
    for (int i = 0; i < entries; ++i)
        words.push_back(L"w" + std::to_wstring(i));
    s.doc = NewDictionary(words);
    s.sense = Elem(s.doc.get(), L"Sense");
    for (int i = 0; i < entries; ++i) {
        zcEntry* entry = s.doc->GetSection(0)->GetEntry(i);
        for (int k = 0; k < 2; ++k) {
            zcNode* node = s.doc->AllocateElementByID(ELEMID_SENSE);
            entry->AddChildLast(node);
            s.nodes.push_back(node);
        }
        // Adding the senses counts as an edit. The change marks of the entries, and after the loop
        // the document's own, are cleared so that a test can attribute later marks to its own
        // steps.
        entry->SetChanged(false, false);
    }
    s.doc->ClearDirty();
    return s;
}

}  // namespace

TEST(StructureAttributes, TheFlagsColumnNamesTheSetFlagsThenTheNumber)
{
    zcAttribute attr(nullptr);
    const struct
    {
        // The text is each flag name followed by a space, then one more space and eight
        // hexadecimal digits. That is why two spaces precede the number after a name, but only one
        // when no name applies, as for 0x800. Zero gives an empty text without a number.
        unsigned flags;
        const wchar_t* text;
    } cases[] = {
        {0x103, L"FIXED READONLY RightToLeft  00000103"},
        {0, L""},
        {0x800, L" 00000800"},  // a bit without a name shows only in the number
        {0x604, L"NOF1 NOTREE LeftToRight  00000604"},
    };
    for (const auto& c : cases) {
        attr.SetFlags(c.flags);
        EXPECT_EQ(GetAttributeFlagsAsString(&attr), c.text) << std::hex << c.flags;
    }
    EXPECT_EQ(GetAttributeFlagsAsString(nullptr), L"");
}

TEST(StructureAttributes, TheDefaultTypeChoicePutsHyperlinkAfterVideo)
{
    // Position is the place in the choice and the value is the type. Type 12 is pulled forward to
    // position 8, which pushes types 8 to 11 one place down: type 8 sits at 9 and type 11 at 12.
    // Code must convert between the two and never use a choice index as a type.
    const std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 12, 8, 9, 10, 11};
    EXPECT_EQ(zDefaultTypeOrder(), expected);
    const struct
    {
        int type;
        int index;
    } cases[] = {{ATTRDEF_VALUE, 0}, {ATTRDEF_VIDEOFILE, 7}, {ATTRDEF_HYPERLINK, 8}, {ATTRDEF_USERCREATED, 9},
                 {ATTRDEF_DATECHANGED, 12}, {13, -1}, {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(zDefaultTypeChoiceIndex(c.type), c.index) << c.type;
    // The captions in choice order, from the catalogue.
    std::vector<std::wstring> captions;
    for (int type : zDefaultTypeOrder())
        captions.push_back(zGetAttrDefaultTypeString(type));
    EXPECT_EQ(captions[7], zGetAttrDefaultTypeString(ATTRDEF_VIDEOFILE));
    EXPECT_EQ(captions[8], zGetAttrDefaultTypeString(ATTRDEF_HYPERLINK));
    EXPECT_NE(captions[7], captions[8]);
    // Type numbers on either side of the valid range give a placeholder text rather than an index
    // outside the name table.
    EXPECT_EQ(zGetAttributeDataTypeName(6), L"?");
    EXPECT_EQ(zGetAttributeDataTypeName(-1), L"?");
}

TEST(StructureAttributes, TheEnablingRules)
{
    zcDTD dtd;
    auto* elem = new zcElement(&dtd);
    elem->SetID(200);
    elem->SetName(L"E");
    dtd.AddElementLoad(elem);
    auto add = [&](const wchar_t* name) {
        auto* a = new zcAttribute(elem);
        a->SetName(name);
        elem->AddAttribute(a);
        return a;
    };
    zcAttribute* first = add(L"first");
    zcAttribute* middle = add(L"middle");
    zcAttribute* last = add(L"last");
    zcAttrList list(L"l");

    // Bits: defaultType, defaultText, dataType, add, delete, rename, up, down, attach, detach, direction.
    const auto bits = [](const zsAttributeControls& c) {
        // Packs the eleven switches into one string so that a whole rule fits on a line of the
        // table. For example, "00010000000" has only the fourth position set, so adding is all
        // that is possible when no attribute is selected.
        std::string s;
        for (bool b : {c.bDefaultType, c.bDefaultText, c.bDataType, c.bAdd, c.bDelete, c.bRename, c.bMoveUp,
                       c.bMoveDown, c.bAttachList, c.bDetachList, c.bDirection})
            s += b ? '1' : '0';
        return s;
    };
    struct Case
    {
        const char* what;
        zcAttribute* attr;
        std::function<void()> setUp;
        bool mayEdit;
        const char* expected;
    };
    // The cases share one element and three attributes, so each starts from a neutral state.
    // Otherwise a flag, type or list set by one row would still be in force for the next and
    // change its expected bits.
    const auto reset = [&] {
        elem->SetFlags(0);
        for (zcAttribute* a : {first, middle, last}) {
            a->SetFlags(0);
            a->SetType(ATTR_CDATA);
            a->SetDefaultType(ATTRDEF_IMPLIED);
            a->SetList(nullptr);
        }
    };
    const Case cases[] = {
        {"no attribute", nullptr, [] {}, true, "00010000000"},
        {"plain middle", middle, [] {}, true, "11111111101"},
        {"first cannot move up", first, [] {}, true, "11111101101"},
        {"last cannot move down", last, [] {}, true, "11111110101"},
        {"read-only: rename, move, default, direction", middle, [&] { middle->SetFlags(ATTRFLAG_READONLY); }, true,
         "01010111001"},
        {"locked element: nothing", middle, [&] { elem->SetFlags(ELEMENTFLAG_LOCKATTRIBUTES); }, true, "00000000000"},
        {"list type with a list: no default type, no list buttons", middle,
         [&] {
             middle->SetType(ATTR_LIST);
             middle->SetList(&list);
         },
         true, "01111111001"},
        {"list type without a list may attach", middle, [&] { middle->SetType(ATTR_LISTN); }, true, "01111111101"},
        {"text with a list may detach", middle, [&] { middle->SetList(&list); }, true, "11111111111"},
        {"autonumber: no data type, no default", middle, [&] { middle->SetDefaultType(ATTRDEF_AUTONUMBER); }, true,
         "10011111101"},
        {"hyperlink: no data type, a default", middle, [&] { middle->SetDefaultType(ATTRDEF_HYPERLINK); }, true,
         "11011111101"},
        {"no right (the reader)", middle, [] {}, false, "00000000000"},
    };
    for (const Case& c : cases) {
        // The order matters: the reset has to come before the row's own setup, which changes only
        // what that row is about.
        reset();
        c.setUp();
        EXPECT_EQ(bits(zGetAttributeControls(elem, c.attr, c.mayEdit)), c.expected) << c.what;
    }
    reset();
    middle->SetFlags(ATTRFLAG_READONLY);
    EXPECT_TRUE(zIsAttributeRowGrey(elem, middle));
    EXPECT_FALSE(zIsAttributeRowGrey(elem, first));
    // `first` has no flag of its own here, so its grey row can come only from the lock on the
    // whole element.
    elem->SetFlags(ELEMENTFLAG_LOCKATTRIBUTES);
    EXPECT_TRUE(zIsAttributeRowGrey(elem, first));
    // `list` is a local declared after `dtd` and is therefore destroyed first. No attribute should
    // still point at it by then.
    middle->SetList(nullptr);
}

TEST(StructureAttributes, AddingPutsAStyleAndAnOrderItemInEverySetAndTellsTheNodes)
{
    Senses s = WithSenses();
    zcDocument* doc = s.doc.get();
    // Tops the document up to three style sets, so that the loop below would notice an add that
    // served only the first set.
    while (doc->GetNumStyleSets() < 3)
        doc->AddStyleSet(zCloneStyleSet(doc->GetStyleSet(0), L"more"));
    ASSERT_EQ(doc->GetNumStyleSets(), 3u);
    // Read before the add, because adding uses up this number; the new attribute must carry it.
    const moID next = doc->GetDTD()->GetNextTypeID();
    zcAttribute* attr = zDTDAddAttribute(doc, s.sense, L"register");
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(attr->GetID(), next);
    EXPECT_EQ(s.sense->GetAttribute(s.sense->GetNumAttributes() - 1), attr);
    for (unsigned i = 0; i < 3; ++i) {
        zcStyleAttribute* style = doc->GetStyleSet(i)->FindAttributeStyle(s.sense, attr);
        ASSERT_NE(style, nullptr) << "set " << i;
        EXPECT_EQ(style->sBeforeO, L" ");
        EXPECT_EQ(style->sBetween, L", ");
        zcElementOrderItems* items = doc->GetOrderByIndex(i)->GetOrderElement(s.sense);
        ASSERT_NE(items, nullptr);
        EXPECT_GE(items->FindIndexAttribute(attr->GetID()), 0) << "set " << i;
    }
    // Existing nodes must gain room for the new attribute, or their attribute count would no
    // longer agree with the element's and the value could not be stored.
    for (zcNode* node : s.nodes) {
        EXPECT_EQ(node->GetNumAttributes(), s.sense->GetNumAttributes());
        node->SetAttributeS(attr, L"formal");
    }
    EXPECT_TRUE(doc->GetSection(0)->GetEntry(0)->HasChanged());
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_EQ(zDTDAddAttribute(doc, s.sense, L"register"), nullptr) << "a name in use";

    auto reopened = SaveAndReopen(doc, "attr-add");
    zcElement* sense = Elem(reopened.get(), L"Sense");
    zcAttribute* again = sense->FindAttributeByName(L"register");
    ASSERT_NE(again, nullptr);
    zcEntry* entry = reopened->GetSection(0)->GetEntry(0);
    // Senses are looked up again in the reopened document, since the old node and attribute
    // pointers belong to the first one. Index 1 is the second sense of the first entry.
    std::vector<zcNode*> nodes;
    entry->FindDescendantsOfElementType(ELEMID_SENSE, nodes);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_STREQ(nodes[1]->GetAttributeS(again), L"formal");
}

TEST(StructureAttributes, NamesAreRepairedCheckedAndIdIsSpecial)
{
    Senses s = WithSenses(1);
    const zcAttribute* pos = s.sense->FindAttributeByName(L"POS");
    const struct
    {
        const wchar_t* entered;
        // The attribute being renamed, or null when a new one is being named. It decides how a
        // match counts: "POS" is in use for a new attribute but merely unchanged for POS itself,
        // while another attribute's name is in use either way.
        const zcAttribute* self;
        zsElementNameCheck::Result result;
        const wchar_t* name;
        bool warned;
    } cases[] = {
        {L"register", nullptr, zsElementNameCheck::Ok, L"register", false},
        {L"a b", nullptr, zsElementNameCheck::Ok, L"a_b", true},
        {L"POS", nullptr, zsElementNameCheck::InUse, L"POS", false},
        {L"POS", pos, zsElementNameCheck::Unchanged, L"POS", false},
        {L"Usage", pos, zsElementNameCheck::InUse, L"Usage", false},
        {L"xmlthing", nullptr, zsElementNameCheck::Reserved, L"xmlthing", false},
    };
    for (const auto& c : cases) {
        const zsElementNameCheck check = zCheckAttributeName(s.sense, c.entered, c.self);
        EXPECT_EQ(check.eResult, c.result) << zToUTF8(c.entered);
        EXPECT_EQ(check.sName, c.name);
        // Only zero or nonzero is compared. In "a b" the space is replaced by an underscore, so
        // the name is accepted as "a_b" but the user still has to be told.
        EXPECT_EQ(check.nInvalidAt != 0, c.warned);
    }
    EXPECT_TRUE(zIsIdAttributeName(L"Id"));
    EXPECT_TRUE(zIsIdAttributeName(L"ID"));
    EXPECT_FALSE(zIsIdAttributeName(L"ids"));
}

TEST(StructureAttributes, AReadOnlyAttributeIsRenamedButNotDeletedRetypedOrListed)
{
    Senses s = WithSenses(1);
    zcDocument* doc = s.doc.get();
    zcAttribute* attr = zDTDAddAttribute(doc, s.sense, L"locked");
    ASSERT_NE(attr, nullptr);
    // Set only after the attribute was added normally, so the refusals below stem from the flag
    // and not from a faulty attribute. Its name, default text and direction remain editable.
    attr->EnableFlags(ATTRFLAG_READONLY);
    EXPECT_FALSE(zDTDDeleteAttribute(doc, s.sense, attr));
    EXPECT_FALSE(zDTDChangeAttributeType(doc, s.sense, attr, ATTR_NDATA, 0));
    EXPECT_FALSE(zDTDSetDefaultType(doc, s.sense, attr, ATTRDEF_REQUIRED));
    EXPECT_FALSE(zDTDAttachList(doc, s.sense, attr, 0));
    EXPECT_TRUE(zDTDRenameAttribute(doc, s.sense, attr, L"still"));
    EXPECT_TRUE(zDTDSetAttributeDefault(doc, s.sense, attr, L"x"));
    EXPECT_TRUE(zDTDSetAttributeDirection(doc, s.sense, attr, 2));
    // The setter and the getter use different scales: the 2 passed in reads back as -1.
    EXPECT_EQ(attr->GetDirection(), -1);
    EXPECT_EQ(s.sense->FindAttributeByName(L"still"), attr);
    EXPECT_EQ(attr->GetType(), ATTR_CDATA);
    EXPECT_EQ(attr->GetList(), nullptr);
}

TEST(StructureAttributes, DeletingTakesTheValuesStylesOrderItemsAndSpecialFields)
{
    Senses s = WithSenses(1);
    zcDocument* doc = s.doc.get();
    zcAttribute* usage = s.sense->FindAttributeByName(L"Usage");
    zcAttribute* number = s.sense->FindAttributeByName(L"Number");
    ASSERT_TRUE(usage && number);
    // Kept aside because the ID is still needed to search for leftovers once the attribute has
    // been deleted.
    const moID usageID = usage->GetID();
    s.nodes[0]->SetAttributeS(number, L"7");
    // Sections refer to attributes by element and attribute ID, once in a list and once in a
    // single field. Both kinds are filled here, as the delete has to remove the list item and
    // reset the single field, whose element ID becomes 0.
    doc->GetSection(0)->m_aNotesDesc.push_back(zcAttributeDesc(ELEMID_SENSE, usageID));
    doc->GetSection(0)->m_FreqDesc = zcAttributeDesc(ELEMID_SENSE, usageID);
    EventCount deleted(Evt_ElementAttributeDeleted);
    ASSERT_TRUE(zDTDDeleteAttribute(doc, s.sense, usage));
    EXPECT_EQ(deleted.n, 1);
    EXPECT_EQ(s.sense->FindAttributeByName(L"Usage"), nullptr);
    // The nodes must lose the same slot as the element. If the counts differed, or the wrong slot
    // were dropped, the "7" stored under another attribute would end up under the wrong name or
    // vanish.
    EXPECT_EQ(s.nodes[0]->GetNumAttributes(), s.sense->GetNumAttributes());
    EXPECT_STREQ(s.nodes[0]->GetAttributeS(number), L"7") << "the later attribute keeps its value";
    EXPECT_FALSE(zHasDesc(doc->GetSection(0)->m_aNotesDesc, ELEMID_SENSE, usageID));
    EXPECT_EQ(doc->GetSection(0)->m_FreqDesc.elemID, 0u);
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) {
        zcElementOrderItems* items = doc->GetOrderByIndex(i)->GetOrderElement(s.sense);
        // An element without any order items is acceptable too; what must not remain is an item
        // naming the deleted ID.
        EXPECT_TRUE(!items || items->FindIndexAttribute(usageID) < 0);
    }
    EXPECT_TRUE(doc->GetSection(0)->GetEntry(0)->HasChanged());
}

TEST(StructureAttributes, MovingSwapsTheValuesInEveryNode)
{
    Senses s = WithSenses(1);
    zcDocument* doc = s.doc.get();
    const std::wstring before = AttributeNames(s.sense);
    zcAttribute* pos = s.sense->GetAttribute(0);
    zcAttribute* usage = s.sense->GetAttribute(1);
    // The value is put on the attribute about to move. It can still be read through `usage`
    // afterwards only if the node's values were swapped along with the definitions.
    s.nodes[0]->SetAttributeS(usage, L"slang");
    EXPECT_EQ(zDTDMoveAttribute(doc, s.sense, 0, true), -1) << "the first cannot move up";
    // The result is the new index, or -1 if nothing moved. Index 1 moved up gives 0, and moving 0
    // down again gives 1 and restores the original order.
    EXPECT_EQ(zDTDMoveAttribute(doc, s.sense, 1, true), 0);
    EXPECT_EQ(s.sense->GetAttribute(0), usage);
    EXPECT_EQ(s.sense->GetAttribute(1), pos);
    EXPECT_STREQ(s.nodes[0]->GetAttributeS(usage), L"slang");
    const int last = static_cast<int>(s.sense->GetNumAttributes()) - 1;
    EXPECT_EQ(zDTDMoveAttribute(doc, s.sense, last, false), -1) << "the last cannot move down";
    EXPECT_EQ(zDTDMoveAttribute(doc, s.sense, 0, false), 1);
    EXPECT_EQ(AttributeNames(s.sense), before);
}

TEST(StructureAttributes, ATypeChangeCountsWhatItDropsAndKeepsTheRest)
{
    Senses s = WithSenses(4);
    zcDocument* doc = s.doc.get();
    zcAttribute* attr = zDTDAddAttribute(doc, s.sense, L"level");
    ASSERT_NE(attr, nullptr);
    // Integers are stored in 32 bits: a number beyond them is dropped like a text, never wrapped.
    const wchar_t* values[] = {L"12", L"abc", L"", L"-3", L"99999999999", L"-99999999999", L"2147483647", L"-2147483648"};
    // Four entries with two senses each give eight nodes, one for each value. The check guards the
    // loop below, which uses the same index for both arrays.
    ASSERT_EQ(s.nodes.size(), std::size(values));
    for (size_t i = 0; i < s.nodes.size(); ++i)
        s.nodes[i]->SetAttributeS(attr, values[i]);
    // Storing the values may itself mark the entries, so the marks are cleared again. The later
    // HasChanged check then speaks for the type change alone.
    for (int i = 0; i < 4; ++i)
        doc->GetSection(0)->GetEntry(i)->SetChanged(false, false);

    // Counting must leave the values as they are, because it serves to warn before the change. The
    // empty value is not a loss, which leaves 3 out of 8.
    EXPECT_EQ(zCountTypeChangeLosses(doc, s.sense, attr, ATTR_NDATA, 0), 3) << "\"abc\" and the two out of range";
    EXPECT_EQ(zCountTypeChangeLosses(doc, s.sense, attr, ATTR_LUASCRIPT, 0), 0);
    ASSERT_TRUE(zDTDChangeAttributeType(doc, s.sense, attr, ATTR_NDATA, 0));
    EXPECT_EQ(attr->GetType(), ATTR_NDATA);
    EXPECT_EQ(s.nodes[0]->GetAttributeI(attr), 12);
    EXPECT_FALSE(s.nodes[1]->AttributeHasValue(attr)) << "the text that is no number is dropped";
    EXPECT_EQ(s.nodes[3]->GetAttributeI(attr), -3);
    EXPECT_FALSE(s.nodes[4]->AttributeHasValue(attr)) << "99999999999 is dropped, not wrapped to "
                                                      << s.nodes[4]->GetAttributeI(attr);
    EXPECT_FALSE(s.nodes[5]->AttributeHasValue(attr)) << "-99999999999 is dropped, not wrapped to "
                                                      << s.nodes[5]->GetAttributeI(attr);
    EXPECT_EQ(s.nodes[6]->GetAttributeI(attr), 2147483647);
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the literal with a
    // minus sign would have a wider type.
    EXPECT_EQ(s.nodes[7]->GetAttributeI(attr), -2147483647 - 1);
    EXPECT_TRUE(doc->GetSection(0)->GetEntry(0)->HasChanged());
    // Asking for the current type counts as success here, whereas zDTDSetDefaultType returns false
    // when its value is unchanged. Callers cannot treat the two results alike.
    EXPECT_TRUE(zDTDChangeAttributeType(doc, s.sense, attr, ATTR_NDATA, 0)) << "the same type: nothing to do";

    // Integer to text keeps every number.
    EXPECT_EQ(zCountTypeChangeLosses(doc, s.sense, attr, ATTR_CDATA, 0), 0);
    ASSERT_TRUE(zDTDChangeAttributeType(doc, s.sense, attr, ATTR_CDATA, 0));
    EXPECT_STREQ(s.nodes[0]->GetAttributeS(attr), L"12");
}

TEST(StructureAttributes, TextToAListDropsTextsMatchingNoItemAndNeverAddsItems)
{
    Senses s = WithSenses();
    zcDocument* doc = s.doc.get();
    zcAttribute* attr = zDTDAddAttribute(doc, s.sense, L"register");
    ASSERT_NE(attr, nullptr);
    auto* list = new zcAttrList(L"registers");
    // The list and its items draw their IDs from the same counter, so none of the three can share
    // a number. The ID is assigned before the list is added to the DTD and is later used to select
    // it.
    list->SetID(doc->GetDTD()->AssignListID());
    list->AddListItem(static_cast<int>(doc->GetDTD()->AssignListID()), L"formal");
    list->AddListItem(static_cast<int>(doc->GetDTD()->AssignListID()), L"slang");
    doc->GetDTD()->AddAttrList(list);
    const wchar_t* values[] = {L"formal", L"rude", L"", L"slang"};
    for (size_t i = 0; i < s.nodes.size(); ++i)
        s.nodes[i]->SetAttributeS(attr, values[i]);

    EXPECT_TRUE(zTypeChangeNeedsList(attr, ATTR_LIST));
    EXPECT_FALSE(zTypeChangeNeedsList(attr, ATTR_NDATA));
    EXPECT_EQ(zCountTypeChangeLosses(doc, s.sense, attr, ATTR_LIST, list->GetID()), 1);
    // List ID 0 stands for a list still to be created. As it has no items, "formal", "rude" and
    // "slang" would all be lost, while the empty value again does not count.
    EXPECT_EQ(zCountTypeChangeLosses(doc, s.sense, attr, ATTR_LIST, 0), 3) << "a new list holds nothing yet";
    ASSERT_TRUE(zDTDChangeAttributeType(doc, s.sense, attr, ATTR_LIST, list->GetID()));
    EXPECT_EQ(attr->GetList(), list);
    EXPECT_EQ(list->GetNumItems(), 2u) << "\"rude\" did not become an item";
    EXPECT_STREQ(s.nodes[0]->GetAttributeS(attr), L"formal");
    EXPECT_FALSE(s.nodes[1]->AttributeHasValue(attr));
    EXPECT_STREQ(s.nodes[3]->GetAttributeS(attr), L"slang");

    // List to multiple list asks for no list and keeps the values.
    EXPECT_FALSE(zTypeChangeNeedsList(attr, ATTR_LISTN));
    // Here 0 does not create a list: the attribute already has one, and changing between the two
    // list types keeps it together with the values.
    ASSERT_TRUE(zDTDChangeAttributeType(doc, s.sense, attr, ATTR_LISTN, 0));
    EXPECT_EQ(attr->GetList(), list);
    EXPECT_STREQ(s.nodes[3]->GetAttributeS(attr), L"slang");
    EXPECT_FALSE(zDTDChangeAttributeType(doc, s.sense, attr, ATTR_CDATA + 9, 0)) << "an unknown type";
}

TEST(StructureAttributes, TheCreateNewRowMakesAListNamedAfterTheAttribute)
{
    Senses s = WithSenses(1);
    zcDocument* doc = s.doc.get();
    zcAttribute* attr = zDTDAddAttribute(doc, s.sense, L"register");
    const unsigned lists = doc->GetDTD()->GetNumLists();
    const moID next = doc->GetDTD()->GetNextListID();
    // The list ID has to be checked before anything is altered, so a refused change leaves the
    // number of lists as it was.
    EXPECT_FALSE(zDTDChangeAttributeType(doc, s.sense, attr, ATTR_LIST, 99999)) << "a list the DTD lacks";
    EXPECT_EQ(doc->GetDTD()->GetNumLists(), lists);
    ASSERT_TRUE(zDTDChangeAttributeType(doc, s.sense, attr, ATTR_LIST, 0));
    ASSERT_NE(attr->GetList(), nullptr);
    EXPECT_STREQ(attr->GetList()->GetName(), L"register");
    EXPECT_EQ(attr->GetList()->GetID(), next);
    EXPECT_EQ(doc->GetDTD()->GetNumLists(), lists + 1);

    // Attaching to a text attribute: the create-new answer and a chosen list.
    zcAttribute* note = zDTDAddAttribute(doc, s.sense, L"note");
    ASSERT_TRUE(zDTDAttachList(doc, s.sense, note, attr->GetList()->GetID()));
    EXPECT_EQ(note->GetList(), attr->GetList());
    EXPECT_TRUE(zDTDDetachList(doc, s.sense, note));
    EXPECT_EQ(note->GetList(), nullptr);
    // A list type takes its values from its list, so the list can be detached only from an
    // attribute of another type, such as the text attribute above.
    EXPECT_FALSE(zDTDDetachList(doc, s.sense, attr)) << "a list type keeps its list";
    EXPECT_FALSE(zDTDAttachList(doc, s.sense, attr, 0)) << "a list type with a list";
}

TEST(StructureAttributes, AutonumberMakesAnIntegerAndNumbersTheSiblings)
{
    Senses s = WithSenses();
    zcDocument* doc = s.doc.get();
    zcAttribute* attr = zDTDAddAttribute(doc, s.sense, L"n");
    // A default text and an old value are planted first, to show that automatic numbering clears
    // the one and replaces the other.
    attr->SetDefault(L"x");
    s.nodes[0]->SetAttributeS(attr, L"old");
    EXPECT_EQ(zDefaultTypeChangeNeeds(ATTRDEF_AUTONUMBER), zeDefaultTypeNeed::ConfirmAutonumber);
    ASSERT_TRUE(zDTDSetDefaultType(doc, s.sense, attr, ATTRDEF_AUTONUMBER));
    EXPECT_EQ(attr->GetType(), ATTR_NDATA);
    EXPECT_EQ(attr->GetDefaultType(), ATTRDEF_AUTONUMBER);
    EXPECT_STREQ(attr->GetDefault(), L"");
    // Counting starts over in each entry, so two entries with two senses give 1, 2, 1, 2 and not 1
    // to 4.
    const int expected[] = {1, 2, 1, 2};
    for (size_t i = 0; i < s.nodes.size(); ++i)
        EXPECT_EQ(s.nodes[i]->GetAttributeI(attr), expected[i]) << "sense " << i;
    EXPECT_FALSE(zDTDSetDefaultType(doc, s.sense, attr, ATTRDEF_AUTONUMBER)) << "unchanged";
}

TEST(StructureAttributes, DefaultTypesAskForWhatTheyNeed)
{
    const struct
    {
        int type;
        // What the caller has to settle with the user before applying the type: nothing, a
        // confirmation, or a change of data type. zDTDSetDefaultType itself does not ask, as the
        // fixed case below shows by dropping the value at once.
        zeDefaultTypeNeed need;
    } cases[] = {
        {ATTRDEF_VALUE, zeDefaultTypeNeed::Nothing},         {ATTRDEF_IMPLIED, zeDefaultTypeNeed::Nothing},
        {ATTRDEF_FIXED, zeDefaultTypeNeed::ConfirmFixed},    {ATTRDEF_SOUNDFILE, zeDefaultTypeNeed::TypeText},
        {ATTRDEF_HYPERLINK, zeDefaultTypeNeed::TypeText},    {ATTRDEF_DATECHANGED, zeDefaultTypeNeed::TypeText},
        {ATTRDEF_USERCREATED, zeDefaultTypeNeed::TypeInteger},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zDefaultTypeChangeNeeds(c.type), c.need) << c.type;

    Senses s = WithSenses(1);
    zcAttribute* attr = zDTDAddAttribute(s.doc.get(), s.sense, L"fixed");
    s.nodes[0]->SetAttributeS(attr, L"gone");
    ASSERT_TRUE(zDTDSetDefaultType(s.doc.get(), s.sense, attr, ATTRDEF_FIXED));
    EXPECT_FALSE(s.nodes[0]->AttributeHasValue(attr)) << "a fixed attribute's values are reset";
}

TEST(StructureAttributes, ANewIDMovesTheCollidingAttributeFirstAndTheFieldsFollow)
{
    auto doc = NewDictionary({L"w"});
    zcElement* example = Elem(doc.get(), L"Example");
    ASSERT_EQ(example->GetID(), static_cast<moID>(ELEMID_EXAMPLE));
    zcAttribute* translation = example->FindAttributeByID(2);
    ASSERT_NE(translation, nullptr);
    zcAttribute* gloss = zDTDAddAttribute(doc.get(), example, L"gloss");
    ASSERT_NE(gloss, nullptr);
    const moID glossID = gloss->GetID();
    zcNode* node = doc->AllocateElementByID(ELEMID_EXAMPLE);
    zcEntry* entry = doc->GetSection(0)->GetEntry(0);
    zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
    entry->AddChildLast(sense);
    sense->AddChildLast(node);
    node->SetAttributeS(translation, L"the translation");
    node->SetAttributeS(gloss, L"the gloss");
    // One section refers to the attribute that will be pushed aside and the other to the one
    // taking over its ID. Both references must follow their attribute, not the number.
    doc->GetSection(0)->m_aTEDesc = {zcAttributeDesc(ELEMID_EXAMPLE, 2)};
    doc->GetSection(1)->m_aNotesDesc = {zcAttributeDesc(ELEMID_EXAMPLE, glossID)};

    std::vector<std::pair<zcAttribute*, moID>> events;
    // The event passes the attribute and its former ID, the latter packed into a pointer argument
    // and unpacked here. The handler writes to a local vector, so it is removed right after the
    // call under test.
    Evt_ElementAttributeIDChanged.AddHandler(&events, [&](zcEvent*, void* a, void* b) {
        events.emplace_back(static_cast<zcAttribute*>(a), static_cast<moID>(reinterpret_cast<uintptr_t>(b)));
    });
    // The number the displaced attribute should receive, read before the call uses it up.
    const moID fresh = doc->GetDTD()->GetNextTypeID();
    ASSERT_TRUE(zDTDSetAttributeID(doc.get(), example, gloss, 2));
    Evt_ElementAttributeIDChanged.RemoveHandler(&events);
    EXPECT_EQ(gloss->GetID(), 2u);
    EXPECT_EQ(translation->GetID(), fresh);
    ASSERT_EQ(events.size(), 2u);
    // The order is essential. Translation must give up ID 2 before gloss takes it; the other way
    // round, two attributes would share the ID for a moment and listeners or section fields could
    // not tell them apart.
    EXPECT_EQ(events[0], std::make_pair(translation, static_cast<moID>(2))) << "the moved one first";
    EXPECT_EQ(events[1], std::make_pair(gloss, glossID));
    EXPECT_TRUE(zHasDesc(doc->GetSection(0)->m_aTEDesc, ELEMID_EXAMPLE, fresh)) << "the moved field";
    EXPECT_FALSE(zHasDesc(doc->GetSection(0)->m_aTEDesc, ELEMID_EXAMPLE, 2));
    EXPECT_TRUE(zHasDesc(doc->GetSection(1)->m_aNotesDesc, ELEMID_EXAMPLE, 2));
    EXPECT_FALSE(zDTDSetAttributeID(doc.get(), example, gloss, 2)) << "already its ID";

    auto reopened = SaveAndReopen(doc.get(), "attr-id");
    zcElement* again = Elem(reopened.get(), L"Example");
    zcAttribute* g = again->FindAttributeByName(L"gloss");
    zcAttribute* t = again->FindAttributeByName(L"Translation");
    ASSERT_TRUE(g && t);
    EXPECT_EQ(g->GetID(), 2u);
    EXPECT_EQ(t->GetID(), fresh);
    std::vector<zcNode*> nodes;
    reopened->GetSection(0)->GetEntry(0)->FindDescendantsOfElementType(ELEMID_EXAMPLE, nodes);
    ASSERT_EQ(nodes.size(), 1u);
    // After loading, values must be matched to attributes by the new IDs. If the exchange had
    // reached only the definitions, the two texts would come back swapped or missing.
    EXPECT_STREQ(nodes[0]->GetAttributeS(g), L"the gloss");
    EXPECT_STREQ(nodes[0]->GetAttributeS(t), L"the translation");
    EXPECT_TRUE(zHasDesc(reopened->GetSection(0)->m_aTEDesc, ELEMID_EXAMPLE, fresh));
    EXPECT_TRUE(zHasDesc(reopened->GetSection(1)->m_aNotesDesc, ELEMID_EXAMPLE, 2));
}

TEST(StructureAttributes, TheIDItemsDependOnTheElement)
{
    auto doc = NewDictionary();
    // Returns only the command numbers, in menu order, for an element, an attribute and the
    // developer switch. Comparing whole vectors also catches an extra or misplaced item.
    const auto commands = [&](const wchar_t* elemName, const wchar_t* attrName, bool developer) {
        zcElement* elem = Elem(doc.get(), elemName);
        std::vector<int> out;
        for (const zsAttributeIDItem& item : zAttributeIDItems(elem, elem->FindAttributeByName(attrName), developer))
            out.push_back(item.nCommand);
        return out;
    };
    EXPECT_EQ(commands(L"Example", L"Source", false), (std::vector<int>{7088, 7089, 7090, 7108}));
    EXPECT_EQ(commands(L"Definition", L"Text", false), (std::vector<int>{7088, 7108}));
    EXPECT_EQ(commands(L"Sense", L"POS", false), std::vector<int>{});
    EXPECT_EQ(commands(L"Sense", L"POS", true), std::vector<int>{7108}) << "developer mode";
    EXPECT_EQ(commands(L"Lemma", L"Pronunciation", true), std::vector<int>{}) << "not an automatic number";
    zcAttribute* homnum = Elem(doc.get(), L"Lemma")->FindAttributeByName(L"HomNum");
    // Two conditions are prepared for the numbering command: the attribute must number
    // automatically, and it must not be read-only, since a read-only attribute gets no items at
    // all, as the Source case below shows.
    homnum->SetDefaultType(ATTRDEF_AUTONUMBER);
    homnum->ClearFlags(ATTRFLAG_READONLY);
    EXPECT_EQ(commands(L"Lemma", L"HomNum", false), std::vector<int>{7093});
    EXPECT_EQ(commands(L"Section", L"Name", true), std::vector<int>{}) << "a special element";
    zcAttribute* source = Elem(doc.get(), L"Example")->FindAttributeByName(L"Source");
    source->EnableFlags(ATTRFLAG_READONLY);
    EXPECT_EQ(commands(L"Example", L"Source", true), std::vector<int>{}) << "a read-only attribute";
    EXPECT_EQ(zAttributeIDItems(Elem(doc.get(), L"Example"), nullptr, true).size(), 0u);
}

TEST(StructureAttributes, TheCopyTextsNameAttributesAndChildren)
{
    auto doc = NewDictionary();
    zcElement* example = Elem(doc.get(), L"Example");
    // Each name ends with a line break, the last one included, so the text is not merely joined by
    // separators.
    EXPECT_EQ(zAttributeListText(example), L"Sentence\nTranslation\nSource\n");
    zcElement* sense = Elem(doc.get(), L"Sense");
    std::wstring children;
    for (unsigned i = 0; i < sense->GetNumChildren(); ++i)
        children += std::wstring(sense->GetChildElement(i)->GetName()) + L"\n";
    EXPECT_EQ(zAllowedChildElementsListText(sense), children);
    EXPECT_EQ(zAttributeListText(nullptr), L"");
}

TEST(StructureAttributes, NothingChangesWithTheGateClosed)
{
    Senses s = WithSenses(1);
    zcDocument* doc = s.doc.get();
    zcAttribute* usage = s.sense->FindAttributeByName(L"Usage");
    const std::wstring names = AttributeNames(s.sense);
    const zeType type = usage->GetType();
    // The gate is global, not part of the document. The checks up to its reopening use EXPECT and
    // not ASSERT, because an early return would leave it closed for the tests that follow.
    zSetEditGateClosed(true);
    EXPECT_EQ(zDTDAddAttribute(doc, s.sense, L"new"), nullptr);
    EXPECT_FALSE(zDTDDeleteAttribute(doc, s.sense, usage));
    EXPECT_FALSE(zDTDRenameAttribute(doc, s.sense, usage, L"other"));
    EXPECT_EQ(zDTDMoveAttribute(doc, s.sense, 1, true), -1);
    EXPECT_FALSE(zDTDChangeAttributeType(doc, s.sense, usage, ATTR_NDATA, 0));
    EXPECT_FALSE(zDTDSetDefaultType(doc, s.sense, usage, ATTRDEF_REQUIRED));
    EXPECT_FALSE(zDTDSetAttributeDefault(doc, s.sense, usage, L"d"));
    EXPECT_FALSE(zDTDSetAttributeDirection(doc, s.sense, usage, 1));
    EXPECT_FALSE(zDTDAttachList(doc, s.sense, usage, 0));
    EXPECT_FALSE(zDTDSetAttributeID(doc, s.sense, usage, 999));
    // Each function has its own way of refusing: null for a new attribute, -1 for a move, 0 for a
    // generated ID and false for the others.
    EXPECT_EQ(zDTDGenerateAttributeID(doc, s.sense, usage), 0u);
    EXPECT_FALSE(zDTDToggleAttributeReadOnly(doc, usage));
    zSetEditGateClosed(false);
    EXPECT_EQ(AttributeNames(s.sense), names);
    EXPECT_EQ(usage->GetType(), type);
    EXPECT_EQ(usage->GetFlags(), 0u);
    // WithSenses cleared the dirty mark, so a set mark here would mean that a refused edit had
    // still touched the document.
    EXPECT_FALSE(doc->IsDirty());
}

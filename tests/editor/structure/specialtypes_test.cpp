/*
 * Exercises the special-field settings of a dictionary: which elements and attributes are offered
 * for a type, how ticks are set and read, and how stale entries are dropped. A field is an element
 * with an optional attribute, where a null attribute, or attribute ID 0 in a stored descriptor,
 * means the element itself. Section settings are addressed by section index and document-wide ones
 * by -1. Ticks go through zSetSpecialField, which obeys the global edit gate, marks the document
 * dirty and raises Evt_SpecialFieldsChanged.
 */
#include "editor/structure/specialtypes.h"

#include <gtest/gtest.h>

#include "Shared/editing/editgate.h"
#include "Shared/editing/structureevents.h"
#include "editor/structure/dtdattributes.h"
#include "editor/structure/dtdelements.h"
#include "quendle/model/dictionary.h"
#include "structurefixture.h"

using namespace structuretest;

namespace {

zcElement* Elem(zcDocument* doc, const wchar_t* name)
{
    return doc->GetDTD()->FindElementByName(name);
}

// Reduces the fields to their label texts, in the order offered, so that a test can search them by
// name.
std::vector<std::wstring> Labels(const std::vector<zsSpecialField>& fields)
{
    std::vector<std::wstring> out;
    for (const zsSpecialField& f : fields)
        out.push_back(f.sLabel);
    return out;
}

bool Has(const std::vector<std::wstring>& v, const std::wstring& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

// Runs one structure through eight types that differ in whether they accept elements, attributes
// or both. The added element and its attribute each carry an ampersand, so "R&D" with "a&b" must
// be offered as "R&&D::a&&b".
TEST(SpecialTypes, TheOfferedFieldsStartAtTheThirdElementAndDoubleAmpersands)
{
    auto doc = NewDictionary();
    zcDTD* dtd = doc->GetDTD();
    // Names read from a file are not checked: an "&" reaches the list.
    auto* odd = new zcElement(dtd);
    odd->SetName(L"R&D");
    odd->SetID(dtd->AssignTypeID());
    ASSERT_TRUE(dtd->AddElement(odd));
    auto* amp = new zcAttribute(odd);
    amp->SetName(L"a&b");
    amp->SetID(dtd->AssignTypeID());
    odd->AddAttribute(amp);
    // The names of the two leading elements are read from the structure, not written out, so the
    // check holds whatever the template puts there.
    const std::wstring first = dtd->GetElement(0)->GetName();
    const std::wstring second = dtd->GetElement(1)->GetName();
    const struct
    {
        int type;
        bool elements;
        bool attributes;
    } cases[] = {
        {SPECIAL_TE, true, true},          {SPECIAL_FREQ, false, true},       {SPECIAL_SENSE, true, false},
        {SPECIAL_OUTPUTLEMMASIGN, true, true}, {SPECIAL_NOTES, true, true},   {SPECIAL_TERM_LANGUAGE, true, false},
        {SPECIAL_TERM_TERM, false, true},  {SPECIAL_LEX_LEMMASIGN, false, true},
    };
    // The flags are tested both ways: a label must be present when its kind is accepted and absent
    // when it is not.
    for (const auto& c : cases) {
        const std::vector<zsSpecialField> fields = zSpecialTypeFields(dtd, c.type);
        const std::vector<std::wstring> labels = Labels(fields);
        ASSERT_FALSE(fields.empty()) << c.type;
        EXPECT_EQ(fields.front().pElement, dtd->GetElement(2)) << "the first two elements are never offered";
        EXPECT_FALSE(Has(labels, first));
        EXPECT_FALSE(Has(labels, second));
        EXPECT_EQ(Has(labels, L"R&&D"), c.elements) << c.type;
        EXPECT_EQ(Has(labels, L"R&&D::a&&b"), c.attributes) << c.type;
        for (const zsSpecialField& f : fields) {
            // A null pAttribute marks an entry for the element itself. A type without attributes
            // may hold just such entries, and a type without elements may hold none of them.
            if (!c.attributes) {
                EXPECT_EQ(f.pAttribute, nullptr) << c.type;
            }
            if (!c.elements) {
                EXPECT_NE(f.pAttribute, nullptr) << c.type;
            }
        }
    }
    EXPECT_TRUE(zSpecialTypeFields(dtd, SPECIAL_UNDEFINED).empty());
}

// Section texts carry a position counted from 1, and an empty section name is replaced by a dash,
// as in "2. -".
TEST(SpecialTypes, TheSectionsAreNumberedAndTheTypesListedByDocument)
{
    auto doc = NewDictionary();
    const std::vector<std::wstring> texts = zSpecialTypeSectionTexts(doc.get());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].substr(0, 3), L"1. ");
    EXPECT_EQ(texts[1].substr(0, 3), L"2. ");
    EXPECT_EQ(texts[0], L"1. " + std::wstring(doc->GetSection(0)->GetName()));
    doc->GetSection(1)->SetName(L"");
    EXPECT_EQ(zSpecialTypeSectionTexts(doc.get())[1], L"2. -");

    std::vector<int> types;
    for (const zsSpecialTypeRow& row : zSpecialTypeRows(doc.get()))
        types.push_back(row.nType);
    EXPECT_EQ(types, (std::vector<int>{0, 1, 2, 3, 4}));
    // Passing true creates the missing block. The type is absent from the five rows above and
    // becomes the last row once the document holds it.
    doc->FindSpecial(SPECIAL_LEX_LEMMASIGN, true);
    EXPECT_EQ(zSpecialTypeRows(doc.get()).back().nType, SPECIAL_LEX_LEMMASIGN);
}

// A frequency setting is a single descriptor, so a new tick replaces the old one. A list setting
// such as SPECIAL_TE holds several fields, and each is ticked and cleared by itself.
TEST(SpecialTypes, FrequencyKeepsOneTickAndListsKeepMany)
{
    auto doc = NewDictionary();
    zcElement* sense = Elem(doc.get(), L"Sense");
    zcAttribute* pos = sense->FindAttributeByName(L"POS");
    zcAttribute* usage = sense->FindAttributeByName(L"Usage");
    int announced = 0;
    Evt_SpecialFieldsChanged.AddHandler(&announced, [&](zcEvent*, void*, void*) { ++announced; });

    ASSERT_TRUE(zSetSpecialField(doc.get(), 0, SPECIAL_FREQ, sense, pos, true, nullptr));
    ASSERT_TRUE(zSetSpecialField(doc.get(), 0, SPECIAL_FREQ, sense, usage, true, nullptr));
    EXPECT_FALSE(zIsSpecialFieldSelected(doc.get(), 0, SPECIAL_FREQ, sense, pos)) << "the tick moved";
    EXPECT_TRUE(zIsSpecialFieldSelected(doc.get(), 0, SPECIAL_FREQ, sense, usage));
    EXPECT_FALSE(zIsSpecialFieldSelected(doc.get(), 1, SPECIAL_FREQ, sense, usage)) << "per section";
    // Clearing the tick resets the stored descriptor, where element ID 0 means that no field is
    // chosen.
    ASSERT_TRUE(zSetSpecialField(doc.get(), 0, SPECIAL_FREQ, sense, usage, false, nullptr));
    EXPECT_EQ(doc->GetSection(0)->m_FreqDesc.elemID, 0u);

    ASSERT_TRUE(zSetSpecialField(doc.get(), 1, SPECIAL_TE, sense, pos, true, nullptr));
    // The element itself is ticked beside its own POS attribute. They are separate entries, so
    // clearing POS below must leave the element ticked.
    ASSERT_TRUE(zSetSpecialField(doc.get(), 1, SPECIAL_TE, sense, nullptr, true, nullptr));
    EXPECT_TRUE(zIsSpecialFieldSelected(doc.get(), 1, SPECIAL_TE, sense, pos));
    EXPECT_TRUE(zIsSpecialFieldSelected(doc.get(), 1, SPECIAL_TE, sense, nullptr));
    ASSERT_TRUE(zSetSpecialField(doc.get(), 1, SPECIAL_TE, sense, pos, false, nullptr));
    EXPECT_FALSE(zIsSpecialFieldSelected(doc.get(), 1, SPECIAL_TE, sense, pos));
    EXPECT_TRUE(zIsSpecialFieldSelected(doc.get(), 1, SPECIAL_TE, sense, nullptr));

    // The cross-reference boxes read and write the document's types 5 and 6 by number.
    ASSERT_TRUE(zSetSpecialField(doc.get(), -1, SPECIAL_REFDISPLAY, sense, usage, true, nullptr));
    EXPECT_TRUE(doc->FindSpecial(SPECIAL_REFDISPLAY, false)->IsSelected(usage));
    EXPECT_TRUE(zIsSpecialFieldSelected(doc.get(), -1, SPECIAL_REFDISPLAY, sense, usage));
    EXPECT_FALSE(zIsSpecialFieldSelected(doc.get(), -1, SPECIAL_REFTARGET, sense, usage));
    // The refused call neither creates the missing type nor announces a change.
    EXPECT_FALSE(zSetSpecialField(doc.get(), 0, SPECIAL_TERM_TERM, sense, usage, true, nullptr))
        << "a type the document lacks";
    Evt_SpecialFieldsChanged.RemoveHandler(&announced);
    // Three frequency calls, three SPECIAL_TE calls and one for the reference display succeed,
    // which makes 7. The refused call adds nothing.
    EXPECT_EQ(announced, 7);
    EXPECT_TRUE(doc->IsDirty());

    auto reopened = SaveAndReopen(doc.get(), "specials");
    // Elements belong to their document, so Sense is looked up again in the reloaded one before
    // its ticks are read.
    zcElement* again = Elem(reopened.get(), L"Sense");
    EXPECT_TRUE(zIsSpecialFieldSelected(reopened.get(), 1, SPECIAL_TE, again, nullptr));
    EXPECT_TRUE(zIsSpecialFieldSelected(reopened.get(), -1, SPECIAL_REFDISPLAY, again,
                                        again->FindAttributeByName(L"Usage")));
}

// The gate must stop section-level and document-level ticks alike. It is opened again before the
// state is read, and the document must still be clean.
TEST(SpecialTypes, NoTickChangesWithTheGateClosed)
{
    auto doc = NewDictionary();
    zcElement* sense = Elem(doc.get(), L"Sense");
    zSetEditGateClosed(true);
    EXPECT_FALSE(zSetSpecialField(doc.get(), 0, SPECIAL_TE, sense, nullptr, true, nullptr));
    EXPECT_FALSE(zSetSpecialField(doc.get(), -1, SPECIAL_REFTARGET, sense, nullptr, true, nullptr));
    zSetEditGateClosed(false);
    EXPECT_FALSE(zIsSpecialFieldSelected(doc.get(), 0, SPECIAL_TE, sense, nullptr));
    EXPECT_FALSE(doc->IsDirty());
}

TEST(SpecialTypes, UpdatingTheBlockDropsFieldsThatNameNothingAndRepeats)
{
    auto doc = NewDictionary();
    zcLanguage* section = doc->GetSection(0);
    // Of the four entries the first is valid, the second repeats it, the third names an unknown
    // element and the fourth an unknown attribute of a known element. One entry is left after the
    // update.
    section->m_aTEDesc = {zcAttributeDesc(ELEMID_SENSE, 0), zcAttributeDesc(ELEMID_SENSE, 0),
                          zcAttributeDesc(987654, 0), zcAttributeDesc(ELEMID_SENSE, 4242)};
    // A single descriptor cannot be removed from a list, so a stale one is reset to element ID 0
    // instead.
    section->m_FreqDesc = zcAttributeDesc(ELEMID_SENSE, 4242);
    doc->FindSpecial(SPECIAL_REFTARGET, true)->aDesc = {zcAttributeDesc(987654, 1)};
    doc->UpdateSpecialsBlock();
    EXPECT_EQ(section->m_aTEDesc, (std::vector<zcAttributeDesc>{zcAttributeDesc(ELEMID_SENSE, 0)}));
    EXPECT_EQ(section->m_FreqDesc.elemID, 0u);
    EXPECT_TRUE(doc->FindSpecial(SPECIAL_REFTARGET, false)->aDesc.empty());
}

/*
 * Checks how the export record is filled from two sources. The first test writes texts into the
 * settings and reads them into a record as lists, pairs and numbers. The second takes the field
 * list of a document, unticks the fields that are off by default and turns the ticks into the
 * record's lists of included and excluded fields.
 */
#include <gtest/gtest.h>

#include "Shared/fieldlist/fieldlist.h"
#include "editor/publishing/onlinerecord.h"
#include "editor/publishing/onlinesettings.h"
#include "onlinepackage.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/utf.h"

namespace {

const std::wstring kIndexGen = std::wstring(kOnlinePublishingGroup) + L"/IndexGen";

TEST(OnlineRecord, IndexTextsBecomeListsAndPairs)
{
    zcProperties p;
    zcOnlineExportController::InitLocalSettings(&p);
    SOnlineExportOptions r;
    // A first read with untouched settings shows the defaults; the same record is then reused to
    // show what a second read replaces.
    zOnlineRecordFromSettings(p, r);
    EXPECT_EQ(r.Suffixes, (std::vector<std::wstring>{L"!", L"?"})) << "the defaults";
    // The trailing blank belongs to the prefix and is kept, the repeated line is dropped, and the
    // final line break adds no empty item.
    p.SetString(kIndexGen, L"Prefixes", L"to \r\nto \nhe\n");
    // Just lines with exactly two parts count, so "x,y,z" and "lone" are ignored, and the later
    // "a,x" overrides "a,b".
    p.SetString(kIndexGen, L"Replacements", L"a,b\r\nx,y,z\r\na,x\nlone");
    // A lone carriage return separates lines as well.
    p.SetString(kIndexGen, L"HeadwordRegexSplitters", L"(.+)/(.+)\r(.+) \\((.+)\\)");
    p.SetInt(kIndexGen, L"MinScorePercent", 40);
    p.SetString(kOnlinePublishingGroup, L"TablePrefix", L"pub_");
    // The old value must be gone after the read, which shows that lists are replaced and not
    // extended. The query set next has to survive it.
    r.Prefixes = {L"stale"};
    r.EntryIDQuery = L"/Lemma/@id";  // given by the document's profile
    zOnlineRecordFromSettings(p, r);
    EXPECT_EQ(r.Prefixes, (std::vector<std::wstring>{L"to ", L"he"}));
    EXPECT_EQ(r.Replacements, (std::map<std::wstring, std::wstring>{{L"a", L"x"}}));
    EXPECT_EQ(r.HeadwordRegexSplitters, (std::vector<std::wstring>{L"(.+)/(.+)", L"(.+) \\((.+)\\)"}));
    EXPECT_EQ(r.MinScorePercent, 40u);
    EXPECT_EQ(r.TablePrefix, L"pub_");
    EXPECT_EQ(r.EntryIDQuery, L"/Lemma/@id");
    EXPECT_TRUE(r.ClientMarkerA.empty() && r.ClientMarkerB.empty());
    p.SetString(kIndexGen, L"ClientMarkerB", L"Lorvan");
    zOnlineRecordFromSettings(p, r);
    EXPECT_EQ(r.ClientMarkerB, L"Lorvan");
}

TEST(OnlineFieldChoice, DefaultUntickedFieldsAndTheRecordsLists)
{
    // The builder reads the sample's structure, so element 4 is the headword element whose
    // attributes are changed below to cover the date and notes cases.
    auto doc = zMakeTestDictionary({{{"cat", 0, "feline"}}});
    zcDTD* dtd = doc->GetDTD();
    // Etymology becomes a date-changed field, Pronunciation a notes field of the second section.
    zcElement* lemma = dtd->GetElementByID(4);
    zcAttribute* etym = lemma->FindAttributeByName(L"Etymology");
    zcAttribute* pron = lemma->FindAttributeByName(L"Pronunciation");
    ASSERT_TRUE(etym && pron);
    etym->SetDefaultType(ATTRDEF_DATECHANGED);
    zcDictionary* dict = doc->GetDictionary();
    ASSERT_GE(dict->GetNumLanguages(), 1);
    // Being a notes field in one section, here the last, is enough to have the field unticked.
    dict->GetLanguage(dict->GetNumLanguages() - 1)->m_aNotesDesc.push_back(zcAttributeDesc(4, pron->GetID()));

    std::vector<zsFieldListItem> rows;
    std::vector<std::wstring> labels;
    zBuildFieldListRows(dtd, {}, L"Text", rows, labels);
    std::vector<std::wstring> unticked;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].m_pAttribute && zOnlineUntickedByDefault(doc.get(), rows[i].m_pElement, rows[i].m_pAttribute)) {
            // Does what a field page would do with the default: it clears the tick and remembers
            // the label for comparison.
            rows[i].m_bChecked = false;
            unticked.push_back(labels[i]);
        }
    // Integers, the automatic number, the date and the notes field; the rest stays ticked.
    EXPECT_EQ(unticked, (std::vector<std::wstring>{L"Lemma::HomNum", L"Lemma::Incomplete", L"Lemma::Pronunciation",
                                                   L"Lemma::Etymology", L"Sense::Number"}));
    // The section's fields are not listed; its language code would be unticked.
    zcElement* section = dtd->GetElementByID(2);
    // These two are asked directly because the section has no rows in the list.
    EXPECT_TRUE(zOnlineUntickedByDefault(doc.get(), section, section->FindAttributeByName(L"xml:lang")));
    EXPECT_FALSE(zOnlineUntickedByDefault(doc.get(), section, section->FindAttributeByName(L"Name")));
    SOnlineExportOptions r;
    zOnlineFieldChoice(doc.get(), rows, r);
    // Exclusion follows the rows alone: the section's language code, though unticked by default,
    // has no row and therefore ends up among the included fields.
    EXPECT_EQ(r.ExcludedAttributes.size(), unticked.size());
    EXPECT_TRUE(r.ExcludedAttributes.count(etym) && r.ExcludedAttributes.count(pron));
    // Every other attribute, in structure order.
    size_t attributes = 0;
    // Rebuilds the expected list from the structure itself, as pairs of element id and attribute
    // id, and counts the attributes on the way so that the two lists together can be checked for
    // completeness.
    std::vector<std::pair<uint32_t, uint32_t>> expected;
    for (unsigned e = 0; e < dtd->GetNumElements(); ++e)
        for (unsigned a = 0; a < dtd->GetElement(e)->GetNumAttributes(); ++a, ++attributes) {
            zcAttribute* attr = dtd->GetElement(e)->GetAttribute(a);
            if (!r.ExcludedAttributes.count(attr))
                expected.push_back({dtd->GetElement(e)->GetID(), attr->GetID()});
        }
    EXPECT_EQ(r.IncludedFields, expected);
    EXPECT_EQ(r.IncludedFields.size() + r.ExcludedAttributes.size(), attributes);
    EXPECT_NE(std::find(r.IncludedFields.begin(), r.IncludedFields.end(), std::make_pair(4u, 1u)), r.IncludedFields.end())
        << "the headword stays in";
    // A later change replaces both lists.
    for (zsFieldListItem& row : rows)
        row.m_bChecked = true;
    // With the ticks set again nothing may remain from the first choice: the excluded set is empty
    // and the included list covers the full count.
    zOnlineFieldChoice(doc.get(), rows, r);
    EXPECT_TRUE(r.ExcludedAttributes.empty());
    EXPECT_EQ(r.IncludedFields.size(), attributes);
}

}  // namespace

// The memory census of a document's tree: instances by node class as the tree holds them, and the
// bytes of what a change adds where it lands.
#include <gtest/gtest.h>

#include <string>

#include "model_fixture.h"
#include "quendle/model/memstats.h"

namespace {

zsMemStats Census(zcDocument* doc)
{
    zsMemStats stats;
    zcMemStats::GenerateDocumentStatistics(stats, doc->GetDocumentRoot());
    return stats;
}

TEST(MemStats, InstancesAreCountedByClassAsTheTreeHoldsThem)
{
    zsBilingual b;
    zcEntry* bank = b.Add(b.en, L"bank", L"oewer");
    zcEntry* other = b.Add(b.en, L"bank", L"bank");
    b.Add(b.af, L"oewer", L"bank");
    b.Refer(bank, other);
    const zsMemStats s = Census(b.doc.get());
    EXPECT_EQ(s.mapCount.at(L"zcEntry"), 3);
    EXPECT_EQ(s.mapCount.at(L"zcLanguage"), 2);
    EXPECT_EQ(s.mapCount.at(L"zcDictionary"), 1);
    EXPECT_EQ(s.mapCount.at(L"zcReferences"), 1);
    EXPECT_EQ(s.mapCount.at(L"zcText"), 3) << "one text node per translation equivalent";
    for (const auto& [name, count] : s.mapCount)
        if (count > 0 && name.rfind(L"zc", 0) == 0)
            EXPECT_GT(s.mapBytes.at(name), 0u) << std::string(name.begin(), name.end());
    // Null gives nothing; a second census adds to the first.
    zsMemStats twice = s;
    zcMemStats::GenerateDocumentStatistics(twice, nullptr);
    EXPECT_EQ(twice.mapCount, s.mapCount);
    zcMemStats::GenerateDocumentStatistics(twice, b.doc->GetDocumentRoot());
    EXPECT_EQ(twice.mapCount.at(L"zcEntry"), 6);
}

TEST(MemStats, ALongTextCountsWhereItIsHeld)
{
    zsBilingual b;
    zcEntry* e = b.Add(b.en, L"bank", L"oewer");
    const zsMemStats before = Census(b.doc.get());
    const std::wstring etymology(20000, L'\u03b8');  // theta: two bytes in UTF-8, not shareable
    e->SetAttributeS(e->GetElement()->FindAttributeByID(ATTRID_ENTRY_ETYMOLOGY), etymology.c_str());
    zcNode* te = e->GetChild(0)->GetChild(0);
    te->AddChildLast(b.doc->AllocateTextNodeWithValue(std::wstring(30000, L'x').c_str()));
    const zsMemStats after = Census(b.doc.get());
    EXPECT_GE(after.mapBytes.at(L"Attribute texts") - before.mapBytes.at(L"Attribute texts"), 40000u);
    EXPECT_GE(after.mapBytes.at(L"Text contents") - before.mapBytes.at(L"Text contents"), 30000u);
    EXPECT_EQ(after.mapCount.at(L"zcText"), before.mapCount.at(L"zcText") + 1);
}

}  // namespace

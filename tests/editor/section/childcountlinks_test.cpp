// The child-count links of the full statistics page turned into filters: every "FILTER_CHILD_NUM"
// link the page writes keeps exactly the instances its row counted (any parent for 0, every kind
// of child for 0, the comparison code as written), and a malformed link builds nothing.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "editor/section/sectionlinks.h"
#include "editor/statistics/statscensus.h"
#include "editor/statistics/statspages.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/editor/statistics/statsdoc.h"

using statstest::zsSmallDoc;

namespace
{

bool Compare(int have, int want, int code)
{
    switch (code) {
        case -2: return have < want;
        case -1: return have <= want;
        case 1: return have >= want;
        case 2: return have > want;
        default: return have == want;
    }
}

// Section 0: "bank" with senses of 3, 1 and 0 TEs and a TE of its own, "bark" with one sense of
// two TEs and a definition, "bar" with no child at all. Section 1 (never counted here): "oever"
// with a sense of 4 TEs.
void Fill(zsSmallDoc& d)
{
    zcEntry* bank = d.Entry(0, L"bank");
    zcNode* s1 = d.Child(bank, ELEMID_SENSE);
    for (const wchar_t* t : {L"oever", L"rand", L"wal"})
        d.TextChild(s1, ELEMID_TE, t);
    d.TextChild(d.Child(bank, ELEMID_SENSE), ELEMID_TE, L"bank");
    d.Child(bank, ELEMID_SENSE);
    d.TextChild(bank, ELEMID_TE, L"dijk");
    zcNode* s2 = d.Child(d.Entry(0, L"bark"), ELEMID_SENSE);
    d.TextChild(s2, ELEMID_TE, L"schors");
    d.TextChild(s2, ELEMID_TE, L"bast");
    d.TextChild(s2, ELEMID_DEFINITION, L"outer layer");
    d.Entry(0, L"bar");
    zcNode* s3 = d.Child(d.Entry(1, L"oever"), ELEMID_SENSE);
    for (const wchar_t* t : {L"bank", L"kant", L"wal", L"boord"})
        d.TextChild(s3, ELEMID_TE, t);
}

int CountMatches(zcFilterElementChild& filter, zcNode* node)
{
    int n = filter.NodeMatch(node) ? 1 : 0;
    for (zcNode* c : node->GetChildren())
        n += CountMatches(filter, c);
    return n;
}

}  // namespace

TEST(ChildCountLinks, EveryLinkOfThePageKeepsTheInstancesItsRowCounted)
{
    zsSmallDoc d(2);
    Fill(d);
    zApp()->AppSetDoc(d.doc.get());
    CStatisticsView view(d.doc.get(), nullptr);
    ASSERT_TRUE(view.Recount(nullptr, d.Section(0), true));
    std::string page;
    zStatsAppendParentChild(page, view, true);

    // What the census says of (parent, child, count, code): instances of the parent record(s)
    // whose number of such children compares.
    auto expected = [&](int p, int c, int n, int code) {
        int total = 0;
        for (const zsStatsElement& rec : view.m_vElements) {
            if (p != 0 && (int)rec.m_pElement->GetID() != p)
                continue;
            if (c == 0) {
                for (const auto& [key, value] : rec.m_NumChildren.Entries())
                    total += Compare(key, n, code) ? value : 0;
                continue;
            }
            for (size_t j = 0; j < view.m_vElements.size(); ++j) {
                if ((int)view.m_vElements[j].m_pElement->GetID() != c)
                    continue;
                const zsStatsChild& s = rec.m_vChildren[j];
                total += Compare(0, n, code) ? rec.m_nCount - s.m_nParents : 0;
                for (const auto& [key, value] : s.m_Distribution.Entries())
                    total += Compare(key, n, code) ? value : 0;
            }
        }
        return total;
    };
    const std::regex link(R"(zedra://FILTER_CHILD_NUM:(-?\d+),(-?\d+),(-?\d+),(-?\d+)/)");
    int links = 0;
    std::set<int> codes;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const int p = std::stoi(m[1]), c = std::stoi(m[2]), n = std::stoi(m[3]), code = std::stoi(m[4]);
        std::unique_ptr<zcFilterElementChild> filter = zChildCountFilterFromLink(d.doc.get(), zFromUTF8(m[0].str().substr(25)));
        ASSERT_NE(filter, nullptr) << m[0];
        EXPECT_EQ(CountMatches(*filter, d.Section(0)), expected(p, c, n, code)) << m[0];
        codes.insert(code);
        ++links;
    }
    EXPECT_GT(links, 55 + 20) << "the generic row and the rows of every element";
    EXPECT_EQ(codes, (std::set<int>{-2, -1, 0, 1, 2}));
    // Spot checks that do not lean on the census: one element (the childless "bar") has no
    // child at all besides the empty sense and the references-free entries' own parts.
    auto count = [&](const wchar_t* args) {
        auto f = zChildCountFilterFromLink(d.doc.get(), args);
        return f ? CountMatches(*f, d.Section(0)) : -1;
    };
    EXPECT_EQ(count(L"5,8,3,0/"), 1) << "one sense with three TEs";
    EXPECT_EQ(count(L"5,8,2,1/"), 2) << "senses with at least two TEs";
    EXPECT_EQ(count(L"5,8,1,-2/"), 1) << "the sense without a TE";
    EXPECT_EQ(count(L"4,0,4,0/"), 1) << "bank: three senses and a TE";
    EXPECT_EQ(count(L"0,0,0,0/"), 2) << "the empty sense and the entry without children";
    zApp()->AppSetDoc(nullptr);
}

TEST(ChildCountLinks, AMalformedLinkBuildsNothing)
{
    zsSmallDoc d(1);
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"5,8,1,0/", true},   {L"0,0,3,-1/", true}, {L"5,8,1/", false},   {L"5,8,1,0,7/", false},
        {L"999,8,1,0/", false}, {L"5,999,1,0/", false}, {L"", false},
    };
    for (const auto& [args, built] : cases)
        EXPECT_EQ(zChildCountFilterFromLink(d.doc.get(), args) != nullptr, built) << zToUTF8(args);
    EXPECT_EQ(zChildCountFilterFromLink(nullptr, L"5,8,1,0/"), nullptr);
}

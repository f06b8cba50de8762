// The corpus search preferences: their declarations, defaults and clamps.
#include "Shared/corpus/searchoptions.h"

#include <gtest/gtest.h>

#include "quendle/runtime/properties.h"

TEST(CorpusSearchOptions, RegistrationDeclaresTheFourPreferencesInOrder)
{
    // A store of its own instead of zGetOptions(), so settings left by other tests cannot reach
    // the counts and defaults checked here.
    zcProperties props;
    zRegisterCorpusSearchProperties(props);
    ASSERT_EQ(props.GetNumProperties(), 4u);
    struct Want { const wchar_t* key; int type; const wchar_t* def; };
    const Want want[] = {{L"CaseSensitive", zTYPE_BOOL, L"0"},
                         {L"WholeWordOnlyBoundaryTags", zTYPE_BOOL, L"1"},
                         {L"MaxResults", zTYPE_INTEGER, L"10000"},
                         {L"SampleEveryNthResult", zTYPE_INTEGER, L"1"}};
    for (unsigned i = 0; i < 4; ++i) {
        const zcProperty p = props.GetProperty(i);
        // The declared path has no leading slash, whereas values are set under "/Corpus/Search".
        EXPECT_EQ(p.GetPath(), L"Corpus/Search");
        EXPECT_EQ(p.GetName(), want[i].key);
        EXPECT_EQ(int(p.GetType()), want[i].type);
        EXPECT_FALSE(p.GetDescription().empty());
    }
    // Two fields start with values other than the defaults, which shows that loading overwrites
    // them with what the store holds.
    zsCorpusSearchOptions options;
    options.m_bCaseSensitive = true;
    options.m_nMaxResults = 7;
    zLoadCorpusSearchOptions(options, props);
    EXPECT_FALSE(options.m_bCaseSensitive);
    EXPECT_TRUE(options.m_bWholeWordOnlyBoundaryTags);
    EXPECT_EQ(options.m_nMaxResults, 10000u);
    EXPECT_EQ(options.m_nSampleEveryNthResult, 1);
}

TEST(CorpusSearchOptions, StoredValuesAreClampedToTheirRange)
{
    struct Case { int maxResults, sample; uint32_t wantMax; int wantSample; };
    // Limits above 100000000 come down to it, and -1 gives that maximum too, not zero. A limit of
    // 0 is kept as 0. Steps of 0 and -4 both become 1, while 3 and 7 pass unchanged.
    const Case cases[] = {
        {200000000, 1, 100000000u, 1},
        {-1, 1, 100000000u, 1},
        {100000000, 0, 100000000u, 1},
        {1, -4, 1u, 1},
        {0, 3, 0u, 3},
        {500, 7, 500u, 7},
    };
    for (const Case& c : cases) {
        // A fresh store per case, so no value carries over from the one before.
        zcProperties props;
        zRegisterCorpusSearchProperties(props);
        props.SetInt(L"/Corpus/Search", L"MaxResults", c.maxResults);
        props.SetInt(L"/Corpus/Search", L"SampleEveryNthResult", c.sample);
        // The default is false, so reading true proves that the stored value is used.
        props.SetBool(L"/Corpus/Search", L"CaseSensitive", true);
        zsCorpusSearchOptions options;
        zLoadCorpusSearchOptions(options, props);
        EXPECT_EQ(options.m_nMaxResults, c.wantMax) << c.maxResults;
        EXPECT_EQ(options.m_nSampleEveryNthResult, c.wantSample) << c.sample;
        EXPECT_TRUE(options.m_bCaseSensitive);
    }
}

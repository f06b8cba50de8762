/*
 * Declares the four corpus search preferences in an options store and turns their stored values
 * into a record a search can use. Each of the two steps has a form that takes the store and a
 * short form that passes it the global one. Registration gives the defaults as text and loading
 * repeats them as typed fallbacks, so the two have to be changed together.
 */
#include "Shared/corpus/searchoptions.h"

#include "Shared/options/options.h"

namespace {
const wchar_t* const kPath = L"/Corpus/Search";
} // namespace

void zRegisterCorpusSearchProperties(zcProperties& props)
{
    // The default is given as text whatever the type: "0" here matches the false that loading
    // falls back to.
    props.AddProperty(zTYPE_BOOL, kPath, L"CaseSensitive", L"0",
                      L"Case-sensitive search (default is case-insensitive)", 0);
    props.AddProperty(zTYPE_BOOL, kPath, L"WholeWordOnlyBoundaryTags", L"1",
                      L"Whole word only search; disable to enable partial-string matching (by automatically adding "
                      L"regular expression word boundary tags at front/back of search query). This is the default.",
                      0);
    props.AddProperty(zTYPE_INTEGER, kPath, L"MaxResults", L"10000",
                      L"Maximum number of results to display (too many may cause search to take long)", 0);
    props.AddProperty(zTYPE_INTEGER, kPath, L"SampleEveryNthResult", L"1",
                      L"Return only every Nth result found - for a large corpus or common search word, increasing "
                      L"this value will give results from a broader spread across the corpus (instead of only "
                      L"mostly from the first few texts)",
                      0);
}

void zRegisterCorpusSearchProperties()
{
    zRegisterCorpusSearchProperties(*zGetOptions());
}

void zLoadCorpusSearchOptions(zsCorpusSearchOptions& options, const zcProperties& props)
{
    options.m_bCaseSensitive = props.GetBool(kPath, L"CaseSensitive", false);
    options.m_bWholeWordOnlyBoundaryTags = props.GetBool(kPath, L"WholeWordOnlyBoundaryTags", true);
    // A negative number wraps in the unsigned cast: -1 becomes 4294967295, which the check below
    // cuts to 100000000. Zero passes through, as there is no lower bound.
    options.m_nMaxResults = static_cast<uint32_t>(props.GetInt(kPath, L"MaxResults", 10000));
    options.m_nSampleEveryNthResult = props.GetInt(kPath, L"SampleEveryNthResult", 1);
    if (options.m_nMaxResults > zCORPUS_MAX_RESULTS_LIMIT)
        options.m_nMaxResults = zCORPUS_MAX_RESULTS_LIMIT;
    // A step below 1 would keep no result or count backwards.
    if (options.m_nSampleEveryNthResult < 1)
        options.m_nSampleEveryNthResult = 1;
}

void zLoadCorpusSearchOptions(zsCorpusSearchOptions& options)
{
    zLoadCorpusSearchOptions(options, *zGetOptions());
}

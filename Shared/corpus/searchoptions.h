#pragma once
// The corpus search preferences under "/Corpus/Search": registered once at start-up, read afresh
// into a record whenever a search starts.
#include <cstdint>

class zcProperties;

/// The most results one search collects, whatever is stored.
constexpr uint32_t zCORPUS_MAX_RESULTS_LIMIT = 100000000;

struct zsCorpusSearchOptions
{
    bool m_bCaseSensitive = false;
    /// The query is wrapped in word-boundary tags: whole words only.
    bool m_bWholeWordOnlyBoundaryTags = true;
    uint32_t m_nMaxResults = 10000;
    /// Of the matches found only every Nth becomes a result (1: every match).
    int32_t m_nSampleEveryNthResult = 1;
};

/// Declares the four preferences with their defaults and help texts in the options store.
void zRegisterCorpusSearchProperties();
void zRegisterCorpusSearchProperties(zcProperties& props);

/// Reads the preferences into options: MaxResults above zCORPUS_MAX_RESULTS_LIMIT (a stored
/// negative number counts as very large) becomes the limit, a sample step below 1 becomes 1.
void zLoadCorpusSearchOptions(zsCorpusSearchOptions& options);
void zLoadCorpusSearchOptions(zsCorpusSearchOptions& options, const zcProperties& props);

// The search request signal's answer.
#include <gtest/gtest.h>

#include <vector>

#include "corpus/base/corpussignals.h"

namespace {

TEST(SearchRequest, AnswersWithTheLastSlotsIdAndPassesTheTextUnchanged)
{
    EXPECT_EQ(zRequestSearch(L"house"), 0);  // no slot: no search

    std::vector<std::wstring> seen;
    // The slots hold references to seen, so both are disconnected before it goes out of scope.
    const zcSignalHandle first = g_sigDoSearch.Connect([&](std::wstring text, int* answer) {
        seen.push_back(text);
        *answer = 7;
    });
    const zcSignalHandle second = g_sigDoSearch.Connect([&](std::wstring text, int* answer) {
        seen.push_back(text);
        *answer = text.empty() ? 0 : 42;
    });
    // Both slots run in the order they were connected and write to the same answer, so the second
    // one's 42 replaces the first one's 7.
    EXPECT_EQ(zRequestSearch(L" a#b "), 42);
    EXPECT_EQ(zRequestSearch(L""), 0);
    EXPECT_EQ(seen, (std::vector<std::wstring>{L" a#b ", L" a#b ", L"", L""}));
    g_sigDoSearch.Disconnect(second);
    EXPECT_EQ(zRequestSearch(L"x"), 7);
    g_sigDoSearch.Disconnect(first);
}

} // namespace

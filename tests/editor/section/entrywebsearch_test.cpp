// The entry web searches: the row text cleaned of entities and markup, percent-encoded into the
// template, and only web addresses come out.
#include "editor/section/entrywebsearch.h"

#include <gtest/gtest.h>

#include "tests/quendle/model/model_fixture.h"

namespace
{
TEST(EntryWebSearch, TermIsPercentEncodedIntoTheTemplate)
{
    EXPECT_EQ(zEntryWebSearchURL(L"https://search.example/?q=%s", L"a b&c=d"), L"https://search.example/?q=a%20b%26c%3Dd");
    EXPECT_EQ(zEntryWebSearchURL(L"https://search.example/?q=%s", L"h\u00E9"), L"https://search.example/?q=h%C3%A9");
}

TEST(EntryWebSearch, RefusesWhatIsNotAWebAddress)
{
    EXPECT_EQ(zEntryWebSearchURL(L"https://search.example/?q=", L"x"), L"");      // no slot
    EXPECT_EQ(zEntryWebSearchURL(L"file:///etc/%s", L"passwd"), L"");
    EXPECT_EQ(zEntryWebSearchURL(L"%s", L"javascript:alert(1)"), L"");
    EXPECT_EQ(zEntryWebSearchURL(L"https://search.example/?q=%s", L"   "), L"");  // nothing to search
}

TEST(EntryWebSearch, TextHasEntitiesExpandedAndMarkupRemoved)
{
    zsBilingual b;
    EXPECT_EQ(zEntryWebSearchText(b.doc.get(), L"%bbig%b&ndash;dog &unknown;"), L"big\u2013dog &unknown;");
    EXPECT_EQ(zEntryWebSearchText(nullptr, L"%icat%i"), L"cat");
}
} // namespace

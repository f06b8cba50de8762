/*
 * Checks how a pasted list of web addresses is split into lines, and how a number range between
 * bars in a line becomes one address per number. Two helpers build the expected addresses around
 * the same fixed start and end, so the tables name little more than the numbers. The ranges are
 * also examined without expanding them, for their count and for whether the user has to be asked
 * first.
 */
#include "corpus/webmedia/urllist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::wstring> Numbers(std::initializer_list<const wchar_t*> list)
{
    std::vector<std::wstring> out;
    for (auto* s : list)
        out.push_back(std::wstring(L"http://h.test/p") + s + L".html");
    return out;
}

// Pads with zeros up to width and leaves longer numbers whole: Span(8, 120, 2) gives 08, 09, 10
// and so on to 99, then 100 to 120.
std::vector<std::wstring> Span(int first, int last, int width)
{
    std::vector<std::wstring> out;
    for (int n = first; n <= last; ++n) {
        std::wstring s = std::to_wstring(n);
        if ((int)s.size() < width)
            s.insert(0, width - s.size(), L'0');
        out.push_back(L"http://h.test/p" + s + L".html");
    }
    return out;
}
}  // namespace

TEST(URLList, RangeExpansion)
{
    struct Case
    {
        const wchar_t* range;
        std::vector<std::wstring> urls;
    };
    // The first number's written width sets the padding, so "|01,5|" gives 01 to 05, but a first
    // number of zeros alone, as in "|000,3|", gives none. A reversed or overflowing range yields
    // no lines, while text that is no valid range stays in the address as typed.
    const Case cases[] = {
        {L"|1,3|", Numbers({L"1", L"2", L"3"})},
        {L"|001,120|", Span(1, 120, 3)},
        {L"|01,5|", Numbers({L"01", L"02", L"03", L"04", L"05"})},
        {L"|08,120|", Span(8, 120, 2)},
        {L"|000,3|", Numbers({L"0", L"1", L"2", L"3"})},
        {L"|0,2|", Numbers({L"0", L"1", L"2"})},
        {L"|5,1|", {}},
        {L"|7,7|", Numbers({L"7"})},
        {L"|1,99999999999999999999999|", {}},
        {L"|1,|", Numbers({L"|1,|"})},
        {L"|a,3|", Numbers({L"|a,3|"})},
        {L"|-1,3|", Numbers({L"|-1,3|"})},
    };
    for (const Case& c : cases) {
        std::wstring line = std::wstring(L"http://h.test/p") + c.range + L".html";
        EXPECT_EQ(zExpandURLLine(line), c.urls) << std::string(line.begin(), line.end());
    }
    EXPECT_EQ(zFindURLRange(L"http://h.test/p|001,120|.html").Count(), 120u);
    EXPECT_EQ(zFindURLRange(L"http://h.test/p|5,1|.html").Count(), 0u);
    EXPECT_EQ(zFindURLRange(L"http://h.test/p|0,18446744073709551615|").Count(), 0u)
        << "a range of every 64-bit number has no count that fits";
    // The count is 0 here as for "|5,1|", so a caller can't tell too many from none by the count;
    // NeedsAsking keeps the two apart.
    EXPECT_TRUE(zFindURLRange(L"http://h.test/p|0,18446744073709551615|").NeedsAsking());
    EXPECT_FALSE(zFindURLRange(L"http://h.test/p|1,10000|").NeedsAsking());
    EXPECT_TRUE(zFindURLRange(L"http://h.test/p|1,10001|").NeedsAsking());
    EXPECT_FALSE(zFindURLRange(L"http://h.test/p|5,1|").NeedsAsking());
}

TEST(URLList, OnlyTheFirstRangeOfALineExpands)
{
    EXPECT_EQ(zExpandURLLine(L"http://h.test/|1,2|/|3,4|.html"),
              (std::vector<std::wstring>{L"http://h.test/1/|3,4|.html", L"http://h.test/2/|3,4|.html"}));
    // A bar that opens no range does not hide the range after it.
    EXPECT_EQ(zExpandURLLine(L"http://h.test/a|b/|1,2|"),
              (std::vector<std::wstring>{L"http://h.test/a|b/1", L"http://h.test/a|b/2"}));
}

TEST(URLList, LineEndsGiveTheSameLines)
{
    const std::vector<std::wstring> want = {L"http://a.test/", L"http://b.test/x", L"http://c.test/y"};
    // Any run of CR and LF characters separates two lines, and empty lines are dropped.
    for (const wchar_t* text : {L"http://a.test/\r\nhttp://b.test/x\r\nhttp://c.test/y",
                                L"http://a.test/\rhttp://b.test/x\rhttp://c.test/y\r",
                                L"http://a.test/\nhttp://b.test/x\n\nhttp://c.test/y\n",
                                L"\r\n\r\nhttp://a.test/\n\rhttp://b.test/x\r\r\nhttp://c.test/y"})
        EXPECT_EQ(zSplitURLLines(text), want);
    EXPECT_TRUE(zSplitURLLines(L"\r\n\n\r").empty());
}

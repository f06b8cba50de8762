#include "Shared/fonts/fontcheck.h"

#include <gtest/gtest.h>

#include <wx/string.h>

#include <algorithm>

namespace {

TEST(FontFaces, InitListsInstalledFamiliesOnceInOrderAndDoneEmptiesTheList)
{
    ASSERT_TRUE(moFontInit());
    if (g_FontFaces.empty())
        GTEST_SKIP() << "no fonts installed";
    for (size_t i = 1; i < g_FontFaces.size(); ++i)
        EXPECT_LT(wxString(g_FontFaces[i - 1]).CmpNoCase(wxString(g_FontFaces[i])), 0)
            << "out of order or repeated at " << i;
    for (const std::wstring& face : g_FontFaces)
        EXPECT_TRUE(moFontExists(face)) << wxString(face).utf8_string();
    EXPECT_FALSE(moFontExists(L"No Such Font Family 7f3a"));
    EXPECT_FALSE(moFontExists(L""));

    // A second start gives the same list, not a doubled one.
    const std::vector<std::wstring> first = g_FontFaces;
    ASSERT_TRUE(moFontInit());
    EXPECT_EQ(g_FontFaces, first);

    moFontDone();
    EXPECT_TRUE(g_FontFaces.empty());
    // The lookup still answers after the configuration was released.
    EXPECT_TRUE(moFontExists(first.front()));
    moFontDone();
}

} // namespace

TEST(FontFaces, CoverageOfACharacterFollowsTheInstalledFonts)
{
    // Every system with fonts draws a Latin letter; no font draws a code point of the private-use
    // planes that nobody assigns.
    ASSERT_TRUE(moFontInit());
    if (g_FontFaces.empty())
        GTEST_SKIP() << "no fonts installed";
    EXPECT_TRUE(moFontCoversChar(U'A'));
    EXPECT_FALSE(moFontCoversChar(U'\U0010FFFD'));
    moFontDone();
}

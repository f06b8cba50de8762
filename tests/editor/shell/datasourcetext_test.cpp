#include <gtest/gtest.h>

#include <wx/string.h>

#include "editor/shell/datasourcetext.h"

namespace {

struct ParseCase
{
    const wchar_t* text;
    const wchar_t* user;
    const wchar_t* password;
    bool tagged;
    const wchar_t* tag;
    const wchar_t* datasource;
};

class DatasourceParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(DatasourceParse, SplitsCredentialsTagAndSource)
{
    const ParseCase& c = GetParam();
    const zsDatasourceString r = zParseDatasourceString(c.text);
    EXPECT_EQ(r.sUser, c.user);
    EXPECT_EQ(r.sPassword, c.password);
    EXPECT_EQ(r.bTagged, c.tagged);
    EXPECT_EQ(r.sTag, c.tag);
    EXPECT_EQ(r.sDatasource, c.datasource);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DatasourceParse,
    ::testing::Values(
        ParseCase{L"/home/a/dict.zddict", L"", L"", false, L"", L"/home/a/dict.zddict"},
        ParseCase{L"anna:secret?/home/a/dict.zddict", L"anna", L"secret", false, L"", L"/home/a/dict.zddict"},
        ParseCase{L"anna?/home/a/dict.zddict", L"anna", L"", false, L"", L"/home/a/dict.zddict"},
        // A question mark at the very start is not a credential separator.
        ParseCase{L"?weird.zddict", L"", L"", false, L"", L"?weird.zddict"},
        ParseCase{L"XMLImporter|/tmp/a.xml", L"", L"", true, L"XMLImporter", L"/tmp/a.xml"},
        ParseCase{L"bob:pw?odbc|DSN=x", L"bob", L"pw", true, L"odbc", L"DSN=x"},
        // A "?" after a tag or inside a path belongs to the data source.
        ParseCase{L"zdclient|http://host/doc?id=3", L"", L"", true, L"zdclient", L"http://host/doc?id=3"},
        ParseCase{L"/data/what?.zddict", L"", L"", false, L"", L"/data/what?.zddict"},
        ParseCase{L"a:b:c?x.zddict", L"a", L"b:c", false, L"", L"x.zddict"}));

struct TagCase
{
    const wchar_t* path;
    const wchar_t* tag;
};

class DriverTag : public ::testing::TestWithParam<TagCase>
{
};

TEST_P(DriverTag, ChosenByExtension)
{
    EXPECT_EQ(zDriverTagForPath(GetParam().path), GetParam().tag);
}

INSTANTIATE_TEST_SUITE_P(Extensions, DriverTag,
                         ::testing::Values(TagCase{L"a.zddict", L""}, TagCase{L"a.TBX", L"TBXImporter"},
                                           TagCase{L"a.xliff", L"XLIFFImporter"}, TagCase{L"a.Xlf", L"XLIFFImporter"},
                                           TagCase{L"a.tmx", L"TMXImporter"}, TagCase{L"a.xml", L"XMLImporter"},
                                           // The ".xml" test is case-sensitive.
                                           TagCase{L"a.XML", L""}, TagCase{L"dir.tmx/file", L""},
                                           TagCase{L"noextension", L""}));

struct StripCase
{
    const wchar_t* text;
    const wchar_t* stripped;
};

class PasswordStrip : public ::testing::TestWithParam<StripCase>
{
};

TEST_P(PasswordStrip, RemovesEveryPasswordForm)
{
    EXPECT_EQ(zStripDatasourcePassword(GetParam().text), GetParam().stripped);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PasswordStrip,
    ::testing::Values(StripCase{L"/home/a/dict.zddict", L"/home/a/dict.zddict"},
                      StripCase{L"anna:secret?/home/a/d.zddict", L"anna?/home/a/d.zddict"},
                      StripCase{L"odbc|anna:secret?DSN=x", L"odbc|anna?DSN=x"},
                      StripCase{L"odbc|DSN=dict;UID=anna;PWD=secret", L"odbc|DSN=dict;UID=anna"},
                      StripCase{L"odbc|DSN=dict;Password=se;cret;UID=a", L"odbc|DSN=dict;cret;UID=a"},
                      StripCase{L"odbc|DSN=d;PWD={a;b}}c};UID=u;", L"odbc|DSN=d;UID=u;"},
                      StripCase{L"odbc|pwd = x;DSN=d", L"odbc|DSN=d"},
                      StripCase{L"zdclient|https://anna:secret@host:8080/doc", L"zdclient|https://anna@host:8080/doc"},
                      StripCase{L"zdclient|http://host/doc?q=1", L"zdclient|http://host/doc?q=1"}));

TEST(WipeString, OverwritesEveryCharacter)
{
    std::wstring s = L"secret";
    zWipeString(s);
    EXPECT_EQ(s, L"DDDDDD");
    wxString w = L"pässword";
    zWipeString(w);
    EXPECT_EQ(w, "DDDDDDDD");
}

}  // namespace

/*
 * Checks the word window's placement, its link commands, its option links and its insert command
 * without a real window or main frame. The placement, link and option rows are fed one at a time
 * to parameterised tests, so a new case needs just a new row. The command tests hand a
 * zcWordWindowState and a recording host to OnLink or GenericCommand, then compare the return
 * value, the host's call list and the state's fields. Each test builds its own host and state, so
 * no test depends on another having run.
 */
#include "editor/wordlink/wordwindow.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// Rows fill these fields by position, so reordering the fields silently changes what the table
// means.
struct GeometryCase
{
    const char* name;
    zsWordGeometry stored;
    zsWordArea area;
    zsWordGeometry expected;
};

// Stored and expected values read x, y, width, height, while an area reads left, top, right,
// bottom. With nothing stored and the area 0, 0, 1920, 1040, the 320 by 200 default lands at 1920
// - 320 = 1600 and 1040 - 200 = 840. A place outside the area falls back to that corner, but one
// inside it stays and the size is cut: from 1800, 1000 there remain 1920 - 1800 = 120 by 1040 -
// 1000 = 40.
const GeometryCase kGeometry[] = {
    {"nothing stored, taskbar at the bottom", {}, {0, 0, 1920, 1040}, {1600, 840, 320, 200}},
    {"nothing stored, taskbar at the right", {}, {0, 0, 1860, 1080}, {1540, 880, 320, 200}},
    {"nothing stored, taskbar at the top", {}, {0, 40, 1920, 1080}, {1600, 40, 320, 200}},
    {"nothing stored, taskbar at the left", {}, {60, 0, 1920, 1080}, {60, 880, 320, 200}},
    {"only a place stored", {100, 100, -1, 500}, {0, 0, 1920, 1080}, {100, 100, 320, 200}},
    {"stored 20 by 20", {100, 100, 20, 20}, {0, 0, 1920, 1080}, {100, 100, 320, 200}},
    {"stored 30 by 30 kept", {100, 100, 30, 30}, {0, 0, 1920, 1080}, {100, 100, 30, 30}},
    {"stored place kept", {400, 300, 500, 250}, {0, 0, 1920, 1080}, {400, 300, 500, 250}},
    {"negative x", {-5, 300, 320, 200}, {0, 0, 1920, 1040}, {1600, 840, 320, 200}},
    {"x at the right edge", {1920, 300, 320, 200}, {0, 0, 1920, 1040}, {1600, 840, 320, 200}},
    {"y at the bottom edge", {300, 1040, 320, 200}, {0, 0, 1920, 1040}, {1600, 840, 320, 200}},
    {"place under a top taskbar", {300, 10, 320, 200}, {0, 40, 1920, 1080}, {1600, 40, 320, 200}},
    {"reaching past both edges", {1800, 1000, 320, 200}, {0, 0, 1920, 1040}, {1800, 1000, 120, 40}},
    {"larger than the area", {}, {0, 0, 300, 150}, {0, 0, 300, 150}},
};

class GeometryTest : public ::testing::TestWithParam<GeometryCase>
{
};

TEST_P(GeometryTest, PlacesTheWindow)
{
    const GeometryCase& c = GetParam();
    const zsWordGeometry got = zPlaceWordWindow(c.stored, c.area);
    // EXPECT rather than ASSERT, so one run reports each coordinate that differs; the row's name
    // tells which case failed.
    EXPECT_EQ(got.nX, c.expected.nX) << c.name;
    EXPECT_EQ(got.nY, c.expected.nY) << c.name;
    EXPECT_EQ(got.nWidth, c.expected.nWidth) << c.name;
    EXPECT_EQ(got.nHeight, c.expected.nHeight) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, GeometryTest, ::testing::ValuesIn(kGeometry));

/// Records every call the window's commands make.
class RecordingHost : public zcWordWindowHost
{
public:
    bool bDocument = true;
    std::set<std::pair<int, long long>> entries;  // (section window, node) that exist
    // Returned by SectionLink for each link, after the call has been recorded.
    bool bSectionAnswer = true;
    bool bInsertWorks = true;
    // One string per call, a verb and then its argument, in the order made; tests compare the
    // whole list, so order and extra calls count.
    std::vector<std::wstring> calls;

    // This query and SectionHasEntry leave no trace in calls, so a command that asks and then
    // gives up shows an empty list.
    bool HasDocument() const override { return bDocument; }
    void RaiseFrame() override { calls.push_back(L"raise"); }
    bool EditEntry(long long id) override
    {
        calls.push_back(L"edit " + std::to_wstring(id));
        return true;
    }
    bool NewEntry(const std::wstring& text) override
    {
        calls.push_back(L"new " + text);
        return true;
    }
    void PostClose() override { calls.push_back(L"close"); }
    void ShowTextCommandMenu(const std::wstring& text) override { calls.push_back(L"menu " + text); }
    void F3Search(const std::wstring& text) override { calls.push_back(L"F3 " + text); }
    void F6Search(const std::wstring& text) override { calls.push_back(L"F6 " + text); }
    void OpenMultiDocumentManager() override { calls.push_back(L"mdm"); }
    bool MultiDocLink(const std::wstring& link) override
    {
        calls.push_back(L"multidoc " + link);
        return true;
    }
    bool SectionHasEntry(int section, long long id) const override { return entries.count({section, id}) > 0; }
    bool SectionLink(int section, const std::wstring& link) override
    {
        calls.push_back(L"section " + std::to_wstring(section) + L" " + link);
        return bSectionAnswer;
    }
    // The attempt is recorded even when it fails, and reason is written only on failure.
    bool InsertIntoWordProcessor(const std::wstring& text, std::wstring& reason) override
    {
        calls.push_back(L"insert " + text);
        if (!bInsertWorks)
            reason = L"no running LibreOffice Writer was found";
        return bInsertWorks;
    }
    void Tell(const std::wstring& message) override { calls.push_back(L"tell " + message); }
};

using Calls = std::vector<std::wstring>;

// The handled flag is OnLink's return value and is independent of calls: EDIT:12x is recognised,
// so handled is true, yet it reaches the host with nothing.
struct LinkCase
{
    const char* name;
    const wchar_t* link;
    bool handled;
    Calls calls;
};

// Indexes count from 0, so RESULTSTRING_POPUP/2 picks the third result and [1] is the second
// section window. A section link such as [1]L[1234]A/B is split in two, first L:1234 to go to the
// entry and then A/B, and the frame is raised last. If the section lacks the entry, the link is
// unhandled and nothing is sent.
const LinkCase kLinks[] = {
    {"empty", L"", false, {}},
    {"unknown", L"zedra://SOMETHING", false, {}},
    {"edit", L"zedra://EDIT:1234", true, {L"raise", L"edit 1234"}},
    {"edit with trailing slash", L"zedra://EDIT:77/", true, {L"raise", L"edit 77"}},
    {"edit without a number", L"zedra://EDIT:12x", true, {}},
    {"close", L"zedra://CLOSE", true, {L"close"}},
    {"add", L"zedra://ADD", true, {L"raise", L"new maison"}},
    {"open raises the frame", L"zedra://OPEN/", true, {L"raise"}},
    {"result menu in range", L"zedra://RESULTSTRING_POPUP/2", true, {L"menu trois"}},
    {"result menu 5 of three", L"zedra://RESULTSTRING_POPUP/5", true, {}},
    {"result menu not a number", L"zedra://RESULTSTRING_POPUP/-1", true, {}},
    {"F3", L"zedra://DOCOMMAND/F3", true, {L"F3 maison"}},
    {"F6", L"zedra://DOCOMMAND/F6/", true, {L"F6 maison"}},
    {"multi-document manager", L"zedra://DOCOMMAND/MDM", true, {L"mdm"}},
    {"cell value menu", L"zedra://DOCOMMAND/EXCELVALUE_MENU", true, {L"menu A1 text"}},
    {"word value menu", L"zedra://DOCOMMAND/WORDVALUE_MENU", true, {L"menu maison"}},
    {"unknown toolbar command", L"zedra://DOCOMMAND/F9", true, {}},
    {"hit text menu", L"zedra://TEXT_COMMAND_MENU/0/1", true, {L"multidoc zedra://TEXT_COMMAND_MENU/0/1"}},
    {"hit create entry", L"zedra://MULTIDOC_CREATE_ENTRY_ALL_LINES/3", true,
     {L"multidoc zedra://MULTIDOC_CREATE_ENTRY_ALL_LINES/3"}},
    {"section link, second window", L"zedra://[1]L[1234]A/B", true,
     {L"section 1 zedra://L:1234", L"section 1 zedra://A/B", L"raise"}},
    {"section link, twelfth window", L"zedra://[11]L[55]", true, {L"section 11 zedra://L:55", L"raise"}},
    {"section the document lacks", L"zedra://[4]L[1234]A", false, {}},
    {"node of another document", L"zedra://[1]L[999]A", false, {}},
    {"section link without an entry", L"zedra://[1]A", false, {}},
    {"section marker not a number", L"zedra://[x]L[1234]A", false, {}},
    {"entry link of a section", L"zedra://[1]L:1234/", true, {L"section 1 zedra://L:1234", L"raise"}},
    {"entry link, section the document lacks", L"zedra://[4]L:1234/", false, {}},
    {"entry link with entry 0", L"zedra://[1]L:0/", false, {}},
    {"entry link by text", L"zedra://[1]A:house/", false, {}},
};

class LinkTest : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(LinkTest, RunsTheLinksCommand)
{
    const LinkCase& c = GetParam();
    RecordingHost host;
    // Only these two pairs exist, which is why rows naming window 4 or node 999 are refused.
    host.entries = {{1, 1234}, {11, 55}};
    zcWordWindowState state;
    state.m_asResultStrings = {L"un", L"deux", L"trois"};
    state.m_sWordText = L"maison";
    // Differs from the word text, so the cell value row shows which of the two texts the menu
    // received.
    state.m_sExcelValue = L"A1 text";
    state.m_sNoResultsText = L"maison";
    EXPECT_EQ(state.OnLink(c.link, host), c.handled) << c.name;
    EXPECT_EQ(host.calls, c.calls) << c.name;
    // Holds for unhandled and malformed links too, not just for those that open a menu.
    EXPECT_EQ(state.m_nMenuDepth, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, LinkTest, ::testing::ValuesIn(kLinks));

// The links still count as handled, but not even the frame is raised.
TEST(WordLinks, EditAndAddDoNothingWithoutADocument)
{
    RecordingHost host;
    host.bDocument = false;
    zcWordWindowState state;
    EXPECT_TRUE(state.OnLink(L"zedra://EDIT:12", host));
    EXPECT_TRUE(state.OnLink(L"zedra://ADD", host));
    EXPECT_TRUE(host.calls.empty());
}

// The entry exists, so both links go out, but the section answers false to them; OnLink then
// returns false and no raise follows.
TEST(WordLinks, SectionRefusalLeavesTheFrameAlone)
{
    RecordingHost host;
    host.entries = {{0, 5}};
    host.bSectionAnswer = false;
    zcWordWindowState state;
    EXPECT_FALSE(state.OnLink(L"zedra://[0]L[5]X", host));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(host.calls, (Calls{L"section 0 zedra://L:5", L"section 0 zedra://X"}));
}

TEST(WordLinks, MenuDepthIsRaisedWhileAMenuIsOpen)
{
    // The depth is back to 0 once OnLink returns, so the raised value can be seen only from inside
    // the host's menu call.
    class DepthHost : public RecordingHost
    {
    public:
        zcWordWindowState* pState = nullptr;
        // Starts at -1 so that a menu never opened is distinguishable from one opened at depth 0.
        int nSeen = -1;
        void ShowTextCommandMenu(const std::wstring&) override { nSeen = pState->m_nMenuDepth; }
    } host;
    zcWordWindowState state;
    host.pState = &state;
    state.m_asResultStrings = {L"un"};
    state.OnLink(L"zedra://RESULTSTRING_POPUP/0", host);
    EXPECT_EQ(host.nSeen, 1);
    EXPECT_EQ(state.m_nMenuDepth, 0);
}

struct OptionCase
{
    const char* name;
    const wchar_t* link;
    bool changed;
};

// Names match by exact case, and a trailing slash is accepted. PartialTermMatches is refused as a
// link although the options hold a flag of that name.
const OptionCase kOptions[] = {
    {"subentries", L"zedra://OPTION/SubentrySearch/ON", true},
    {"filters", L"zedra://OPTION/UseFilters/ON", true},
    {"incomplete", L"zedra://OPTION/IncludeIncomplete/ON/", true},
    {"all term languages", L"zedra://OPTION/SearchAllTermLanguages/ON", true},
    {"word on", L"zedra://OPTION/WordOn/ON", true},
    {"two parts", L"zedra://OPTION/UseFilters", false},
    {"unknown name", L"zedra://OPTION/PartialTermMatches/ON", false},
    {"name in another case", L"zedra://OPTION/usefilters/ON", false},
};

class OptionTest : public ::testing::TestWithParam<OptionCase>
{
};

TEST_P(OptionTest, SetsOnlyTheNamedOption)
{
    const OptionCase& c = GetParam();
    RecordingHost host;
    zcWordWindowState state;
    // True for the refused rows as well: an option link is consumed even when it changes nothing.
    EXPECT_TRUE(state.OnLink(c.link, host)) << c.name;
    const CSearchOptions& o = state.m_SearchOptions;
    // Adding the bools counts the flags that are on, so a link that switched on a second one would
    // give 2.
    const int on = o.bSubentrySearch + o.bUseFilters + o.bIncludeIncomplete + o.bSearchAllTermLanguages + o.bWordOn +
                   o.bExcelOn + o.bPartialTermMatches;
    EXPECT_EQ(on, c.changed ? 1 : 0) << c.name;
    // A change sets the countdown to 1; a refused link leaves it at its starting -1.
    EXPECT_EQ(state.m_nRefreshCountdown, c.changed ? 1 : -1) << c.name;
    EXPECT_TRUE(host.calls.empty()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, OptionTest, ::testing::ValuesIn(kOptions));

// Kept out of the table because switching this option off also clears the cell text.
TEST(WordOptions, ExcelOffEmptiesTheCellText)
{
    RecordingHost host;
    zcWordWindowState state;
    state.m_SearchOptions.bExcelOn = true;
    state.m_sExcelValue = L"B2";
    EXPECT_TRUE(state.OnLink(L"zedra://OPTION/ExcelOn/OFF", host));
    EXPECT_FALSE(state.m_SearchOptions.bExcelOn);
    EXPECT_TRUE(state.m_sExcelValue.empty());
    EXPECT_EQ(state.m_nRefreshCountdown, 1);

    // Filled again to show that switching on, unlike switching off, leaves the text alone.
    state.m_sExcelValue = L"B3";
    EXPECT_TRUE(state.OnLink(L"zedra://OPTION/ExcelOn/ON", host));
    EXPECT_TRUE(state.m_SearchOptions.bExcelOn);
    EXPECT_EQ(state.m_sExcelValue, L"B3");
}

// Only the first argument is inserted; the second is ignored.
TEST(WordCommand, InsertTextReachesTheWordProcessor)
{
    RecordingHost host;
    zcWordWindowState state;
    EXPECT_TRUE(state.GenericCommand("inserttext", {L"maison", L"extra"}, host));
    EXPECT_EQ(host.calls, (Calls{L"insert maison"}));
}

// The command still returns true, since the failure is reported through Tell, with the host's
// reason appended to a fixed sentence.
TEST(WordCommand, RefusedInsertSaysWhy)
{
    RecordingHost host;
    host.bInsertWorks = false;
    zcWordWindowState state;
    EXPECT_TRUE(state.GenericCommand("inserttext", {L"maison"}, host));
    EXPECT_EQ(host.calls, (Calls{L"insert maison", L"tell Inserting into a word processor is not available: no "
                                                   L"running LibreOffice Writer was found"}));
}

// One name is a letter short and the other a letter long, so matching by prefix in either
// direction would be caught. An empty argument list returns false before the host is called.
TEST(WordCommand, OtherSubCommandsAndNoArgumentDoNothing)
{
    RecordingHost host;
    zcWordWindowState state;
    EXPECT_FALSE(state.GenericCommand("inserttex", {L"a"}, host));
    EXPECT_FALSE(state.GenericCommand("inserttexts", {L"a"}, host));
    EXPECT_FALSE(state.GenericCommand("inserttext", {}, host));
    EXPECT_TRUE(host.calls.empty());
}
} // namespace

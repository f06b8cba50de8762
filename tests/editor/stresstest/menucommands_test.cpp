// The stress tester's menu-command rows against the list it was drawn up from: every row in order
// with its command ID and name, the repeated rows, and the one row left out (Format > Highlight is
// a submenu in this editor, not a command).
#include "editor/stresstest/menucommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace
{

// One command of the list. Repeated rows are written once with their number, and Expected()
// spreads them out again.
struct Row
{
    const char* sName;
    int nID;
    // How many rows in succession the command takes; 1 for a command that is not repeated.
    int nTimes;
};

// The list in its order: name, command ID, consecutive rows.
const Row kList[] = {
    {"Help_About", 5014, 1},
    {"File_Close", 26003, 1},
    {"File_Save", 26004, 1},
    {"Network_Update", 26992, 5},
    {"File_Backup", 26009, 1},
    {"Edit_Find", 26030, 1},
    {"Edit_Replace", 26032, 1},
    {"Edit_Restore", 26031, 5},
    {"Edit_NextFiltered", 26033, 1},
    {"Edit_TagEntry", 26034, 1},
    {"TAG_ALLSECTIONS_TAGALL", 26035, 1},
    {"TAG_ALLSECTIONS_TAGRANGE", 26036, 1},
    {"TAG_ALLSECTIONS_CLEARALLTAGS", 26037, 10},
    {"TAG_ALLSECTIONS_INVERTTAGS", 26038, 1},
    {"TAG_ALLSECTIONS_FILTERTAGGED", 26039, 1},
    {"TAG_CURRENTSECTION_TAGALL", 26040, 1},
    {"TAG_CURRENTSECTION_TAGRANGE", 26041, 1},
    {"TAG_CURRENTSECTION_CLEARALLTAGS", 26042, 7},
    {"TAG_CURRENTSECTION_INVERTTAGS", 26043, 1},
    {"TAG_CURRENTSECTION_FILTERTAGGED", 26044, 1},
    {"Edit_ShowTagged", 26046, 1},
    {"Edit_NextTagged", 26047, 1},
    {"Edit_ViewTagged", 26048, 7},
    {"Edit_Bold", 26049, 1},
    {"Edit_Italics", 26050, 1},
    {"Edit_Underline", 26051, 1},
    {"uiCMD_PASTE_ZDCORPUS_EXAMPLES", 26052, 1},
    {"uiCMD_COPY_ENTRY_LIST", 26053, 1},
    {"Edit_CopyLemmaSign", 26054, 1},
    {"Edit_CopyArticle", 26055, 1},
    {"Edit_CopyArticleHTML", 26056, 1},
    {"Edit_CopyEntryXML", 26057, 1},
    {"View_ToggleLinkedView", 26058, 1},
    {"View_ToggleLinkedViewTE", 26059, 1},
    {"View_TogglePreviewXML", 26060, 1},
    {"View_Fanouts", 26061, 1},
    {"View_StatusBar", 26062, 1},
    {"View_ToggleFullscreen", 26063, 1},
    {"View_UseColoursInAttributesWindow", 26068, 1},
    {"View_WideToolsWindow", 26069, 1},
    {"View_TreeViewDragAndDrop", 26070, 1},
    {"View_ToggleTree", 26071, 1},
    {"View_TreeView", 26072, 1},
    {"View_ZoomDefault", 26074, 1},
    {"View_ZoomIn", 26075, 1},
    {"View_ZoomOut", 26076, 1},
    {"Entry_New", 26077, 1},
    {"Entry_Duplicate", 26078, 1},
    {"Entry_Delete", 26079, 1},
    {"Entry_NewTE", 26081, 1},
    {"Entry_NewDefinition", 26082, 1},
    {"Entry_Reverse", 26083, 1},
    {"Entry_ToggleIncomplete", 26084, 1},
    {"Database_ShowFullStatistics", 26094, 1},
    {"Database_ShowElementStatistics", 26095, 1},
    {"Dictionary_RulerTool", 26096, 1},
    {"Dictionary_ErrorCheck", 26099, 1},
    {"Format_ShowWhitespace", 26102, 1},
    {"Format_Highlight", 26105, 1},
    {"Format_HighlightUndefinedTEs", 26106, 1},
    {"Format_HighlightUndefinedEx", 26107, 1},
    {"Format_HighlightDuplicates", 26108, 1},
    {"Format_HighlightSelected", 26109, 1},
    {"Format_ClickToSelect", 26110, 1},
    {"Format_PreviewSelectedOnly", 26111, 1},
    {"Format_PreviewSelectedSubtree", 26112, 1},
    {"Format_UnderlineHyperlinks", 26113, 1},
    {"Format_ShowAll", 26114, 1},
    {"Format_PreviewAllStyleSets", 26115, 1},
    {"Format_ToggleStyleSet", 26116, 1},
    {"Tools_CharacterInformation", 26117, 1},
    {"Tools_WordCount", 26119, 1},
    {"Tools_WordCountTagged", 26120, 1},
    {"Tools_ToggleSpellchecking", 26204, 1},
    {"Tools_ToggleRAYT", 26201, 1},
    {"Tools_ShowRAYTHelp", 26202, 1},
    {"Tools_MSWordIntegration", 26209, 1},
    {"Window_Next", 26210, 1},
    {"Window_TabbedView", 26212, 1},
    {"Window_Swop", 26213, 1},
    {"zCMD_HAMBURGERMENU", 26993, 1},
};

// The rows the editor has no command for.
const std::set<std::string> kLeftOut = {"Format_Highlight"};

// Builds the full row list from kList: 110 rows, less the submenu row in either case, and less the
// full-screen row when its option is off. That leaves 109 or 108. A command with nTimes 5 gives
// five equal pairs next to each other, so order and repeats are compared along with names and IDs.
std::vector<std::pair<std::string, int>> Expected(bool fullscreen)
{
    std::vector<std::pair<std::string, int>> rows;
    for (const Row& r : kList) {
        // The name is made a std::string before it is compared; two const char pointers compared
        // with == would be compared by address.
        if (kLeftOut.count(r.sName) || (!fullscreen && std::string(r.sName) == "View_ToggleFullscreen"))
            continue;
        for (int i = 0; i < r.nTimes; ++i)
            rows.emplace_back(r.sName, r.nID);
    }
    return rows;
}

// Brings the editor's own rows into the same type as Expected(), so that the two lists can be
// compared as a whole or row by row.
std::vector<std::pair<std::string, int>> Actual(bool fullscreen)
{
    std::vector<std::pair<std::string, int>> rows;
    for (const zsStressMenuCommand& c : zStressMenuCommands(fullscreen))
        rows.emplace_back(c.sName, c.nID);
    return rows;
}

TEST(StressMenuCommands, EveryRowOfTheListInOrderWithItsCommandLessTheSubmenu)
{
    // The table is checked against its known total first, so that a row lost or miscounted in
    // kList is reported as such and not as a fault of the command list. It has 81 different rows,
    // and the five repeated ones add 4 + 4 + 9 + 6 + 6 = 29, which makes 110.
    int listed = 0;
    for (const Row& r : kList)
        listed += r.nTimes;
    ASSERT_EQ(listed, 110);
    const auto expected = Expected(true);
    const auto actual = Actual(true);
    ASSERT_EQ(actual.size(), 109u);
    // Each row is compared by itself so that the message names the row where the lists part. The
    // loop stops at the shorter list, as only the length of the actual one has been asserted.
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "row " << i;
}

TEST(StressMenuCommands, FullScreenOnlyWithItsOptionAndRepeatsMakeACommandMoreLikely)
{
    for (bool fullscreen : {true, false}) {
        const auto rows = Actual(fullscreen);
        // Counts the rows with a name. A command drawn at random from the rows comes up in
        // proportion to this number.
        const auto count = [&rows](const char* name) {
            return std::count_if(rows.begin(), rows.end(), [name](const auto& r) { return r.first == name; });
        };
        // The option adds or removes this one row and leaves the repeats of the others as they
        // are, which the next two checks look at in both settings.
        EXPECT_EQ(count("View_ToggleFullscreen"), fullscreen ? 1 : 0);
        EXPECT_EQ(count("TAG_ALLSECTIONS_CLEARALLTAGS"), 10);
        EXPECT_EQ(count("zCMD_HAMBURGERMENU"), 1);
        EXPECT_EQ(rows, Expected(fullscreen));
        // Taking the IDs into a set drops the repeats: 109 - 29 = 80 with full screen, 108 - 29 =
        // 79 without. Since there are as many names, it also shows that no two commands share an
        // ID.
        std::set<int> distinct;
        for (const auto& r : rows)
            distinct.insert(r.second);
        EXPECT_EQ(distinct.size(), fullscreen ? 80u : 79u);
    }
}

}  // namespace

// Toolbar icon sizes, the main and preview toolbars' tools, tool labels and the index-by choice.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/shell/commandids.h"
#include "editor/shell/toolbarlayout.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"

namespace
{
// The rows show two ways to a size. A stored 16 or 32 decides the icon size whatever the width is:
// width 800 with 32 stored still gives 32. A stored 0, and a stored 24, leave the choice to the
// screen, so width 1600 gives 32 in both cases.
TEST(ToolbarSizing, IconSizeFollowsTheScreenAndTheStoredChoice)
{
    const struct
    {
        int width;
        // The two rows of width 900 differ only here: at 1.25 the large-icon flag is 1, at 1.0 it
        // is 0, while the icon size stays 16.
        double scale;
        int stored;
        int icon;
        int large;
        // In these rows the bitmap follows the icon and not the screen: a 16 icon goes with a 20
        // bitmap, a 32 icon with a 32 bitmap.
        int bitmap;
        const wchar_t* folder;
    } rows[] = {
        {1280, 1.0, 0, 16, 1, 20, L"Images/Toolbar/16/"},
        {1600, 1.0, 0, 32, 1, 32, L"Images/Toolbar/32/"},
        {900, 1.25, 0, 16, 1, 20, L"Images/Toolbar/16/"},
        {900, 1.0, 0, 16, 0, 20, L"Images/Toolbar/16/"},
        {1600, 1.0, 16, 16, 0, 20, L"Images/Toolbar/16/"},
        {800, 1.0, 32, 32, 0, 32, L"Images/Toolbar/32/"},
        {1600, 1.0, 24, 32, 1, 32, L"Images/Toolbar/32/"},
        {1, 1.0, 0, 16, 0, 20, L"Images/Toolbar/16/"},
    };
    for (const auto& row : rows)
    {
        // The height is 700 for each row, so the table says nothing about what another height
        // would change.
        const zsToolbarSizing s = zChooseToolbarSizing(row.width, 700, row.scale, row.stored);
        // All rows share the same four expectations, so the failing row has to be named by its
        // inputs, for example "900/1.250000/0".
        const std::string where = std::to_string(row.width) + "/" + std::to_string(row.scale) +
                                  "/" + std::to_string(row.stored);
        EXPECT_EQ(s.nIconSize, row.icon) << where;
        EXPECT_EQ(s.nLargeIcons, row.large) << where;
        EXPECT_EQ(s.nBitmapSize, row.bitmap) << where;
        EXPECT_EQ(s.sImageFolder, row.folder) << where;
    }
}

// A label ends at the first tab, which drops the accelerator, or at the first slash, which drops
// the platform variants. A single ampersand goes and a doubled one becomes a literal ampersand.
// Plain and empty texts come back unchanged.
TEST(ToolLabels, AcceleratorsMnemonicsAndPlatformVariantsGo)
{
    const struct
    {
        const wchar_t* in;
        const wchar_t* out;
    } rows[] = {{L"&Save\tCtrl+S", L"Save"},
                {L"Tom && Jerry", L"Tom & Jerry"},
                {L"Preferences/mac/Settings", L"Preferences"},
                {L"Plain", L"Plain"},
                {L"", L""}};
    for (const auto& row : rows)
        EXPECT_EQ(zToolLabel(row.in), row.out) << std::wstring(row.in).size();
}

// Flattens a toolbar into one list so that order and grouping can be compared in a single
// assertion. A separator becomes -2 whatever its own ID is, which keeps it apart from a real tool
// whose ID is -1.
std::vector<int> ToolIDs(const std::vector<zsToolSpec>& tools)
{
    std::vector<int> ids;
    for (const zsToolSpec& tool : tools)
        ids.push_back(tool.bSeparator ? -2 : tool.nID);
    return ids;
}

// The result points into the given vector, so the vector must outlive it; callers that read the
// tool keep the vector in a named variable. Separators are skipped even if their ID happens to
// match. A null result means the toolbar lacks the tool.
const zsToolSpec* Find(const std::vector<zsToolSpec>& tools, int id)
{
    for (const zsToolSpec& tool : tools)
        if (!tool.bSeparator && tool.nID == id)
            return &tool;
    return nullptr;
}

TEST(MainToolbarTools, SeparatorsOnlyBetweenGroups)
{
    // Four section counts and two builds give eight toolbars. The inputs differ in which tools
    // they call for, and an empty group must not leave a separator at either end or two in a row.
    for (int sections : {0, 1, 2, 3})
    {
        zsMainToolbarInputs in;
        // Zero sections goes with no open document, so the two inputs never contradict each other.
        in.bOpen = sections > 0;
        in.nSections = sections;
        for (zeMenuBuild build : {BUILD_EDITOR, BUILD_READER})
        {
            const std::vector<zsToolSpec> tools = zMainToolbarTools(in, build);
            // This has to stop the test, because front() and back() on an empty vector are
            // undefined.
            ASSERT_FALSE(tools.empty());
            EXPECT_FALSE(tools.front().bSeparator);
            EXPECT_FALSE(tools.back().bSeparator);
            // Starts at 1 because each tool is compared with the one before it.
            for (size_t i = 1; i < tools.size(); ++i)
                EXPECT_FALSE(tools[i].bSeparator && tools[i - 1].bSeparator) << i;
        }
    }
}

TEST(MainToolbarTools, ReverseOnlyForTwoSections)
{
    for (int sections : {0, 1, 2, 3})
    {
        zsMainToolbarInputs in;
        in.bOpen = sections > 0;
        in.nSections = sections;
        // The toolbar is a temporary here. That works because the pointer is only compared with
        // null before the full expression ends and is never followed.
        EXPECT_EQ(Find(zMainToolbarTools(in), ID_ENTRY_REVERSE) != nullptr, sections == 2)
            << sections;
    }
}

TEST(MainToolbarTools, SearchToolShowsFindTextsToAUserWhoCannotEdit)
{
    // The toolbar builder takes no engine as a parameter, so its texts have to be put into the
    // global one.
    ASSERT_TRUE(g_LocEngine.LoadLocStringsFromText("ZDLANG 1\n"
                                                   "SHORT_FIND\t&Find\n"
                                                   "SHORT_REPLACE\tReplace\n"
                                                   "MENU_EDIT_FIND\tFind...\tCtrl+F\n"
                                                   "MENU_EDIT_SEARCHANDREPLACE\tSearch and replace\n",
                                                   true, true));
    zsMainToolbarInputs in;
    in.bOpen = true;
    in.bCanEdit = false;
    // Kept in a variable because the pointer from the next line refers into it.
    const std::vector<zsToolSpec> readOnly = zMainToolbarTools(in);
    // The command ID is the same for both kinds of user; only the texts tell them apart. The label
    // comes out as "Find" although the catalogue has "&Find".
    const zsToolSpec* find = Find(readOnly, ID_EDIT_REPLACE);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->sLabel, L"Find");
    in.bCanEdit = true;
    const std::vector<zsToolSpec> editing = zMainToolbarTools(in);
    const zsToolSpec* replace = Find(editing, ID_EDIT_REPLACE);
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(replace->sLabel, L"Replace");
    EXPECT_EQ(replace->sTooltip, L"Search and replace");
    // The engine is global, so these few strings would otherwise stay in place for the tests that
    // follow.
    g_LocEngine.Clear();
}

TEST(MainToolbarTools, GeneratedAndCheckTools)
{
    zsMainToolbarInputs in;
    const std::vector<zsToolSpec> tools = zMainToolbarTools(in);
    int quick = 0;
    int multi = 0;
    for (const zsToolSpec& tool : tools)
    {
        // The comparison adds 1 or 0, so the sums count how often each generated tool occurs.
        // Exactly one of each is expected.
        quick += tool.eGenerated == GENTOOL_QUICK_SETTINGS;
        multi += tool.eGenerated == GENTOOL_MULTIDOC;
        if (tool.eGenerated == GENTOOL_QUICK_SETTINGS)
            EXPECT_TRUE(tool.bCommonIcon);
    }
    EXPECT_EQ(quick, 1);
    EXPECT_EQ(multi, 1);
    EXPECT_TRUE(Find(tools, ID_FORMAT_SHOWWHITESPACE)->bCheck);
    EXPECT_TRUE(Find(tools, ID_TOOLS_WORD_INTEGRATION)->bCheck);
    EXPECT_FALSE(Find(tools, ID_FILE_SAVE)->bCheck);
    EXPECT_EQ(Find(tools, ID_EDIT_PASTE_CORPUS_EXAMPLES)->sLabel, L"zdCorpus examples");
}

TEST(MainToolbarTools, ReaderHasItsTenTools)
{
    // Default inputs are enough here. The expected list has nine commands in four groups, with
    // three -2 entries for the separators between them.
    const std::vector<int> ids = ToolIDs(zMainToolbarTools({}, BUILD_READER));
    EXPECT_EQ(ids, (std::vector<int>{ID_EDIT_FIND, -2, ID_VIEW_ZOOMDEFAULT, ID_VIEW_ZOOMIN,
                                     ID_VIEW_ZOOMOUT, -2, ID_ENTRY_FIRST, ID_ENTRY_PREVIOUS,
                                     ID_ENTRY_NEXT, ID_ENTRY_LAST, -2, ID_ENTRY_WEBSEARCH}));
}

TEST(PreviewToolbarTools, OrderWithTheSearchField)
{
    // The -1 is the ID of the search field, which is a tool and not a separator. It opens its
    // group, directly before the previous and next buttons.
    EXPECT_EQ(ToolIDs(zPreviewToolbarTools()),
              (std::vector<int>{ID_PREVIEW_BOLD, ID_PREVIEW_ITALIC, ID_PREVIEW_UNDERLINE,
                                ID_PREVIEW_STRIKETHROUGH, ID_PREVIEW_SUPERSCRIPT,
                                ID_PREVIEW_SUBSCRIPT, -2, -1, ID_PREVIEW_FIND_PREVIOUS,
                                ID_PREVIEW_FIND_NEXT, -2, ID_PREVIEW_SHOW_TAGS}));
    const std::vector<zsToolSpec> tools = zPreviewToolbarTools();
    EXPECT_TRUE(Find(tools, ID_PREVIEW_SHOW_TAGS)->bCheck);
}

TEST(IndexByChoice, NoneForPlainDictionariesAndNoDocument)
{
    // A null document is a valid argument and simply means that there is nothing to choose.
    EXPECT_FALSE(zIndexByChoiceFor(nullptr).bShown);
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    EXPECT_FALSE(zIndexByChoiceFor(&doc).bShown);
}

TEST(IndexByChoice, TranslationMemoryOffersItsDistinctLanguages)
{
    zcDocument doc;
    doc.CreateDoc(L"TMX");
    // The DTD is filled by hand with just what the choice needs: a body element, a tuv element and
    // its xml:lang attribute.
    zcDTD* dtd = doc.GetDTD();
    ASSERT_NE(dtd, nullptr);
    auto* body = new zcElement(dtd);
    // The ID has to be assigned before the nodes are made, since they are allocated by element ID
    // further down.
    body->SetID(dtd->AssignTypeID());
    body->SetName(L"body");
    auto* tuv = new zcElement(dtd);
    tuv->SetID(dtd->AssignTypeID());
    tuv->SetName(L"tuv");
    ASSERT_TRUE(dtd->AddElement(body));
    ASSERT_TRUE(dtd->AddElement(tuv));
    auto* lang = new zcAttribute(tuv);
    lang->SetID(dtd->AssignTypeID());
    lang->SetName(L"xml:lang");
    tuv->AddAttribute(lang);

    zcNode* root = doc.AllocateElementByID(body->GetID());
    ASSERT_NE(root, nullptr);
    doc.SetDocumentRoot(root);
    // "en" comes twice and before "de". The expected list is "de", "en", so duplicates are dropped
    // and the order is sorted, not that of first appearance.
    for (const wchar_t* value : {L"en", L"de", L"en"})
    {
        zcNode* node = doc.AllocateElementByID(tuv->GetID());
        ASSERT_NE(node, nullptr);
        node->SetAttributeS(lang, value);
        root->AddChildLast(node);
    }
    const zsIndexByChoice choice = zIndexByChoiceFor(&doc);
    EXPECT_TRUE(choice.bShown);
    EXPECT_TRUE(choice.bLanguages);
    EXPECT_EQ(choice.aItems, (std::vector<std::wstring>{L"de", L"en"}));
    // The index refers to the sorted list, so "de" is preselected although the first unit is "en".
    EXPECT_EQ(choice.nSelected, 0);
}
}  // namespace

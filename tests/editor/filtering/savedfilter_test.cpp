// Saved filter selections: the writer's lines, the reader's tolerance and refusals on golden
// texts (format tag with trailing spaces, modes out of range, negative counts, index gaps, "/"
// in steps), save-then-load round trips, file names and menu labels, and a fuzz pass.
#include "editor/filtering/savedfilter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <random>

#include "editor/filtering/filtertool.h"
#include "quendle/text/guid.h"
#include "quendle/filter/treeitem.h"
#include "quendle/model/filter.h"
#include "quendle/text/path.h"
#include "quendle/text/textfile.h"

namespace
{
/// A condition known by its text only.
struct NamedFilter : zcFilter
{
    explicit NamedFilter(std::wstring text) : sText(std::move(text)) {}
    const zGUID& GetGUID() const override
    {
        // One static value is shared by all instances, so the tests tell conditions apart by
        // pointer and by text, never by GUID.
        static const zGUID g{};
        return g;
    }
    // Never called for a result here: saving and loading deal with the conditions' places in the
    // tree, not with what they match.
    bool Pass(zcNode*, std::vector<zsHighlight>*) override { return false; }
    std::wstring GetFilterString() override { return sText; }
    std::wstring sText;
};

/// Root / "Elements:" / {Sense, TE (with sub-condition "TE has text")}, Root / "A/B" / {"x/y"},
/// Root / "User filters:" (empty).
class SavedFilter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = std::make_unique<zcTreeItem_Category>(nullptr, L"Root", 0);
        auto* elements = new zcTreeItem_Category(root.get(), L"Elements:", 0);
        sense = Add(elements, L"Sense");
        te = Add(elements, L"TE");
        // Hangs below the item of TE, so its saved path has TE as a step of its own.
        teText = Add(Item(te), L"TE has text");
        auto* slash = new zcTreeItem_Category(root.get(), L"A/B", 0);
        xy = Add(slash, L"x/y");
        new zcTreeItem_Category(root.get(), L"User filters:", 0);
    }
    // The fixture owns the filter, the tree gets an item that points to it, and the map leads from
    // filter to item. The returned pointer stays valid as the vector grows, since the filters are
    // held through unique_ptr.
    NamedFilter* Add(zcTreeItem* parent, const std::wstring& text)
    {
        filters.push_back(std::make_unique<NamedFilter>(text));
        auto* item = new zcTreeItem_FilterCondition;
        // The size is taken after the push, so the items are numbered from 1.
        item->Init(static_cast<int>(filters.size()), filters.back().get());
        parent->AddChild(item);
        items[filters.back().get()] = item;
        return filters.back().get();
    }
    // Meant for filters made by Add; for an unknown one the map lookup would insert and return
    // null.
    zcTreeItem* Item(zcFilter* f) { return items[f]; }
    // Splits the text into lines, loads them into a new tool, checks the result code and returns
    // the tool. A refused text therefore gives back a tool in its initial state.
    zcFilterTool Load(const std::wstring& text, zeSavedFilterLoad expected = zeSavedFilterLoad::Loaded,
                      std::vector<std::wstring>* unmatched = nullptr)
    {
        std::vector<std::wstring> lines;
        size_t start = 0;
        // Each line is cut before its line feed, so the reader sees no line ends.
        for (size_t nl; (nl = text.find(L'\n', start)) != std::wstring::npos; start = nl + 1)
            lines.push_back(text.substr(start, nl - start));
        // Keeps a last line that has no line feed after it.
        if (start < text.size())
            lines.push_back(text.substr(start));
        zcFilterTool tool;
        EXPECT_EQ(zLoadSavedFilterSelection(zReadSavedFilterKeys(lines), root.get(), tool, unmatched), expected)
            << std::string(text.begin(), text.end());
        return tool;
    }

    std::unique_ptr<zcTreeItem_Category> root;
    std::vector<std::unique_ptr<NamedFilter>> filters;
    std::map<zcFilter*, zcTreeItem*> items;
    NamedFilter *sense = nullptr, *te = nullptr, *teText = nullptr, *xy = nullptr;
};

// The two keys the reader insists on. The cases add their own keys to it, and one puts it last, as
// order does not matter.
const std::wstring kHead = L"Format:Zedra_Saved_Filter\nVersion:1\n";
} // namespace

TEST_F(SavedFilter, WritesTheHeaderAndOneLinePerTickedSlot)
{
    zcFilterTool tool;
    // Modes and counts are written even when they are 0; only the lines for conditions are left
    // out.
    EXPECT_EQ(zSavedFilterText(tool, root.get(), nullptr),
              L"Format:Zedra_Saved_Filter\nVersion:1\nComment:This file is used to save or load a user filter condition "
              L"selection for Zedra, zdTerm or zdDatabase\nModeI:0\nCountI:0\nModeE:0\nCountE:0\n");
    EXPECT_EQ(zDefaultSavedFilterName(tool), L"Filter");

    tool.m_nModeI = 2;
    tool.m_nModeE = 1;
    // The order of ticking decides the index: this one becomes [0] and the next [1].
    tool.SelectFilterConditionI(teText, true);
    tool.SelectFilterConditionI(xy, true);
    tool.SelectFilterConditionE(sense, true);
    const std::wstring text = zSavedFilterText(tool, root.get(), nullptr);
    // A path begins at the root and names every step down to the condition. A "/" inside a name is
    // written as "\/" so that it does not split the step, while the colon of "Elements:" stays as
    // it is.
    EXPECT_NE(text.find(L"ModeI:2\nCountI:2\nModeE:1\nCountE:1\n"
                        L"FilterConditionsI[0]:Root/Elements:/TE/TE has text\n"
                        L"FilterConditionsI[1]:Root/A\\/B/x\\/y\n"
                        L"FilterConditionsE[0]:Root/Elements:/Sense\n"),
              std::wstring::npos)
        << std::string(text.begin(), text.end());
    // Only the beginning is compared, up to the "x" of "x/y", so nothing is fixed here about what
    // takes the place of the slash.
    EXPECT_EQ(zDefaultSavedFilterName(tool).find(L"Filter_Show_TE has text_x"), 0u);
}

TEST_F(SavedFilter, ConditionOutsideTheTreeIsWrittenEmptyAndReported)
{
    NamedFilter stray(L"user: lemma starts with a");
    zcFilterTool tool;
    tool.SelectFilterConditionI(&stray, true);
    std::vector<std::wstring> unsaved;
    const std::wstring text = zSavedFilterText(tool, root.get(), &unsaved);
    // The slot keeps its line and index, with nothing after the colon.
    EXPECT_NE(text.find(L"FilterConditionsI[0]:\n"), std::wstring::npos);
    // The caller gets the condition's text, since there is no path that could name it.
    EXPECT_EQ(unsaved, std::vector<std::wstring>{L"user: lemma starts with a"});
    // The empty path loads as nothing.
    const zcFilterTool back = Load(text);
    EXPECT_TRUE(back.m_apFilterConditionsI.empty());
}

TEST_F(SavedFilter, SaveThenLoadGivesTheSameTicks)
{
    zcFilterTool tool;
    tool.m_nModeI = 3;
    tool.m_nModeE = 2;
    // Ticked against the order of the tree, here and for the other list, so the comparison below
    // shows that the order of ticking is what survives.
    tool.SelectFilterConditionI(xy, true);
    tool.SelectFilterConditionI(sense, true);
    tool.SelectFilterConditionE(teText, true);
    tool.SelectFilterConditionE(te, true);
    const zcFilterTool back = Load(zSavedFilterText(tool, root.get(), nullptr));
    EXPECT_EQ(back.m_nModeI, 3);
    EXPECT_EQ(back.m_nModeE, 2);
    // Compares pointers: the loader must find the very filters in the tree, not equal copies.
    EXPECT_EQ(back.m_apFilterConditionsI, (std::vector<zcFilter*>{xy, sense}));
    EXPECT_EQ(back.m_apFilterConditionsE, (std::vector<zcFilter*>{teText, te}));
}

TEST_F(SavedFilter, GoldenFiles)
{
    struct Case
    {
        const char* what;
        std::wstring text;
        zeSavedFilterLoad result;
        int modeI, modeE;
        // The expected ticks, in order. For a refused text both lists are empty and both modes are
        // 0, as in a new tool.
        std::vector<zcFilter*> ticksI, ticksE;
    };
    const std::vector<Case> cases = {
        {"format tag with trailing spaces is refused", L"Format:Zedra_Saved_Filter  \nVersion:1\n",
         zeSavedFilterLoad::BadFormat, 0, 0, {}, {}},
        {"missing format", L"Version:1\nCountI:1\nFilterConditionsI[0]:Root/Elements:/Sense\n",
         zeSavedFilterLoad::BadFormat, 0, 0, {}, {}},
        {"other version", L"Format:Zedra_Saved_Filter\nVersion:2\n", zeSavedFilterLoad::BadVersion, 0, 0, {}, {}},
        {"modes 7 and -2 are brought into range", kHead + L"ModeI:7\nModeE:-2\n", zeSavedFilterLoad::Loaded, 3, 0, {},
         {}},
        {"count -1 loads nothing",
         kHead + L"ModeI:1\nCountI:-1\nFilterConditionsI[0]:Root/Elements:/Sense\n", zeSavedFilterLoad::Loaded, 1, 0,
         {}, {}},
        {"an index gap: count 2, only index 1",
         kHead + L"CountI:2\nFilterConditionsI[1]:Root/Elements:/TE\n", zeSavedFilterLoad::Loaded, 0, 0, {te}, {}},
        {"an index at the count is not read",
         kHead + L"CountI:1\nFilterConditionsI[1]:Root/Elements:/TE\n", zeSavedFilterLoad::Loaded, 0, 0, {}, {}},
        {"escaped / in category and condition, keys in any order, extra key, line without colon",
         L"FilterConditionsE[0]:Root/A\\/B/x\\/y\nCountE:1\nno colon here\nExtra:1\n" + kHead,
         zeSavedFilterLoad::Loaded, 0, 0, {}, {xy}},
        {"doubled and trailing separators are dropped",
         kHead + L"CountI:1\nFilterConditionsI[0]://Root//Elements://TE/TE has text/\n", zeSavedFilterLoad::Loaded, 0,
         0, {teText}, {}},
        {"a condition listed twice is ticked once",
         kHead + L"CountI:2\nFilterConditionsI[0]:Root/Elements:/TE\nFilterConditionsI[1]:Root/Elements:/TE\n",
         zeSavedFilterLoad::Loaded, 0, 0, {te}, {}},
        {"a path ending at a category ticks nothing",
         kHead + L"CountI:1\nFilterConditionsI[0]:Root/Elements:\n", zeSavedFilterLoad::Loaded, 0, 0, {}, {}},
        {"an index written with a leading zero is not index 1",
         kHead + L"CountI:2\nFilterConditionsI[01]:Root/Elements:/TE\n", zeSavedFilterLoad::Loaded, 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        // Puts the row's description into any failure message, as all rows share the same checks.
        SCOPED_TRACE(c.what);
        const zcFilterTool tool = Load(c.text, c.result);
        EXPECT_EQ(tool.m_nModeI, c.modeI);
        EXPECT_EQ(tool.m_nModeE, c.modeE);
        EXPECT_EQ(tool.m_apFilterConditionsI, c.ticksI);
        EXPECT_EQ(tool.m_apFilterConditionsE, c.ticksE);
    }
}

TEST_F(SavedFilter, RefusedFileLeavesTheSelectionAndUnmatchedPathsAreReported)
{
    zcFilterTool tool;
    tool.m_nModeI = 2;
    tool.SelectFilterConditionI(te, true);
    // The keys can be passed directly, without going through the reader.
    EXPECT_EQ(zLoadSavedFilterSelection({{L"Format", L"Other"}}, root.get(), tool, nullptr),
              zeSavedFilterLoad::BadFormat);
    // Neither mode nor ticks have moved, so the header has to be checked before anything in the
    // tool is changed.
    EXPECT_EQ(tool.m_nModeI, 2);
    EXPECT_EQ(tool.m_apFilterConditionsI, std::vector<zcFilter*>{te});

    std::vector<std::wstring> unmatched;
    // The first path stops in a category that exists but is empty. The second is good and must
    // still be loaded after that miss.
    const zcFilterTool loaded = Load(kHead + L"CountI:2\nFilterConditionsI[0]:Root/User filters:/gone\n"
                                             L"FilterConditionsI[1]:Root/Elements:/Sense\n",
                                     zeSavedFilterLoad::Loaded, &unmatched);
    // Reports the path as it stood in the file.
    EXPECT_EQ(unmatched, std::vector<std::wstring>{L"Root/User filters:/gone"});
    EXPECT_EQ(loaded.m_apFilterConditionsI, std::vector<zcFilter*>{sense});
}

TEST_F(SavedFilter, LoadingTwiceGivesTheSameTicksAsOnce)
{
    const std::wstring text = kHead + L"ModeI:1\nCountI:1\nFilterConditionsI[0]:Root/Elements:/TE\n";
    std::vector<std::wstring> lines = {L"Format:Zedra_Saved_Filter", L"Version:1", L"ModeI:1", L"CountI:1",
                                       L"FilterConditionsI[0]:Root/Elements:/TE"};
    zcFilterTool tool;
    // A tick from before the load, which must disappear: loading replaces the selection and does
    // not add to it.
    tool.SelectFilterConditionI(sense, true);
    zLoadSavedFilterSelection(zReadSavedFilterKeys(lines), root.get(), tool, nullptr);
    // The second load finds TE already ticked. It must neither untick it nor list it twice.
    zLoadSavedFilterSelection(zReadSavedFilterKeys(lines), root.get(), tool, nullptr);
    EXPECT_EQ(tool.m_apFilterConditionsI, std::vector<zcFilter*>{te});
}

TEST_F(SavedFilter, MenuLabels)
{
    // A label is the file name without folder and without its last extension, so "a.b.txt" keeps
    // "a.b". The limit is 100 characters: a name of exactly 100 stays whole, one of 120 is cut to
    // 100 and gets "..." added, making 103.
    const struct
    {
        std::wstring path, label;
    } cases[] = {
        {L"/d/SavedFilters/Nouns.txt", L"Nouns"},
        {L"/d/SavedFilters/a.b.txt", L"a.b"},
        {L"/d/SavedFilters/" + std::wstring(120, L'x') + L".txt", std::wstring(100, L'x') + L"..."},
        {L"/d/SavedFilters/" + std::wstring(100, L'y') + L".txt", std::wstring(100, L'y')},
        {L"plain", L"plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zSavedFilterMenuLabel(c.path), c.label);

    // At most 100 are listed, the first of the list.
    std::vector<std::wstring> paths;
    // Makes f0 to f149; the last fifty must be dropped.
    for (int i = 0; i < 150; ++i)
        paths.push_back(L"/d/SavedFilters/f" + std::to_wstring(i) + L".txt");
    const std::vector<std::wstring> labels = zSavedFilterMenuLabels(paths);
    ASSERT_EQ(labels.size(), 100u);
    EXPECT_EQ(labels.front(), L"f0");
    // Counting from f0, the hundredth label is f99.
    EXPECT_EQ(labels.back(), L"f99");
    EXPECT_TRUE(zSavedFilterMenuLabels({}).empty());
}

TEST_F(SavedFilter, WritesAtomicallyIntoTheFolderAndListsTextFilesOnly)
{
    // The process ID keeps test processes that run at the same time out of each other's folder.
    const std::wstring folder = zGetPrivateTempFolder() + L"/saved" + std::to_wstring(getpid()) + L"/SavedFilters";
    // The folder does not exist yet, and listing it gives an empty list instead of an error.
    EXPECT_TRUE(zListSavedFilters(folder).empty());
    // Writing creates the missing folders, adds ".txt" to the name and returns the full path.
    const std::wstring path = zWriteSavedFilter(folder, L"Nouns", L"Format:Zedra_Saved_Filter\nVersion:1\n");
    ASSERT_EQ(path, folder + L"/Nouns.txt");
    std::wstring back;
    ASSERT_TRUE(zLoadFileIntoString(path, back));
    EXPECT_EQ(back, L"Format:Zedra_Saved_Filter\nVersion:1\n");
    // An empty name is refused, and the empty path returned is the sign of failure.
    EXPECT_TRUE(zWriteSavedFilter(folder, L"", L"x").empty());
    // Written past the saved-filter function, to have a file in the folder that the listing must
    // leave out.
    zWriteFileAtomic(folder + L"/notes.md", "x");
    zWriteSavedFilter(folder, L"Adverbs", L"x");
    // Adverbs was written last but is listed first, so the list is sorted by name and not by time.
    EXPECT_EQ(zListSavedFilters(folder), (std::vector<std::wstring>{folder + L"/Adverbs.txt", folder + L"/Nouns.txt"}));
    // Removes the folder above SavedFilters, which this test created too.
    std::filesystem::remove_all(std::filesystem::path(folder).parent_path());
}

TEST_F(SavedFilter, FuzzedFilesNeverTickAnythingOutsideTheTreeOrLeaveModesOutOfRange)
{
    // With a fixed seed the generator gives the same sequence each time, so a failing round can be
    // repeated.
    std::mt19937 random(56);
    // Fragments of valid lines, so that random joins often come close to real ones, together with
    // the limits of a 32-bit int and a number beyond them for the modes, counts and indexes.
    const std::vector<std::wstring> pieces = {
        L"Format:Zedra_Saved_Filter", L"Version:1", L"ModeI:", L"ModeE:", L"CountI:", L"CountE:",
        L"FilterConditionsI[", L"FilterConditionsE[", L"]:", L"Root/", L"Elements:/", L"TE", L"\\/", L"/",
        L"2147483647", L"-2147483648", L"99999999999", L"0", L"1", L":", L"\n", L"A\\/B/x\\/y", L"\\"};
    const std::set<zcFilter*> known = {sense, te, teText, xy};
    for (int round = 0; round < 2000; ++round) {
        // Starts with one empty line, so that back() below always has something to append to.
        std::vector<std::wstring> lines(1);
        const int n = static_cast<int>(random() % 40);
        for (int i = 0; i < n; ++i) {
            const std::wstring& p = pieces[random() % pieces.size()];
            // This piece starts a new line instead of being appended, so no line contains a line
            // feed, just as in Load.
            if (p == L"\n")
                lines.emplace_back();
            else
                lines.back() += p;
        }
        // About half the rounds get a valid header in front. Without it few texts would pass the
        // format check, and the code behind it would hardly be exercised.
        if (random() % 2)
            lines.insert(lines.begin(), {L"Format:Zedra_Saved_Filter", L"Version:1"});
        zcFilterTool tool;
        // The result code is ignored: loaded or refused, the tool has to satisfy the checks below.
        zLoadSavedFilterSelection(zReadSavedFilterKeys(lines), root.get(), tool, nullptr);
        ASSERT_GE(tool.m_nModeI, 0);
        ASSERT_LE(tool.m_nModeI, 3);
        ASSERT_GE(tool.m_nModeE, 0);
        ASSERT_LE(tool.m_nModeE, 3);
        // Each ticked pointer must be one of the four conditions in the tree, which also rules out
        // null.
        for (zcFilter* f : tool.m_apFilterConditionsI)
            ASSERT_TRUE(known.count(f));
        for (zcFilter* f : tool.m_apFilterConditionsE)
            ASSERT_TRUE(known.count(f));
        // As all ticks are known conditions, a list longer than four would have to contain one of
        // them twice.
        ASSERT_LE(tool.m_apFilterConditionsI.size(), known.size());
    }
}

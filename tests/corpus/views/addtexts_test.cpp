// Adding corpus texts without windows: clipboard file names, the offered types, the dropped
// folder walk, and what a language or encoding choice changes.
#include "corpus/views/addtexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "Shared/corpus/text.h"
#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"

namespace fs = std::filesystem;

TEST(AddTexts, PasteFileTakesTheFirstFreeNumber)
{
    const std::wstring base = L"/docs/Paste_2024-05-01";
    const struct
    {
        std::set<std::wstring> existing;
        std::wstring path, name;
    } cases[] = {
        {{}, base + L".txt", L"Paste_2024-05-01"},
        {{base + L".txt"}, base + L" [2].txt", L"Paste_2024-05-01 [2]"},
        {{base + L".txt", base + L" [2].txt", base + L" [3].txt"}, base + L" [4].txt", L"Paste_2024-05-01 [4]"},
        // A gap is taken: only the plain name counts as the start of the series.
        {{base + L".txt", base + L" [3].txt"}, base + L" [2].txt", L"Paste_2024-05-01 [2]"},
    };
    for (const auto& c : cases) {
        const zsPasteFile f = zProposePasteFile(L"/docs", 2024, 5, 1, [&](const std::wstring& p) { return c.existing.count(p) > 0; });
        EXPECT_EQ(f.sPath, c.path) << c.existing.size();
        EXPECT_EQ(f.sName, c.name) << c.existing.size();
    }
}

TEST(AddTexts, PasteFileLooksAtTheDiskByDefault)
{
    TempFolder dir;
    const std::wstring folder = dir.Path().wstring();
    std::ofstream(dir.Path() / "Paste_2026-12-09.txt") << "x";
    fs::create_directory(dir.Path() / "Paste_2026-12-09 [2].txt");  // a folder of that name blocks it too
    const zsPasteFile f = zProposePasteFile(folder, 2026, 12, 9);
    EXPECT_EQ(f.sPath, (dir.Path() / "Paste_2026-12-09 [3].txt").wstring());
    EXPECT_EQ(f.sName, L"Paste_2026-12-09 [3]");
}

TEST(AddTexts, OfferedTypesKeepTheirPatternsApartFromTheirLabels)
{
    const auto& folderTypes = zFolderImportFileTypes();
    ASSERT_EQ(folderTypes.size(), 20u);
    EXPECT_EQ(folderTypes[0].sPatterns, L"*.txt");
    EXPECT_EQ(folderTypes[1].sPatterns, L"*.html;*.htm");
    EXPECT_EQ(folderTypes.back().sPatterns, L"*.*");
    // The combined text type: thirteen patterns, none twice.
    const auto combined = zSplitFilePatterns(folderTypes[4].sPatterns);
    EXPECT_EQ(combined.size(), 13u);
    EXPECT_EQ(std::set<std::wstring>(combined.begin(), combined.end()).size(), combined.size());
    // A translated label holding brackets shows its text but never changes what is matched.
    const std::wstring shown = zFileTypeEntry(L"Textes (bruts)", folderTypes[1]);
    EXPECT_EQ(shown, L"Textes (bruts) (*.html;*.htm)");
    EXPECT_EQ(zSplitFilePatterns(folderTypes[1].sPatterns), (std::vector<std::wstring>{L"*.html", L"*.htm"}));

    const auto& fileTypes = zAddFileFileTypes();
    ASSERT_EQ(fileTypes.size(), 20u);
    EXPECT_EQ(zSplitFilePatterns(fileTypes[0].sPatterns).size(), 13u);
    EXPECT_EQ(fileTypes.back().sPatterns, L"*.*");

    // Every label that is a catalogue key has an English text.
    std::ifstream catalogue(fs::path(ZD_SOURCE_DIR) / "data/Catalogs/English.lang");
    std::set<std::string> keys;
    for (std::string line; std::getline(catalogue, line);)
        keys.insert(line.substr(0, line.find('\t')));
    for (const auto* list : {&folderTypes, &fileTypes})
        for (const auto& type : *list)
            if (type.bCatalogueKey)
                EXPECT_TRUE(keys.count(zToUTF8(type.sLabel))) << zToUTF8(type.sLabel);
}

TEST(AddTexts, SplitPatternsDropsEmptyPieces)
{
    const struct
    {
        std::wstring in;
        std::vector<std::wstring> out;
    } cases[] = {
        {L"", {}},
        {L"*.txt", {L"*.txt"}},
        {L"*.txt;;*.pos;", {L"*.txt", L"*.pos"}},
        {L";*.a", {L"*.a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zSplitFilePatterns(c.in), c.out) << zToUTF8(c.in);
}

namespace {

std::vector<std::string> FindFiles(const fs::path& root)
{
    // find does not follow links: regular files and links to files, as the walk should list them.
    const std::string command = "find '" + root.string() + "' \\( -type f -o \\( -type l -xtype f \\) \\) -print";
    std::vector<std::string> out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[4096];
        while (fgets(line, sizeof line, pipe)) {
            std::string s(line);
            if (!s.empty() && s.back() == '\n')
                s.pop_back();
            out.push_back(s);
        }
        pclose(pipe);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void Put(const fs::path& p, const char* text = "text\n")
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

} // namespace

TEST(AddTexts, DroppedFolderListsEachRealFileOnceOwnFilesFirst)
{
    TempFolder dir;
    const fs::path root = dir.Path() / "drop";
    Put(root / "b.txt");
    Put(root / "a.txt");
    Put(root / "sub" / "z.txt");
    Put(root / "sub" / "deeper" / "y.txt");
    Put(root / "another" / "x.txt");
    // fortune files as packaged: the text without extension and its ".u8" link beside it.
    Put(root / "fortunes-de" / "anekdoten");
    fs::create_symlink("anekdoten", root / "fortunes-de" / "anekdoten.u8");
    // A link loop back to the top, a link to a folder outside, a dangling link.
    fs::create_directory_symlink("..", root / "sub" / "loop");
    Put(dir.Path() / "outside" / "o.txt");
    fs::create_directory_symlink(dir.Path() / "outside", root / "outer");
    fs::create_symlink(dir.Path() / "nowhere", root / "dangling");

    std::vector<std::wstring> files;
    zBuildFileList(root.wstring(), files);

    std::vector<std::string> listed;
    for (const auto& f : files)
        listed.push_back(zToUTF8(f));
    std::vector<std::string> sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, FindFiles(root));
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size());

    const std::string r = root.string();
    const std::vector<std::string> order = {
        r + "/a.txt", r + "/b.txt",
        r + "/another/x.txt",
        r + "/fortunes-de/anekdoten", r + "/fortunes-de/anekdoten.u8",
        r + "/sub/z.txt", r + "/sub/deeper/y.txt",
    };
    EXPECT_EQ(listed, order);
}

TEST(AddTexts, WalkOfWhatIsNoFolderAddsNothing)
{
    TempFolder dir;
    Put(dir.Path() / "file.txt");
    std::vector<std::wstring> files = {L"kept"};
    zBuildFileList((dir.Path() / "file.txt").wstring(), files);
    zBuildFileList((dir.Path() / "missing").wstring(), files);
    EXPECT_EQ(files, std::vector<std::wstring>{L"kept"});
}

TEST(AddTexts, LanguageChoiceChangesOnlyWhatWasChosen)
{
    using I = zsTextLanguageInfo;
    const auto L = zTEXT_CHANGED_LANGUAGE;
    const auto R = zTEXT_CHANGED_RTL;
    const auto E = zTEXT_CHANGED_ENCODING;
    const struct
    {
        I before;
        std::wstring language, encoding;
        bool applyEncoding;
        I after;
        std::vector<zeTextChange> changes;
    } cases[] = {
        // Nothing chosen: nothing wiped, with or without the encoding command.
        {{L"de", L"utf-8", false}, L"", L"", true, {L"de", L"utf-8", false}, {}},
        {{L"he", L"utf-8", true}, L"", L"", false, {L"he", L"utf-8", true}, {}},
        // Only an encoding chosen: the languages stay, the encoding changes with the flag only.
        {{L"ar", L"utf-8", true}, L"", L"windows-1252", true, {L"ar", L"windows-1252", true}, {E}},
        {{L"ar", L"utf-8", true}, L"", L"windows-1252", false, {L"ar", L"utf-8", true}, {}},
        // Right-to-left languages set the direction, a left-to-right one clears it.
        {{L"", L"utf-8", false}, L"ar", L"", false, {L"ar", L"utf-8", true}, {L, R}},
        {{L"de", L"us-ascii", false}, L"he", L"", true, {L"he", L"us-ascii", true}, {L, R}},
        {{L"fa", L"utf-8", true}, L"en", L"", false, {L"en", L"utf-8", false}, {L, R}},
        // Both chosen with the flag: all three kinds.
        {{L"", L"us-ascii", false}, L"he", L"windows-1255", true, {L"he", L"windows-1255", true}, {L, R, E}},
        // The same values again are no change.
        {{L"ar", L"utf-8", true}, L"ar", L"utf-8", true, {L"ar", L"utf-8", true}, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        I info = c.before;
        EXPECT_EQ(zApplyLanguageChoice(info, c.language, c.encoding, c.applyEncoding), c.changes) << i;
        EXPECT_EQ(info.sLanguage, c.after.sLanguage) << i;
        EXPECT_EQ(info.sEncoding, c.after.sEncoding) << i;
        EXPECT_EQ(info.bRTL, c.after.bRTL) << i;
    }
}

TEST(AddTexts, LanguageChoiceOnTheCorpusSignalsEachChangeAndSkipsRowsWithoutText)
{
    CCorpus corpus(nullptr, 0, L"c");
    ASSERT_TRUE(corpus.AddText(L"/t/one.txt", L"one", L"", false, L"de", L"utf-8"));
    ASSERT_TRUE(corpus.AddText(L"/t/two.txt", L"two", L"", false, L"", L"us-ascii"));
    ASSERT_TRUE(corpus.AddText(L"/t/three.txt", L"three", L"", true, L"ar", L"utf-8"));
    std::vector<std::pair<int, int>> signals;
    corpus.m_SigTextChanged.Connect([&](int row, int kind) { signals.push_back({row, kind}); });
    std::vector<int> touched;
    zApplyLanguageChoice(corpus, {2, 7, 0, -1}, L"ar", L"", true, [&](int row) { touched.push_back(row); });

    EXPECT_EQ(touched, (std::vector<int>{0, 2}));
    EXPECT_EQ(signals, (std::vector<std::pair<int, int>>{{0, zTEXT_CHANGED_LANGUAGE}, {0, zTEXT_CHANGED_RTL}}));
    EXPECT_EQ(corpus.GetText(0)->GetLanguage(), L"ar");
    EXPECT_TRUE(corpus.GetText(0)->GetRTL());
    EXPECT_EQ(corpus.GetText(1)->GetLanguage(), L"");  // not selected
    EXPECT_EQ(corpus.GetText(0)->GetEncoding(), L"utf-8");
}

// The results panel's line commands: the clipboard forms, the web searches, sending and opening
// the lines' files and folders, through recording hooks.
#include "corpus/shell/linecommands.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/text.h"
#include "quendle/base/globals.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

// Each test passes Hooks() to zRunLineCommand and then compares these vectors with what the
// command should have caused, so no real clipboard, browser or editor is touched. The hooks hold a
// pointer to their Recorder, which must stay in place and alive while a command runs.
struct Recorder
{
    std::vector<std::wstring> copied, opened, told, searches;
    std::vector<size_t> sent;
    std::vector<bool> busy;
    // What the editor is made to answer. Empty means that there is nothing to tell the user; other
    // text is expected to reach the tell hook.
    std::wstring sendAnswer;
    zsLineCommandHooks Hooks()
    {
        zsLineCommandHooks h;
        h.copy = [this](const std::wstring& t) { copied.push_back(t); return true; };
        h.open = [this](const std::wstring& p) { opened.push_back(p); return true; };
        h.tell = [this](const std::wstring& t) { told.push_back(t); };
        h.webSearch = [this](const std::wstring& term, zeWebSearchKind kind) {
            // Term and kind are joined into one string, so a search for "Haus " of kind 0 is
            // recorded as "Haus #0".
            searches.push_back(term + L"#" + std::to_wstring(static_cast<int>(kind)));
            return true;
        };
        h.send = [this](const std::vector<zsConcordanceLine>& lines) {
            // Only the number of lines is kept, not their content.
            sent.push_back(lines.size());
            // Read when the hook runs, so a test can change the answer between two commands.
            return sendAnswer;
        };
        h.busy = [this](bool on) { busy.push_back(on); };
        return h;
    }
};

zsConcordanceLine Line(const std::wstring& left, const std::wstring& match, const std::wstring& right,
                       const std::wstring& file = L"/corpus/a/one.txt")
{
    return {left, match, right, file};
}

TEST(LineCommands, ClipboardTexts)
{
    const std::wstring app = g_sAppPath;
    // Relative file names are resolved against this global, so it is fixed for the expected paths:
    // "texts/../texts/one.txt" becomes /opt/zd/texts/one.txt.
    g_sAppPath = L"/opt/zd";
    const std::vector<zsConcordanceLine> two = {Line(L"The ", L"house", L" stood. Then", L"/corpus/b/two.txt"),
                                                Line(L"A ", L"home", L" burns.", L"texts/../texts/one.txt")};
    // Command 0 joins whole lines with CRLF and puts none at the end; 1 sets tabs around the match
    // and ends the last line with CRLF too. 2 keeps only the sentence around the match, so " Then"
    // is dropped. 5 trims and lowercases the matches, skips blank ones, and gives each word once,
    // sorted. 12 lists a file for each line, repeats included, while 13 names each folder once.
    const struct
    {
        unsigned command;
        std::vector<zsConcordanceLine> lines;
        std::wstring text;
    } cases[] = {
        {0, two, L"The house stood. Then\r\nA home burns."},
        {1, two, L"The \thouse\t stood. Then\r\nA \thome\t burns.\r\n"},
        {2, two, L"The house stood.\r\nA home burns."},
        {5, {Line(L"", L" House", L""), Line(L"", L"house ", L""), Line(L"", L"HOUSE", L"")}, L"house"},
        {5, {Line(L"", L"b", L""), Line(L"", L"a", L""), Line(L"", L"  ", L"")}, L"a\r\nb"},
        // U+1F334 is two UTF-16 units from U+D83C: it sorts before U+FB01.
        {5, {Line(L"", L"\uFB01", L""), Line(L"", std::wstring(1, wchar_t(0x1F334)), L"")},
         std::wstring(1, wchar_t(0x1F334)) + L"\r\n\uFB01"},
        {12, {two[0], two[1], two[0]}, L"/corpus/b/two.txt\r\n/opt/zd/texts/one.txt\r\n/corpus/b/two.txt"},
        {13, {two[0], two[1], two[0]}, L"/corpus/b\r\n/opt/zd/texts"},
        {3, {}, L"<zdCorpus></zdCorpus>"},
    };
    for (const auto& k : cases) {
        Recorder r;
        zRunLineCommand(k.command, k.lines, nullptr, r.Hooks());
        ASSERT_EQ(r.copied.size(), 1u) << k.command;
        EXPECT_EQ(r.copied[0], k.text) << k.command;
    }
    // An empty selection copies an empty text.
    for (unsigned command : {0u, 1u, 2u, 5u, 12u, 13u}) {
        Recorder r;
        zRunLineCommand(command, {}, nullptr, r.Hooks());
        EXPECT_EQ(r.copied, std::vector<std::wstring>{L""}) << command;
    }
    g_sAppPath = app;
}

TEST(LineCommands, CopyExampleSentenceFindsTheLinesText)
{
    CCorpus corpus(nullptr, 0, L"Corpus", true);
    CText* text = corpus.AddText(L"/corpus/b/Novel.txt", L"Novel", L"", false, L"en");
    Recorder r;
    // The file name is read back from the text, so the line matches in whatever form the corpus
    // stored it. The sentence is cut on both sides: "x. " goes from the left and " Then" from the
    // right, and the source shows "Novel" instead of the path.
    zRunLineCommand(3, {Line(L"x. The ", L"house", L" stood. Then", text->GetFilename())}, &corpus, r.Hooks());
    EXPECT_EQ(r.copied, std::vector<std::wstring>{
                            L"<zdCorpus><sentence>The house stood.<source>Novel</source></sentence></zdCorpus>"});
}

// Commands 6 to 9 map to search kinds 0 to 3 by subtracting 6. Only the first line counts, and its
// match is passed on untrimmed, unlike in command 5. Without lines no search is started.
TEST(LineCommands, WebSearchesLookForTheFirstLinesMatch)
{
    const std::vector<zsConcordanceLine> lines = {Line(L"", L"Haus ", L""), Line(L"", L"Hof", L"")};
    for (unsigned command = 6; command <= 9; ++command) {
        Recorder r;
        zRunLineCommand(command, lines, nullptr, r.Hooks());
        EXPECT_EQ(r.searches, std::vector<std::wstring>{L"Haus #" + std::to_wstring(command - 6)});
        Recorder none;
        zRunLineCommand(command, {}, nullptr, none.Hooks());
        EXPECT_TRUE(none.searches.empty());
    }
    // Pins the end of that range: command 9 gives 9 - 6 = 3, so reordering the enum would change
    // what the menu items search.
    EXPECT_EQ(static_cast<int>(zeWebSearchKind::BingImage), 3);
}

TEST(LineCommands, SendingTellsWhatTheEditorSaid)
{
    Recorder r;
    zRunLineCommand(4, {Line(L"", L"a", L""), Line(L"", L"b", L"")}, nullptr, r.Hooks());
    EXPECT_EQ(r.sent, std::vector<size_t>{2});
    EXPECT_TRUE(r.told.empty());
    r.sendAnswer = L"Zedra did not take the examples: Invalid token";
    // An empty selection is still sent, as a count of 0, and the refusal is passed on word for
    // word.
    zRunLineCommand(4, {}, nullptr, r.Hooks());
    EXPECT_EQ(r.sent, (std::vector<size_t>{2, 0}));
    EXPECT_EQ(r.told, std::vector<std::wstring>{r.sendAnswer});
}

TEST(LineCommands, OpenLocationOpensTheFirstTenFolders)
{
    std::vector<zsConcordanceLine> lines;
    // Twelve folders, two lines each, in descending order: the result must be free of repeats and
    // sorted before it is cut, leaving f01 to f10 and dropping f11 and f12.
    for (int i = 12; i >= 1; --i) {
        wchar_t name[32];
        // The zero padding makes text order equal number order; without it f10 would sort before
        // f2.
        swprintf(name, 32, L"/corpus/f%02d/t.txt", i);
        lines.push_back(Line(L"", L"x", L"", name));
        lines.push_back(Line(L"", L"y", L"", name));
    }
    Recorder r;
    zRunLineCommand(11, lines, nullptr, r.Hooks());
    ASSERT_EQ(r.opened.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"/corpus/f%02d", i + 1);
        EXPECT_EQ(r.opened[i], name);
    }
    // One on and one off for the whole batch, not a pair for each folder.
    EXPECT_EQ(r.busy, (std::vector<bool>{true, false}));
}

TEST(LineCommands, OpenOpensOnlyExistingPlainFilesAndAtMostTwelve)
{
    // The process id keeps test runs at the same time apart, and the removal below clears what an
    // earlier run with the same id may have left.
    const fs::path dir = fs::temp_directory_path() / ("zd-linecmd-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    auto make = [&](const std::string& name) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(dir / name) << "text";
        return zFromUTF8((dir / name).string());
    };
    const std::wstring plain = make("plain.txt");
    const std::wstring program = make("run.sh");
    ::chmod((dir / "run.sh").c_str(), 0755);
    // This file gets no execute permission, unlike run.sh, so it has to be refused for its name.
    const std::wstring launcher = make("app.desktop");
    const std::wstring folder = zFromUTF8((dir / "sub").string());
    const std::wstring missing = zFromUTF8((dir / "missing.txt").string());

    Recorder r;
    // Three lines for one plain file must open it once. The executable, the launcher, the folder
    // and the missing file are refused together in a single message.
    zRunLineCommand(10, {Line(L"", L"a", L"", plain), Line(L"", L"b", L"", plain), Line(L"", L"c", L"", plain),
                         Line(L"", L"d", L"", program), Line(L"", L"e", L"", launcher),
                         Line(L"", L"f", L"", folder), Line(L"", L"g", L"", missing)},
                    nullptr, r.Hooks());
    EXPECT_EQ(r.opened, std::vector<std::wstring>{plain});
    ASSERT_EQ(r.told.size(), 1u);
    for (const std::wstring& refused : {program, launcher, folder, missing})
        EXPECT_NE(r.told[0].find(refused), std::wstring::npos) << zToUTF8(refused);

    // A stored name relative to the program folder opens that file, by its absolute path, and
    // counts once beside the same file stored absolute.
    const std::wstring app = g_sAppPath;
    g_sAppPath = zFromUTF8(dir.string());
    Recorder relative;
    zRunLineCommand(10, {Line(L"", L"a", L"", L"plain.txt"), Line(L"", L"b", L"", plain)}, nullptr, relative.Hooks());
    g_sAppPath = app;
    EXPECT_EQ(relative.opened, std::vector<std::wstring>{plain});
    EXPECT_TRUE(relative.told.empty());

    // Fourteen files: twelve open, in name order, the other two are named in the one message.
    std::vector<zsConcordanceLine> many;
    // Creates na.txt to nn.txt already in name order, so an index in many is also the place in the
    // opening order: nl.txt at 11 is the last to open, and nm.txt and nn.txt are reported.
    for (int i = 0; i < 14; ++i)
        many.push_back(Line(L"", L"x", L"", make("n" + std::string(1, char('a' + i)) + ".txt")));
    Recorder m;
    zRunLineCommand(10, many, nullptr, m.Hooks());
    ASSERT_EQ(m.opened.size(), 12u);
    EXPECT_EQ(m.opened.front(), many.front().sFile);
    EXPECT_EQ(m.opened.back(), many[11].sFile);
    ASSERT_EQ(m.told.size(), 1u);
    EXPECT_NE(m.told[0].find(many[12].sFile), std::wstring::npos);
    EXPECT_NE(m.told[0].find(many[13].sFile), std::wstring::npos);
    fs::remove_all(dir);
}

// 14 is the first number after the last command, 13. One recorder can serve all three calls
// because nothing may be recorded by any of them.
TEST(LineCommands, NumbersOutsideTheMenuDoNothing)
{
    Recorder r;
    for (unsigned command : {14u, 100u, 6450u})
        zRunLineCommand(command, {Line(L"", L"a", L"")}, nullptr, r.Hooks());
    EXPECT_TRUE(r.copied.empty() && r.opened.empty() && r.searches.empty() && r.sent.empty() && r.told.empty());
}

}  // namespace

// The texts list's context commands: a terminal per folder, files named on the clipboard, the
// source addresses copied, and the dispatcher.
#include "corpus/views/configurecommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Shared/corpus/configure.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/text.h"
#include "Shared/text/clipboard.h"
#include "quendle/base/globals.h"
#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"

namespace fs = std::filesystem;

namespace {

// Runs the context commands of the texts list against a real corpus and temporary files, with the
// clipboard, messages, password question and terminal start replaced by hooks that record what was
// asked of them. A test fills the corpus or the fake clipboard, sends a command number with a set
// of rows through DoContextMenuCommand, and compares the corpus or the records. The application
// folder is a global that relative file names are resolved against, so the fixture moves it into
// the temporary folder. The last two tests use the real terminal lookup and the program-wide
// clipboard reader instead.
std::wstring W(const fs::path& p) { return zFromUTF8(p.string()); }

class ConfigureCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The path is shared by the whole test program, so TearDown has to put this value back.
        m_saved = g_sAppPath;
        g_sAppPath = W(m_tmp.Path() / "app");
        fs::create_directories(m_tmp.Path() / "app");
        auto& hooks = m_controller.GetHooks();
        // The result says whether the clipboard holds text, separately from the text itself.
        hooks.readClipboard = [this](std::wstring& text) {
            text = m_clipboard;
            return m_hasText;
        };
        hooks.writeClipboard = [this](const std::wstring& text) {
            m_clipboard = text;
            // Counting the writes tells an untouched clipboard from one written again with the
            // same text.
            ++m_writes;
            return true;
        };
        hooks.tell = [this](const std::wstring& message) { m_told.push_back(message); };
        // Nothing is started; only the program and the folder it would start in are kept.
        hooks.spawn = [this](const std::vector<std::string>& argv, const std::string& folder) {
            m_spawned.push_back({argv.empty() ? std::string() : argv[0], folder});
            return true;
        };
        hooks.findTerminal = [this] { return m_terminal; };
        // The controller works on the fixture's own corpus, which is declared before it and
        // therefore destroyed after it.
        m_controller.SetCorpus(&m_corpus);
    }
    void TearDown() override { g_sAppPath = m_saved; }

    // The name may contain folders, which are created first; binary mode writes the bytes exactly
    // as given.
    fs::path Write(const std::string& name, const std::string& bytes = "words")
    {
        const auto p = m_tmp.Path() / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::vector<std::wstring> Stored() const
    {
        std::vector<std::wstring> out;
        // Names may be held relative to the application folder, so they are made full before the
        // tests compare them.
        for (size_t i = 0; i < m_corpus.GetNumTexts(); ++i)
            out.push_back(zGetFullPathFromAppPath(m_corpus.GetText(i)->GetFilename()));
        return out;
    }

    TempFolder m_tmp;
    std::wstring m_saved;
    CCorpus m_corpus{nullptr, 0, L"c"};
    CCorpusConfigureController m_controller;
    std::wstring m_clipboard = L"unchanged";
    bool m_hasText = true;
    int m_writes = 0;
    std::vector<std::wstring> m_told;
    std::vector<std::pair<std::string, std::string>> m_spawned;
    // An empty name stands for no terminal found.
    std::wstring m_terminal = L"/usr/bin/xterm";
};

}  // namespace

TEST_F(ConfigureCommands, CopyURLTakesTheAddressesInRowOrderAndLeavesTheClipboardWithoutAny)
{
    m_corpus.AddText(L"/c/1.txt", L"", L"", false, L"", L"", L"", L"", L"http://one.example/");
    m_corpus.AddText(L"/c/2.txt", L"", L"", false);
    m_corpus.AddText(L"/c/3.txt", L"", L"", false, L"", L"", L"", L"", L"https://three.example/");
    // The set sorts itself, so the rows arrive as 0, 1, 2, 7 however they are written. Row 1 has
    // no address and row 7 no text; both are skipped, without leaving an empty line in the result.
    const std::set<int> rows{2, 1, 0, 7};
    m_controller.DoContextMenuCommand(CCorpusConfigureController::kCopyURL, &rows);
    EXPECT_EQ(m_clipboard, L"http://one.example/\r\nhttps://three.example/");
    const std::set<int> none{1};
    m_controller.DoContextMenuCommand(CCorpusConfigureController::kCopyURL, &none);
    // With no address to copy the clipboard is not written at all, so earlier contents survive.
    EXPECT_EQ(m_writes, 1);
    EXPECT_EQ(m_clipboard, L"http://one.example/\r\nhttps://three.example/");
}

TEST_F(ConfigureCommands, AnUnregisteredNumberDoesNothingAndKeepsTheRows)
{
    m_corpus.AddText(L"/c/1.txt", L"", L"", false, L"", L"", L"", L"", L"http://one.example/");
    const std::set<int> rows{0};
    m_controller.DoContextMenuCommand(CCorpusConfigureController::kCopyURL, &rows);
    const std::set<int> other{5, 6};
    for (int number : {3, -1, 99})
        m_controller.DoContextMenuCommand(number, &other);
    // An unknown number must not replace the selection with rows 5 and 6, since the rows are taken
    // over only for a registered command.
    EXPECT_EQ(m_controller.GetSelectedRows(), rows);
    EXPECT_EQ(m_writes, 1);
    // A registered command without rows empties the selection instead of keeping the old one.
    m_controller.DoContextMenuCommand(CCorpusConfigureController::kCopyURL, nullptr);
    EXPECT_TRUE(m_controller.GetSelectedRows().empty());
}

TEST_F(ConfigureCommands, ClipboardNamesAddEachExistingFileOnce)
{
    const fs::path a = Write("d/a.txt"), b = Write("d/b.txt"), c = Write("d/c.txt"), d = Write("d/d e.txt");
    const fs::path inApp = Write("app/texts/in.txt");
    m_corpus.AddText(W(c), L"", L"", false);  // already there
    // Carriage returns and line feeds separate names in any mixture, and blank lines count for
    // nothing. Of the names, c is already in the corpus, gone.txt does not exist and the second a
    // is a repeat, so a, b, d and the file under the application folder are added, in that order.
    // The space inside "d e.txt" belongs to the name.
    m_clipboard = L"\r\n" + W(a) + L"\n\r" + W(b) + L"\r\n\r\n" + W(c) + L"\n" + W(m_tmp.Path() / "gone.txt") +
                  L"\r" + W(d) + L"\n  \ntexts/in.txt\r\n" + W(a);
    m_controller.DoContextMenuCommand(CCorpusConfigureController::kAddFromClipboard, nullptr);
    EXPECT_EQ(Stored(), (std::vector<std::wstring>{W(c), W(a), W(b), W(d), W(inApp)}));
    EXPECT_TRUE(m_told.empty());

    // A clipboard without text adds nothing.
    m_hasText = false;
    // The file exists and its name is on the clipboard, so only the reader's false result keeps it
    // out.
    m_clipboard = W(Write("d/later.txt"));
    m_controller.DoContextMenuCommand(CCorpusConfigureController::kAddFromClipboard, nullptr);
    EXPECT_EQ(m_corpus.GetNumTexts(), 5u);
}

TEST_F(ConfigureCommands, EncryptedNamesAskThePasswordOnceAndNeedItToFit)
{
    // Two encrypted texts under one password.
    std::vector<fs::path> locked;
    for (const char* name : {"e1.txt", "e2.txt"}) {
        CCorpus source(nullptr, 0, L"s");
        source.AddText(W(Write(std::string("plain/") + name, "secret words")), L"", L"", false);
        ASSERT_TRUE(zEncryptCorpusTexts(source, {0}, L"pw").asErrors.empty());
        // Encrypting leaves a file beside the plain one, with .zecrypt added to the full name.
        locked.push_back(m_tmp.Path() / "plain" / (std::string(name) + ".zecrypt"));
        ASSERT_TRUE(fs::exists(locked.back()));
    }
    const fs::path plain = Write("p.txt");
    struct Case
    {
        const wchar_t* answer;
        size_t added;  // texts in the corpus afterwards
        // An empty answer skips the encrypted files silently, a wrong one skips them with a
        // message, and the plain file is added either way: 1, 1, then 3 texts.
        bool wrongTold;
    } cases[] = {{L"", 1, false}, {L"nope", 1, true}, {L"pw", 3, false}};
    for (const auto& c : cases) {
        // Without this the plain text left from the previous round would satisfy the count on its
        // own.
        m_corpus.Destroy();
        m_told.clear();
        int asked = 0;
        // The hook refers to this round's locals, so it is set anew each time and must not be
        // called after the loop.
        m_controller.GetHooks().askPassword = [&] {
            ++asked;
            return std::wstring(c.answer);
        };
        // The plain file stands between the encrypted ones, so a refused password must not end the
        // list, and one question has to serve both.
        m_clipboard = W(locked[0]) + L"\n" + W(plain) + L"\n" + W(locked[1]);
        m_controller.DoContextMenuCommand(CCorpusConfigureController::kAddFromClipboard, nullptr);
        EXPECT_EQ(asked, 1) << zToUTF8(c.answer);
        EXPECT_EQ(m_corpus.GetNumTexts(), c.added) << zToUTF8(c.answer);
        EXPECT_EQ(!m_told.empty(), c.wrongTold) << zToUTF8(c.answer);
    }
    // After the last round text 0 is the first encrypted file, and it keeps the password it was
    // opened with.
    EXPECT_EQ(m_corpus.GetText(0)->GetPassword(), L"pw");
}

TEST_F(ConfigureCommands, ATerminalStartsOnceInEachFolderInRowOrder)
{
    const std::wstring app = g_sAppPath;
    // Rows 0 and 2 share /c/b, so it gets one terminal, ahead of /c/a because it comes first in
    // the rows, not in the alphabet. The relative name leads to a folder under the application
    // folder, and row 9 has no text.
    for (const wchar_t* name : {L"/c/b/1.txt", L"/c/a/2.txt", L"/c/b/3.txt", L"rel/4.txt"})
        m_corpus.AddText(name, L"", L"", false);
    const fs::path before = fs::current_path();
    const std::set<int> rows{0, 1, 2, 3, 9};
    m_controller.DoContextMenuCommand(CCorpusConfigureController::kCommandPrompt, &rows);
    EXPECT_EQ(m_spawned, (std::vector<std::pair<std::string, std::string>>{
                             {"/usr/bin/xterm", "/c/b"}, {"/usr/bin/xterm", "/c/a"}, {"/usr/bin/xterm", zToUTF8(app) + "/rel"}}));
    // The working directory belongs to the whole process, so the folder is handed to the new
    // program instead of being changed here.
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_TRUE(m_told.empty());

    m_spawned.clear();
    m_terminal.clear();
    m_controller.DoContextMenuCommand(CCorpusConfigureController::kCommandPrompt, &rows);
    EXPECT_TRUE(m_spawned.empty());
    // Three folders are waiting, but the missing terminal is reported once.
    EXPECT_EQ(m_told, std::vector<std::wstring>{L"No terminal program found"});
}

TEST(ConfigureCommandsTerminal, TheDesktopsTerminalComesBeforeXterm)
{
    TempFolder tmp;
    ScopedEnv env;
    struct Case
    {
        std::vector<const char*> programs;
        const char* found;
    } cases[] = {{{"xterm", "x-terminal-emulator"}, "x-terminal-emulator"}, {{"xterm"}, "xterm"}, {{}, ""}};
    int n = 0;
    for (const auto& c : cases) {
        // Each case has its own folder, so programs from an earlier case cannot be found.
        const fs::path bin = tmp.Path() / std::to_string(n++);
        fs::create_directories(bin);
        for (const char* p : c.programs) {
            std::ofstream(bin / p) << "#!/bin/sh\n";
            // A newly written file is not executable; this makes it count as a program.
            fs::permissions(bin / p, fs::perms::owner_all);
        }
        // PATH holds only this folder, so terminals installed on the machine do not affect the
        // result.
        env.Set("PATH", bin.string());
        const std::wstring found = zFindTerminalProgram();
        EXPECT_EQ(found, *c.found ? W(bin / c.found) : std::wstring()) << c.found;
    }
}

TEST(ConfigureCommandsClipboard, NamesAreReadThroughTheProgramsClipboardReader)
{
    TempFolder tmp;
    const fs::path a = tmp.Path() / "a.txt";
    std::ofstream(a) << "words";
    CCorpus corpus(nullptr, 0, L"c");
    CCorpusConfigureController controller;  // its own hooks: no reader given
    controller.SetCorpus(&corpus);
    std::wstring clipboard = W(a) + L"\n";
    // The reader refers to the local string, so clearing that string later is seen without setting
    // the reader again.
    zSetClipboardReader([&] { return clipboard; });
    controller.DoContextMenuCommand(CCorpusConfigureController::kAddFromClipboard, nullptr);
    ASSERT_EQ(corpus.GetNumTexts(), 1u);
    EXPECT_EQ(corpus.GetText(0)->GetFilename(), W(a));
    // An empty clipboard adds nothing.
    clipboard.clear();
    controller.DoContextMenuCommand(CCorpusConfigureController::kAddFromClipboard, nullptr);
    EXPECT_EQ(corpus.GetNumTexts(), 1u);
    // The reader outlives this test unless it is removed, and it would then refer to a string that
    // is gone.
    zSetClipboardReader(nullptr);
}

// The corpus controller: its corpus, the command numbers it acts on and the character tool.
#include "corpus/shell/controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/text.h"
#include "corpus/shell/linkedmode.h"
#include "quendle/base/log.h"
#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/utf.h"
#include "tests/Shared/http/support/loopback.h"

#include <rapidjson/document.h>

namespace {

// Records what the controller asked of its windows. The callbacks hold a reference to it, so it
// has to be declared before the controller and outlive it.
struct Seen
{
    std::vector<std::wstring> notAvailable;
    std::vector<std::wstring> tools;  // "<w>x<h>:<characters>"
    int closes = 0;
};

// Fills in just these four callbacks; a test that needs chooseOutputFile, openFile or saveFailed
// sets them on the result before handing it to InitView.
zsControllerWindows Windows(Seen& seen, int frameWidth)
{
    zsControllerWindows w;
    w.notAvailable = [&seen](const std::wstring& c) { seen.notAvailable.push_back(c); };
    w.frameWidth = [frameWidth] { return frameWidth; };
    w.showCharacterTool = [&seen](int width, int height, const std::wstring& chars) {
        seen.tools.push_back(std::to_wstring(width) + L"x" + std::to_wstring(height) + L":" + chars);
    };
    w.closeCharacterTool = [&seen] { ++seen.closes; };
    return w;
}

// The corpus exists from InitModel to DoneModel; outside that span the getter gives null, and
// callers have to expect it.
TEST(CorpusController, MakesTheCorpusWithoutCacheEviction)
{
    CController c;
    EXPECT_EQ(c.GetCurrentCorpus(), nullptr);
    c.InitModel();
    ASSERT_NE(c.GetCurrentCorpus(), nullptr);
    EXPECT_EQ(c.GetCurrentCorpus()->GetName(), L"Corpus");
    EXPECT_EQ(c.GetCurrentCorpus()->GetMaxCachedResults(), 0);
    c.DoneModel();
    EXPECT_EQ(c.GetCurrentCorpus(), nullptr);
}

TEST(CorpusController, TheWebSearchInterfaceLivesWithTheController)
{
    // The registry is shared by the whole process, so this also fails if an earlier test has left
    // a controller alive.
    EXPECT_EQ(zcInterfaceRegistry::FindNamedInterface("websearch"), nullptr);
    {
        CController c;
        EXPECT_NE(zcInterfaceRegistry::FindNamedInterface("websearch"), nullptr);
        // A refused engine opens nothing and still answers the call.
        EXPECT_TRUE(zcInterfaceRegistry::ICallMethodInNamedInterface("websearch", "../evil", {L"x"}));
    }
    EXPECT_EQ(zcInterfaceRegistry::FindNamedInterface("websearch"), nullptr);
}

// The view comes before the model, so that command 16 can be tried first without a corpus and then
// with an empty one; neither may reach the file question.
TEST(CorpusController, OnlyItsOwnCommandNumbersActAndOnlyOnTexts)
{
    Seen seen;
    std::vector<std::wstring> asked;
    zsControllerWindows w = Windows(seen, 1000);
    // An empty answer counts as a cancel, so the test learns which name was suggested without any
    // file being written.
    w.chooseOutputFile = [&asked](const std::wstring& name) {
        asked.push_back(name);
        return std::wstring();
    };
    CController c;
    c.InitView(std::move(w));
    c.DoCommand(16);  // no corpus
    c.InitModel();
    c.DoCommand(16);  // no texts
    EXPECT_TRUE(asked.empty());
    // The path does not exist. The corpus still counts as having a text, which gets the commands
    // past the check for an empty corpus.
    c.GetCurrentCorpus()->AddText(L"/nonexistent/a.txt", L"a", L"", false);
    c.DoCommand(13);
    c.DoCommand(20);
    c.DoTextsCommand(19, {});
    EXPECT_TRUE(asked.empty());
    c.DoCommand(14);  // the list is counted first: a missing file gives none, so nothing is asked
    c.DoCommand(15);
    c.DoCommand(17);
    // In the order of the commands: 15 suggests the first name and 17 the second. 14 asked
    // nothing.
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"zdCorpus Character NGrams [2].txt", L"zdCorpus word NGrams [3].txt"}));
    EXPECT_TRUE(seen.notAvailable.empty());
    EXPECT_TRUE(seen.tools.empty());
}

// A file that is missing or cannot be opened gives an empty string, so the comparison fails with
// the expected text in the message.
std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The exports write the counted lists where the user says, and open them; a cancel writes
// nothing; a failed write is told.
TEST(CorpusController, ExportsWriteTheirListsAndOpenThem)
{
    TempFolder tmp;
    const auto text = tmp.Path() / "t.txt";
    // Two lines, the second with two Hebrew letters and U+1D11E, a character that takes four bytes
    // in UTF-8, so the lists are tried on more than ASCII.
    std::ofstream(text, std::ios::binary) << "the cat saw the cat\n\xD7\xA9\xD7\x9C\xF0\x9D\x84\x9E\n";
    Seen seen;
    std::wstring answer;
    std::vector<std::wstring> asked, opened, failed;
    zsControllerWindows w = Windows(seen, 1000);
    // answer is read through a reference at the moment of asking, so the test steers each command
    // by changing it beforehand.
    w.chooseOutputFile = [&](const std::wstring& name) {
        asked.push_back(name);
        return answer;
    };
    w.openFile = [&](const std::wstring& p) { opened.push_back(p); };
    w.saveFailed = [&](const std::wstring& p) { failed.push_back(p); };
    CController c;
    c.InitModel();
    c.InitView(std::move(w));
    CText* t = c.GetCurrentCorpus()->AddText(zFromUTF8(text.string()), L"t", L"", false, L"", L"utf-8");
    ASSERT_NE(t, nullptr);

    struct Case
    {
        unsigned command;
        std::string expected;
    };
    // Rows go by falling count, then by text. The words are the, cat, saw, the, cat and the Hebrew
    // one: word pairs run across the line break, and six words give two runs of five for command
    // 19. Letter pairs stay within a word, and U+1D11E is counted as a character but belongs to no
    // word.
    const Case cases[] = {
        {16, "the cat,2\ncat saw,1\ncat \xD7\xA9\xD7\x9C,1\nsaw the,1\n"},
        {19, "cat saw the cat \xD7\xA9\xD7\x9C,1\nthe cat saw the cat,1\n"},
        {15, "at,2\nca,2\nhe,2\nth,2\naw,1\nsa,1\n\xD7\xA9\xD7\x9C,1\n"},
        {14, " ,4\nt,4\na,3\n\n,2\nc,2\ne,2\nh,2\ns,1\nw,1\n\xD7\x9C,1\n\xD7\xA9,1\n\xF0\x9D\x84\x9E,1\n"},
    };
    for (const Case& k : cases) {
        // Each command gets a file of its own, so that a list left by the command before cannot
        // pass for its result.
        const auto out = tmp.Path() / ("out" + std::to_string(k.command) + ".txt");
        answer = zFromUTF8(out.string());
        c.DoCommand(k.command);
        EXPECT_EQ(ReadFile(out), k.expected) << k.command;
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back(), answer);
    }
    EXPECT_EQ(asked.back(), L"zdCorpus Character List.txt");

    answer.clear();  // cancelled
    opened.clear();
    c.DoCommand(18);
    EXPECT_TRUE(opened.empty());

    // The folder is missing, so the file cannot be created. The path must then reach saveFailed
    // and not openFile.
    answer = zFromUTF8((tmp.Path() / "no such folder" / "out.txt").string());
    c.DoCommand(16);
    EXPECT_EQ(failed, std::vector<std::wstring>{answer});
    EXPECT_TRUE(opened.empty());

    // The characters of chosen texts go to the character tool in code-unit order.
    c.DoTextsCommand(20, {t});
    ASSERT_EQ(seen.tools.size(), 1u);
    // The line break and the space come first and U+1D11E last. The characters arrive as one
    // string without counts, and the size is the one for a frame 1000 wide.
    EXPECT_EQ(seen.tools[0], L"760x545:\n acehstw\u05DC\u05E9\U0001D11E");
}

// A frame 1000 wide gives a tool of 760x545, and one of 150 gives 260x220, so the height changes
// along with the width. The second InitView replaces the first without a DoneView, and the tool is
// closed once in total.
TEST(CorpusController, CharacterToolFromTheFrameWidthAndOnlyWithAFrame)
{
    Seen seen;
    CController c;
    c.OpenCharacterTool(L"ab");  // no frame yet: nothing opens
    EXPECT_TRUE(seen.tools.empty());
    c.InitView(Windows(seen, 1000));
    c.OpenCharacterTool(L"ab");
    c.InitView(Windows(seen, 150));
    c.OpenCharacterTool(L"");
    EXPECT_EQ(seen.tools, (std::vector<std::wstring>{L"760x545:ab", L"260x220:"}));
    c.DoneView();
    EXPECT_EQ(seen.closes, 1);
    // DoneView has dropped the callbacks, so this opens nothing and the list keeps its two
    // entries.
    c.OpenCharacterTool(L"c");
    EXPECT_EQ(seen.tools.size(), 2u);
}

TEST(CorpusController, SendingLinesGoesOnlyToTheLinkedEditor)
{
    std::vector<std::wstring> warnings;
    zSetVisibleWarningHandler([&](const std::wstring& w) { warnings.push_back(w); });
    std::vector<TestRequest> seen;
    // Plays the editor on a local port: it keeps each request for the checks below and answers
    // with a result, so the sending can finish.
    LoopbackServer editor([&](const TestRequest& r) {
        seen.push_back(r);
        TestResponse out;
        out.body = "{\"result\":\"\",\"id\":\"unused\"}";
        return out;
    });
    CController c;
    c.InitModel();
    CText* text = c.GetCurrentCorpus()->AddText(L"/corpus/Novel.txt", L"Novel", L"", false, L"en");
    // Text before the hit, the hit, text after it, and the file. Joined they read "x. The house
    // stood. Then", from which the sentence around the hit, "The house stood.", is to be cut. The
    // file name leads back to the text, whose name Novel becomes the source.
    const std::vector<zsConcordanceLine> lines = {{L"x. The ", L"house", L" stood. Then", text->GetFilename()}};

    // Not started from the editor: nothing is sent, and the user is told.
    c.DoSearchResultCommand(4, lines);
    EXPECT_EQ(warnings, std::vector<std::wstring>{kLinkedModeOffText});
    EXPECT_TRUE(seen.empty());

    // Linked: the sentence and its source go to the checked address with the launch's token.
    warnings.clear();
    zSetLinkedModeClient(std::make_unique<zcLinkedModeClient>(zsLinkedAddress{L"127.0.0.1", editor.Port()}, L"tok"));
    c.DoSearchResultCommand(4, lines);
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(seen.size(), 1u);
    rapidjson::Document body;
    body.Parse(seen[0].body.c_str());
    // Checked first because rapidjson asserts when a member that is not there is read with [].
    ASSERT_TRUE(body.IsObject() && body.HasMember("token") && body.HasMember("CorpusLineXML"));
    EXPECT_STREQ(body["token"].GetString(), "tok");
    EXPECT_EQ(zFromUTF8(body["CorpusLineXML"].GetString()),
              L"<zdCorpus><sentence>The house stood.<source>Novel</source></sentence></zdCorpus>");
    EXPECT_NE(zcInterfaceRegistry::FindNamedInterface("TmpWasFrm"), nullptr);
    // The client and the handler are global. Both are reset, so that later tests start unlinked
    // and no warning is written to a vector that is gone.
    zSetLinkedModeClient(nullptr);
    zSetVisibleWarningHandler(nullptr);
}

}  // namespace

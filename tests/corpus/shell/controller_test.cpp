// The corpus controller: its corpus, the command numbers it acts on and the character tool.
#include "corpus/shell/controller.h"

#include <gtest/gtest.h>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/text.h"
#include "corpus/shell/linkedmode.h"
#include "quendle/base/log.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/utf.h"
#include "tests/Shared/http/support/loopback.h"

#include <rapidjson/document.h>

namespace {

struct Seen
{
    std::vector<std::wstring> notAvailable;
    std::vector<std::wstring> tools;  // "<w>x<h>:<characters>"
    int closes = 0;
};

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
    EXPECT_EQ(zcInterfaceRegistry::FindNamedInterface("websearch"), nullptr);
    {
        CController c;
        EXPECT_NE(zcInterfaceRegistry::FindNamedInterface("websearch"), nullptr);
        // A refused engine opens nothing and still answers the call.
        EXPECT_TRUE(zcInterfaceRegistry::ICallMethodInNamedInterface("websearch", "../evil", {L"x"}));
    }
    EXPECT_EQ(zcInterfaceRegistry::FindNamedInterface("websearch"), nullptr);
}

TEST(CorpusController, OnlyItsOwnCommandNumbersAct)
{
    Seen seen;
    CController c;
    c.InitView(Windows(seen, 1000));
    c.DoCommand(13);
    c.DoCommand(20);
    c.DoTextsCommand(19, {});
    EXPECT_TRUE(seen.notAvailable.empty());
    c.DoCommand(14);
    c.DoCommand(15);
    c.DoCommand(19);
    c.DoTextsCommand(20, {});
    EXPECT_EQ(seen.notAvailable, (std::vector<std::wstring>{L"Save character list", L"Export character bigrams",
                                                            L"Export word N-grams: 5",
                                                            L"Characters of the selected texts"}));
    EXPECT_TRUE(seen.tools.empty());
}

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
    c.OpenCharacterTool(L"c");
    EXPECT_EQ(seen.tools.size(), 2u);
}

TEST(CorpusController, SendingLinesGoesOnlyToTheLinkedEditor)
{
    std::vector<std::wstring> warnings;
    zSetVisibleWarningHandler([&](const std::wstring& w) { warnings.push_back(w); });
    std::vector<TestRequest> seen;
    LoopbackServer editor([&](const TestRequest& r) {
        seen.push_back(r);
        TestResponse out;
        out.body = "{\"result\":\"\",\"id\":\"unused\"}";
        return out;
    });
    CController c;
    c.InitModel();
    CText* text = c.GetCurrentCorpus()->AddText(L"/corpus/Novel.txt", L"Novel", L"", false, L"en");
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
    ASSERT_TRUE(body.IsObject() && body.HasMember("token") && body.HasMember("CorpusLineXML"));
    EXPECT_STREQ(body["token"].GetString(), "tok");
    EXPECT_EQ(zFromUTF8(body["CorpusLineXML"].GetString()),
              L"<zdCorpus><sentence>The house stood.<source>Novel</source></sentence></zdCorpus>");
    EXPECT_NE(zcInterfaceRegistry::FindNamedInterface("TmpWasFrm"), nullptr);
    zSetLinkedModeClient(nullptr);
    zSetVisibleWarningHandler(nullptr);
}

}  // namespace

// The linked-mode connection with the editor: the call body, the replies it reads, the poll and
// sending sentences, against a loopback server standing in for the editor's linked-mode server.
#include "corpus/shell/linkedmode.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <future>
#include <memory>

#include "corpus/base/corpussignals.h"
#include "Shared/http/http.h"
#include "quendle/base/log.h"
#include "quendle/text/utf.h"
#include "tests/Shared/http/support/loopback.h"

namespace {

// Checks the client side of linked mode from the pure functions up to real calls. First come the
// URL, the call body, the reading of replies and the splitting of sentences into calls, none of
// which needs a server. Then a client polls a loopback server or a closed port, while the fixture
// records the searches and warnings that result. The last tests send sentences and a new entry,
// with the server's handler checking or recording what arrives.
std::string Json(const char* text)
{
    return text;
}

TEST(LinkedMode, CallsCarryTheTokenAndTextValuesInTheBody)
{
    zsLinkedAddress a{L"127.0.0.1", 4100};
    // The %7B%7D at the end is an empty JSON object, percent-encoded. The values travel in the
    // body instead, so the token does not show up in the URL.
    EXPECT_EQ(zLinkedModeURL(a, "FetchClientCommand"), "http://127.0.0.1:4100/jsonrpc/FetchClientCommand/%7B%7D");
    EXPECT_EQ(zLinkedModeBody(L"t", {}), "{\"token\":\"t\"}");
    // The values follow the token in the order given, and a flag such as NoDialog goes as the text
    // "true", not as a JSON boolean.
    EXPECT_EQ(zLinkedModeBody(L"t", {{"Value", L"a\"b\nc"}, {"NoDialog", L"true"}}),
              "{\"token\":\"t\",\"Value\":\"a\\\"b\\nc\",\"NoDialog\":\"true\"}");
}

TEST(LinkedMode, PollRepliesAreRead)
{
    const struct
    {
        std::string reply;
        zeLinkedPoll poll;
        const wchar_t *command, *parameter;
    } cases[] = {
        {Json("{\"result\":{\"Command\":\"search\",\"Parameter\":\"house\"},\"id\":\"unused\"}"), zeLinkedPoll::Command,
         L"search", L"house"},
        {Json("{\"result\":{\"Command\":\"search\",\"Parameter\":\"\"}}"), zeLinkedPoll::Command, L"search", L""},
        {Json("{\"result\":{\"Command\":\"\",\"Parameter\":\"\"}}"), zeLinkedPoll::Nothing, L"", L""},
        {Json("{\"result\":{\"Command\":\"other\"}}"), zeLinkedPoll::Command, L"other", L""},
        {Json("{}"), zeLinkedPoll::Nothing, L"", L""},
        {Json("{\"result\":\"\",\"error\":{\"ErrorInfo\":\"Invalid token\"}}"), zeLinkedPoll::Nothing, L"", L""},
        {Json("not json"), zeLinkedPoll::Nothing, L"", L""},
        {"", zeLinkedPoll::NoAnswer, L"", L""},
    };
    // Both outputs start as "stale", so the empty strings expected for Nothing and NoAnswer prove
    // that the reader clears them instead of leaving an earlier command behind. An unreadable or
    // refusing reply still counts as Nothing; NoAnswer is kept for the empty reply.
    for (const auto& k : cases) {
        std::wstring command = L"stale", parameter = L"stale";
        EXPECT_EQ(zReadLinkedPollReply(k.reply, command, parameter), k.poll) << k.reply;
        EXPECT_EQ(command, k.command) << k.reply;
        EXPECT_EQ(parameter, k.parameter) << k.reply;
    }
}

TEST(LinkedMode, CallRepliesSayWhyTheEditorRefused)
{
    const struct
    {
        std::string reply;
        bool taken;
        const wchar_t* reason;
    } cases[] = {
        {"{\"result\":\"\",\"id\":\"unused\"}", true, L""},
        {"{\"result\":\"\",\"error\":{\"ErrorInfo\":\"CorpusLineXML is too long\"},\"id\":\"unused\"}", false,
         L"CorpusLineXML is too long"},
        {"{\"result\":\"\",\"error\":{}}", false, L"it reported an error"},
        {"<html>", false, L"its answer could not be read"},
        {"", false, L"Zedra did not answer"},
    };
    // An error object means refusal even when a result stands beside it. Its ErrorInfo becomes the
    // reason, and an error without that text gets a general one. For a call that was taken the
    // reason stays empty.
    for (const auto& k : cases) {
        std::wstring reason;
        EXPECT_EQ(zReadLinkedCallReply(k.reply, reason), k.taken) << k.reply;
        EXPECT_EQ(reason, k.reason) << k.reply;
    }
}

TEST(LinkedMode, SentencesAreSplitWithinTheEditorsLimits)
{
    // By default a call holds 200 sentences at most, so 450 go as 200, 200 and 50.
    std::vector<zsCorpusSentence> many(450, {L"A sentence.", L"src"});
    auto calls = zSplitSentencesForEditor(many);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].size(), 200u);
    EXPECT_EQ(calls[1].size(), 200u);
    EXPECT_EQ(calls[2].size(), 50u);

    // By size: each call's text stays within the limit and nothing is lost or reordered.
    std::vector<zsCorpusSentence> big;
    // The letters change from one sentence to the next, so a swap of neighbours would be noticed.
    // Five of these sentences have 5 * 1001 = 5005 characters even before escaping and markup,
    // which is over the limit of 5000. A call can therefore hold four at most, and 30 sentences
    // need at least eight calls.
    for (int i = 0; i < 30; ++i)
        big.push_back({std::wstring(1000, L'a' + i % 26) + L"&", L""});
    calls = zSplitSentencesForEditor(big, 200, 5000);
    // The running total goes on across the calls, so the comparison below covers the order over
    // the call borders as well as within a call.
    size_t total = 0;
    for (const auto& call : calls) {
        EXPECT_LE(zWriteCorpusInterchange(call).size(), 5000u);
        for (const zsCorpusSentence& s : call)
            EXPECT_EQ(s.sExample, big[total++].sExample);
    }
    EXPECT_EQ(total, big.size());
    EXPECT_GT(calls.size(), 6u);

    // A sentence beyond the limit on its own still goes (alone): the editor says why it refuses.
    calls = zSplitSentencesForEditor({{L"short", L""}, {std::wstring(100, L'x'), L""}, {L"short", L""}}, 200, 60);
    // The two short sentences are not joined into one call around the long one, as that would
    // change the order.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1][0].sExample.size(), 100u);

    // An empty list gives one call without sentences, not an empty list of calls.
    calls = zSplitSentencesForEditor({});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].empty());
}

// Records what a poll sets off: the searches raised through the global signal and the visible
// warnings. Both hooks are global and their lambdas hold this fixture, so they must be removed
// before it is destroyed.
class LinkedModePoll : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hSearch = g_sigDoSearch.Connect([this](const std::wstring& text, int* answer) {
            searches.push_back(text);
            // The answer pointer may be null; where there is one, 1 is written to it.
            if (answer)
                *answer = 1;
        });
        zSetVisibleWarningHandler([this](const std::wstring& w) { warnings.push_back(w); });
    }
    void TearDown() override
    {
        g_sigDoSearch.Disconnect(m_hSearch);
        zSetVisibleWarningHandler(nullptr);
    }
    std::vector<std::wstring> searches;
    std::vector<std::wstring> warnings;
    zcSignalHandle m_hSearch = 0;
};

TEST_F(LinkedModePoll, ASearchFromTheEditorStartsOneCorpusSearch)
{
    std::vector<std::string> queue = {"{\"result\":{\"Command\":\"search\",\"Parameter\":\"house\"},\"id\":\"unused\"}",
                                      "{\"result\":{\"Command\":\"search\",\"Parameter\":\"\"},\"id\":\"unused\"}",
                                      "{\"result\":{\"Command\":\"open\",\"Parameter\":\"x\"},\"id\":\"unused\"}",
                                      "{}", "garbage"};
    // The handler takes one queued reply per request and answers with an empty command once the
    // queue is used up.
    size_t next = 0;
    LoopbackServer editor([&](const TestRequest&) {
        TestResponse out;
        out.body = next < queue.size() ? queue[next++] : "{\"result\":{\"Command\":\"\",\"Parameter\":\"\"}}";
        return out;
    });
    zcLinkedModeClient client({L"127.0.0.1", editor.Port()}, L"s3cret");
    // A client has to be marked as connected first; the next test shows that an unconnected one
    // just returns true from its poll.
    client.SetConnected(true);
    // Five queued replies and one default reply make six polls. Each returns true, even for
    // "garbage", because an answer did arrive.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(client.Poll());
    // One search comes out of six replies: the second has an empty parameter, the third has
    // another command, and the rest carry no command.
    EXPECT_EQ(searches, std::vector<std::wstring>{L"house"});
    EXPECT_TRUE(client.IsConnected());
    EXPECT_TRUE(warnings.empty());
    const auto requests = editor.Requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/jsonrpc/FetchClientCommand/%7B%7D");
    EXPECT_EQ(requests[0].body, "{\"token\":\"s3cret\"}");
}

TEST_F(LinkedModePoll, ALostEditorIsWarnedOnceAndNotPolledAgain)
{
    // Nothing listens on this port, so the connection fails instead of waiting for an answer.
    zcLinkedModeClient client({L"127.0.0.1", ClosedLoopbackPort()}, L"t");
    client.SetConnected(true);
    EXPECT_FALSE(client.Poll());
    EXPECT_FALSE(client.IsConnected());
    // The failed poll has disconnected the client, so further polls return true and add no second
    // warning.
    EXPECT_TRUE(client.Poll());
    EXPECT_TRUE(client.Poll());
    EXPECT_EQ(warnings, std::vector<std::wstring>{L"Failed to poll linked-mode server, server offline? Disconnecting."});
}

// The poll gives up at its own limit: with transfers allowed an hour, it still comes back (the
// wait for it is generous; how soon it comes back is the poll limit's, not this test's).
TEST_F(LinkedModePoll, AnEditorThatDoesNotAnswerIsGivenUpAtThePollLimit)
{
    const long transferLimit = zGetHTTPTimeout();
    zSetHTTPTimeout(3600);
    // A shared_ptr runs its deleter even for a null pointer, which a unique_ptr would not do. That
    // makes it a scope guard here: the old limit comes back even when an ASSERT leaves the test
    // early.
    const std::shared_ptr<void> restoreLimit(nullptr, [transferLimit](void*) { zSetHTTPTimeout(transferLimit); });
    // Declared before the server: should the poll hang, the server's end releases it first.
    std::unique_ptr<zcLinkedModeClient> client;
    // The future of std::async waits for its task when destroyed. Being declared after the client
    // it is destroyed first, so the poll has ended before the client it uses goes away.
    std::future<bool> polled;
    LoopbackServer editor([](const TestRequest&) {
        TestResponse out;
        out.stall = true;
        return out;
    });
    client = std::make_unique<zcLinkedModeClient>(zsLinkedAddress{L"127.0.0.1", editor.Port()}, L"t");
    client->SetConnected(true);
    polled = std::async(std::launch::async, [&client] { return client->Poll(); });
    // Two minutes are far below the hour allowed for transfers, so a poll that is ready by then
    // was not ended by the transfer limit.
    ASSERT_EQ(polled.wait_for(std::chrono::minutes(2)), std::future_status::ready) << "the poll waited past its limit";
    EXPECT_FALSE(polled.get());
    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(warnings.size(), 1u);
}

// Plays the editor with a handler that parses the body, compares the token and reads the
// interchange text back into sentences. The sizes it notes show how many sentences arrived in
// which call.
TEST(LinkedModeSend, SentencesGoInCallsTheEditorTakes)
{
    std::vector<size_t> perCall;
    LoopbackServer editor([&](const TestRequest& r) {
        TestResponse out;
        rapidjson::Document doc;
        doc.Parse(r.body.c_str(), r.body.size());
        std::vector<zsCorpusSentence> got;
        // The order of these checks matters: a member has to be known to exist before operator[]
        // reads it, as rapidjson asserts otherwise. With a wrong token the reading is skipped, and
        // the count noted for that call is 0.
        const bool good = !doc.HasParseError() && doc.IsObject() && doc.HasMember("token") &&
                          std::string(doc["token"].GetString()) == "tok" && doc.HasMember("CorpusLineXML") &&
                          zReadCorpusInterchange(zFromUTF8(doc["CorpusLineXML"].GetString()), got, 1000);
        perCall.push_back(got.size());
        out.body = good ? "{\"result\":\"\",\"id\":\"unused\"}"
                        : "{\"result\":\"\",\"error\":{\"ErrorInfo\":\"Invalid token\"},\"id\":\"unused\"}";
        return out;
    });
    const std::vector<zsCorpusSentence> lines(250, {L"Ein Haus.", L"Roman"});
    zcLinkedModeClient client({L"127.0.0.1", editor.Port()}, L"tok");
    // An empty string means that all was sent; otherwise the string is the message for the user.
    EXPECT_EQ(client.SendSentences(lines), L"");
    EXPECT_EQ(perCall, (std::vector<size_t>{200, 50}));
    ASSERT_EQ(editor.Requests().size(), 2u);
    EXPECT_EQ(editor.Requests()[0].target, "/jsonrpc/AddExampleFromXML/%7B%7D");

    // A refusal ends the sending at the first call and is reported with the editor's reason.
    perCall.clear();
    zcLinkedModeClient wrong({L"127.0.0.1", editor.Port()}, L"other");
    EXPECT_EQ(wrong.SendSentences(lines), L"Zedra did not take the examples: Invalid token");
    // The 250 lines would need two calls, so a single one proves that the second was not tried
    // after the refusal.
    EXPECT_EQ(perCall.size(), 1u);

    zcLinkedModeClient gone({L"127.0.0.1", ClosedLoopbackPort()}, L"tok");
    // A missing server is reported with the same opening words as a refusal, followed by the
    // reason for an empty reply.
    EXPECT_EQ(gone.SendSentences(lines), L"Zedra did not take the examples: Zedra did not answer");
}

TEST(LinkedModeSend, ANewEntryCarriesItsTextAndFlag)
{
    // Filled by the handler before it answers, so it is complete by the time SendNewEntry returns.
    std::string body;
    LoopbackServer editor([&](const TestRequest& r) {
        body = r.body;
        TestResponse out;
        out.body = "{\"result\":\"\",\"id\":\"unused\"}";
        return out;
    });
    zcLinkedModeClient client({L"127.0.0.1", editor.Port()}, L"tok");
    EXPECT_EQ(client.SendNewEntry(L"Haus", L"true"), L"");
    EXPECT_EQ(body, "{\"token\":\"tok\",\"Value\":\"Haus\",\"NoDialog\":\"true\"}");
}

}  // namespace

/*
 * Tests the path from a menu command's query to the model's reply. A query may first get its
 * configured model from zApplyOllamaModel; zAIPromptText then fills the template, zMakeAIRequest
 * builds address, headers and body, and zRunAIRequest sends them and extracts the reply or an
 * error message. Requests that are sent go to loopback servers started by the tests, whose
 * handlers choose the answer by path. The tests that use the network share a fixture, because
 * connection and time-out settings are not part of a request.
 */
#include "Shared/ai/aiquery.h"
#include "Shared/ai/aisettings.h"
#include "Shared/textcommands/textcommands.h"

#include "Shared/http/http.h"
#include "quendle/text/utf.h"
#include "tests/Shared/http/support/loopback.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>

namespace {

// Prepares curl, the connection settings and the time-out before each network test, and offers
// helpers to build a query and to read a posted body.
class AIQuery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps googletest from running the test body, so no request is
        // tried without curl.
        ASSERT_TRUE(CURLInit());
        zSetNetConnections({{0, L""}});
        zSetHTTPTimeout(120);
    }
    // BadAnswersAndHangsGiveMessages lowers the time-out to 1. Resetting it here also works when a
    // test stops at a failed ASSERT, and keeps the low value from reaching later tests outside the
    // fixture.
    void TearDown() override { zSetHTTPTimeout(120); }

    /// A query as the catalogue's item for `server` passes it.
    static zsAIQuery Query(const std::string& server, const std::string& url, const std::wstring& model,
                           const std::wstring& format = L"")
    {
        // The values follow the order of the struct's fields, from the term to the model. The term
        // mixes Hebrew letters, an ampersand and quotes, so the prompt comparison also covers
        // UTF-8 and JSON escaping. The base URL made here is plain http; a test that needs https
        // must replace it.
        return {L"\u05e9\u05dc\u05d5\u05dd & \"x\"", L"Explain: $term$", L"Explain", format,
                zFromUTF8(server),  zFromUTF8(url),     zFromUTF8("http://" + server + "/"), model};
    }
    // Reads one string from a posted body. "prompt" and other names are looked up at the top
    // level, while "content" means the first message's: {"messages":[{"content":"hi"}]} gives
    // "hi". Invalid JSON or a missing member gives a marker text, which then shows up in the
    // failed comparison.
    static std::string Field(const std::string& json, const char* pointer)
    {
        rapidjson::Document doc;
        doc.Parse(json.c_str());
        if (doc.HasParseError())
            return "<not JSON>";
        if (std::string(pointer) == "prompt")
            return doc.HasMember("prompt") ? doc["prompt"].GetString() : "<none>";
        if (std::string(pointer) == "content")
            return doc.HasMember("messages") ? doc["messages"][0]["content"].GetString() : "<none>";
        return doc.HasMember(pointer) && doc[pointer].IsString() ? doc[pointer].GetString() : "<none>";
    }
};

TEST(AIPrompt, TermFilledOnceAndFormatAsked)
{
    zsAIQuery q;
    q.sTemplate = L"A $term$ and $term$";
    // The term contains the placeholder itself: both places are filled, but inserted text is not
    // searched again, so "$term$" survives in the result.
    EXPECT_EQ(zAIPromptText(q, L"$term$!"), L"A $term$! and $term$!");
    q.sFormat = L"XML";
    EXPECT_EQ(zAIPromptText(q, L"w"), L"A w and w\n\nReturn the answer as XML.");
    // CR LF, a lone CR and a lone LF each end one term, and the empty lines at the end give none.
    // With false the text stays one term, line break included.
    EXPECT_EQ(zAIQueryTerms(L"one\r\ntwo\rthree\n\n", true), (std::vector<std::wstring>{L"one", L"two", L"three"}));
    EXPECT_EQ(zAIQueryTerms(L"one\ntwo", false), (std::vector<std::wstring>{L"one\ntwo"}));
    zsAIQuery read;
    // Two strings are too few for a query; the eight below fill it, with the model last.
    EXPECT_FALSE(zReadAIQuery({L"a", L"b"}, read));
    ASSERT_TRUE(zReadAIQuery({L"t", L"p", L"n", L"f", L"s", L"u", L"b", L"m"}, read));
    EXPECT_EQ(read.sModel, L"m");
}

// Both request forms reach a loopback server with the filled prompt, and the reply comes back.
TEST_F(AIQuery, OllamaAndChatFormsCarryThePromptAndReadTheReply)
{
    LoopbackServer server([](const TestRequest& req) {
        TestResponse res;
        res.headers = {{"Content-Type", "application/json"}};
        if (req.target == "/api/generate")
            res.body = R"({"model":"m","response":"\u05e9 means peace","done":true})";
        else
            res.body = R"({"choices":[{"message":{"role":"assistant","content":"chat: peace"}}]})";
        return res;
    });
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    struct Case
    {
        zsAIQuery query;
        const char* path;
        const char* field;
        std::wstring reply;
    };
    // The ollama form is chosen by the server's port; a server without it speaks chat completions.
    zsAIQuery ollama = Query("127.0.0.1:11434", server.Url("/api/generate"), L"ollama");
    // Must run before the table below copies the query. It replaces the model name "ollama", so
    // the posted body has to name qwen2.5:0.5b.
    zApplyOllamaModel(ollama, L"qwen2.5:0.5b");
    const Case cases[] = {
        {ollama, "/api/generate", "prompt", L"\u05e9 means peace"},
        {Query(host, server.Url("/v1/chat/completions"), L"LMStudio", L"XML"), "/v1/chat/completions", "content",
         L"chat: peace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Both cases use one server, so the count is compared with its value before the call: one
        // more means that the last recorded request is this case's.
        const size_t before = server.Count();
        const std::wstring prompt = zAIPromptText(c.query, c.query.sTerm);
        zsAIRequest request;
        std::wstring error, reply;
        ASSERT_TRUE(zMakeAIRequest(c.query, prompt, "sk-secret", request, error)) << zToUTF8(error);
        ASSERT_TRUE(zRunAIRequest(request, {}, reply, error)) << zToUTF8(error);
        EXPECT_EQ(reply, c.reply);
        ASSERT_EQ(server.Count(), before + 1);
        const TestRequest got = server.Requests().back();
        EXPECT_EQ(got.method, "POST");
        EXPECT_EQ(got.target, c.path);
        EXPECT_EQ(Field(got.body, c.field), zToUTF8(prompt));
        EXPECT_EQ(Field(got.body, "model"), zToUTF8(c.query.sModel));
        // No key over plain http.
        EXPECT_EQ(got.headers.count("authorization"), 0u);
        EXPECT_EQ(got.body.find("sk-secret"), std::string::npos);
    }
}

// The shipped server list as the menus read it: each default kind posts the body its server
// serves to the path it serves it on. The loopback server answers only those paths (ollama's
// generate and chat endpoints, the "/v1" chat completions) and only with a body of their form.
TEST_F(AIQuery, TheDefaultServersAreAskedOnThePathsTheyServe)
{
    LoopbackServer server([](const TestRequest& req) {
        rapidjson::Document body;
        body.Parse(req.body.c_str());
        const bool json = !body.HasParseError() && body.IsObject();
        // A body with both "prompt" and "messages" counts as neither form. It gets the 404 below,
        // as does the right form on the wrong path, and the expected reply cannot come back.
        const bool generate = json && body.HasMember("prompt") && !body.HasMember("messages");
        const bool chat = json && body.HasMember("messages") && !body.HasMember("prompt");
        TestResponse res;
        res.headers = {{"Content-Type", "application/json"}};
        if (req.target == "/api/generate" && generate)
            res.body = R"({"model":"m","response":"generated","done":true})";
        else if ((req.target == "/api/chat" || req.target == "/v1/chat/completions") && chat)
            res.body = R"({"choices":[{"message":{"role":"assistant","content":"chatted"}}]})";
        else {
            res.status = 404;
            res.body.clear();
        }
        return res;
    });
    std::vector<std::string> lines;
    std::string line;
    for (const char c : zToUTF8(zDefaultAIServers())) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // The loop stores a line only when it meets a line break, so the text after the last one is
    // added here.
    lines.push_back(line);
    const struct
    {
        // The reply tells which endpoint answered: "generated" comes only from /api/generate,
        // "chatted" only from the chat paths.
        const char* name;
        const wchar_t* reply;
    } defaults[] = {{"127.0.0.1:1234", L"chatted"}, {"127.0.0.1:11434", L"generated"}};
    const std::vector<zsAIServer> servers = zReadAIServers(lines);
    for (const auto& expected : defaults) {
        SCOPED_TRACE(expected.name);
        // Searching by name keeps the test independent of the order of the list and of further
        // servers in it.
        const auto it = std::find_if(servers.begin(), servers.end(),
                                     [&](const zsAIServer& s) { return s.sName == expected.name; });
        ASSERT_NE(it, servers.end()) << "the shipped list names the server";
        ASSERT_FALSE(it->asModels.empty());
        zsAIQuery query = Query(it->sName, it->sURL, zFromUTF8(it->asModels.front()));
        // Query made a base URL from the server's name; the list's own value takes its place, so
        // the request is built from what the list says.
        query.sBaseURL = zFromUTF8(it->sBaseURL);
        zApplyOllamaModel(query, L"llama3.2");
        zsAIRequest request;
        std::wstring error, reply;
        ASSERT_TRUE(zMakeAIRequest(query, zAIPromptText(query, L"peace"), "", request, error)) << zToUTF8(error);
        // The request goes to the loopback server in the default server's place, path unchanged.
        const std::string authority = "http://" + it->sName;
        ASSERT_EQ(request.sURL.rfind(authority, 0), 0u) << request.sURL;
        request.sURL = server.Url(request.sURL.substr(authority.size()));
        EXPECT_TRUE(zRunAIRequest(request, {}, reply, error)) << zToUTF8(error) << " at " << request.sURL;
        EXPECT_EQ(reply, expected.reply);
    }
}

// The menu names ollama servers' model "ollama"; the configured model replaces that name only. An
// ollama server is known by its kind ("API=ollama", or the default port's line alone), on any port.
TEST(AIPrompt, OllamaServersAreAskedForTheConfiguredModel)
{
    struct Case
    {
        std::vector<std::string> lines;  // the server list: the first server is asked
        const wchar_t* configured;
        const wchar_t* sent;
    };
    const Case cases[] = {
        {{"127.0.0.1:11434", "API=ollama"}, L"llama3.2", L"llama3.2"},
        {{"localhost:11434"}, L"qwen2.5:0.5b", L"qwen2.5:0.5b"},
        {{"192.168.1.20:8080", "API=ollama"}, L"llama3.2", L"llama3.2"},  // another port
        {{"127.0.0.1:11434", "API=ollama"}, L"", L"ollama"},              // nothing configured
        {{"127.0.0.1:1234", "API=LMStudio"}, L"llama3.2", L"LMStudio"},
        {{"127.0.0.1:8000", "API=LiteLLM"}, L"llama3.2", L"LiteLLM"},
        {{"127.0.0.1:11434", "API=LiteLLM"}, L"llama3.2", L"ollama"},     // the port alone is no kind
    };
    for (const Case& c : cases) {
        const std::vector<zsAIServer> servers = zReadAIServers(c.lines);
        // Index 1 below is the server from the case's lines, because the reader puts the public
        // service at 0. The ASSERT guards that access and shows that the "API=" line adds no
        // server of its own.
        ASSERT_EQ(servers.size(), 2u);  // the public service first
        const zsAIServer& server = servers[1];
        ASSERT_EQ(server.asModels.size(), 1u);
        // zApplyOllamaModel gets this query and the configured name, not the list entry, so it has
        // to recognise an ollama server from the fields copied here.
        zsAIQuery query{L"t",
                        L"$term$",
                        L"n",
                        L"",
                        zFromUTF8(server.sName),
                        zFromUTF8(server.sURL),
                        zFromUTF8(server.sBaseURL),
                        zFromUTF8(server.asModels.front())};
        zApplyOllamaModel(query, c.configured);
        EXPECT_EQ(query.sModel, c.sent) << c.lines.front() << " " << (c.lines.size() > 1 ? c.lines[1] : "");
    }
    // A model named in the command stays; so do the public service's.
    zsAIQuery named{L"t", L"$term$", L"n", L"", L"127.0.0.1:11434", L"http://127.0.0.1:11434/api/generate",
                    L"http://127.0.0.1:11434/", L"mistral"};
    zApplyOllamaModel(named, L"llama3.2");
    EXPECT_EQ(named.sModel, L"mistral");
    zsAIQuery public_{L"t", L"$term$", L"n", L"", L"OpenAI", L"https://x/v1/engines/", L"https://x/", L"GPT4"};
    zApplyOllamaModel(public_, L"llama3.2");
    EXPECT_EQ(public_.sModel, L"GPT4");
}

TEST_F(AIQuery, TheKeyGoesOnlyOverHTTPSAndThePublicServiceNeedsOne)
{
    zsAIQuery q = Query("OpenAI", "https://api.example/v1/engines/", L"GPT4");
    // Replaces the http base URL that Query made; over http the key would be left out and the
    // header check below would fail.
    q.sBaseURL = L"https://api.example/";
    zsAIRequest request;
    std::wstring error;
    // With an empty key the public service is refused while the request is being built, before
    // anything is sent.
    EXPECT_FALSE(zMakeAIRequest(q, L"p", "", request, error));
    EXPECT_NE(error.find(L"API key"), std::wstring::npos);
    ASSERT_TRUE(zMakeAIRequest(q, L"p", "sk-1", request, error));
    // The configured "/v1/engines/" address becomes the chat completions path, and the menu's
    // model name GPT4 is sent as "gpt-4".
    EXPECT_EQ(request.sURL, "https://api.example/v1/chat/completions");
    EXPECT_EQ(request.asHeaders.back(), "Authorization: Bearer sk-1");
    EXPECT_EQ(Field(request.sBody, "model"), "gpt-4");
    // A public service configured over plain http gets no key.
    q.sBaseURL = L"http://api.example/";
    // The request object still holds the Authorization header of the call before. The loop
    // therefore also shows that a new call replaces the old headers instead of adding to them.
    ASSERT_TRUE(zMakeAIRequest(q, L"p", "sk-1", request, error));
    for (const std::string& h : request.asHeaders)
        EXPECT_EQ(h.find("sk-1"), std::string::npos);
    // Only http(s) addresses are sent to.
    zsAIQuery file = Query("x", "file:///etc/passwd", L"m");
    EXPECT_FALSE(zMakeAIRequest(file, L"p", "", request, error));
}

// A server answering garbage, an error object, nothing useful or nothing at all gives a message.
TEST_F(AIQuery, BadAnswersAndHangsGiveMessages)
{
    struct Case
    {
        const char* path;
        std::string body;
        const wchar_t* says;
    };
    // A content of 42 is valid JSON but no string, so it counts as no reply text. The last body is
    // 10 bytes over the limit and is reported like an unreachable server, not as bad JSON.
    const Case cases[] = {
        {"/garbage", "<html>not json</html>", L"not JSON"},
        {"/error", R"({"error":{"message":"model not loaded"}})", L"model not loaded"},
        {"/empty", R"({"choices":[]})", L"no reply text"},
        {"/number", R"({"choices":[{"message":{"content":42}}]})", L"no reply text"},
        {"/huge", std::string(kMaxAIReplyBytes + 10, 'x'), L"could not be reached"},
    };
    // The handler holds the table by reference. The table is declared first and so is destroyed
    // after the server.
    LoopbackServer server([&cases](const TestRequest& req) {
        TestResponse res;
        for (const Case& c : cases)
            if (req.target == c.path)
                res.body = c.body;
        return res;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        zsAIRequest request;
        // The request is filled by hand, without zMakeAIRequest, so that only the handling of the
        // answer is under test.
        request.sURL = server.Url(c.path);
        request.sBody = "{}";
        std::wstring reply, error;
        EXPECT_FALSE(zRunAIRequest(request, {}, reply, error));
        EXPECT_NE(error.find(c.says), std::wstring::npos) << zToUTF8(error);
    }

    // A server that never answers: the cancel check ends the request.
    LoopbackServer hang([](const TestRequest&) {
        TestResponse res;
        res.stall = true;
        return res;
    });
    zsAIRequest request;
    request.sURL = hang.Url("/api/generate");
    std::atomic<int> checks{0};
    std::wstring reply, error;
    // The check returns false on its first two calls and true on the third, so the request must
    // survive some checks before it is cancelled. A cancelled request gives the same message as an
    // unreachable server.
    EXPECT_FALSE(zRunAIRequest(request, [&checks] { return ++checks > 2; }, reply, error));
    EXPECT_NE(error.find(L"could not be reached"), std::wstring::npos);
    // ...and so does the time-out.
    zSetHTTPTimeout(1);
    // The empty function means no cancel check, which leaves the time-out to end the wait; it has
    // a message of its own.
    EXPECT_FALSE(zRunAIRequest(request, {}, reply, error));
    EXPECT_NE(error.find(L"did not answer in time"), std::wstring::npos);
}

} // namespace

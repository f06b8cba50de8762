#include "Shared/htmlview/scripthost.h"

#include <gtest/gtest.h>

namespace
{
TEST(ScriptHost, ReadsWellFormedPageCalls)
{
    zsPageCall call;
    ASSERT_TRUE(zParsePageCall(R"({"name":"OnDomPaste","args":[],"request":1})", call));
    EXPECT_EQ(call.sName, L"OnDomPaste");
    EXPECT_TRUE(call.aArgs.empty());
    EXPECT_EQ(call.nRequest, 1);
    ASSERT_TRUE(zParsePageCall("{\"name\":\"OnDOMCharacterDataModified\",\"args\":[\"a12-5_1\",\"caf\xC3\xA9 \\\"x\\\"\"],\"request\":42}", call));
    EXPECT_EQ(call.aArgs, (std::vector<std::wstring>{L"a12-5_1", L"caf\u00e9 \"x\""}));
    EXPECT_EQ(call.nRequest, 42);
}

TEST(ScriptHost, RefusesMalformedMessages)
{
    const char* bad[] = {
        "", "not json", "[]", "\"text\"", R"({"contextmenu":true})",
        R"({"name":"","args":[],"request":1})", R"({"name":5,"args":[],"request":1})",
        R"({"name":"x","args":"a","request":1})", R"({"name":"x","args":[1],"request":1})",
        R"({"name":"x","args":[],"request":0})", R"({"name":"x","args":[],"request":-3})",
        R"({"name":"x","args":[],"request":"1"})", R"({"name":"x","args":[]})",
    };
    for (const char* message : bad)
    {
        zsPageCall call;
        EXPECT_FALSE(zParsePageCall(message, call)) << message;
    }
}

TEST(ScriptHost, AnswersAreSafeScriptStrings)
{
    EXPECT_EQ(zMakePageAnswerScript(7, L""), "if(window.wxWebKitHost)window.wxWebKitHost.__answer(7,\"\");");
    const std::string script = zMakePageAnswerScript(3, L"a\"b\\c</script>\u2028'\n");
    EXPECT_EQ(script, "if(window.wxWebKitHost)window.wxWebKitHost.__answer(3,\"a\\\"b\\\\c<\\/script>\\u2028\\'\\n\");");
}

TEST(ScriptHost, TheUserScriptPostsToTheHandler)
{
    const std::string script = zPageHostUserScript();
    EXPECT_NE(script.find(std::string("window.webkit.messageHandlers.") + zPAGE_HOST_HANDLER + ".postMessage"),
              std::string::npos);
    EXPECT_NE(script.find("window.wxWebKitHost = new Proxy"), std::string::npos);
}
} // namespace

namespace
{
TEST(ScriptHost, UserLinkReports)
{
    EXPECT_EQ(zParseUserLinkReport(R"({"userlink":"https://x.org/a?b=1"})"), L"https://x.org/a?b=1");
    EXPECT_EQ(zParseUserLinkReport("{\"userlink\":\"zedra://L5\\u00e9\"}"), L"zedra://L5\u00e9");
    for (const char* other : {"", "x", R"({"userlink":5})", R"({"userlink":"a","name":"b"})",
                              R"({"name":"x","args":[],"request":1})", R"(["userlink"])"})
        EXPECT_EQ(zParseUserLinkReport(other), L"") << other;
    EXPECT_NE(zUserLinkReportScript().find("e.isTrusted"), std::string::npos)
        << "only clicks the user made are reported";
}
} // namespace

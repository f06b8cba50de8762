/*
 * Checks the messages that pass between a web page and the program showing it. Page calls arrive
 * as JSON with a name, text arguments and a positive request number, and an answer goes back as
 * script carrying such a number. Link reports take another path: a user's click counts only with
 * the secret of its view, while a program link is read from JSON and kept as written. The scripts
 * meant for the page are searched for telling pieces of text and are not run.
 */
#include "Shared/htmlview/scripthost.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(ScriptHost, ReadsWellFormedPageCalls)
{
    // One object takes both messages, so the second parse has to replace request number 1 with 42.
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
    // Each message breaks a rule of the format: the top level is an object, the name is a
    // non-empty string, args is an array of strings, and request is a number above zero that has
    // to be present.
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
    // The leading test makes the script do nothing in a page that lacks the host object.
    EXPECT_EQ(zMakePageAnswerScript(7, L""), "if(window.wxWebKitHost)window.wxWebKitHost.__answer(7,\"\");");
    // The quotes, the backslash, the line feed and U+2028 are escaped, so the answer stays one
    // string on one line whatever it contains.
    const std::string script = zMakePageAnswerScript(3, L"a\"b\\c</script>\u2028'\n");
    EXPECT_EQ(script, "if(window.wxWebKitHost)window.wxWebKitHost.__answer(3,\"a\\\"b\\\\c\\u003c/script>\\u2028\\'\\n\");");
}

TEST(ScriptHost, TheUserScriptPostsToTheHandler)
{
    const std::string script = zPageHostUserScript();
    // The expected text is built from zPAGE_HOST_HANDLER, so the test fails when the script posts
    // to a name other than that constant.
    EXPECT_NE(script.find(std::string("window.webkit.messageHandlers.") + zPAGE_HOST_HANDLER + ".postMessage"),
              std::string::npos);
    EXPECT_NE(script.find("window.wxWebKitHost = new Proxy"), std::string::npos);
}
} // namespace

namespace
{
TEST(ScriptHost, UserLinkReports)
{
    const std::string secret = zMakePageSecret();
    // The length matters further down, where substr(0, 31) has to give a secret that is exactly
    // one character short.
    ASSERT_EQ(secret.size(), 32u);
    EXPECT_NE(zMakePageSecret(), secret) << "each view its own";
    // A report is the word userlink, the secret and the address, separated by single blanks.
    EXPECT_EQ(zParseUserLinkReport("userlink " + secret + " https://x.org/a?b=1", secret), L"https://x.org/a?b=1");
    EXPECT_EQ(zParseUserLinkReport("userlink " + secret + " zedra://L5\xC3\xA9", secret), L"zedra://L5\u00e9");
    // Reports a page script could make: without the secret, with another one, or in the old form.
    for (const std::string& forged :
         std::vector<std::string>{R"({"userlink":"https://x.org/a"})", "userlink https://x.org/a", "userlink 0000 https://x.org/a",
          "userlink " + zMakePageSecret() + " https://x.org/a", "userlink " + secret.substr(0, 31) + " https://x.org/a",
          ""})
        EXPECT_EQ(zParseUserLinkReport(forged, secret), L"") << forged;
    // Between its two blanks this message holds an empty text, which would equal the empty secret.
    // It is refused all the same.
    EXPECT_EQ(zParseUserLinkReport("userlink  x", ""), L"") << "no secret, no report";
    const std::string script = zUserLinkReportScript(secret);
    EXPECT_NE(script.find("e.isTrusted"), std::string::npos) << "only clicks the user made are reported";
    EXPECT_NE(script.find(secret), std::string::npos);
    EXPECT_EQ(script.find("window.zd"), std::string::npos) << "the secret is never put where the page can read it";
}
} // namespace

namespace
{
TEST(ScriptHost, ProgramLinkReportsKeepTheLinkAsWritten)
{
    struct Case
    {
        const char* message;
        const wchar_t* link;
    };
    // A URL parser would take 007 for a port and turn it into 7, and would reject 3,4 as a port,
    // so these links have to stay plain text. The scheme is matched in any case but kept as
    // spelled. Of the characters dropped, a tab inside joins its neighbours: 1, tab, 2 becomes 12.
    // A message that has a userlink beside its programlink gives nothing, although the link alone
    // would be accepted.
    const Case cases[] = {
        // Texts an address reader would take apart or rewrite arrive unchanged.
        {R"({"programlink":"zedra://EX:6000/"})", L"zedra://EX:6000/"},
        {R"({"programlink":"zedra://L:007/"})", L"zedra://L:007/"},
        {R"({"programlink":"zedra://SEARCH_AS_FILTER:3,4/"})", L"zedra://SEARCH_AS_FILTER:3,4/"},
        {R"({"programlink":"zedra://COMMAND/a%20b/c d?zt=9"})", L"zedra://COMMAND/a%20b/c d?zt=9"},
        {"{\"programlink\":\"zedra://A:\\u00e9t\\u00e9/\"}", L"zedra://A:\u00e9t\u00e9/"},
        {R"({"programlink":"ZEDRA://Mixed:25/"})", L"ZEDRA://Mixed:25/"},
        // What reading an address drops is dropped: blanks and controls at the ends, tabs and
        // line breaks inside.
        {"{\"programlink\":\" \\n zedra://L:1\\t2/ \\u0001\"}", L"zedra://L:12/"},
        // Not a program link, or not a report: nothing.
        {R"({"programlink":"https://x.org/a"})", L""},
        {R"({"programlink":"javascript:zedra://L:1/"})", L""},
        {R"({"programlink":"file:///tmp/zedra:1"})", L""},
        {R"({"programlink":"   "})", L""},
        {R"({"programlink":5})", L""},
        {R"({"programlink":"zedra://L:1/","userlink":"zedra://L:1/"})", L""},
        {R"({"userlink":"zedra://L:1/"})", L""},
        {"not json", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zParseProgramLinkReport(c.message), std::wstring(c.link)) << c.message;
}

} // namespace

namespace
{
TEST(ScriptHost, NewWindowGuardFixesWindowOpen)
{
    const std::string script = zNewWindowGuardScript();
    // The search is for exact text, quotes and spacing included, so even a change of layout in the
    // script makes it fail.
    EXPECT_NE(script.find("Object.defineProperty(window,'open'"), std::string::npos);
    EXPECT_NE(script.find("configurable:false"), std::string::npos) << "a page cannot put the engine's back";
    EXPECT_NE(script.find("return null"), std::string::npos) << "no window object ever reaches the page";
}
} // namespace

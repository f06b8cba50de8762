// The linked-mode status check: its request, the replies it reads and a real call.
#include "corpus/shell/linkedstatus.h"

#include <gtest/gtest.h>

#include "tests/Shared/http/support/loopback.h"

namespace {

// Checks the status call of linked mode in three steps: the URL and body it sends, the status read
// from a reply, and a full call against a loopback server. The last step ties the first two
// together, as the server accepts just the expected method, target and body, and its reply decides
// the status.
TEST(LinkedStatus, RequestCarriesTheTokenInTheBodyOnly)
{
    zsLinkedAddress a;
    a.sHost = L"127.0.0.1";
    a.nPort = 4100;
    EXPECT_EQ(zLinkedStatusURL(a), "http://127.0.0.1:4100/jsonrpc/ServerStatus/%7B%7D");
    // An IPv6 host needs brackets in a URL, or its colons could not be told from the one before
    // the port.
    a.sHost = L"::1";
    EXPECT_EQ(zLinkedStatusURL(a), "http://[::1]:4100/jsonrpc/ServerStatus/%7B%7D");
    EXPECT_EQ(zLinkedStatusBody(L"ab\"c\\d"), "{\"token\":\"ab\\\"c\\\\d\"}");
}

TEST(LinkedStatus, RepliesAreRead)
{
    // The flag "ok" may be the text "true" or a JSON true. A reply with a result that does not
    // confirm it is a refusal, while {"error":{}} has no result and counts as unreadable.
    const std::pair<const char*, zeLinkedStatus> cases[] = {
        {"{\"result\":{\"ok\":\"true\"},\"id\":\"unused\"}", zeLinkedStatus::Connected},
        {"{\"result\":{\"ok\":true}}", zeLinkedStatus::Connected},
        {"{\"result\":{\"ok\":\"false\"}}", zeLinkedStatus::Refused},
        {"{\"result\":{}}", zeLinkedStatus::Refused},
        {"{\"result\":\"\",\"error\":{\"ErrorInfo\":\"Invalid token\"},\"id\":\"unused\"}", zeLinkedStatus::Refused},
        {"{\"error\":{}}", zeLinkedStatus::Unreadable},
        {"<html>busy</html>", zeLinkedStatus::Unreadable},
        {"[1]", zeLinkedStatus::Unreadable},
        {"", zeLinkedStatus::NoAnswer},
    };
    for (const auto& [reply, status] : cases)
        EXPECT_EQ(zReadLinkedStatusReply(reply), status) << reply;
}

TEST(LinkedStatus, CallsTheServerWithTheToken)
{
    LoopbackServer server([](const TestRequest& r) {
        TestResponse out;
        const bool good = r.method == "POST" && r.target == "/jsonrpc/ServerStatus/%7B%7D" &&
                          r.body == "{\"token\":\"t0k\"}";
        out.body = good ? "{\"result\":{\"ok\":\"true\"},\"id\":\"unused\"}"
                        : "{\"result\":\"\",\"error\":{\"ErrorInfo\":\"Invalid token\"},\"id\":\"unused\"}";
        return out;
    });
    zsLinkedAddress a;
    a.sHost = L"127.0.0.1";
    a.nPort = server.Port();
    std::string reply;
    EXPECT_EQ(zCheckLinkedStatus(a, L"t0k", reply), zeLinkedStatus::Connected);
    EXPECT_EQ(zCheckLinkedStatus(a, L"wrong", reply), zeLinkedStatus::Refused);
    EXPECT_NE(reply.find("Invalid token"), std::string::npos);
    a.nPort = ClosedLoopbackPort();
    EXPECT_EQ(zCheckLinkedStatus(a, L"t0k", reply), zeLinkedStatus::NoAnswer);
    // The reply still held the refusal from the call before, so its being empty shows that a call
    // without an answer clears it.
    EXPECT_TRUE(reply.empty());
}

}  // namespace

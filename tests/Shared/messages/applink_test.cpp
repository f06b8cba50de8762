#include "Shared/messages/applink.h"

#include <gtest/gtest.h>

namespace
{
TEST(AppLink, OpenLinksGiveTheWebAddress)
{
    const struct
    {
        const wchar_t* link;
        const wchar_t* address;
    } cases[] = {
        {L"zedra://openlink:https://dl.example/x?a=1&b=2", L"https://dl.example/x?a=1&b=2"},
        {L"zedra://openlink:http://dl.example/", L"http://dl.example/"},
        {L"zedra://openlink:HTTPS://dl.example/", L"HTTPS://dl.example/"},
        {L"zedra://openlink:www.example.org/download", L"http://www.example.org/download"},
        // Only a web address comes out: another scheme, an option or a host that is not a
        // plain host name gives nothing to open.
        {L"zedra://openlink:file:///etc/passwd", L""},
        {L"zedra://openlink:javascript:alert(1)//#", L""},
        {L"zedra://openlink:--help", L""},
        {L"zedra://openlink:http://", L""},
        {L"zedra://openlink:https://dl.example/a b", L""},
        {L"zedra://openlink:user@evil.example/x", L""},
        {L"zedra://openlink:", L""},
        {L"ZEDRA://OPENLINK:www.example.org/", L""},
        {L"https://www.example.org/", L""},
        {L"zedra://A:12", L""},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zAppLinkWebAddress(c.link), c.address) << c.link;
}

TEST(AppLink, OnlyOpenLinksAreHandled)
{
    EXPECT_FALSE(zHandleAppLink(L"zedra://A:12"));
    EXPECT_FALSE(zHandleAppLink(L"https://www.example.org/"));
    EXPECT_FALSE(zHandleAppLink(L"zedra://openlink:"));
}
} // namespace

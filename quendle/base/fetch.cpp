/*
 * Checks that a text is a web address, passes it to the installed handler and cuts the returned
 * body at its first zero byte.
 */
#include "quendle/base/fetch.h"

#include <atomic>
#include <cctype>
#include <stdexcept>

namespace {
std::atomic<zfnFetchHandler> g_fnFetchHandler{nullptr};

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    // Only the text is lowered, so the prefix must be given in lower case.
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return text.size() > i;
}
}  // namespace

void zSetFetchHandler(zfnFetchHandler handler) { g_fnFetchHandler = handler; }
zfnFetchHandler zGetFetchHandler() { return g_fnFetchHandler; }

std::string zcFetch::Fetch(const std::string& text)
{
    if (!StartsWithNoCase(text, "http://") && !StartsWithNoCase(text, "https://"))
        throw std::runtime_error("only http and https addresses are fetched (\"" + text.substr(0, 80) + "\")");
    // Read once, so that the null test and the call use the same pointer.
    const zfnFetchHandler handler = g_fnFetchHandler;
    if (!handler)
        throw std::runtime_error("this program has no network client for fetching");
    // The body as text: up to its first zero byte, as a text of the core has always ended there.
    std::string body = handler(text);
    if (const size_t zero = body.find('\0'); zero != std::string::npos)
        body.resize(zero);
    return body;
}

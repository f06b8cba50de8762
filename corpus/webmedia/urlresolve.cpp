#include "corpus/webmedia/urlresolve.h"

#include "quendle/text/utf.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace
{
struct UrlDeleter
{
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

std::string Part(CURLU* u, CURLUPart part, unsigned flags = 0)
{
    char* s = nullptr;
    if (curl_url_get(u, part, &s, flags) != CURLUE_OK || !s)
        return {};
    std::string out(s);
    curl_free(s);
    return out;
}

bool IsWebScheme(const std::string& scheme)
{
    return scheme == "http" || scheme == "https";
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return s;
}

// Parses an absolute http or https URL; none for anything else.
UrlHandle ParseWeb(const std::wstring& url)
{
    UrlHandle u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, zToUTF8(url).c_str(), CURLU_URLENCODE) != CURLUE_OK)
        return {};
    if (!IsWebScheme(Lower(Part(u.get(), CURLUPART_SCHEME))))
        return {};
    return u;
}
}  // namespace

std::wstring zResolveLink(const std::wstring& pageURL, const std::wstring& link)
{
    UrlHandle u = ParseWeb(pageURL);
    if (!u)
        return {};
    // The fragment goes before resolution: libcurl resolves a link made of a fragment alone
    // against the page's folder, not the page. An empty rest names the page itself.
    std::wstring rest = link.substr(0, link.find(L'#'));
    // The link may carry characters that curl refuses in a URL (spaces, controls): URLENCODE
    // writes spaces as %20; anything still refused is not followed.
    if (!rest.empty() &&
        curl_url_set(u.get(), CURLUPART_URL, zToUTF8(rest).c_str(), CURLU_URLENCODE) != CURLUE_OK)
        return {};
    if (!IsWebScheme(Lower(Part(u.get(), CURLUPART_SCHEME))))
        return {};
    if (curl_url_set(u.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK)
        return {};
    std::string out = Part(u.get(), CURLUPART_URL);
    return out.empty() ? std::wstring() : zFromUTF8(out);
}

bool zURLIsBelowRoot(const std::wstring& url, const std::wstring& root)
{
    UrlHandle u = ParseWeb(url), r = ParseWeb(root);
    if (!u || !r)
        return false;
    if (Lower(Part(u.get(), CURLUPART_HOST)) != Lower(Part(r.get(), CURLUPART_HOST)))
        return false;
    // http and https of one host are one site: a port written as the scheme's default counts as
    // no port written, so "http://h" and "https://h" match while "http://h:8080" does not.
    auto port = [](CURLU* x) {
        std::string p = Part(x, CURLUPART_PORT);
        std::string s = Lower(Part(x, CURLUPART_SCHEME));
        if ((s == "http" && p == "80") || (s == "https" && p == "443"))
            return std::string();
        return p;
    };
    if (port(u.get()) != port(r.get()))
        return false;
    std::string rp = Part(r.get(), CURLUPART_PATH), up = Part(u.get(), CURLUPART_PATH);
    // A root naming a page ("/docs/index.html") stands for the page's folder.
    size_t lastSlash = rp.rfind('/');
    if (lastSlash != std::string::npos && rp.find('.', lastSlash) != std::string::npos)
        rp.erase(lastSlash + 1);
    if (rp.empty() || rp == "/")
        return true;
    if (up.compare(0, rp.size(), rp) != 0)
        return false;
    return up.size() == rp.size() || rp.back() == '/' || up[rp.size()] == '/';
}

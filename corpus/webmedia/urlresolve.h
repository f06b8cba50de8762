#pragma once
// Link resolution and the crawl's root test, on libcurl's URL parser (RFC 3986).
#include <string>

/// The absolute URL of link on the page at pageURL: dot segments removed, the fragment dropped,
/// spaces written "%20". "" when the page URL cannot be parsed, the link cannot be resolved, or
/// the result is not http or https ("mailto:", "javascript:", "data:", "tel:" and the like).
std::wstring zResolveLink(const std::wstring& pageURL, const std::wstring& link);

/// True when url lies below root: same host (compared case-insensitively) and port (the scheme's
/// default when none is written; http and https of one host count as one site), and a path that
/// equals the root's or continues it after a "/". A root without a path stands for the whole
/// host; a root whose last segment names a file (holds a ".", as "index.html") for its folder. False when either does not parse as an http or https URL.
bool zURLIsBelowRoot(const std::wstring& url, const std::wstring& root);

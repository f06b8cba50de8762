#pragma once
// Fetching a text named by a text: the core defines the operation, the program supplies the
// network through a handler (the core itself has no network client).
//
// Contract:
// - zcFetch::Fetch takes an http:// or https:// address (the scheme in any case) and returns the
//   body the handler got, as bytes up to its first zero byte. Any other text, or no installed handler, throws
//   std::runtime_error saying why; so does a handler that failed.
// - The handler runs on the calling thread; installing one is meant for start-up.
#include <string>

/// Returns the body at `url` (an http or https address); throws std::runtime_error on failure.
using zfnFetchHandler = std::string (*)(const std::string& url);
void zSetFetchHandler(zfnFetchHandler handler);
zfnFetchHandler zGetFetchHandler();

/// The fetch operation scripts reach.
class zcFetch
{
public:
    static std::string Fetch(const std::string& text);
};

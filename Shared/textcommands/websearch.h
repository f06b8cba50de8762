#pragma once
// The "websearch" named interface that the text commands call, registered by each program that
// shows them.
#include <string>
#include <vector>

#include "quendle/runtime/interface.h"

/// "websearch": the method names a search engine of the "/WebSearch" settings (a URL template
/// with "%s" for the percent-encoded term); "url" and "generic_website" (the text commands' web-site
/// rows) open a validated http or https address.
class zcInterfaceWebsearch : public zcInterface
{
public:
    zcInterfaceWebsearch();
    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override;
    /// The address a search opens; "" when the engine is not allowed or the result is not http(s).
    static std::wstring BuildSearchURL(const std::string& engine, const std::wstring& term);
};

/// Which search opens: pages or images, by the "google" or "bing" engine.
enum class zeWebSearchKind
{
    Text,       ///< "google"
    Image,      ///< "google_images"
    BingText,   ///< "bing"
    BingImage,  ///< "bing_images"
};

/// Opens a web search for the term with the desktop's opener through the kind's engine (its
/// template in "/WebSearch", the term percent-encoded).
/// False for an empty term, an engine that gives no http or https address, or when the opener
/// cannot be started.
bool zWebSearch(const std::wstring& term, zeWebSearchKind kind);

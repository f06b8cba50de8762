/*
 * Turns an engine name and a search term into a web address and hands it to the shell to open. The
 * constructor registers one address template per engine under "/WebSearch" in the settings, and
 * BuildSearchURL reads them back by key. Calls by method name enter through ICallMethod, direct
 * ones through zWebSearch; both log a refusal when they end up with an empty address.
 */
#include "Shared/textcommands/websearch.h"

#include "Shared/options/options.h"
#include "Shared/textcommands/refusedcall.h"
#include "platform/shellopen.h"
#include "quendle/base/log.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

zcInterfaceWebsearch::zcInterfaceWebsearch()
{
    // The engines a link or script may name: their templates live in the settings, the term goes
    // in percent-encoded.
    if (zcProperties* options = zGetOptions()) {
        const wchar_t* help = L"Web search address; %s stands for the search term";
        options->AddProperty(zTYPE_STRING, L"/WebSearch", L"wiktionary",
                             L"https://en.wiktionary.org/w/index.php?search=%s", help);
        options->AddProperty(zTYPE_STRING, L"/WebSearch", L"wikipedia",
                             L"https://en.wikipedia.org/w/index.php?search=%s", help);
        options->AddProperty(zTYPE_STRING, L"/WebSearch", L"duckduckgo", L"https://duckduckgo.com/?q=%s", help);
        options->AddProperty(zTYPE_STRING, L"/WebSearch", L"bing", L"https://www.bing.com/search?q=%s", help);
        options->AddProperty(zTYPE_STRING, L"/WebSearch", L"google", L"https://www.google.com/search?q=%s", help);
        options->AddProperty(zTYPE_STRING, L"/WebSearch", L"bing_images", L"https://www.bing.com/images/search?q=%s",
                             help);
        options->AddProperty(zTYPE_STRING, L"/WebSearch", L"google_images",
                             L"https://www.google.com/search?tbm=isch&q=%s", help);
    }
}

std::wstring zcInterfaceWebsearch::BuildSearchURL(const std::string& engine, const std::wstring& term)
{
    zcProperties* options = zGetOptions();
    const std::wstring key = zFromUTF8(engine);
    // The name must be one existing key directly under "/WebSearch", so a "/" in it is refused.
    if (!options || key.empty() || key.find(L'/') != std::wstring::npos || !options->PropertyExists(L"/WebSearch", key))
        return std::wstring();
    std::wstring url = options->GetString(L"/WebSearch", key, L"");
    const size_t slot = url.find(L"%s");
    if (slot == std::wstring::npos)
        return std::wstring();
    // Just the first "%s" is filled. The term is escaped first, so "a&b" goes in as "a%26b" and
    // its "&" cannot start another parameter.
    url.replace(slot, 2, zFromUTF8(zURLEscape(term)));
    // The template comes from the settings, so the finished address is checked as well as the
    // name.
    return zIsWebAddress(url) ? url : std::wstring();
}

// Returns true on every path, even for a refused call, so the result does not tell whether a page
// opened.
bool zcInterfaceWebsearch::ICallMethod(const char* method, const std::vector<std::wstring>& args)
{
    const std::string name = method ? method : "";
    if (args.empty())
        return true;
    // Any name other than these two is looked up as an engine, so a new settings key needs no
    // change here.
    std::wstring url;
    // "generic_website": an address the text-command catalogue built, its term already encoded.
    if (name == "url" || name == "generic_website")
        url = zIsWebAddress(args[0]) ? args[0] : std::wstring();
    else
        url = BuildSearchURL(name, args[0]);
    if (url.empty()) {
        zLogRefusedCall("websearch", method, "not an allowed engine or web address");
        return true;
    }
    moLog(L"websearch: %ls", url.c_str());
    zShellExecuteW(url);
    return true;
}

bool zWebSearch(const std::wstring& term, zeWebSearchKind kind)
{
    if (term.empty())
        return false;
    // Stays in force for a kind not tested below. Each name here must match a key registered in
    // the constructor.
    const char* engine = "google";
    if (kind == zeWebSearchKind::Image)
        engine = "google_images";
    else if (kind == zeWebSearchKind::BingText)
        engine = "bing";
    else if (kind == zeWebSearchKind::BingImage)
        engine = "bing_images";
    const std::wstring url = zcInterfaceWebsearch::BuildSearchURL(engine, term);
    if (url.empty()) {
        zLogRefusedCall("websearch", engine, "not an allowed engine or web address");
        return false;
    }
    moLog(L"websearch: %ls", url.c_str());
    return zShellExecuteW(url);
}

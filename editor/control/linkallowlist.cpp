/*
 * Checks a link's call against a fixed table of page kind, interface and method. The target, a
 * name or a handle's text, is first reduced to a registered name, because the table holds names
 * only; the table is then scanned for a matching row. The filter form binds a page kind and hands
 * each call to the same check, so both entry points give the same answer.
 */
#include "editor/control/linkallowlist.h"

#include <cstring>

#include "quendle/runtime/handles.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/utf.h"

namespace {

struct SAllowed
{
    zeLinkPage ePage;
    const char* sInterface;
    const char* sMethod;  ///< null: every method of the interface
};

// Display and look-up commands only: nothing that changes settings, documents or files.
const SAllowed kAllowed[] = {
    {LINKPAGE_PREVIEW, "controller", "ShowTextCommandsMenu"},
    {LINKPAGE_PREVIEW, "controller", "ShowHelp"},
    {LINKPAGE_PREVIEW, "Clipboard", "Copy"},
    {LINKPAGE_PREVIEW, "websearch", nullptr},
    {LINKPAGE_PREVIEW, "TmpWasFrm", "search_f3"},
    {LINKPAGE_PREVIEW, "TmpWasFrm", "search_f6"},
    {LINKPAGE_PREVIEW, "TmpWasFrm", "character_info"},
    {LINKPAGE_STATISTICS, "ElementCommand", nullptr},
    {LINKPAGE_STATISTICS, "NodeStats", nullptr},
    {LINKPAGE_STATISTICS, "controller", "FilterSimilar"},
    {LINKPAGE_STATISTICS, "controller", "FilterSimilarChild2"},
    {LINKPAGE_STATISTICS, "Clipboard", "Copy"},
    {LINKPAGE_SEARCHRESULTS, "controller", "ShowTextCommandsMenu"},
    {LINKPAGE_SEARCHRESULTS, "Clipboard", "Copy"},
    {LINKPAGE_SEARCHRESULTS, "websearch", nullptr},
    {LINKPAGE_MULTIDOCRESULTS, "controller", "ShowTextCommandsMenu"},
    {LINKPAGE_MULTIDOCRESULTS, "Clipboard", "Copy"},
    {LINKPAGE_MULTIDOCRESULTS, "websearch", nullptr},
    {LINKPAGE_MULTIDOCRESULTS, "multidoc", "show_all"},
};

/// The registered name a target stands for: itself when registered, else the name of the live
/// interface its handle text names; "" for anything else.
std::string RegisteredName(const std::wstring& target)
{
    const std::string name = zToUTF8(target);
    // Names are tried before handles, so a text that is a registered name is never looked up as a
    // handle.
    if (zcInterfaceRegistry::FindNamedInterface(name))
        return name;
    auto* iface = static_cast<zcInterface*>(zGetHandleMap().FindByText(target, zcInterface::TypeTag));
    if (!iface)
        return std::string();
    // Finds the name by comparing pointers; a live interface registered under no name falls
    // through to "" and is refused.
    for (const std::string& n : zcInterfaceRegistry::GetNames())
        if (zcInterfaceRegistry::FindNamedInterface(n) == iface)
            return n;
    return std::string();
}

}  // namespace

bool zIsLinkCallAllowed(zeLinkPage page, const std::wstring& iface, const std::string& method)
{
    const std::string name = RegisteredName(iface);
    if (name.empty())
        return false;
    // Matching is exact and case-sensitive. On a preview page "websearch" passes with any method,
    // while "controller" with "FilterSimilar" fails, since its row belongs to statistics pages.
    for (const SAllowed& a : kAllowed)
        if (a.ePage == page && name == a.sInterface && (!a.sMethod || method == a.sMethod))
            return true;
    return false;
}

zHexCommandFilter zLinkCallFilter(zeLinkPage page)
{
    // The page kind is captured by value, so the filter stays valid after this function returns.
    return [page](const std::wstring& target, const std::string& method) {
        return zIsLinkCallAllowed(page, target, method);
    };
}

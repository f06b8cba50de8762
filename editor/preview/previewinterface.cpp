/*
 * Passes a named call to the owner's handler with its arguments as UTF-8; no name or handler gives
 * false.
 */
#include "editor/preview/previewinterface.h"

#include "quendle/text/utf.h"

bool zcInterfaceSectionPreview::ICallMethod(const char* method, const std::vector<std::wstring>& args)
{
    if (!method || !m_fnHandler)
        return false;
    std::vector<std::string> utf8;
    utf8.reserve(args.size());
    for (const auto& a : args)
        utf8.push_back(zToUTF8(a));
    return m_fnHandler(method, utf8);
}

// Links of the multi-document results page: random text read as a link, and the text it stands
// for looked up in a small hit list. An index read from a link always lies within the list or is
// -1, and the lookup never reads outside the hits or their lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/search/multidoclinks.h"
#include "quendle/text/utf.h"

namespace {

const std::vector<zsMatchInfo>& Matches()
{
    static const std::vector<zsMatchInfo> matches = {
        zsMatchInfo{nullptr, nullptr, L"a", {zsLineInfo{L"l0"}, zsLineInfo{L"l1"}}},
        zsMatchInfo{nullptr, nullptr, L"", {}},
        zsMatchInfo{nullptr, nullptr, L"c", {zsLineInfo{L"c0"}}},
    };
    return matches;
}

void CheckOne(const std::wstring& url)
{
    const zsMultiDocLink link = zParseMultiDocLink(url);
    if (link.nResult < -1 || link.nLine < -1)
        std::abort();
    const std::wstring text = zMultiDocLinkText(link, Matches());
    if (link.nResult >= static_cast<int>(Matches().size()) && !text.empty())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring text = zFromUTF8(bytes);
    CheckOne(text);
    for (const wchar_t* prefix : {L"zedra://TEXT_COMMAND_MENU/", L"zedra://MULTIDOC_CREATE_ENTRY_ALL_LINES/", L"TEXT_COMMAND_MENU/"})
        CheckOne(prefix + text);
    return 0;
}

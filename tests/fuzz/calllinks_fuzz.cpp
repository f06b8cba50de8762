// Page command links: random text is checked against a page that wrote a few calls, both as the
// link itself and as the hex payload behind the page's own token, so the call reader past the
// hex decoding and the token sees arbitrary text too. A link that passes names only calls the
// page wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/preview/calllinks.h"
#include "quendle/text/hex.h"
#include "quendle/text/utf.h"

namespace {

zcPageCallLinks& Page()
{
    static zcPageCallLinks* page = [] {
        auto* p = new zcPageCallLinks;
        p->MakeLink("preview_area", "ToggleDuplicateFinder");
        p->MakeLink({{"section", "SelectEntry", {"12"}}, {"preview_area", "Refresh", {}}});
        return p;
    }();
    return *page;
}

void CheckOne(const std::wstring& url)
{
    std::vector<zsPageCallLink> calls;
    if (Page().Check(url, calls) != zCALLLINK_OK)
        return;
    if (calls.empty())
        std::abort();
    for (const zsPageCallLink& c : calls)
        if (!Page().IsAllowed(c.sInterface, c.sMethod))
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckOne(zFromUTF8(bytes));
    CheckOne(L"zedra://COMMANDS_HEX/" + zFromUTF8(bytes));
    const std::string text = Page().GetToken() + ";" + bytes;
    CheckOne(L"zedra://COMMANDS_HEX/" + zBinToHexUW(text.data(), text.size()));
    return 0;
}

// Section window links: random text is read as a link, its arguments are read with every reader,
// and the policy is asked about it; a media name is resolved against a fixed folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/section/sectionlinks.h"
#include "quendle/text/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring url = zFromUTF8(std::string(reinterpret_cast<const char*>(data), size));
    const zsSectionLink link = zParseSectionLink(url);
    zCheckSectionLink(link, {"a1b2"}, false);
    zCheckSectionLink(link, {"a1b2"}, true);
    const std::wstring args = zLinkAfterFirst(link.sCopy, L':');
    for (const std::wstring& token : zLinkTokens(args)) {
        zLinkID(token);
        zLinkInt(token);
        zLinkDec(token);
    }
    zLinkEntryNodeArg(zLinkAfterFirst(link.sCopy, L'/'));
    zLinkElementOrderArg(args);
    zIsOpenableWebAddress(link.sReceived);
    if (link.eCommand == SLINK_MEDIA)
        zResolveMediaLink(link.sCopy, L"/tmp/zd-fuzz-sounds");
    return 0;
}

// Hexadecimal command lists from page links: random text is decoded and run against a recording
// interface; the input is tried both as the hex text itself and as a command text that is
// hex-encoded first, so the command parser past the hex decoding sees arbitrary text too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/control/hexcommands.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/hex.h"
#include "quendle/text/utf.h"

namespace {

class CCounter : public zcInterface
{
public:
    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override
    {
        n += (method ? 1 : 0) + args.size();
        return true;
    }
    zcVariant ICallMethodNew(const char* method, const std::vector<zcVariant>& args) override
    {
        n += (method ? 1 : 0) + args.size();
        return zcVariant(true);
    }
    size_t n = 0;
};

CCounter* Target()
{
    static CCounter* target = [] {
        auto* c = new CCounter;
        zcInterfaceRegistry::RegisterNamedInterface("fuzz", c);
        return c;
    }();
    return target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Target();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<zsHexCommand> parsed;
    zParseHexCommands(zFromUTF8(bytes), parsed);
    zRunHexCommands(zFromUTF8(bytes));
    // The same bytes as a command text, with the recording interface's name and handle spliced in.
    const std::wstring handle = zHandleToString(Target()->GetHandle());
    for (const std::string& prefix : {std::string(",fuzz,"), std::string("call,") + zToUTF8(handle) + ","}) {
        const std::string text = prefix + bytes;
        zRunHexCommands(zBinToHexUW(text.data(), text.size()));
    }
    return 0;
}

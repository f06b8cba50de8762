/*
 * Offers hexadecimal conversion for wide strings by forwarding to the library, and builds links
 * that carry a command.
 */
#include "Shared/text/hextext.h"

#include "quendle/text/hex.h"
#include "quendle/text/utf.h"

std::wstring zBinToHex(const void* bytes, size_t count)
{
    return zBinToHexUW(bytes, count);
}

std::wstring& zBinToHex(std::wstring& text, const void* bytes, size_t count)
{
    text += zBinToHexUW(bytes, count);
    return text;
}

bool zHexToBinHelper(const std::wstring& hex, std::vector<uint8_t>& out, size_t maxBytes)
{
    return zHexToBin(std::wstring_view(hex), out, maxBytes);
}

std::string zMakeCommandsHexLink(const std::wstring& command)
{
    // Encoded first, so the digits do not depend on the width of wchar_t: "é" becomes two bytes
    // and four digits.
    const std::string utf8 = zToUTF8(command);
    return zCOMMANDS_HEX_LINK_PREFIX + zBinToHexU(utf8.data(), utf8.size());
}

/*
 * Writes and checks the command links of a page around two shared members, the token and the set
 * of allowed calls. Making a link adds its calls to the set and encodes token and calls as hex;
 * checking decodes the text and compares it with both. A new page replaces the token and empties
 * the set, so it must be started before its first link is made: links written earlier stop
 * working.
 */
#include "editor/preview/calllinks.h"

#include <random>

#include "quendle/text/hex.h"
#include "quendle/text/utf.h"

namespace
{
const wchar_t* const kPrefix = L"zedra://COMMANDS_HEX/";

// Empty fields are kept, and an empty text gives one empty part. The result therefore has at least
// one element, which lets the caller read the first without a test.
std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(sep, start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.rfind(prefix, 0) == 0;
}
} // namespace

void zcPageCallLinks::NewPage()
{
    // The engine is static, so successive pages continue one sequence. Two 64-bit words give 32
    // hex digits, which can contain neither separator of the link text.
    static std::random_device device;
    static std::mt19937_64 engine(device());
    uint64_t words[2] = {engine(), engine()};
    m_sToken = zBinToHexU(words, sizeof words);
    m_setAllowed.clear();
}

std::string zcPageCallLinks::MakeLink(const std::string& iface, const std::string& method,
                                      const std::vector<std::string>& args)
{
    return MakeLink(std::vector<zsPageCallLink>{zsPageCallLink{iface, method, args}});
}

std::string zcPageCallLinks::MakeLink(const std::vector<zsPageCallLink>& calls)
{
    std::string text = m_sToken;
    for (const auto& call : calls) {
        m_setAllowed.insert({call.sInterface, call.sMethod});
        // The leading comma makes the empty kind field. With token T, the call "section", "Reload"
        // gives "T;,section,Reload", which the check splits into T and then into an empty field,
        // "section" and "Reload".
        text += ";," + call.sInterface + "," + call.sMethod;
        for (const auto& a : call.aArgs)
            text += "," + a;
    }
    return zToUTF8(kPrefix) + zBinToHexU(text.data(), text.size());
}

zeCallLinkCheck zcPageCallLinks::Check(const std::wstring& url, std::vector<zsPageCallLink>& calls) const
{
    const std::wstring prefix = kPrefix;
    if (!StartsWith(url, prefix.c_str()))
        return StartsWith(url, L"zedra://COMMAND/") || StartsWith(url, L"zedra://CALLMETHOD") ? zCALLLINK_BAD_TOKEN
                                                                                              : zCALLLINK_NOT_A_CALL;
    std::wstring hex = url.substr(prefix.size());
    if (!hex.empty() && hex.back() == L'/')
        hex.pop_back();
    std::vector<uint8_t> bytes;
    if (hex.empty() || !zHexToBin(std::wstring_view(hex), bytes, 64 * 1024))
        return zCALLLINK_MALFORMED;
    const std::vector<std::string> parts = Split(std::string(bytes.begin(), bytes.end()), ';');
    // The token is tested before the calls, so a foreign link reports a bad token even if it holds
    // no call.
    if (parts[0].empty() || parts[0] != m_sToken)
        return zCALLLINK_BAD_TOKEN;
    if (parts.size() < 2)
        return zCALLLINK_MALFORMED;
    // Calls are gathered locally and handed over only after all have passed, so a refusal leaves
    // the caller's vector untouched.
    std::vector<zsPageCallLink> found;
    for (size_t i = 1; i < parts.size(); ++i) {
        // A call: an empty kind field, the interface, the method, the arguments.
        const std::vector<std::string> fields = Split(parts[i], ',');
        if (fields.size() < 3 || !fields[0].empty() || fields[1].empty() || fields[2].empty())
            return zCALLLINK_MALFORMED;
        if (!IsAllowed(fields[1], fields[2]))
            return zCALLLINK_NOT_ALLOWED;
        found.push_back(zsPageCallLink{fields[1], fields[2], {fields.begin() + 3, fields.end()}});
    }
    calls = std::move(found);
    return zCALLLINK_OK;
}

const char* zCallLinkCheckName(zeCallLinkCheck result)
{
    switch (result) {
    case zCALLLINK_OK: return "ok";
    case zCALLLINK_NOT_A_CALL: return "not a call";
    case zCALLLINK_MALFORMED: return "malformed";
    case zCALLLINK_BAD_TOKEN: return "no valid page token";
    case zCALLLINK_NOT_ALLOWED: return "not on the page's allow-list";
    }
    return "?";
}

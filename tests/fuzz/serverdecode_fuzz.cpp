// Request URIs through the server's decoders: the method name, the parameters of both request
// forms and the percent decoders (strict and lenient, with and without "+" for a space). Nothing
// may crash; parameters read must write back as JSON that parses (UTF-8 checked); the strict decoder fails only
// with an empty result, agrees with the lenient one when it succeeds, and undoes the encoder.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/server/rpctree.h"
#include "editor/server/serverrpc.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

namespace {

[[noreturn]] void Fault(const char* what)
{
    fprintf(stderr, "serverdecode: %s\n", what);
    abort();
}

void CheckJSON(const zcRPCTree& tree)
{
    const std::string json = tree.ToJSON();
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(json.data(), json.size());
    // Nameless members (a key ".a") make the tree an array: JSON all the same.
    if (doc.HasParseError()) {
        fprintf(stderr, "serverdecode: written as %s\n", json.substr(0, 400).c_str());
        Fault("parameters do not write back as JSON");
    }
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/// Whether every "%" is followed by two hexadecimal digits.
bool WellFormed(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '%') {
            if (i + 2 >= text.size())
                return false;
            if (!IsHex(text[i + 1]) || !IsHex(text[i + 2]))
                return false;
            i += 2;
        }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string uri(reinterpret_cast<const char*>(data), size);

    const std::wstring method = zRPCMethodNameFromURI(uri);
    if (method.find(L'/') != std::wstring::npos)
        Fault("a method name holds a \"/\"");

    zcRPCTree jsonParams;
    const bool jsonOk = zParseParamsJSONRPC(uri, jsonParams);
    if (!jsonOk && !jsonParams.Empty())
        Fault("a malformed escape left parameters");
    CheckJSON(jsonParams);

    zcRPCTree uriParams;
    zParseParamsURI(uri, uriParams);
    CheckJSON(uriParams);

    const bool wellFormed = WellFormed(uri);
    for (bool plus : {false, true}) {
        std::string strict = "not cleared";
        const bool ok = zURLUnescapeStrict(uri, strict, plus);
        if (ok != wellFormed)
            Fault("the strict decoder misjudged an escape");
        if (!ok) {
            if (!strict.empty())
                Fault("a failed strict decoding left text");
        } else {
            if (strict.size() > uri.size())
                Fault("decoding made the text longer");
            if (zURLUnescape(uri, plus) != zFromUTF8(strict))
                Fault("the strict and the lenient decoder disagree");
        }
        (void)zURLUnescape(uri, plus);
    }

    // The encoder's output decodes back to the bytes it was given.
    const std::string encoded = zURLEscape8(uri);
    for (char c : encoded)
        if (!(IsHex(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' || c == '_' ||
              c == '~' || c == '%'))
            Fault("the encoder left a reserved character");
    std::string decoded;
    if (!zURLUnescapeStrict(encoded, decoded) || decoded != uri)
        Fault("decoding does not undo the encoder");
    return 0;
}

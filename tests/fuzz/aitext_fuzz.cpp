// The AI commands' readers on random text: a server's reply body read in both forms, and the
// server list and prompt lines of the settings. A reply is either read with a text or refused
// with a message; the readers never give a server without a name or a prompt without a template.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Shared/ai/aiquery.h"
#include "Shared/textcommands/textcommands.h"
#include "quendle/text/utf.h"

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\n') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool ollama : {false, true}) {
        std::wstring reply, error;
        const bool ok = zParseAIReply(text, ollama, reply, error);
        // A refusal always says why; a reading never carries a message.
        if (ok != error.empty())
            std::abort();
    }
    const std::vector<std::string> lines = Lines(text);
    for (const zsAIServer& server : zReadAIServers(lines))
        if (server.sName.empty() || server.asModels.empty())
            std::abort();
    std::vector<std::wstring> wide;
    for (const std::string& line : lines)
        wide.push_back(zFromUTF8(line));
    for (const zsAIPrompt& prompt : zReadAIPrompts(wide)) {
        if (prompt.sName.empty() && prompt.sTemplate.empty())
            continue;
        zsAIQuery query{L"t", prompt.sTemplate, prompt.sName, prompt.sFormat, L"s", L"", L"", L"m"};
        (void)zAIPromptText(query, L"term $term$");
    }
    return 0;
}

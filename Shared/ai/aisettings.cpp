/*
 * Supplies what the AI commands read from the user's setup: option defaults, the lists and model
 * name read back from the options, and the API key. The two zAdd functions register properties
 * with their defaults, and the getters read the stored values through zGetOptions. The key takes
 * another way: it lives in a secret file of its own, and zLoadOpenAIAPIKey copies it into
 * g_sAPIKey, from which zGetOpenAIAPIKey serves it.
 */
#include "Shared/ai/aisettings.h"

#include "Shared/options/options.h"
#include "platform/secretfile.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

#include <cstdio>

namespace {
// Written only by zLoadOpenAIAPIKey; empty until a key has been loaded.
std::string g_sAPIKey;

// Joins with a line break between entries and none at the end: {"a", "b"} gives "a\nb".
std::wstring Lines(const std::vector<const wchar_t*>& lines)
{
    std::wstring s;
    for (size_t i = 0; i < lines.size(); ++i)
        s += (i ? L"\n" : L"") + std::wstring(lines[i]);
    return s;
}

// Reads a multi-line option into a list, with conv turning each piece into the caller's type.
// Lines starting with "#" are not filtered out here, so callers have to expect them.
template <class Out, class Conv>
void SplitOption(const wchar_t* group, const wchar_t* key, std::vector<Out>& out, Conv conv)
{
    // Cleared before the options are looked up, so without options the caller gets an empty list
    // and not its old content.
    out.clear();
    zcOptions* options = zGetOptions();
    if (!options)
        return;
    std::wstring text = options->GetStringS(group, key, L"");
    // Carriage returns become line feeds, so one separator is enough for the split below; "\r\n"
    // turns into two of them.
    for (wchar_t& c : text)
        if (c == L'\r')
            c = L'\n';
    for (const std::wstring& piece : zcStrTok::StrTokFast(text, L"\n"))
        out.push_back(conv(piece));
}
}  // namespace

const std::wstring& zDefaultAIServers()
{
    // Built on the first call and kept, so the returned reference stays valid until the program
    // shuts down. An address is followed by the API line that belongs to it, so the two must stay
    // together and be switched on or off together.
    static const std::wstring s = Lines({
        L"# LM Studio on this computer", L"127.0.0.1:1234", L"API=LMStudio",
        L"# ollama on this computer", L"127.0.0.1:11434", L"API=ollama",
        L"# LM Studio on the local network (example address: replace it and remove the #)",
        L"#192.168.0.10:1234", L"#API=LMStudio",
        L"# ollama on the local network", L"#192.168.0.10:11434", L"#API=ollama",
        L"# LiteLLM on this computer", L"#127.0.0.1:8000", L"#API=LiteLLM",
        L"# LiteLLM on the local network", L"#192.168.0.10:8000", L"#API=LiteLLM",
    });
    return s;
}

const std::wstring& zDefaultOpenAICustomPrompts()
{
    // Tabs separate the fields in the order the "#Name" row gives, and the third may be empty or
    // absent. "$term$" is the slot that zAIPromptText fills. The empty first entry makes the text
    // begin with a line break.
    static const std::wstring s = Lines({
        L"",
        L"#Name\tPrompt\tReturn format\t",
        L"Create a quality, professional dictionary entry for $term$ [XML]\t . Create a quality, professional dictionary entry for '$term$'. Return as XML\tStructured XML",
        L"Create a detailed, quality, professional dictionary entry for . Return in structured XML\tCreate a detailed, quality, professional dictionary entry for '$term$'. Return in structured XML",
        L"Check and Correct Grammar\tCheck and correct the grammar: $term$\t",
        L"List all Senses (Meanings) of\tList all the different senses (meanings) of the word '$term$'",
        L"Term in South African Languages\tCreate a terminology entry for the English term '$term$' and add translations in all other official languages of South Africa, and return in structured XML format\t",
        L"Create Humorous English Dutch Entry [XML]\tCreate a humorous English dictionary entry for '$term$' with Dutch translations, returned in this XML format: <entry><headword/><partOfSpeech/><definition><en/><nl/></definition><humorousExample><en/><nl/></humorousExample></entry>",
        L"Write Funny Story About\tWrite a funny story about $term$\t",
        L"Write Funny Short Story About\tWrite a funny short story about $term$\t",
        L"Create Funny Story About\tCreate a funny story about $term$\t",
        L"Create Funny Short Story About\tCreate a funny short story about $term$\t",
        L"noTell Joke About\tTell me a joke about $term$\t",
        L"Extract keywords\tExtract keywords from this text: $term$",
        L"Write a dictionary definition for\tWrite a dictionary definition for '$term$'",
        L"Write a dictionary usage example for\tWrite a dictionary usage example for '$term$'",
        L"Write a few dictionary definitions for\tWrite a few dictionary definitions for '$term$'",
        L"Write a few dictionary usage examples for\tWrite a few dictionary usage example for '$term$'",
        L"Create a humorous conversation between a ChatGPT and\tCreate a humorous conversation between a ChatGPT and a '$term$'",
        L"Create a humorous conversation between a ChatGPT and [dictionary entry]\tCreate a humorous conversation between a ChatGPT and a '$term$' in which the '$term$' asks the ChatGPT for help on writing a dictionary entry for itself",
    });
    return s;
}

void zAddOpenAISettingsProperties(zcProperties* props)
{
    if (!props)
        return;
    // The defaults of the batch, pause, message box and clipboard properties match the fallbacks
    // that RunQuery in aicontroller_ui.cpp passes when it reads them; change both together.
    const std::wstring g = L"/OpenAI";
    props->AddProperty(zTYPE_BOOL, g, L"BatchMultiLineQueries", L"ON",
                       L"[Beta] If ON, then treat a multi-line query as a batch of multiple queries to queue and run");
    props->AddProperty(zTYPE_INTEGER, g, L"SleepMillisecondsBetweenBatchQueries", L"5000",
                       L"[Beta] If running batch queries, pause in milliseconds between queries to keep within your API "
                       L"rate limits, and to avoid over-spamming server with queries. Check your API rate limits on your "
                       L"API plan and OpenAI terms of service.");
    props->AddProperty(zTYPE_BOOL, g, L"NoMessageBoxes", L"OFF",
                       L"[Beta] If ON, then do not display message boxes (for automated unattended use, e.g. batch queries)");
    props->AddProperty(zTYPE_BOOL, g, L"CopyToClipboard", L"OFF",
                       L"[Beta] If ON, then copy the result text automatically to clipboard");
    props->AddProperty(zTYPE_BOOL, g, L"ShowProgressDialog", L"ON",
                       L"[Beta] If ON, then show progress dialog while querying");
    // The key is not registered as a property but read from its own file; props serves there only
    // as a null check.
    zLoadOpenAIAPIKey(props);
}

void zAddAIListProperties(zcProperties* props)
{
    if (!props)
        return;
    props->AddProperty(zTYPE_STRING, L"/AI", L"Servers", zDefaultAIServers(), L"");
    props->AddProperty(zTYPE_STRING, L"/AI", L"OllamaModel", kDefaultOllamaModel,
                       L"The model that ollama servers (API=ollama) are asked for, as \"ollama list\" names it");
    props->AddProperty(zTYPE_STRING, L"/OpenAI", L"CustomPrompts", zDefaultOpenAICustomPrompts(), L"");
}

std::wstring zOpenAIAPIKeyPath()
{
    return zFromUTF8(zSecretFilePath("openai-api-key"));
}

bool zSaveOpenAIAPIKey(const std::wstring& key)
{
    const std::string path = zToUTF8(zOpenAIAPIKeyPath());
    if (path.empty())
        return false;
    // An empty key removes the file instead of writing an empty one. Only the file changes here:
    // g_sAPIKey keeps its value until zLoadOpenAIAPIKey runs.
    if (key.empty())
        return zRemoveSecretFile(path);
    return zWriteSecretFile(path, zToUTF8(key));
}

void zLoadOpenAIAPIKey(zcProperties* props)
{
    if (!props)
        return;
    const std::string path = zToUTF8(zOpenAIAPIKeyPath());
    if (path.empty())
        return;
    std::string bytes;
    zReadSecretFile(path, bytes);
    // A line break at the end of the file, as text editors add, would otherwise end up inside the
    // Authorization header. "abc\r\n" becomes "abc"; spaces stay.
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
        bytes.pop_back();
    if (!bytes.empty())
        g_sAPIKey = bytes;
}

const std::string& zGetOpenAIAPIKey() { return g_sAPIKey; }

std::wstring zMaskAPIKey(const std::wstring& key)
{
    // Short keys are hidden whole, since the last four characters would reveal them; "abcdefgh"
    // becomes "****efgh".
    if (key.size() <= 4)
        return std::wstring(key.size(), L'*');
    return std::wstring(key.size() - 4, L'*') + key.substr(key.size() - 4);
}

void zGetAI_Servers(std::vector<std::string>& out)
{
    SplitOption(L"/AI", L"Servers", out, [](const std::wstring& s) { return zToUTF8(s); });
}

void zGetOpenAI_CustomPrompts(std::vector<std::wstring>& out)
{
    SplitOption(L"/OpenAI", L"CustomPrompts", out, [](const std::wstring& s) { return s; });
}

std::wstring zGetOllamaModel()
{
    auto* options = zGetOptions();
    // A setting of blanks only counts as unset: a text that is empty after trimming gives the
    // default, as do missing options.
    std::wstring model = options ? options->GetStringS(L"/AI", L"OllamaModel", kDefaultOllamaModel) : L"";
    zStrTrim(model);
    return model.empty() ? std::wstring(kDefaultOllamaModel) : model;
}

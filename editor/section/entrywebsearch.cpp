/*
 * Turns an entry-list row's text into a web address in three steps that callers chain: clean the
 * text, fetch the template for the search kind, put the text into the template. The templates live
 * in the options store under one group, with constants here as fallback.
 */
#include "editor/section/entrywebsearch.h"

#include "Shared/options/options.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/escape.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace
{
const wchar_t* const kGroup = L"/WebSearch";
const wchar_t* const kWebKey = L"Entry";
const wchar_t* const kImageKey = L"EntryImage";
const wchar_t* const kWebDefault = L"https://duckduckgo.com/?q=%s";
const wchar_t* const kImageDefault = L"https://duckduckgo.com/?q=%s&iax=images&ia=images";
} // namespace

void zAddEntryWebSearchOptions()
{
    zcOptions* options = zGetOptions();
    if (!options)
        return;
    options->AddProperty(zTYPE_STRING, kGroup, kWebKey, kWebDefault,
                         L"Address of the Entry menu's web search; %s stands for the headword");
    options->AddProperty(zTYPE_STRING, kGroup, kImageKey, kImageDefault,
                         L"Address of the Entry menu's image search; %s stands for the headword");
}

std::wstring zEntryWebSearchText(zcDocument* doc, const std::wstring& rowText)
{
    std::wstring text = rowText;
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (dtd && text.find(L'&') != std::wstring::npos) {
        std::wstring expanded;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == L'&') {
                const size_t semi = text.find(L';', i + 1);
                // The semicolon must be at most 64 characters after the ampersand, so a name has
                // up to 63. In "a&b;c" i is 1 and semi is 3, which gives the name "b". An
                // ampersand without a known entity is copied as it is.
                if (semi != std::wstring::npos && semi - i <= 64) {
                    const std::wstring name = text.substr(i + 1, semi - i - 1);
                    if (const zcEntity* entity = dtd->GetEntityByName(name.c_str())) {
                        expanded += entity->GetValue();
                        // The loop's own increment then steps past the semicolon; the inserted
                        // value is not scanned again for entities.
                        i = semi;
                        continue;
                    }
                }
            }
            expanded += text[i];
        }
        text.swap(expanded);
    }
    // Stripping comes after the expansion, so markup brought in by an entity's value goes too.
    return zStripMarkup(text);
}

std::wstring zEntryWebSearchURL(const std::wstring& urlTemplate, const std::wstring& text)
{
    const std::wstring term = zStrTrimmed(text);
    const size_t slot = urlTemplate.find(L"%s");
    if (term.empty() || slot == std::wstring::npos)
        return {};
    // The check for a web address runs on the finished string, so a template with another scheme
    // gives an empty result.
    std::wstring url = urlTemplate;
    url.replace(slot, 2, zFromUTF8(zURLEscape(term)));
    return zIsWebAddress(url) ? url : std::wstring();
}

std::wstring zEntryWebSearchTemplate(zeEntryWebSearch kind)
{
    const bool web = kind == zeEntryWebSearch::Web;
    // Registering first means the store knows both keys even if nobody called this before.
    zAddEntryWebSearchOptions();
    zcOptions* options = zGetOptions();
    const wchar_t* fallback = web ? kWebDefault : kImageDefault;
    return options ? options->GetString(kGroup, web ? kWebKey : kImageKey, fallback) : std::wstring(fallback);
}

// The batch actions' file readers on arbitrary text: tag sets, snapshot lines and the HTML made
// inert before a loaded snapshot is kept. Whatever the input, no script, style or frame element
// survives, nothing is read as entry ID 0, and inert HTML stays inert when made inert again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editor/filtering/entryfiles.h"
#include "quendle/text/utf.h"

namespace {

bool HasActiveTag(const std::wstring& html)
{
    std::wstring lower(html.size(), L' ');
    for (size_t i = 0; i < html.size(); ++i)
        lower[i] = (html[i] >= L'A' && html[i] <= L'Z') ? html[i] + 32 : html[i];
    for (const wchar_t* tag : {L"<script", L"<style", L"<iframe", L"<object", L"<embed", L"<!--"})
        if (lower.find(tag) != std::wstring::npos)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring text = zFromUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
    for (moID id : zParseTagset(text))
        if (id == 0)
            abort();
    moID id = 0;
    std::wstring html;
    if (zParseSnapshotLine(text, id, html) && id == 0)
        abort();
    const std::wstring inert = zMakeHTMLInert(text);
    if (HasActiveTag(inert))
        abort();
    if (HasActiveTag(zMakeHTMLInert(inert)))
        abort();
    return 0;
}

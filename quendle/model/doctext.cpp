#include "quendle/model/doctext.h"

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/escape.h"

namespace {

constexpr size_t kMaxEntityName = 63;  // as zExpandEntities reads references

// The document's entities resolved; every other stretch (text and references the document does
// not define) goes through `rest`, so a reference is read once and never twice.
template <class Rest>
std::wstring UnescapeWith(const zcDocument* doc, std::wstring_view text, Rest rest)
{
  const zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  if (!dtd || dtd->GetNumEntities() == 0) return rest(text);
  std::wstring out;
  size_t plain = 0;  // start of the stretch not yet handed to `rest`
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != L'&') {
      ++i;
      continue;
    }
    const size_t end = text.find(L';', i + 1);
    if (end == std::wstring_view::npos) break;
    const std::wstring name(text.substr(i + 1, end - i - 1));
    const zcEntity* entity = nullptr;
    if (!name.empty() && name.size() <= kMaxEntityName && name[0] != L'#') entity = dtd->GetEntityByName(name.c_str());
    if (entity) {
      out += rest(text.substr(plain, i - plain));
      out += entity->GetValue();
      plain = end + 1;
    }
    i = end + 1;
  }
  out += rest(text.substr(plain));
  return out;
}

}  // namespace

std::wstring zEscapeHTMLCharacters(const zcDocument*, std::wstring_view text) { return zEscapeHTMLChars(text); }

std::wstring zUnescapeHTMLCharacters(const zcDocument* doc, std::wstring_view text)
{
  return UnescapeWith(doc, text, [](std::wstring_view t) { return zUnescapeHTMLCharacters(t); });
}

std::wstring zEscapeXMLCharacters(const zcDocument*, std::wstring_view text) { return zEscapeXMLCharacters(text); }

std::wstring zEscapeXMLCharacters_PCDATA(const zcDocument*, std::wstring_view text)
{
  return zEscapeXMLCharacters_PCDATA(text);
}

std::wstring zUnescapeXMLCharacters(const zcDocument* doc, std::wstring_view text)
{
  return UnescapeWith(doc, text, [](std::wstring_view t) { return zUnescapeXMLCharacters(t); });
}

std::wstring zExpandTilde(const zcDocument*, std::wstring text, zcNode* node, bool bEscapeXML)
{
  // Without an entry the text stays as it is (the core's form would drop the tildes).
  if (node && zGetNodeEntry(node)) zExpandTilde(text, node, bEscapeXML);
  return text;
}

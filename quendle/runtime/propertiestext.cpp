/*
 * Turns the held properties of a set into one-line XML records and reads such records back into a
 * set. Writing escapes the text attributes; reading searches for the record delimiters, cuts out
 * the attributes and unescapes them, so it accepts this layout and not XML in general. A bad
 * record costs only itself, while a missing end mark stops the reading. Errors are collected as
 * messages, and records already applied stay applied.
 */
#include "quendle/runtime/propertiestext.h"

#include <cwchar>
#include <map>
#include <string_view>

#include "quendle/runtime/properties.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

namespace {

std::wstring EscAttr(const std::wstring& s) { return zEscapeXML(s, zXML_ATTRIBUTE, zXML_CONTROLS_CHARREF); }

// Fails on an unknown entity or an unterminated "&", and `out` may then hold part of the text, so
// callers must check the result.
bool UnescAttr(std::wstring_view s, std::wstring& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != L'&') {
      out += s[i];
      continue;
    }
    size_t semi = s.find(L';', i);
    if (semi == std::wstring_view::npos) return false;
    std::wstring_view ent = s.substr(i + 1, semi - i - 1);
    if (ent == L"amp") out += L'&';
    else if (ent == L"lt") out += L'<';
    else if (ent == L"gt") out += L'>';
    else if (ent == L"quot") out += L'"';
    else if (ent.size() >= 2 && ent.size() <= 8 && ent[0] == L'#') {
      // The length test admits at most seven digits, so `v` cannot exceed 9999999 and cannot
      // overflow.
      unsigned v = 0;
      for (size_t k = 1; k < ent.size(); ++k) {
        if (ent[k] < L'0' || ent[k] > L'9') return false;
        v = v * 10 + (unsigned)(ent[k] - L'0');
      }
      // Numeric references stand for control characters only: "&#10;" gives a newline, while
      // "&#65;" fails the whole text.
      if (v >= 0x20) return false;
      out += (wchar_t)v;
    } else {
      return false;
    }
    i = semi;
  }
  return true;
}

}  // namespace

std::string zPropertiesToXML(const zcProperties* props) {
  std::wstring out = L"<properties>\n";
  if (props) {
    for (unsigned i = 0; i < props->GetNumProperties(); ++i) {
      // A property only declared (its default read, never set) is not the document's own.
      if (!props->IsHeld(i)) continue;
      zcProperty p = props->GetProperty(i);
      // Type and metatype are stored as enum numbers, so renumbering either enum would change the
      // meaning of text already stored.
      out += L"<property type=\"" + std::to_wstring((int)p.GetType()) + L"\" metatype=\"" +
             std::to_wstring((int)p.GetMetatype()) + L"\" path=\"" + EscAttr(p.GetPath()) + L"\" key=\"" +
             EscAttr(p.GetName()) + L"\" default=\"" + EscAttr(p.GetDefault()) + L"\" help=\"" +
             EscAttr(p.GetDescription()) + L"\" value=\"" + EscAttr(p.GetValue()) + L"\"/>\n";
    }
  }
  out += L"</properties>\n";
  return zToUTF8(out);
}

void zPropertiesFromXML(zcProperties* props, const std::string& utf8, std::vector<std::wstring>& errors) {
  std::wstring text = zFromUTF8(utf8);
  size_t pos = 0;
  while ((pos = text.find(L"<property ", pos)) != std::wstring::npos) {
    size_t end = text.find(L"/>", pos);
    if (end == std::wstring::npos) {
      errors.push_back(L"A document property is cut off");
      return;
    }
    std::wstring_view rec(text.data() + pos + 10, end - pos - 10);
    // Moved on before parsing, so that a `continue` on a bad record goes to the next one instead
    // of finding the same one again.
    pos = end + 2;
    std::map<std::wstring, std::wstring> a;
    bool ok = true;
    size_t i = 0;
    while (ok) {
      while (i < rec.size() && rec[i] == L' ') ++i;
      if (i >= rec.size()) break;
      // With `type="1" key="a"`, the first round has i = 0, eq = 4 and close = 7, which gives name
      // "type" and value "1"; the next round starts at 8.
      size_t eq = rec.find(L"=\"", i);
      size_t close = eq == std::wstring_view::npos ? eq : rec.find(L'"', eq + 2);
      if (close == std::wstring_view::npos) {
        ok = false;
        break;
      }
      std::wstring value;
      ok = UnescAttr(rec.substr(eq + 2, close - eq - 2), value);
      a[std::wstring(rec.substr(i, eq - i))] = value;
      i = close + 1;
    }
    // The other attributes may be missing: the map then yields an empty string, and an empty
    // metatype reads as 0, unspecified.
    if (!ok || !a.count(L"type") || !a.count(L"key")) {
      errors.push_back(L"A document property could not be read");
      continue;
    }
    int type = (int)wcstol(a[L"type"].c_str(), nullptr, 10);
    int meta = (int)wcstol(a[L"metatype"].c_str(), nullptr, 10);
    // Declared before the value is set, because SetProperty on its own would create the property
    // with an empty default and no help or metatype.
    props->AddProperty(type, a[L"path"], a[L"key"], a[L"default"], a[L"help"], meta);
    if (!props->SetProperty(type, a[L"path"], a[L"key"], a[L"value"]))
      errors.push_back(L"Document property " + a[L"key"] + L" has a value that does not fit its type");
    // Stored in the file, so written again whatever its value.
    const int index = props->FindPropertyIndex(a[L"path"], a[L"key"]);
    if (index >= 0) props->MarkHeld((unsigned)index);
  }
}

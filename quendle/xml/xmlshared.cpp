/*
 * Converts text between the document's form and what native XML can carry. Element text, attribute
 * values, entity values and comments get separate treatment, because different characters would
 * end or alter each of them. Attribute names and style texts have a function for each direction.
 * Both name directions share one alias prefix, so changing it would leave the aliases in existing
 * files undecoded.
 */
#include "quendle/xml/xmlshared.h"

#include <vector>

#include "quendle/text/escape.h"
#include "quendle/text/hex.h"
#include "quendle/text/utf.h"

namespace zdxml {

const wchar_t* const kDefaultTypeWords[13] = {
    L"#NORMAL",      L"#REQUIRED",    L"#IMPLIED",     L"#FIXED",       L"#AUTONUMBER",
    L"#SOUNDFILE",   L"#IMAGEFILE",   L"#VIDEOFILE",   L"#USERCREATED", L"#USERCHANGED",
    L"#DATECREATED", L"#DATECHANGED", L"#HYPERLINK"};

// The native file is read by strict XML 1.0 parsers: controls it cannot carry are left out.
std::wstring Esc(const std::wstring& s, bool attr) {
  return zEscapeXML(s, attr ? zXML_ATTRIBUTE : zXML_CONTENT, zXML_CONTROLS_DROP);
}

std::wstring EscEntityValue(const std::wstring& s) {
  std::wstring out;
  for (wchar_t c : s) {
    if (!zIsXMLChar(static_cast<uint32_t>(c))) continue;
    switch (c) {
      // Character references are expanded inside the declaration, so "<" and "&" take the
      // predefined entities, which stay in the replacement text and expand where it is used.
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      // A raw quote could end the quoted value, and a raw percent sign would start a parameter
      // entity reference.
      case L'"': out += L"&#34;"; break;
      case L'%': out += L"&#37;"; break;
      default: out += c;
    }
  }
  return out;
}

bool IsPredefinedEntityName(const std::wstring& name) {
  return name == L"lt" || name == L"gt" || name == L"amp" || name == L"quot" || name == L"apos";
}

// Each pass splits the first remaining pair, and a closing hyphen gets a space so that it cannot
// join the comment's end mark. Three hyphens become "- --", then "- - -", and last "- - - ".
void MakeCommentSafe(std::wstring& t) {
  for (size_t i; (i = t.find(L"--")) != std::wstring::npos;) t.replace(i, 2, L"- -");
  if (!t.empty() && t.back() == L'-') t += L' ';
}

// Carriage returns are dropped, so a CR LF pair becomes a single \n.
std::wstring EscapeStyleText(const std::wstring& s) {
  std::wstring out;
  for (wchar_t c : s) {
    if (c == L'\n') out += L"\\n";
    else if (c == L'\t') out += L"\\t";
    else if (c == L'\r') continue;
    else out += c;
  }
  return out;
}

// Restores line breaks in the first pass and tabs in the second. A backslash before any other
// character, or at the end, is kept.
std::wstring UnescapeStyleText(const std::wstring& s) {
  std::wstring a;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L'\\' && i + 1 < s.size() && s[i + 1] == L'n') {
      a += L'\n';
      ++i;
    } else a += s[i];
  }
  std::wstring b;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == L'\\' && i + 1 < a.size() && a[i + 1] == L't') {
      b += L'\t';
      ++i;
    } else b += a[i];
  }
  return b;
}

namespace {
const std::wstring kAttrAliasPrefix = L"zedralex__attr__";
}  // namespace

std::wstring AttrXMLName(const std::wstring& name) {
  // "xml:" is the one prefix every XML reader knows without a declaration: "xml:lang" stays
  // itself, so that XML tools see the language.
  const bool xmlPrefix = name.compare(0, 4, L"xml:") == 0 && name.size() > 4 &&
                         name.find(L':', 4) == std::wstring::npos && zIsValidXMLName(name.substr(4)) == 0;
  if (xmlPrefix) return name;
  // The name "id" fails this test and becomes "zedralex__attr__6964". Names that already begin
  // with the prefix are encoded too, so a real name is not mistaken for an alias when read.
  bool plain = !name.empty() && zIsValidXMLName(name) == 0 && name.find(L':') == std::wstring::npos &&
               name.compare(0, 5, L"xmlns") != 0 && name != L"id" &&
               name.compare(0, kAttrAliasPrefix.size(), kAttrAliasPrefix) != 0;
  if (plain) return name;
  std::string utf8 = zToUTF8(name);
  return kAttrAliasPrefix + zBinToHexUW(utf8.data(), utf8.size());
}

std::wstring AttrNameFromXML(const std::wstring& xmlName, bool* aliased) {
  if (aliased) *aliased = false;
  if (xmlName.size() <= kAttrAliasPrefix.size() || xmlName.compare(0, kAttrAliasPrefix.size(), kAttrAliasPrefix) != 0)
    return xmlName;
  std::vector<uint8_t> bytes;
  // A prefix followed by bad hex is taken as an ordinary name and returned unchanged, with aliased
  // left false.
  if (!zHexToBin(std::wstring_view(xmlName).substr(kAttrAliasPrefix.size()), bytes) || bytes.empty()) return xmlName;
  std::wstring name = zFromUTF8(std::string(bytes.begin(), bytes.end()));
  if (name.empty() || name.find(L'\0') != std::wstring::npos) return xmlName;
  if (aliased) *aliased = true;
  return name;
}

// The result refers to one of the two arguments, so both must outlive its use; a temporary passed
// as xmlName would leave it dangling.
const std::wstring& AttrNameFromXML(const std::wstring& xmlName, std::wstring& buf) {
  if (xmlName.size() <= kAttrAliasPrefix.size() || xmlName.compare(0, kAttrAliasPrefix.size(), kAttrAliasPrefix) != 0)
    return xmlName;
  buf = AttrNameFromXML(xmlName);
  return buf;
}

}  // namespace zdxml

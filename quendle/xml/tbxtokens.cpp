// The table of TBX element names by class.
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "quendle/xml/translationxml.h"

namespace {

std::once_flag g_TBXTokensOnce;
// Null until Fill has run, so it is read only after InitTBXTokens.
std::unordered_map<std::u16string_view, TBX_TOKENS>* g_pTBXTokens = nullptr;

void Fill() {
  // The keys are the literals below (static storage).
  static std::unordered_map<std::u16string_view, TBX_TOKENS> table;
  const struct {
    TBX_TOKENS token;
    std::initializer_list<const char16_t*> names;
  } rows[] = {
      {TBX_MARTIF, {u"martif"}},
      {TBX_MARTIFHEADER, {u"martifHeader"}},
      {TBX_HEADERPART, {u"fileDesc", u"titleStmt", u"publicationStmt", u"sourceDesc", u"encodingDesc", u"revisionDesc", u"change"}},
      {TBX_TERMSTRUCT, {u"langSet", u"tig", u"term", u"termEntry"}},
      {TBX_DESCRIP, {u"descrip", u"descripGrp", u"admin", u"adminGrp", u"transac", u"transacGrp", u"transacNote",
                     u"note", u"ref", u"xref", u"date"}},
      {TBX_TERMNOTE, {u"termNote", u"termNoteGrp", u"termCompList", u"termComp", u"termCompGrp"}},
      {TBX_BODY, {u"text", u"body"}},
      {TBX_INLINE, {u"bpt", u"ept", u"ph", u"hi", u"foreign", u"p", u"title", u"refObjectList", u"refObject", u"item",
                    u"itemGrp", u"itemSet"}},
      {TBX_BACK, {u"back"}},
      {TBX_AUXINFO, {u"auxInfo"}},
      {TBX_NTIG, {u"ntig"}},
      {TBX_TERMGRP, {u"termGrp"}},
  };
  // emplace keeps the first token of a repeated name, so an earlier row would win over a later
  // one.
  for (const auto& row : rows)
    for (const char16_t* n : row.names) table.emplace(n, row.token);
  // Set last, once the table is complete; after that the table is only read, so lookups need no
  // lock.
  g_pTBXTokens = &table;
}

}  // namespace

void InitTBXTokens() { std::call_once(g_TBXTokensOnce, Fill); }

// Runs the initialisation itself, so a lookup works without an earlier InitTBXTokens call.
TBX_TOKENS GetTokenFromInputString(std::u16string_view name) {
  InitTBXTokens();
  auto it = g_pTBXTokens->find(name);
  return it == g_pTBXTokens->end() ? TBX_OTHER : it->second;
}

TBX_TOKENS GetTokenFromInputString(const std::wstring& name) {
  // Every name of the table is ASCII.
  std::u16string units(name.size(), u'\0');
  for (size_t i = 0; i < name.size(); ++i) {
    // Tested before the narrowing cast: where wchar_t has 32 bits, 0x10061 would otherwise be cut
    // to 0x0061, the letter a, and could match a table name. The unsigned cast also turns a
    // negative wchar_t into a large value, which is refused.
    if ((unsigned long)name[i] >= 0x80) return TBX_OTHER;
    units[i] = (char16_t)name[i];
  }
  return GetTokenFromInputString(std::u16string_view(units));
}

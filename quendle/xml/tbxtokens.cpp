// The table of TBX element names by class.
#include <mutex>
#include <string>
#include <unordered_map>

#include "quendle/xml/translationxml.h"

namespace {

std::once_flag g_TBXTokensOnce;
std::unordered_map<std::wstring, TBX_TOKENS>* g_pTBXTokens = nullptr;

void Fill() {
  static std::unordered_map<std::wstring, TBX_TOKENS> table;
  const struct {
    TBX_TOKENS token;
    std::initializer_list<const wchar_t*> names;
  } rows[] = {
      {TBX_MARTIF, {L"martif"}},
      {TBX_MARTIFHEADER, {L"martifHeader"}},
      {TBX_HEADERPART, {L"fileDesc", L"titleStmt", L"publicationStmt", L"sourceDesc", L"encodingDesc", L"revisionDesc", L"change"}},
      {TBX_TERMSTRUCT, {L"langSet", L"tig", L"term", L"termEntry"}},
      {TBX_DESCRIP, {L"descrip", L"descripGrp", L"admin", L"adminGrp", L"transac", L"transacGrp", L"transacNote",
                     L"note", L"ref", L"xref", L"date"}},
      {TBX_TERMNOTE, {L"termNote", L"termNoteGrp", L"termCompList", L"termComp", L"termCompGrp"}},
      {TBX_BODY, {L"text", L"body"}},
      {TBX_INLINE, {L"bpt", L"ept", L"ph", L"hi", L"foreign", L"p", L"title", L"refObjectList", L"refObject", L"item",
                    L"itemGrp", L"itemSet"}},
      {TBX_BACK, {L"back"}},
      {TBX_AUXINFO, {L"auxInfo"}},
      {TBX_NTIG, {L"ntig"}},
      {TBX_TERMGRP, {L"termGrp"}},
  };
  for (const auto& row : rows)
    for (const wchar_t* n : row.names) table.emplace(n, row.token);
  g_pTBXTokens = &table;
}

}  // namespace

void InitTBXTokens() { std::call_once(g_TBXTokensOnce, Fill); }

TBX_TOKENS GetTokenFromInputString(const std::wstring& name) {
  InitTBXTokens();
  auto it = g_pTBXTokens->find(name);
  return it == g_pTBXTokens->end() ? TBX_OTHER : it->second;
}

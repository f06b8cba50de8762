/*
 * Turns each unit (an entry, a "tu" or a "trans-unit") into text lines with their languages, marks
 * the lines that hold the search text, and appends a match for each unit with at least one marked
 * line. DoSearchHelper searches one section by the term or the dictionary path, while the TMX,
 * XLIFF and term searches walk the whole document. Matches are added to the caller's list, which
 * is never cleared here. The show-all functions build the same lines but keep every unit.
 */
#include "quendle/filter/multisearch.h"

#include <algorithm>

#include "quendle/model/dictionary.h"
#include "quendle/model/filter.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"

namespace {

// Joins the text below the node in document order with nothing in between, so children "ab" and
// "cd" give "abcd".
void CollectText(const zcNode* node, std::wstring& out) {
  if (!node) return;
  if (node->IsClass(NODE_TEXTNODE) || node->IsClass(NODE_CDATA)) {
    out += static_cast<const zcText*>(node)->GetText();
    return;
  }
  for (int i = 0; i < node->GetNumChildren(); ++i) CollectText(node->GetChild(i), out);
}

std::vector<zcNode*> ElementsNamed(zcDocument* doc, const wchar_t* name) {
  std::vector<zcNode*> out;
  // A null document, a missing DTD or an unknown name leaves type null and the list empty, which
  // is why the show-all functions need no null test of their own.
  zcElement* type = doc && doc->GetDTD() ? doc->GetDTD()->FindElementByName(name) : nullptr;
  if (type && doc->GetDictionary()) doc->GetDictionary()->FindDescendantsOfElementType(type->GetID(), out);
  return out;
}

std::wstring LanguageOf(const zcNode* node) {
  // A non-empty "xml:lang" wins over "lang". Only the node itself is looked at, so an inherited
  // language has to be found by the caller.
  for (const wchar_t* name : {L"xml:lang", L"lang"}) {
    const wchar_t* code = node->GetAttributeSByName(name);
    if (code && *code) return code;
  }
  return L"";
}

// The lines of a translation unit: one per tuv's seg with the tuv's language.
std::vector<zsLineInfo> TMXLines(zcDocument* doc, zcNode* tu) {
  std::vector<zsLineInfo> lines;
  // The DTD is used without a test because the units come from ElementsNamed, which finds nodes
  // only in a document that has one.
  zcElement* tuv = doc->GetDTD()->FindElementByName(L"tuv");
  zcElement* seg = doc->GetDTD()->FindElementByName(L"seg");
  if (!tuv || !seg) return lines;
  std::vector<zcNode*> variants;
  tu->FindDescendantsOfElementType(tuv->GetID(), variants);
  for (zcNode* v : variants) {
    std::vector<zcNode*> segs;
    v->FindDescendantsOfElementType(seg->GetID(), segs);
    for (zcNode* s : segs) lines.push_back(zsLineInfo{zNodeTextContent(s), LanguageOf(v)});
  }
  return lines;
}

// The lines of an XLIFF unit: its source and target, with the languages of the file around it.
std::vector<zsLineInfo> XLIFFLines(zcDocument* doc, zcNode* unit) {
  std::vector<zsLineInfo> lines;
  std::wstring sourceLang, targetLang;
  // Climbs to the nearest ancestor with a source language and takes the target language from that
  // same node, even if it is missing there, so the pair never mixes two levels.
  for (zcNode* p = unit->GetParent(); p; p = p->GetParent()) {
    const wchar_t* s = p->GetAttributeSByName(L"source-language");
    if (s && *s) {
      sourceLang = s;
      const wchar_t* t = p->GetAttributeSByName(L"target-language");
      targetLang = t ? t : L"";
      break;
    }
  }
  // Only direct children count, so a source or target nested deeper, as in an "alt-trans", adds no
  // line.
  for (int i = 0; i < unit->GetNumChildren(); ++i) {
    zcNode* c = unit->GetChild(i);
    const zcElement* e = c->GetElement();
    if (!e || !e->GetName()) continue;
    const std::wstring name = e->GetName();
    if (name == L"source" || name == L"target") {
      std::wstring lang = LanguageOf(c);
      // The child's own language comes first and the one found above is only the fallback.
      if (lang.empty()) lang = name == L"source" ? sourceLang : targetLang;
      lines.push_back(zsLineInfo{zNodeTextContent(c), lang});
    }
  }
  return lines;
}

// Marks the lines that match; the first matching line's text is the hit's text.
bool MatchLines(std::vector<zsLineInfo>& lines, zcSearchContextTest& ctx, bool whole, std::wstring& matchText,
                unsigned* fieldMatches = nullptr) {
  bool any = false;
  // The loop goes on after the first hit because each matching line gets its own range and adds
  // one to the field count.
  for (zsLineInfo& line : lines) {
    int pos = 0, len = 0;
    if (!ctx.Find(line.sText, whole, pos, len)) continue;
    line.nPos = pos;
    line.nLen = len;
    if (!any) matchText = line.sText;
    any = true;
    if (fieldMatches) ++*fieldMatches;
  }
  return any;
}

// The term fields of a termbase: (element ID, attribute) pairs the document lists as its terms.
std::vector<const zcAttribute*> TermAttributes(zcDocument* doc) {
  std::vector<const zcAttribute*> out;
  zcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, false);
  if (!terms || !doc->GetDTD()) return out;
  // A pair whose element or attribute is not found in the DTD is left out.
  for (const zcAttributeDesc& d : terms->aDesc) {
    zcElement* e = doc->GetDTD()->GetElementByID(d.elemID);
    if (zcAttribute* a = e ? e->FindAttributeByID(d.attrID) : nullptr) out.push_back(a);
  }
  return out;
}

// Adds a node's own terms before those of its children. Owner elements are compared by pointer, so
// the attributes must come from the DTD that the nodes use. Without a language attribute the
// element name stands in as the language.
void TermLines(zcNode* node, const std::vector<const zcAttribute*>& terms, std::vector<zsLineInfo>& lines) {
  if (const zcElement* e = node->GetElement())
    for (const zcAttribute* a : terms)
      if (a->GetOwnerElement() == e) {
        std::wstring lang = LanguageOf(node);
        if (lang.empty() && e->GetName()) lang = e->GetName();
        lines.push_back(zsLineInfo{node->GetAttributeDisplayAsString(a), lang});
      }
  for (int i = 0; i < node->GetNumChildren(); ++i) TermLines(node->GetChild(i), terms, lines);
}

void SearchTermSection(zcDocument* doc, zcLanguage* section, const std::vector<const zcAttribute*>& terms,
                       zsResultsTest& results, const CSearchOptions& options, zcSearchContextTest& ctx,
                       unsigned* counter, zcFilter* filter = nullptr) {
  // A null section ends the loop at once, so callers may pass one.
  for (int i = 0; section && i < section->GetNumEntries(); ++i) {
    zcEntry* entry = section->GetEntry(i);
    if (!entry || (!options.bIncludeIncomplete && entry->IsIncomplete())) continue;
    if (filter && !filter->Pass(entry, nullptr)) continue;
    zsMatchInfo m{doc, entry, L"", {}};
    TermLines(entry, terms, m.aLines);
    if (!MatchLines(m.aLines, ctx, !options.bPartialTermMatches, m.sText, &results.nFieldMatches)) continue;
    // Entries and fields are counted apart: an entry with two matching terms adds one here and two
    // to nFieldMatches.
    ++results.nEntries;
    if (counter) ++*counter;
    results.aMatches.push_back(std::move(m));
  }
}

// A dictionary entry's lines: its lemma sign (the section's language), then every equivalent,
// then (when asked) every subentry's lemma sign.
std::vector<zsLineInfo> DictionaryLines(zcEntry* entry, const std::wstring& lang, bool subentries) {
  // The lemma sign goes first so that, when several lines match, MatchLines takes it as the hit's
  // text.
  std::vector<zsLineInfo> lines{zsLineInfo{entry->GetLemmaSignL(), lang}};
  std::vector<zcNode*> tes;
  entry->FindDescendantsOfClassType(NODE_TE, tes);
  for (zcNode* te : tes) lines.push_back(zsLineInfo{zNodeTextContent(te), LanguageOf(te)});
  if (subentries) {
    std::vector<zcNode*> subs;
    entry->FindDescendantsOfClassType(NODE_SUBENTRY, subs);
    // The cast relies on every node of class NODE_SUBENTRY being a zcEntry. Subentries get the
    // section's language, not one of their own.
    for (zcNode* s : subs) lines.push_back(zsLineInfo{static_cast<zcEntry*>(s)->GetLemmaSignL(), lang});
  }
  return lines;
}

// The section's current filter in its document; null when none is applied.
zcFilter* CurrentFilter(zcDocument* doc, zcLanguage* section) {
  // Filters are kept by section index, so the section pointer is first turned into its index.
  for (int i = 0; i < doc->GetNumSections(); ++i)
    if (doc->GetSection(static_cast<unsigned>(i)) == section) return doc->GetCurrentFilter(static_cast<unsigned>(i));
  return nullptr;
}

}  // namespace

zcSearchContextTest::zcSearchContextTest(const std::wstring& text) : m_sText(text) {
  m_Ctx.bCaseSensitive = false;
  m_Ctx.bIgnoreDiacritics = true;
  m_Ctx.bRegEx = false;
  m_Ctx.bWholeWord = false;
}

bool zcSearchContextTest::Find(const std::wstring& field, bool whole, int& pos, int& len) {
  if (m_sText.empty() || field.empty()) return false;
  if (!zSearchInText(m_sText, field, 0, m_Ctx, pos, len)) return false;
  // A whole match must cover the field from end to end: "cat" in "cat flap" gives position 0 and
  // length 3 against a size of 8, so it fails. The position and length may be set even then, so
  // use them only when the result is true.
  return !whole || (pos == 0 && len == static_cast<int>(field.size()));
}

std::wstring zNodeTextContent(const zcNode* node) {
  std::wstring out;
  CollectText(node, out);
  return out;
}

bool DoSearchHelper(zcDocument* doc, bool isTerm, zcAttribute* indexBy, zcLanguage* section, const std::wstring& text,
                    zsResultsTest& results, unsigned& counter, const CSearchOptions& options, zcSearchIndex*) {
  if (!doc || !section || text.empty()) return false;
  // The results may already hold matches of earlier searches; only those from this index on are
  // counted and decide the return value.
  const size_t before = results.aMatches.size();
  zcSearchContextTest ctx(text);
  zcFilter* filter = options.bUseFilters ? CurrentFilter(doc, section) : nullptr;
  if (isTerm) {
    std::vector<const zcAttribute*> terms = TermAttributes(doc);
    // The index-by attribute's language only, unless every term language is asked for.
    if (!options.bSearchAllTermLanguages && indexBy &&
        std::find(terms.begin(), terms.end(), indexBy) != terms.end())
      terms.assign(1, indexBy);
    SearchTermSection(doc, section, terms, results, options, ctx, &counter, filter);
  } else {
    DoSearchZedra(doc, section, text, results.aMatches, filter, options.bIncludeIncomplete, options.bSubentrySearch);
    // DoSearchZedra only fills the match list, so its hits are counted here, whereas
    // SearchTermSection does its own counting.
    for (size_t i = before; i < results.aMatches.size(); ++i) {
      ++counter;
      ++results.nEntries;
      // Relies on nPos being negative in lines that did not match, since MatchLines leaves those
      // untouched.
      for (const zsLineInfo& l : results.aMatches[i].aLines)
        if (l.nPos >= 0) ++results.nFieldMatches;
    }
  }
  return results.aMatches.size() > before;
}

void DoSearchTMX(zcDocument* doc, const std::wstring& text, std::vector<zsMatchInfo>& matches,
                 zcSearchContextTest& ctx, bool partial) {
  // The text is only tested for being empty; the search uses the text that ctx was built with, so
  // the two must agree.
  if (!doc || text.empty()) return;
  for (zcNode* tu : ElementsNamed(doc, L"tu")) {
    zsMatchInfo m{doc, nullptr, L"", TMXLines(doc, tu)};
    if (MatchLines(m.aLines, ctx, !partial, m.sText)) matches.push_back(std::move(m));
  }
}

void DoSearchzdTerm(zcDocument* doc, zcAttribute*, const std::wstring& text, zsResultsTest& results, zcFilter*,
                    const CSearchOptions& options, zcSearchContextTest& ctx, zcSearchIndex*) {
  if (!doc || text.empty() || !doc->GetDictionary()) return;
  // The term list depends on the document alone, so it is built once and shared by all sections.
  const std::vector<const zcAttribute*> terms = TermAttributes(doc);
  zcDictionary* dict = doc->GetDictionary();
  for (int s = 0; s < dict->GetNumLanguages(); ++s)
    SearchTermSection(doc, dict->GetLanguage(s), terms, results, options, ctx, nullptr);
}

void DoSearchXLIFF(zcDocument* doc, const std::wstring& text, std::vector<zsMatchInfo>& matches,
                   const CSearchOptions& options) {
  if (!doc || text.empty()) return;
  zcSearchContextTest ctx(text);
  for (zcNode* unit : ElementsNamed(doc, L"trans-unit")) {
    // The entry is null because a translation unit is not a dictionary entry, so readers of these
    // matches must allow for that.
    zsMatchInfo m{doc, nullptr, L"", XLIFFLines(doc, unit)};
    if (MatchLines(m.aLines, ctx, !options.bPartialTermMatches, m.sText)) matches.push_back(std::move(m));
  }
}

void DoSearchZedra(zcDocument* doc, zcLanguage* section, const std::wstring& text, std::vector<zsMatchInfo>& matches,
                   zcFilter* filter, bool includeIncomplete, bool subentrySearch) {
  if (!doc || !section || text.empty()) return;
  zcSearchContextTest ctx(text);
  const std::wstring lang = LanguageOf(section);
  for (int i = 0; i < section->GetNumEntries(); ++i) {
    zcEntry* entry = section->GetEntry(i);
    if (!entry || (!includeIncomplete && entry->IsIncomplete())) continue;
    if (filter && !filter->Pass(entry, nullptr)) continue;
    zsMatchInfo m{doc, entry, L"", DictionaryLines(entry, lang, subentrySearch)};
    // Passes false for whole, so part of a line is enough here: "cat" also finds "cat flap".
    if (MatchLines(m.aLines, ctx, false, m.sText)) matches.push_back(std::move(m));
  }
}

void DoShowAllTMX(zcDocument* doc, std::vector<zsMatchInfo>& matches) {
  for (zcNode* tu : ElementsNamed(doc, L"tu")) {
    zsMatchInfo m{doc, nullptr, L"", TMXLines(doc, tu)};
    // A unit without lines is still listed, with an empty text.
    if (!m.aLines.empty()) m.sText = m.aLines.front().sText;
    matches.push_back(std::move(m));
  }
}

void DoShowAllXLIFF(zcDocument* doc, std::vector<zsMatchInfo>& matches) {
  for (zcNode* unit : ElementsNamed(doc, L"trans-unit")) {
    zsMatchInfo m{doc, nullptr, L"", XLIFFLines(doc, unit)};
    // The text shown is that of the source or the target, whichever comes first in the unit.
    if (!m.aLines.empty()) m.sText = m.aLines.front().sText;
    matches.push_back(std::move(m));
  }
}

/*
 * Finds text in an entry's tree or in a single string. Both search functions first see that the
 * context is prepared for the text and switches at hand, and prepare it again if either changed.
 * zSearch then has Searcher walk the nodes and hand each searchable attribute value or text to a
 * TextMatcher, which yields matches one by one; zSearchInText uses a TextMatcher directly. Errors
 * in the search text stay in sError until the next preparation, while those met during a run go to
 * sRunError.
 */
#include "quendle/filter/search.h"

#include <cwctype>

#include "quendle/filter/nodefilter.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"

// The context owns the compiled expression and the conditions, so a condition must come from new
// and belong to one context only.
zsSearchContext::~zsSearchContext() {
  delete pRegEx;
  for (zcNodeCondition* c : conditions) delete c;
}

namespace {
bool IsWordChar(wchar_t c) { return c == L'_' || std::iswdigit(c) || !zIsNonLetter(c); }

// Case and diacritic folding one character at a time, so offsets stay those of the original.
std::wstring Fold(const std::wstring& s, const zsSearchContext& ctx) {
  // Folding can be skipped only when case and diacritics both matter.
  if (ctx.bCaseSensitive && !ctx.bIgnoreDiacritics) return s;
  std::wstring out(s);
  for (wchar_t& c : out) {
    if (ctx.bIgnoreDiacritics) c = zStripDiacritic(c);
    if (!ctx.bCaseSensitive) c = zToLower(c);
  }
  return out;
}

// Diacritics only: regular expressions handle case themselves, and lowering a pattern would
// change its escapes ("\W" into "\w").
std::wstring StripDiacriticsKeepingPositions(const std::wstring& s) {
  std::wstring out(s);
  for (wchar_t& c : out) c = zStripDiacritic(c);
  return out;
}

// The matches in one text of a prepared context, one after another.
class TextMatcher {
public:
  TextMatcher(const zsSearchContext& ctx, const std::wstring& text) : m_Ctx(ctx) {
    if (ctx.pRegEx)
      m_Hay = ctx.bIgnoreDiacritics ? StripDiacriticsKeepingPositions(text) : text;
    else
      m_Hay = Fold(text, ctx);
  }
  // The first match at or after start; false when none or when the engine gave up (Error()).
  bool Next(size_t start, int& pos, int& len) {
    // A start equal to the size is let through, since an expression can still match empty text at
    // the end.
    if (start > m_Hay.size()) return false;
    if (m_Ctx.pRegEx) {
      zcMatch m;
      if (!m_Ctx.pRegEx->Search(m_Hay, m, start, m_sError)) return false;
      pos = (int)m.GetPos();
      len = (int)m.GetLength();
      return true;
    }
    const std::wstring& needle = m_Ctx.sPreparedFor;
    if (needle.empty()) return false;
    size_t p = m_Hay.find(needle, start);
    while (p != std::wstring::npos) {
      // An occurrence inside a longer word is passed over and the search resumes one character on:
      // \"an\" in \"banana an\" is rejected at 1 and 3 and accepted at 7.
      if (!m_Ctx.bWholeWord || CheckWholeWordOnlyU(m_Hay.c_str(), needle.c_str(), m_Hay.c_str() + p)) {
        pos = (int)p;
        len = (int)needle.size();
        return true;
      }
      p = m_Hay.find(needle, p + 1);
    }
    return false;
  }
  const std::wstring& Error() const { return m_sError; }

private:
  const zsSearchContext& m_Ctx;
  std::wstring m_Hay;
  std::wstring m_sError;
};

class Searcher {
public:
  Searcher(zsSearchContext& ctx, std::vector<zsSearchResult>& out) : m_Ctx(ctx), m_Out(out) {
    // Without a start node or with a negative position the search begins at once; otherwise Slot
    // skips everything until the start place is reached.
    m_bStarted = ctx.nStartPos < 0 || !ctx.pStartNode;
  }
  bool Done() const { return m_bFailed || (m_bFound && !m_Ctx.bAllMatches); }

  void Walk(zcNode* node) {
    if (Done()) return;
    bool condOk = true;
    // All conditions must hold, but a failing one bars only this node's own text and attributes;
    // its children are still walked.
    for (zcNodeCondition* c : m_Ctx.conditions)
      if (!c->match(node)) condOk = false;
    bool searchable = condOk && (m_Ctx.bAllElements || (node->GetElement() && m_Ctx.elements.count(node->GetElement())));
    bool isText = node->IsClass(NODE_TEXTNODE) || node->IsClass(NODE_CDATA);
    if (isText) {
      zcNode* parent = node->GetParent();
      bool textOk = m_Ctx.bTextNodes &&
                    (m_Ctx.textElements.empty() || (parent && m_Ctx.textElements.count(parent->GetElement())));
      // Text takes the element restriction from the element it sits in.
      bool parentOk = m_Ctx.bAllElements || (parent && m_Ctx.elements.count(parent->GetElement()));
      // Unsearchable places are passed to Slot too, because the start place may be one of them and
      // must be recognised for the search to begin.
      Slot(node, nullptr, condOk && textOk && parentOk, [&] { return static_cast<zcText*>(node)->GetText(); });
      return;
    }
    for (unsigned i = 0; i < node->GetNumAttributes() && !Done(); ++i) {
      zcAttribute* a = node->GetAttributeDescriptor((int)i);
      if (!a) continue;
      bool ok = searchable && !m_Ctx.excludedAttributes.count(a) && node->AttributeHasValue(a) &&
                (!a->IsListType() || m_Ctx.bSearchLists);
      Slot(node, a, ok, [&] { return node->GetAttributeDisplayAsString(a); });
    }
    for (zcNode* c : node->GetChildren()) {
      if (Done()) return;
      Walk(c);
    }
  }

private:
  template <class GetText>
  void Slot(zcNode* node, zcAttribute* attr, bool searchable, GetText get) {
    int from = 0;
    if (!m_bStarted) {
      // A place is identified by node and attribute, with a null attribute for text. The start
      // offset applies to that place alone; later ones are searched from 0.
      if (node != m_Ctx.pStartNode || attr != m_Ctx.pStartAttr) return;
      m_bStarted = true;
      from = m_Ctx.nStartPos;
    }
    if (!searchable) return;
    std::wstring text = get();
    if (text.empty() || from > (int)text.size()) return;
    TextMatcher matcher(m_Ctx, text);
    int pos = 0, len = 0;
    size_t start = (size_t)from;
    while (matcher.Next(start, pos, len)) {
      Add(node, attr, text, pos, len);
      if (Done()) return;
      // Goes on behind the match, so matches do not overlap: \"aa\" in \"aaaa\" is found at 0 and
      // 2. An empty match moves on by one, or the loop would never end.
      start = (size_t)pos + (size_t)(len ? len : 1);
    }
    // When the engine gives up the whole walk ends, but matches already added stay in the results.
    if (!matcher.Error().empty()) {
      m_Ctx.sRunError = matcher.Error();
      m_bFailed = true;
    }
  }

  void Add(zcNode* node, zcAttribute* attr, const std::wstring& text, int pos, int len) {
    zsSearchResult r;
    r.node = node;
    r.attr = attr;
    r.pos = pos;
    r.len = len;
    // Cut from the original text, not the folded copy, so case and diacritics are kept.
    if (m_Ctx.bCollectMatchedTexts) r.matched = text.substr((size_t)pos, (size_t)len);
    m_Out.push_back(std::move(r));
    m_bFound = true;
  }

  zsSearchContext& m_Ctx;
  std::vector<zsSearchResult>& m_Out;
  bool m_bStarted = true;
  bool m_bFound = false;
  bool m_bFailed = false;
};
}  // namespace

namespace {
// Packs the switches that shape the prepared pattern into one number, so a single comparison shows
// a change: expression plus whole word gives 1 + 4 = 5.
unsigned Switches(const zsSearchContext& ctx) {
  return (ctx.bRegEx ? 1u : 0u) | (ctx.bCaseSensitive ? 2u : 0u) | (ctx.bWholeWord ? 4u : 0u) |
         (ctx.bIgnoreDiacritics ? 8u : 0u);
}
}  // namespace

bool zPrepareSearch(const std::wstring& text, zsSearchContext& ctx) {
  delete ctx.pRegEx;
  ctx.pRegEx = nullptr;
  ctx.sError.clear();
  // Set before anything can fail, so a repeated search for the same bad text is refused from
  // sError without compiling it again.
  ctx.bPrepared = true;
  ctx.nPreparedSwitches = Switches(ctx);
  if (text.empty()) {
    ctx.sPreparedFor.clear();
    ctx.sError = L"Empty search text";
    return false;
  }
  if (ctx.bRegEx) {
    // Kept as typed, because the search functions compare expressions unfolded; plain text is
    // stored folded and serves as the needle.
    ctx.sPreparedFor = text;
    std::wstring pattern = ctx.bIgnoreDiacritics ? StripDiacriticsKeepingPositions(text) : text;
    // The group makes both boundaries apply to the whole pattern: without it, \"a|b\" would get
    // one boundary per alternative.
    if (ctx.bWholeWord) pattern = L"\\b(?:" + pattern + L")\\b";
    auto* re = new zcRegEx(pattern, ctx.bCaseSensitive);
    if (!re->IsValid()) {
      ctx.sError = re->GetError();
      delete re;
      return false;
    }
    ctx.pRegEx = re;
    return true;
  }
  ctx.sPreparedFor = Fold(text, ctx);
  return true;
}

bool zSearch(const std::wstring& text, zcNode* entry, std::vector<zsSearchResult>& results, zsSearchContext& ctx) {
  std::wstring want = ctx.bRegEx ? text : Fold(text, ctx);
  if (!ctx.bPrepared || want != ctx.sPreparedFor || Switches(ctx) != ctx.nPreparedSwitches) {
    if (!zPrepareSearch(text, ctx)) return false;
  } else if (!ctx.sError.empty()) {
    return false;
  }
  ctx.sRunError.clear();
  if (!entry) return false;
  // Results are appended, so only growth of the list counts as a find, not what the caller already
  // had in it.
  size_t before = results.size();
  Searcher s(ctx, results);
  s.Walk(entry);
  return results.size() > before;
}

bool zSearchInText(const std::wstring& findText, const std::wstring& text, int from, zsSearchContext& ctx, int& pos,
                   int& len) {
  std::wstring want = ctx.bRegEx ? findText : Fold(findText, ctx);
  if (!ctx.bPrepared || want != ctx.sPreparedFor || Switches(ctx) != ctx.nPreparedSwitches) {
    if (!zPrepareSearch(findText, ctx)) return false;
  } else if (!ctx.sError.empty()) {
    return false;
  }
  ctx.sRunError.clear();
  if (from < 0) from = 0;
  TextMatcher matcher(ctx, text);
  bool found = matcher.Next((size_t)from, pos, len);
  ctx.sRunError = matcher.Error();
  return found;
}

// The occurrence must point into the string that begins at scanStart. Digits and underscores count
// as part of a word, so \"an\" is not a whole word in \"an_x\".
bool CheckWholeWordOnlyU(const wchar_t* scanStart, const wchar_t* findText, const wchar_t* occurrence) {
  if (!scanStart || !findText || !occurrence) return false;
  if (occurrence > scanStart && IsWordChar(occurrence[-1])) return false;
  size_t n = zeStrlen(findText);
  for (size_t i = 0; i < n; ++i)
    if (!occurrence[i]) return false;  // the occurrence runs past the text
  return !IsWordChar(occurrence[n]);
}

/*
 * Loads a small rule language, matches it against the children of a node and edits the matched
 * nodes. The loader fills the parser's rules and actions, PrepParseGraph compiles the rules into
 * Expr graphs, Parse and ParseAt run a Matcher over the child list and store its matches, and
 * ApplyActions carries out the actions for them. The order matters: ParseAt refuses to work before
 * a successful PrepParseGraph. Matches hold plain node pointers, so ApplyActions watches which
 * nodes earlier actions have deleted.
 */
#include "quendle/filter/parser.h"

#include <algorithm>
#include <functional>
#include <set>

#include "quendle/filter/nodeaction.h"
#include "quendle/filter/nodeset.h"
#include "quendle/lua/luaglobals.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/numbering.h"
#include "quendle/model/references.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"

namespace zdparse {

// NIL, HASPARENT and HASANCESTOR test the position or the surroundings and take no child. ALT, OPT
// and REF lead to further expressions. The remaining kinds take exactly one child when they match.
enum Kind {
  ALT, OPT, REF, ELEM, TEXT, TEXT_RE, TEXT_STARTS, TEXT_ENDS, TEXT_NOTCONTAINS, TEXT_FINAL, TEXT_BEFORE,
  TEXT_BEFOREENDS, ATTR_STR, ATTR_RE, NIL, ANYNODE, ANYELEM, ANYEXCEPT, HASPARENT, HASANCESTOR
};

// One element of a compiled rule. The sequences in alts hold plain pointers to expressions that
// owned keeps alive. A REF points at another rule's slot without owning it, so rules can refer to
// themselves or to each other without an ownership cycle.
struct Expr {
  Kind kind = ALT;
  std::wstring name;                          // the item as written (for match records)
  std::vector<std::vector<Expr*>> alts;       // ALT and OPT: alternatives of sequences
  std::vector<std::unique_ptr<Expr>> owned;   // sub-expressions owned here
  std::wstring ruleName;                      // REF
  std::shared_ptr<Expr>* target = nullptr;    // REF: the rule's graph slot
  zcElement* elem = nullptr;                  // ELEM, ANYEXCEPT, HASPARENT, HASANCESTOR
  std::wstring text;                          // text arguments; ATTR_*: value
  std::wstring attr;                          // ATTR_*: attribute name
  std::unique_ptr<zcRegEx> re;                // TEXT_RE, ATTR_RE
};

}  // namespace zdparse

using zdparse::Expr;

// Cuts only at separators outside quotes and brackets: a,[b,c],d gives three pieces. Quotes and
// brackets stay in the pieces, so a bracketed piece can be split again one level down. The result
// has at least one piece, which is empty for an empty text, so callers may read the first without
// a test. A closing bracket without an opening one does not lower the depth.
std::vector<std::wstring> zSplitParserList(const std::wstring& text, wchar_t sep) {
  std::vector<std::wstring> out;
  std::wstring cur;
  bool quoted = false;
  int brackets = 0;
  for (wchar_t c : text) {
    if (c == L'"') quoted = !quoted;
    else if (!quoted && c == L'[') ++brackets;
    else if (!quoted && c == L']' && brackets > 0) --brackets;
    if (c == sep && !quoted && brackets == 0) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

namespace {

std::wstring Trimmed(std::wstring s) { return zStrTrim(s); }

std::wstring Unquote(const std::wstring& s) {
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  if (s.size() >= 2 && s.front() == L'"' && s.back() == L'"') return s.substr(1, s.size() - 2);
  return s;
}

// Turns definition texts into Expr graphs by recursive descent: Definition splits alternatives and
// items and calls itself for bracketed parts, Atom handles a single item. The first error ends the
// definition at hand; its text goes to the shared list together with the rule's name.
class Compiler {
public:
  Compiler(zcParser& p, std::map<std::wstring, std::shared_ptr<Expr>>& graph, std::vector<std::wstring>& errors)
      : m_P(p), m_Graph(graph), m_Errors(errors) {}

  // Fills `e` (an ALT or OPT) from a definition text.
  bool Definition(Expr& e, const std::wstring& text, const std::wstring& rule) {
    for (const std::wstring& altText : zSplitParserList(text, L'|')) {
      std::vector<Expr*> seq;
      for (const std::wstring& raw : zSplitParserList(altText, L',')) {
        std::wstring item = Trimmed(raw);
        if (item.empty()) return Error(L"Empty item in rule '" + rule + L"'");
        auto sub = std::make_unique<Expr>();
        if (item.front() == L'[') {
          // The size test also refuses an empty pair of brackets.
          if (item.back() != L']' || item.size() < 3) return Error(L"Unclosed '[' in rule '" + rule + L"': " + item);
          sub->kind = zdparse::OPT;
          sub->name = item;
          // The inside is a full definition of its own: [a|b,c] is optional as a whole and offers
          // either a, or b followed by c.
          if (!Definition(*sub, item.substr(1, item.size() - 2), rule)) return false;
        } else {
          if (item.front() == L'"' && (item.size() < 2 || item.back() != L'"'))
            return Error(L"Unclosed quote in rule '" + rule + L"': " + item);
          // Quotes go around the entire item and not just its argument, which lets the argument
          // contain commas and bars that would otherwise split it.
          if (!Atom(*sub, Unquote(item), rule)) return false;
        }
        // The plain pointer stays valid after the move below, since the move hands over ownership
        // and leaves the Expr where it is.
        seq.push_back(sub.get());
        e.owned.push_back(std::move(sub));
      }
      e.alts.push_back(std::move(seq));
    }
    return true;
  }

private:
  // The fixed result lets a caller record an error and fail in one return statement.
  bool Error(const std::wstring& text) {
    m_Errors.push_back(text);
    return false;
  }

  zcElement* Element(const std::wstring& name) {
    zcDTD* dtd = m_P.m_pDoc ? m_P.m_pDoc->GetDTD() : nullptr;
    return dtd ? dtd->FindElementByName(name.c_str()) : nullptr;
  }

  bool NeedElement(Expr& e, const std::wstring& name, const std::wstring& rule) {
    e.elem = Element(name);
    return e.elem ? true : Error(L"Unknown element '" + name + L"' in rule '" + rule + L"'");
  }

  bool Regex(Expr& e, const std::wstring& pattern, const std::wstring& rule) {
    e.re = std::make_unique<zcRegEx>(pattern, true);
    if (e.re->IsValid()) return true;
    return Error(L"Invalid regular expression in rule '" + rule + L"': " + e.re->GetError());
  }

  // Resolves an item in a fixed order: special words, then rules, then elements. A rule therefore
  // hides an element of the same name, which elem:Name still reaches.
  bool Atom(Expr& e, const std::wstring& item, const std::wstring& rule) {
    e.name = item;
    size_t colon = item.find(L':');
    std::wstring head = colon == std::wstring::npos ? item : item.substr(0, colon);
    std::wstring arg = colon == std::wstring::npos ? L"" : item.substr(colon + 1);
    bool hasArg = colon != std::wstring::npos;
    struct Simple { const wchar_t* name; zdparse::Kind kind; bool needsArg; };
    static const Simple kSimple[] = {
        {L"textnode", zdparse::TEXT, false},          {L"text-final", zdparse::TEXT_FINAL, false},
        {L"nil", zdparse::NIL, false},                {L"anynode", zdparse::ANYNODE, false},
        {L"anyelem", zdparse::ANYELEM, false},        {L"text-startswith", zdparse::TEXT_STARTS, true},
        {L"text-endswith", zdparse::TEXT_ENDS, true}, {L"text-notcontains", zdparse::TEXT_NOTCONTAINS, true},
        {L"text-before", zdparse::TEXT_BEFORE, true}, {L"text-beforeendswith", zdparse::TEXT_BEFOREENDS, true},
    };
    // This must come before the table, whose textnode entry takes no argument and would refuse the
    // pattern.
    if (head == L"textnode" && hasArg) {
      e.kind = zdparse::TEXT_RE;
      return Regex(e, arg, rule);
    }
    for (const Simple& s : kSimple) {
      if (head != s.name) continue;
      if (s.needsArg && arg.empty()) return Error(L"'" + head + L"' needs a text in rule '" + rule + L"'");
      if (!s.needsArg && hasArg) return Error(L"'" + head + L"' takes no text in rule '" + rule + L"'");
      e.kind = s.kind;
      e.text = arg;
      return true;
    }
    if (head == L"attr-matchstr" || head == L"attr-matchregex") {
      size_t eq = arg.find(L'=');
      if (eq == std::wstring::npos || eq == 0)
        return Error(L"'" + head + L"' needs Attribute=Value in rule '" + rule + L"'");
      // The first '=' divides name and value, so the value may contain more of them: A=b=c means
      // attribute A with the value b=c.
      e.attr = arg.substr(0, eq);
      e.text = arg.substr(eq + 1);
      if (head == L"attr-matchstr") {
        e.kind = zdparse::ATTR_STR;
        return true;
      }
      e.kind = zdparse::ATTR_RE;
      return Regex(e, e.text, rule);
    }
    if (head == L"anynodeexcept" || head == L"hasparent" || head == L"_hasparent" || head == L"elem") {
      e.kind = head == L"anynodeexcept" ? zdparse::ANYEXCEPT
               : head == L"hasparent"   ? zdparse::HASPARENT
               : head == L"_hasparent"  ? zdparse::HASANCESTOR
                                        : zdparse::ELEM;
      return NeedElement(e, arg, rule);
    }
    if (hasArg) return Error(L"Unknown special rule '" + head + L"' in rule '" + rule + L"'");
    auto it = m_Graph.find(item);
    if (it != m_Graph.end()) {
      e.kind = zdparse::REF;
      e.ruleName = item;
      // The address of the slot is stored, not that of the Expr. It stays valid because a std::map
      // does not move its elements when others are added.
      e.target = &it->second;
      return true;
    }
    e.kind = zdparse::ELEM;
    e.elem = Element(item);
    return e.elem ? true : Error(L"'" + item + L"' in rule '" + rule + L"' is neither a rule nor an element");
  }

  zcParser& m_P;
  std::map<std::wstring, std::shared_ptr<Expr>>& m_Graph;
  std::vector<std::wstring>& m_Errors;
};

// One parse over the children of a node, with backtracking by continuations.
class Matcher {
public:
  using Cont = std::function<bool(int)>;
  // Matches by passing continuations: k stands for all that has to follow, and an item counts as
  // matched only when k accepts the position behind it. If k refuses, the item takes its records
  // back and the caller tries another way. m_Kids refers to the node's own child list, so the
  // children must not change during a parse.
  Matcher(zcNode* parent, std::vector<zsMatch>& out) : m_pParent(parent), m_Kids(parent->GetChildren()), m_Out(out) {}
  bool m_bAborted = false;
  std::wstring m_sError;

  // Alternatives are tried in the order written, and the first one that lets the rest match as
  // well wins, even if a later one would take more children. After an abort no further one is
  // tried.
  bool Alt(const Expr& e, int pos, const Cont& k) {
    for (const auto& seq : e.alts) {
      if (Seq(seq, 0, pos, k)) return true;
      if (m_bAborted) return false;
    }
    return false;
  }

private:
  bool Seq(const std::vector<Expr*>& seq, size_t i, int pos, const Cont& k) {
    if (i == seq.size()) return k(pos);
    // The rest of the sequence becomes the continuation of this item. Capturing by reference works
    // because the lambda is called only while this call is still running.
    return Item(*seq[i], pos, [&](int p) { return Seq(seq, i + 1, p, k); });
  }

  // Charges one step for each item tried, which bounds the time spent on backtracking. The depth
  // also covers the continuations, which run inside the Item calls before them, so it grows with
  // the children matched and not only with nested rules. A rule such as a=a, which refers to
  // itself without taking a child, ends at the depth limit.
  bool Budget() {
    if (m_bAborted) return false;
    if (++m_nSteps > zcParser::kMaxSteps) return Abort(L"The parse gave up after too many steps");
    if (m_nDepth > zcParser::kMaxDepth) return Abort(L"The rules nest too deeply for this node");
    return true;
  }
  bool Abort(const std::wstring& why) {
    m_bAborted = true;
    m_sError = why;
    return false;
  }

  // Records the child and then asks for the rest. If that fails the record is removed again, so
  // the output holds only the path being tried. An offset of -1 stands for the node as a whole,
  // without a range of text.
  bool Consume(const Expr& e, int pos, int offset, int length, const Cont& k) {
    m_Out.push_back({m_Kids[pos], e.name, offset, length, false});
    if (k(pos + 1)) return true;
    m_Out.pop_back();
    return false;
  }

  static bool IsText(const zcNode* n) { return n->IsClass(NODE_TEXTNODE) || n->IsClass(NODE_CDATA); }
  static std::wstring TextOf(zcNode* n) { return static_cast<zcText*>(n)->GetText(); }

  bool Item(const Expr& e, int pos, const Cont& k) {
    if (!Budget()) return false;
    // The destructor lowers the depth again on each of the many returns below.
    struct Depth {
      int& d;
      explicit Depth(int& x) : d(++x) {}
      ~Depth() { --d; }
    } depth(m_nDepth);
    const int n = (int)m_Kids.size();
    switch (e.kind) {
      case zdparse::ALT: return Alt(e, pos, k);
      // The optional part is tried first and left out only when the rest cannot match with it. The
      // abort test is needed because k(pos) would otherwise carry on after the limits were
      // reached.
      case zdparse::OPT: return Alt(e, pos, k) || (!m_bAborted && k(pos));
      case zdparse::REF: {
        size_t mark = m_Out.size();
        // The rule gets a record of its own in front of those of its items. Behind the last child
        // there is no node to name, so the record then holds null.
        m_Out.push_back({pos < n ? m_Kids[pos] : nullptr, e.ruleName, -1, 0, true});
        const Expr* target = e.target ? e.target->get() : nullptr;
        bool ok = target && Alt(*target, pos, [&](int p) {
          // The length becomes known only when the rule has ended: from child 2 to just before
          // child 5 it is 3. The record is reached by index because the vector may have been
          // reallocated since, and backtracking into another end overwrites the value.
          m_Out[mark].nLength = p - pos;
          return k(p);
        });
        if (!ok) m_Out.resize(mark);
        return ok;
      }
      case zdparse::NIL: return pos == n && k(pos);
      case zdparse::HASPARENT: return m_pParent->GetElement() == e.elem && k(pos);
      case zdparse::HASANCESTOR:
        // The walk starts at the parent itself, so _hasparent also holds wherever hasparent does.
        for (zcNode* a = m_pParent; a; a = a->GetParent())
          if (a->GetElement() == e.elem) return k(pos);
        return false;
      default: break;
    }
    // The kinds handled from here on each take a child, so none of them can match behind the last
    // one.
    if (pos >= n) return false;
    zcNode* node = m_Kids[pos];
    switch (e.kind) {
      case zdparse::ELEM: return node->GetElement() == e.elem && Consume(e, pos, -1, 0, k);
      case zdparse::ANYNODE: return Consume(e, pos, -1, 0, k);
      case zdparse::ANYELEM: return node->IsElementNode() && Consume(e, pos, -1, 0, k);
      // A node without an element passes as well, since its null pointer differs from the excluded
      // element.
      case zdparse::ANYEXCEPT: return node->GetElement() != e.elem && Consume(e, pos, -1, 0, k);
      case zdparse::ATTR_STR:
      case zdparse::ATTR_RE: {
        zcAttribute* a = node->GetElement() ? node->GetElement()->FindAttributeByName(e.attr.c_str()) : nullptr;
        if (!a || !node->AttributeHasValue(a)) return false;
        std::wstring v = node->GetAttributeDisplayAsString(a, L",");  // list values as their texts
        // The plain form needs the whole value, so a list with the items a and b has to be written
        // as a,b; the pattern may match a part of it.
        bool ok = e.kind == zdparse::ATTR_STR ? e.text == v : e.re->Contains(v);
        return ok && Consume(e, pos, -1, 0, k);
      }
      default: break;
    }
    if (!IsText(node)) return false;
    std::wstring t = TextOf(node);
    const int len = (int)t.size(), alen = (int)e.text.size();
    switch (e.kind) {
      case zdparse::TEXT: return Consume(e, pos, -1, 0, k);
      case zdparse::TEXT_FINAL: return pos == n - 1 && Consume(e, pos, -1, 0, k);
      case zdparse::TEXT_RE: {
        zcMatch m;
        // Only the place that Search reports is used. If the rest of the rule then fails, no other
        // place in the same text is tried.
        if (!e.re->Search(t, m)) return false;
        return Consume(e, pos, (int)m.GetPos(), (int)m.GetLength(), k);
      }
      case zdparse::TEXT_STARTS: return zStrStartsWithW(t, e.text) && Consume(e, pos, 0, alen, k);
      // The range is counted from the end: for "abcde" and the argument "de" the offset is 5 - 2 =
      // 3 and the length 2.
      case zdparse::TEXT_ENDS: return zStrEndsWith(t, e.text) && Consume(e, pos, len - alen, alen, k);
      case zdparse::TEXT_NOTCONTAINS: return !zStrContainsW(t, e.text) && Consume(e, pos, -1, 0, k);
      case zdparse::TEXT_BEFORE: {
        size_t at = t.find(e.text);
        // The range is what stands before the first occurrence: "1 cm x 2 cm" with the argument "
        // cm" gives offset 0 and length 1. It has length 0 when the text begins with the argument.
        return at != std::wstring::npos && Consume(e, pos, 0, (int)at, k);
      }
      case zdparse::TEXT_BEFOREENDS:
        // Here the range reaches up to the closing occurrence: "1 cm x 2 cm" with " cm" gives
        // length 11 - 3 = 8.
        return zStrEndsWith(t, e.text) && Consume(e, pos, 0, len - alen, k);
      default: return false;
    }
  }

  zcNode* m_pParent;
  const zcChildArray& m_Kids;
  std::vector<zsMatch>& m_Out;
  long m_nSteps = 0;
  int m_nDepth = 0;
};

const std::vector<zsMatch>& NoMatches() {
  // A static list gives TopOfStack something to return by reference when the stack is empty.
  static const std::vector<zsMatch> none;
  return none;
}

// The loader rejects an action whose name is not listed here, so a new branch in ApplyAction also
// needs its name in this table.
const wchar_t* const kActionNames[] = {
    L"SetAttribute",     L"SplitText",        L"ClipText",       L"PrependTextChild",     L"AppendTextChild",
    L"InsertTextAfter",  L"InsertTextBefore", L"InsertBefore",   L"InsertAfter",          L"ReplaceWith",
    L"ReplaceWithAndReorder", L"AddChildToPrev", L"AddChildToNext", L"MoveToNext",       L"MoveAfterGrandparent",
    L"MoveAfterParent",  L"MergePrev",        L"Lua",            L"InsertParent",         L"InsertChild",
    L"MoveUp",           L"MoveDown",         L"PullRug",        L"MoveToGrandparent",    L"Discard",
    L"Delete"};

// The action's canonical name ("discard" -> "Discard"), or "" when unknown.
std::wstring CanonicalAction(const std::wstring& name) {
  for (const wchar_t* a : kActionNames)
    if (zStrToLower(a) == zStrToLower(name)) return a;
  return L"";
}

}  // namespace

const std::vector<zsMatch>& zsParseMatchInfo::TopOfStack() const { return aStack.empty() ? NoMatches() : aStack.back(); }

zcParser::zcParser() = default;
zcParser::~zcParser() = default;

void zcParser::ClearRules() {
  m_Rules.clear();
  m_Actions.clear();
  m_Graph.clear();
  m_bPrepared = false;
}

bool zcParser::PrepParseGraph(std::vector<std::wstring>* errors) {
  std::vector<std::wstring> errs;
  m_Graph.clear();
  m_bPrepared = false;
  if (!m_Rules.count(L"root")) errs.push_back(L"There is no rule named 'root'");
  // Slots for all rules exist before the first one is compiled, so a definition can refer to
  // itself and to rules that are compiled later.
  for (const auto& kv : m_Rules) m_Graph[kv.first] = std::make_shared<Expr>();
  Compiler c(*this, m_Graph, errs);
  // The result is ignored on purpose: errors collect in errs, and going on reports the faulty
  // definitions of all rules in one run.
  for (const auto& kv : m_Rules) c.Definition(*m_Graph[kv.first], kv.second, kv.first);
  for (const auto& kv : m_Actions) {
    for (const zsParserAction& a : kv.second) {
      // For these three the element name is checked before anything is parsed. Other actions find
      // out about a missing parameter or element when they are applied.
      if (a.sName == L"InsertParent" || a.sName == L"ReplaceWith" || a.sName == L"InsertBefore") {
        zcDTD* dtd = m_pDoc ? m_pDoc->GetDTD() : nullptr;
        if (a.asParams.empty() || !dtd || !dtd->FindElementByName(a.asParams[0].c_str()))
          errs.push_back(L"Action " + a.sName + L" on '" + kv.first + L"' needs an element name");
      }
    }
  }
  if (errors) errors->insert(errors->end(), errs.begin(), errs.end());
  m_bPrepared = errs.empty();
  // After an error no partly compiled graph is kept, so there is nothing for a parse to run on.
  if (!m_bPrepared) m_Graph.clear();
  return m_bPrepared;
}

bool zcParser::ParseAt(zcNode* node, const std::wstring& rule, int start, zsParseMatchInfo& info) {
  if (!m_bPrepared || !node) {
    info.sError = L"The parse rules are not prepared";
    return false;
  }
  auto it = m_Graph.find(rule);
  if (it == m_Graph.end()) {
    info.sError = L"There is no rule named '" + rule + L"'";
    return false;
  }
  std::vector<zsMatch> found;
  Matcher m(node, found);
  // The last continuation accepts every position, so children may be left over behind the match. A
  // rule that must reach the end has to close with nil.
  bool ok = m.Alt(*it->second, start, [](int) { return true; });
  // A failure without an error text means just that nothing matched; Parse depends on this
  // difference.
  if (m.m_bAborted) info.sError = m.m_sError;
  if (!ok) return false;
  // Only a successful parse adds to the stack, so its top is the latest success and not
  // necessarily the latest attempt.
  info.aStack.push_back(std::move(found));
  return true;
}

bool zcParser::Parse(zcNode* node, const std::wstring& rule, zsParseMatchInfo& info) {
  if (!node) return false;
  // The position behind the last child is tried too, which lets a rule match that takes no child,
  // for example on an empty node.
  for (int i = 0; i <= node->GetNumChildren(); ++i) {
    if (ParseAt(node, rule, i, info)) return true;
    // Trying further starts makes no sense after an abort or with an unknown rule. The text is not
    // cleared here, so info should come in without an old error, or the search ends after the
    // first start.
    if (!info.sError.empty()) return false;
  }
  return false;
}

// ---------------------------------------------------------------- actions

namespace {

// Node removal and insertion go unannounced while a structural action runs: views follow once
// the entry is announced as changed.
struct SQuietMoves {
  zcEventSuppressor removed{&Evt_NodeRemoved};
  zcEventSuppressor inserted{&Evt_NodeInserted};
  zcEventSuppressor postRemove{&Evt_NodePostRemove};
};

bool IsText(const zcNode* n) { return n && n->IsKindOfClass(NODE_TEXTNODE); }

// True when a sense that goes with the node (itself; with `subtree` also those inside it) is
// named by a reference outside it: removing it would leave that reference dangling.
bool HoldsReferencedSense(zcNode* node, bool subtree) {
  // Without subtree only the node itself is tested, for the actions that take the node away but
  // hand its children on.
  std::vector<zcNode*> senses;
  if (node->GetElementTypeID() == ELEMID_SENSE) senses.push_back(node);
  if (subtree) node->FindDescendantsOfElementType(ELEMID_SENSE, senses);
  for (zcNode* sense : senses) {
    std::vector<zcReferences*> referrers;
    SenseFindReferrers(sense, referrers);
    for (zcReferences* r : referrers)
      if (!r->IsDescendantOf(node)) return true;
  }
  return false;
}
std::wstring TextOf(zcNode* n) { return static_cast<zcText*>(n)->GetText(); }
void SetTextOf(zcNode* n, const std::wstring& s) { static_cast<zcText*>(n)->SetText(s); }

}  // namespace

namespace {

// Picks a branch by the lower-case action name. A branch tests its own conditions, asks
// permitted() before it edits, and ends a successful edit with mark(), which flags the entry and
// the document as changed. A name without a branch gives false.
bool ApplyAction(zcDocument* doc, zcEntry* entry, const zsMatch& match, const std::wstring& actionName,
                 const std::vector<std::wstring>& params, std::wstring* error) {
  zcNode* n = match.node;
  if (!doc || !n || actionName.empty()) return false;
  const std::wstring name = zStrToLower(actionName);
  const size_t count = params.size();
  const std::wstring p0 = count > 0 ? params[0] : std::wstring();
  const std::wstring p1 = count > 1 ? params[1] : std::wstring();
  // A node without a parent is treated like the entry below, as there is no child list to insert
  // siblings into.
  zcNode* parent = n->GetParent();
  // The entry node itself is never deleted, detached or moved, nor given siblings.
  const bool isEntry = n == entry || !parent || n->IsKindOfClass(NODE_ENTRY);
  zcDTD* dtd = doc->GetDTD();
  auto element = [&](const std::wstring& e) { return dtd && !e.empty() ? dtd->FindElementByName(e.c_str()) : nullptr; };
  // Without an entry there is nothing to ask the document about, and the action may go on.
  auto permitted = [&] { return !entry || doc->RequestModify3(entry, true, nullptr); };
  // A node whose going would leave a cross-reference elsewhere dangling stays.
  auto referenced = [&](bool subtree) {
    if (!HoldsReferencedSense(n, subtree)) return false;
    if (error) *error = L"Action " + actionName + L": a cross-reference elsewhere points to a sense that would go";
    return true;
  };
  auto mark = [&] {
    if (entry) entry->SetChanged(true, false);
    // Save writes top-level entries: a change inside a sub-entry marks its entry too.
    if (zcEntry* top = entry ? zGetNodeEntry(entry, true) : nullptr; top && top != entry) top->SetChanged(true, false);
    doc->SetDirty();
    return true;
  };
  // The node is taken out of the document first and freed second. After remove(n) the pointer n is
  // invalid, so a branch may only mark and return.
  auto remove = [&](zcNode* node) {
    doc->DeleteTreeFromDoc(node);
    doc->DeleteTreeFromMem(node);
  };
  auto newText = [&](const std::wstring& text) -> zcNode* { return doc->AllocateTextNodeWithValue(text); };
  // Fits the recorded range to the text as it is now, because an earlier action on the same match
  // may have shortened it: offset 4 and length 3 in a text of 5 characters become 4 and 1. A
  // negative offset or length counts as 0.
  auto textPart = [&](size_t& off, size_t& len) {
    const std::wstring t = TextOf(n);
    off = std::min(static_cast<size_t>(std::max(match.nOffset, 0)), t.size());
    len = std::min(static_cast<size_t>(std::max(match.nLength, 0)), t.size() - off);
    return t;
  };
  // A node moved under `target` (a sibling of n): a text joins the target's last text child.
  auto addChildTo = [&](zcNode* target) {
    SQuietMoves quiet;
    n->RemoveNode();
    zcNode* last = target->GetNumChildren() ? target->GetChild(target->GetNumChildren() - 1) : nullptr;
    // Joining the texts avoids two text nodes side by side. In this case n is freed, and its text
    // lives on only in the target's last child.
    if (IsText(n) && IsText(last)) {
      SetTextOf(last, TextOf(last) + TextOf(n));
      doc->DeleteTreeFromMem(n);
    } else {
      target->AddChildLast(n);
    }
    return mark();
  };

  if (name == L"lua") {
    if (count < 1 || !permitted()) return false;
    // A document's own script: it runs only when the user trusts the document.
    zcNode* oldNode = gCurrentNode;
    zcEntry* oldEntry = gCurrentEntry;
    // The script finds its node and entry in these globals. The old values are kept so that a
    // script started from within another one does not disturb it.
    gCurrentNode = n;
    gCurrentEntry = entry;
    std::wstring result;
    const int rc = zLuaRunDocumentScript(doc, p0, result, "main", {zsLuaArg::Object("zcNode", n)});
    // Restored before the result is examined, so that a failed script leaves the globals as they
    // were too.
    gCurrentNode = oldNode;
    gCurrentEntry = oldEntry;
    if (rc != 0) {
      if (error) *error = L"Lua action: " + result;
      return false;
    }
    return mark();
  }
  if (name == L"setattribute") {
    zcElement* e = n->GetElement();
    zcAttribute* attr = e && count >= 2 ? e->FindAttributeByName(p0.c_str()) : nullptr;
    if (!attr) {
      if (error && e && count >= 2) *error = L"SetAttribute: no attribute '" + p0 + L"'";
      return false;
    }
    if (!permitted()) return false;
    n->SetAttributeDisplayByString(attr, p1.c_str(), true, L",");
    return mark();
  }
  if (name == L"splittext" || name == L"cliptext") {
    // Both actions need a range of text; a match of the whole node carries the offset -1 and is
    // refused.
    if (!IsText(n) || match.nOffset < 0 || !permitted()) return false;
    size_t off = 0, len = 0;
    const std::wstring t = textPart(off, len);
    if (name == L"cliptext") {
      // Clipping takes the matched range out and keeps the rest: "abcde" with offset 1 and length
      // 2 becomes "ade".
      const std::wstring rest = t.substr(0, off) + t.substr(off + len);
      // If nothing is left, the node is removed instead of staying behind empty.
      if (rest.empty()) {
        if (isEntry) return false;
        remove(n);
      } else {
        SetTextOf(n, rest);
      }
      return mark();
    }
    if (isEntry) return false;
    const std::wstring before = t.substr(0, off), after = t.substr(off + len);
    // The existing node keeps the matched middle and new nodes take the ends: "abcde" with offset
    // 1 and length 2 becomes "a", "bc" and "de". The index is looked up again for each insertion,
    // since the insertions shift positions.
    SetTextOf(n, t.substr(off, len));
    if (!after.empty()) parent->InsertChild(n->FindOurIndex() + 1, newText(after));
    if (!before.empty()) parent->InsertChild(n->FindOurIndex(), newText(before));
    // An empty match leaves this node without text, so it goes once the parts around it have nodes
    // of their own.
    if (len == 0) {
      SQuietMoves quiet;
      n->RemoveNode();
      doc->DeleteTreeFromMem(n);
    }
    return mark();
  }
  if (name == L"prependtextchild" || name == L"appendtextchild") {
    if (count < 1 || IsText(n) || !permitted()) return false;
    const bool first = name == L"prependtextchild";
    zcNode* child = n->GetNumChildren() ? n->GetChild(first ? 0 : n->GetNumChildren() - 1) : nullptr;
    // A text already at that end is extended, since a new node would put two texts next to each
    // other.
    if (IsText(child))
      SetTextOf(child, first ? p0 + TextOf(child) : TextOf(child) + p0);
    else if (first)
      n->InsertChild(0, newText(p0));
    else
      n->AddChildLast(newText(p0));
    return mark();
  }
  if (name == L"inserttextafter" || name == L"inserttextbefore") {
    const bool after = name == L"inserttextafter";
    // The entry test concerns only nodes that are not text, because they may need a new sibling in
    // the parent. A text takes the addition into itself.
    if (count < 1 || (!IsText(n) && isEntry) || !permitted()) return false;
    zcNode* beside = after ? n->GetNext() : n->GetPrevious();
    // The text goes into the node itself if that is a text, otherwise into a text sibling on the
    // wanted side, and into a new node only when there is neither.
    if (IsText(n))
      SetTextOf(n, after ? TextOf(n) + p0 : p0 + TextOf(n));
    else if (IsText(beside))
      SetTextOf(beside, after ? p0 + TextOf(beside) : TextOf(beside) + p0);
    else
      parent->InsertChild(n->FindOurIndex() + (after ? 1 : 0), newText(p0));
    return mark();
  }
  if (name == L"insertbefore" || name == L"insertafter" || name == L"replacewith" ||
      name == L"replacewithandreorder") {
    zcElement* e = element(p0);
    const bool replaces = name == L"replacewith" || name == L"replacewithandreorder";
    // Only the node itself is tested for references, because its children move into the
    // replacement and stay in the document.
    if (count < 1 || !e || isEntry || (replaces && referenced(false)) || !permitted()) return false;
    zcNode* made = doc->AllocateElement(e, true, false);
    if (!made) return false;
    if (name == L"replacewithandreorder")
      parent->AddChildOrdered(made);
    else
      parent->InsertChild(n->FindOurIndex() + (name == L"insertafter" ? 1 : 0), made);
    if (name == L"insertbefore" || name == L"insertafter") return mark();
    // Attributes are carried over by name, in raw form; a value is dropped with the old node when
    // the new element has no attribute of that name.
    if (zcElement* old = n->GetElement()) {
      for (unsigned a = 0; a < old->GetNumAttributes(); ++a) {
        zcAttribute* from = old->GetAttribute(a);
        zcAttribute* to = from ? e->FindAttributeByName(from->GetName()) : nullptr;
        const std::wstring value = to ? n->GetAttributeRawAsString(from, L",") : std::wstring();
        if (!value.empty()) made->SetAttributeRawByString(to, value.c_str(), false, L",");
      }
    }
    SQuietMoves quiet;
    // Taking the first child each time and adding it last keeps the children in order. The node
    // must be empty before it is freed, or they would go with it.
    while (n->GetNumChildren()) {
      zcNode* c = n->GetChild(0);
      n->RemoveChild(c);
      made->AddChildLast(c);
    }
    mark();
    n->RemoveNode();
    doc->DeleteTreeFromMem(n);
    return true;
  }
  if (name == L"addchildtoprev" || name == L"addchildtonext") {
    zcNode* target = name == L"addchildtoprev" ? n->GetPrevious() : n->GetNext();
    // The neighbour has to be an element node; a text beside the node cannot take children, and
    // the action is then refused.
    if (isEntry || !target || !target->GetElement() || !permitted()) return false;
    return addChildTo(target);
  }
  if (name == L"movetonext") {
    // The sibling is looked up before the node is detached, because afterwards the node no longer
    // has one.
    zcNode* next = n->GetNext();
    if (isEntry || !next || !next->GetElement() || !permitted()) return false;
    SQuietMoves quiet;
    n->RemoveNode();
    // The position is clamped to the child list: 9 with three children becomes 3, which is the
    // end. Without a parameter the node goes to the end as well.
    if (count >= 1)
      next->InsertChild(std::clamp(zStringToInt(p0), 0, next->GetNumChildren()), n);
    else
      next->AddChildLast(n);
    return mark();
  }
  if (name == L"moveaftergrandparent" || name == L"moveafterparent") {
    const bool grand = name == L"moveaftergrandparent";
    zcNode* after = grand ? (parent ? parent->GetParent() : nullptr) : parent;  // the node to follow
    zcNode* into = after ? after->GetParent() : nullptr;
    // Never out of the entry: what it follows must lie inside the entry.
    if (isEntry || !into || after == entry || after->IsKindOfClass(NODE_ENTRY) || !permitted()) return false;
    SQuietMoves quiet;
    // The index can be read before the node is taken out, since the node lies below the one it
    // will follow and its removal does not shift that one.
    const int index = after->FindOurIndex() + 1;
    n->RemoveNode();
    if (index > 0)
      into->InsertChild(index, n);
    else
      into->AddChildLast(n);
    return mark();
  }
  if (name == L"mergeprev") {
    zcNode* prev = n->GetPrevious();
    if (isEntry || !prev || !prev->GetElement() || referenced(false) || !permitted()) return false;
    {
      // The block ends before remove(n), so the moves of the children are kept quiet but the
      // removal of the emptied node is not.
      SQuietMoves quiet;
      while (n->GetNumChildren()) {
        zcNode* c = n->GetChild(0);
        n->RemoveChild(c);
        prev->AddChildLast(c);
      }
    }
    remove(n);
    return mark();
  }
  if (name == L"insertparent") {
    if (count < 1 || isEntry || !permitted()) return false;
    zcElement* e = element(p0);
    if (!e) {
      doc->SetDirty();
      return false;
    }
    std::wstring before, after;
    if (IsText(n) && match.nOffset >= 0) {
      size_t off = 0, len = 0;
      const std::wstring t = textPart(off, len);
      if (off > 0 || len < t.size()) {
        // Only the matched part is wrapped. In "abcde" with offset 1 and length 2 the wrapper
        // receives "bc"; "a" and "de" stay beside it as texts of their own when the second
        // parameter is SplitText, and are dropped otherwise.
        if (zStrToLower(p1) == L"splittext") {
          before = t.substr(0, off);
          after = t.substr(off + len);
        }
        if (len == 0) {
          remove(n);
          return mark();
        }
        SetTextOf(n, t.substr(off, len));
      }
    }
    zcNode* made = doc->AllocateElement(e, true, false);
    if (!made) return false;
    {
      SQuietMoves quiet;
      // The wrapper is inserted while the node still marks the place. The remaining texts are then
      // positioned by the wrapper, the later part behind it and the earlier part in front.
      parent->InsertChild(n->FindOurIndex(), made);
      n->RemoveNode();
      made->AddChildLast(n);
      if (!after.empty()) parent->InsertChild(made->FindOurIndex() + 1, newText(after));
      if (!before.empty()) parent->InsertChild(made->FindOurIndex(), newText(before));
    }
    return mark();
  }
  if (name == L"insertchild") {
    if (count < 2 || !n->GetElement() || !permitted()) return false;
    zcElement* e = element(p1);
    if (!e) {
      doc->SetDirty();
      return false;
    }
    zcNode* made = doc->AllocateElement(e, true, false);
    if (!made) return false;
    // The first parameter is the position and the second the element; a position outside the list
    // is moved to its nearest end.
    n->InsertChild(std::clamp(zStringToInt(p0), 0, n->GetNumChildren()), made);
    return mark();
  }
  if (name == L"moveup" || name == L"movedown") {
    if (isEntry || !permitted()) return false;
    const int r = name == L"moveup" ? n->MoveNodeUp() : n->MoveNodeDown();
    // A negative result counts as no change, and the entry is then not marked.
    return r >= 0 && mark();
  }
  if (name == L"pullrug") {
    if (isEntry || referenced(false) || !permitted()) return false;
    {
      SQuietMoves quiet;
      if (!zPullRug(doc, n)) return false;
    }
    return mark();
  }
  if (name == L"movetograndparent") {
    zcNode* grand = parent ? parent->GetParent() : nullptr;
    // The parent must not be the entry, because the grandparent would then lie outside it and the
    // node would leave its entry.
    if (isEntry || !grand || parent == entry || parent->IsKindOfClass(NODE_ENTRY) || !permitted()) return false;
    SQuietMoves quiet;
    n->RemoveNode();
    // Without a parameter, or with one that reads as true, the node goes to the end; any other
    // value leaves the place to AddChildOrdered.
    if (count < 1 || zStrIsTrueHelper(std::wstring_view(p0)))
      grand->AddChildLast(n);
    else
      grand->AddChildOrdered(n);
    return mark();
  }
  if (name == L"discard" || name == L"delete") {
    if (!IsText(n) || match.nOffset < 0) {
      // Here the whole subtree goes, so senses below the node are tested for references from
      // elsewhere too.
      if (isEntry || referenced(true) || !permitted()) return false;
      remove(n);
      return mark();
    }
    if (!permitted()) return false;
    size_t off = 0, len = 0;
    const std::wstring t = textPart(off, len);
    // A range that covers the whole text removes the node, so that no empty text node stays
    // behind.
    if (off == 0 && len >= t.size()) {
      if (isEntry) return false;
      remove(n);
    } else {
      SetTextOf(n, t.substr(0, off) + t.substr(off + len));
    }
    return mark();
  }
  return false;
}

}  // namespace

bool zApplyParserAction(zcDocument* doc, zcEntry* entry, const zsMatch& match, const std::wstring& actionName,
                        const std::vector<std::wstring>& params, std::wstring* error) {
  if (!ApplyAction(doc, entry, match, actionName, params, error)) return false;
  // Nodes added, moved or gone: the automatic numbers kept in the entry's nodes follow, as a
  // reopened file numbers them.
  if (zcEntry* top = entry ? zGetNodeEntry(entry, true) : nullptr) CalculateAutoNumbering(top);
  return true;
}

int zcParser::ApplyActions(zcDocument* doc, const zsParseMatchInfo& info, std::vector<std::wstring>* errors) {
  if (!doc) return 0;
  int changed = 0;
  const std::vector<zsMatch> matches = info.TopOfStack();
  // Matches whose node an earlier action deleted drop out of the set and are skipped.
  zcNodeSet alive;
  // Several matches may name the same node. The set keeps it once and ignores null, and its
  // removal then counts for all of these matches.
  for (const zsMatch& m : matches) alive.AddNode(m.node);
  for (const zsMatch& m : matches) {
    if (!m.node || alive.NodeNotInSet(m.node) || m.IsChain()) continue;
    for (const auto& [key, actions] : m_Actions) {
      // The key is first compared literally, so an item containing characters that are special in
      // a pattern can be named just as it is written. Several keys may apply to one match.
      if (key != m.sRuleItem && !zRegMatch(m.sRuleItem, key, true)) continue;
      for (const zsParserAction& a : actions) {
        // The test is repeated before each action because the one before may have deleted the
        // node, and the match would then point to freed memory.
        if (alive.NodeNotInSet(m.node)) break;
        std::wstring error;
        // Successful actions are counted, not nodes: two on one node give 2. A refusal without an
        // error text is passed over silently.
        if (zApplyParserAction(doc, zGetNodeEntry(m.node), m, a.sName, a.asParams, &error))
          ++changed;
        else if (!error.empty() && errors)
          errors->push_back(error);
      }
    }
  }
  return changed;
}

// ---------------------------------------------------------------- loader

bool zcParserRulesLoader::LoadRules(const std::wstring& file, zcDocument* doc) {
  std::wstring text;
  if (!zLoadFileIntoString(file, text)) {
    m_asErrors.push_back(L"Cannot read the rules file " + file);
    m_bSuccess = false;
    return false;
  }
  return LoadRulesFromMultiLineString(text, doc);
}

// Adds to the rules the parser already has and does not clear them, so several texts can be loaded
// one after the other; a rule name that occurs in two of them is an error. New rules take effect
// only after the next PrepParseGraph.
bool zcParserRulesLoader::LoadRulesFromMultiLineString(const std::wstring& text, zcDocument* doc) {
  m_pParser->m_pDoc = doc;
  m_asErrors.clear();
  m_asRuleLines.clear();
  // The same splitter is used for lines, so a line break inside brackets or quotes does not end a
  // definition, and lineNo counts such a definition once.
  std::vector<std::wstring> lines = zSplitParserList(zStrReplace(text, L"\r", L""), L'\n');
  int lineNo = 0;
  for (std::wstring line : lines) {
    ++lineNo;
    std::wstring trimmed = Trimmed(line);
    if (trimmed.empty() || trimmed[0] == L'#') continue;
    // The first '=' ends the name; later ones belong to the definition, as in
    // attr-matchstr:Name=Value.
    size_t eq = line.find(L'=');
    if (eq == std::wstring::npos) {
      m_asErrors.push_back(L"Line " + zIntToString(lineNo) + L": no '=' in \"" + trimmed + L"\"");
      continue;
    }
    std::wstring name = Trimmed(line.substr(0, eq));
    std::wstring def = Trimmed(line.substr(eq + 1));
    if (name.empty() || def.empty()) {
      m_asErrors.push_back(L"Line " + zIntToString(lineNo) + L": empty name or definition");
      continue;
    }
    // Stored before the checks below, so the list also contains lines that are refused there.
    m_asRuleLines.push_back(name + L"=" + def);
    if (zStrStartsWithW(name, L"action:")) {
      std::wstring key = Trimmed(name.substr(7));
      std::vector<std::wstring> parts = zSplitParserList(def, L',');
      zsParserAction a;
      // The table's spelling is stored because PrepParseGraph compares action names exactly, while
      // rule files may write them in any case.
      a.sName = CanonicalAction(Trimmed(parts[0]));
      if (key.empty() || a.sName.empty()) {
        m_asErrors.push_back(L"Line " + zIntToString(lineNo) + L": unknown action \"" + Trimmed(parts[0]) + L"\"");
        continue;
      }
      for (size_t i = 1; i < parts.size(); ++i) a.asParams.push_back(Unquote(Trimmed(parts[i])));
      m_pParser->m_Actions[key].push_back(a);
      continue;
    }
    // The first definition stays in force. Actions differ: several lines with the same key add up
    // and run in the order they were loaded.
    if (m_pParser->m_Rules.count(name)) {
      m_asErrors.push_back(L"Line " + zIntToString(lineNo) + L": rule '" + name + L"' is defined twice");
      continue;
    }
    m_pParser->m_Rules[name] = def;
  }
  // Faulty lines were skipped and the others are already in the parser, so after a false result it
  // holds part of the rules.
  m_bSuccess = m_asErrors.empty();
  return m_bSuccess;
}

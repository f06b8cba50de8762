#include "quendle/filter/parser.h"

#include <functional>
#include <set>

#include "quendle/filter/nodeaction.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/announce.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"

namespace zdparse {

enum Kind {
  ALT, OPT, REF, ELEM, TEXT, TEXT_RE, TEXT_STARTS, TEXT_ENDS, TEXT_NOTCONTAINS, TEXT_FINAL, TEXT_BEFORE,
  TEXT_BEFOREENDS, ATTR_STR, ATTR_RE, NIL, ANYNODE, ANYELEM, ANYEXCEPT, HASPARENT, HASANCESTOR
};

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
  if (s.size() >= 2 && s.front() == L'"' && s.back() == L'"') return s.substr(1, s.size() - 2);
  return s;
}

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
          if (item.back() != L']' || item.size() < 3) return Error(L"Unclosed '[' in rule '" + rule + L"': " + item);
          sub->kind = zdparse::OPT;
          sub->name = item;
          if (!Definition(*sub, item.substr(1, item.size() - 2), rule)) return false;
        } else {
          if (item.front() == L'"' && (item.size() < 2 || item.back() != L'"'))
            return Error(L"Unclosed quote in rule '" + rule + L"': " + item);
          if (!Atom(*sub, Unquote(item), rule)) return false;
        }
        seq.push_back(sub.get());
        e.owned.push_back(std::move(sub));
      }
      e.alts.push_back(std::move(seq));
    }
    return true;
  }

private:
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
  Matcher(zcNode* parent, std::vector<zsMatch>& out) : m_pParent(parent), m_Kids(parent->GetChildren()), m_Out(out) {}
  bool m_bAborted = false;
  std::wstring m_sError;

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
    return Item(*seq[i], pos, [&](int p) { return Seq(seq, i + 1, p, k); });
  }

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
    struct Depth {
      int& d;
      explicit Depth(int& x) : d(++x) {}
      ~Depth() { --d; }
    } depth(m_nDepth);
    const int n = (int)m_Kids.size();
    switch (e.kind) {
      case zdparse::ALT: return Alt(e, pos, k);
      case zdparse::OPT: return Alt(e, pos, k) || (!m_bAborted && k(pos));
      case zdparse::REF: {
        size_t mark = m_Out.size();
        m_Out.push_back({pos < n ? m_Kids[pos] : nullptr, e.ruleName, -1, 0, true});
        const Expr* target = e.target ? e.target->get() : nullptr;
        bool ok = target && Alt(*target, pos, [&](int p) {
          m_Out[mark].nLength = p - pos;
          return k(p);
        });
        if (!ok) m_Out.resize(mark);
        return ok;
      }
      case zdparse::NIL: return pos == n && k(pos);
      case zdparse::HASPARENT: return m_pParent->GetElement() == e.elem && k(pos);
      case zdparse::HASANCESTOR:
        for (zcNode* a = m_pParent; a; a = a->GetParent())
          if (a->GetElement() == e.elem) return k(pos);
        return false;
      default: break;
    }
    if (pos >= n) return false;
    zcNode* node = m_Kids[pos];
    switch (e.kind) {
      case zdparse::ELEM: return node->GetElement() == e.elem && Consume(e, pos, -1, 0, k);
      case zdparse::ANYNODE: return Consume(e, pos, -1, 0, k);
      case zdparse::ANYELEM: return node->IsElementNode() && Consume(e, pos, -1, 0, k);
      case zdparse::ANYEXCEPT: return node->GetElement() != e.elem && Consume(e, pos, -1, 0, k);
      case zdparse::ATTR_STR:
      case zdparse::ATTR_RE: {
        zcAttribute* a = node->GetElement() ? node->GetElement()->FindAttributeByName(e.attr.c_str()) : nullptr;
        if (!a || !node->AttributeHasValue(a)) return false;
        std::wstring v = node->GetAttributeDisplayAsString(a, L",");  // list values as their texts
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
        if (!e.re->Search(t, m)) return false;
        return Consume(e, pos, (int)m.GetPos(), (int)m.GetLength(), k);
      }
      case zdparse::TEXT_STARTS: return zStrStartsWithW(t, e.text) && Consume(e, pos, 0, alen, k);
      case zdparse::TEXT_ENDS: return zStrEndsWith(t, e.text) && Consume(e, pos, len - alen, alen, k);
      case zdparse::TEXT_NOTCONTAINS: return !zStrContainsW(t, e.text) && Consume(e, pos, -1, 0, k);
      case zdparse::TEXT_BEFORE: {
        size_t at = t.find(e.text);
        return at != std::wstring::npos && Consume(e, pos, 0, (int)at, k);
      }
      case zdparse::TEXT_BEFOREENDS:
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
  static const std::vector<zsMatch> none;
  return none;
}

const wchar_t* const kActionNames[] = {L"ReplaceWith",      L"Discard",        L"PullRug",     L"InsertParent",
                                       L"SetAttribute",     L"MoveToGrandparent", L"AddChildToPrev", L"MoveUp",
                                       L"MoveDown",         L"MergePrev",      L"InsertBefore", L"InsertTextBefore",
                                       L"InsertTextAfter",  L"ClipText",       L"Lua"};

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
  for (const auto& kv : m_Rules) m_Graph[kv.first] = std::make_shared<Expr>();
  Compiler c(*this, m_Graph, errs);
  for (const auto& kv : m_Rules) c.Definition(*m_Graph[kv.first], kv.second, kv.first);
  for (const auto& kv : m_Actions) {
    for (const zsParserAction& a : kv.second) {
      if (a.sName == L"InsertParent" || a.sName == L"ReplaceWith" || a.sName == L"InsertBefore") {
        zcDTD* dtd = m_pDoc ? m_pDoc->GetDTD() : nullptr;
        if (a.asParams.empty() || !dtd || !dtd->FindElementByName(a.asParams[0].c_str()))
          errs.push_back(L"Action " + a.sName + L" on '" + kv.first + L"' needs an element name");
      }
    }
  }
  if (errors) errors->insert(errors->end(), errs.begin(), errs.end());
  m_bPrepared = errs.empty();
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
  bool ok = m.Alt(*it->second, start, [](int) { return true; });
  if (m.m_bAborted) info.sError = m.m_sError;
  if (!ok) return false;
  info.aStack.push_back(std::move(found));
  return true;
}

bool zcParser::Parse(zcNode* node, const std::wstring& rule, zsParseMatchInfo& info) {
  if (!node) return false;
  for (int i = 0; i <= node->GetNumChildren(); ++i) {
    if (ParseAt(node, rule, i, info)) return true;
    if (!info.sError.empty()) return false;
  }
  return false;
}

// ---------------------------------------------------------------- actions

namespace {

class ActionRunner {
public:
  ActionRunner(zcDocument* doc, std::vector<std::wstring>* errors) : m_pDoc(doc), m_pErrors(errors) {}
  ~ActionRunner() {
    for (zcNode* n : m_Removed) m_pDoc->DeleteTreeFromMem(n);
  }

  bool Run(const zsParserAction& a, const zsMatch& m) {
    zcNode* node = m.node;
    if (!node || Gone(node)) return false;
    const auto& p = a.asParams;
    zcNode* parent = node->GetParent();
    auto param = [&](size_t i) { return i < p.size() ? p[i] : std::wstring(); };
    if (a.sName == L"Discard") return parent && Remove(node, parent);
    if (a.sName == L"PullRug") {
      // Freed with the other removed nodes once the run ends (later matches may name it).
      if (!zPullRug(m_pDoc, node)) return false;
      m_Removed.push_back(node);
      return true;
    }
    if (a.sName == L"InsertParent") {
      zcNodeActionInsertParent act(Elem(param(0)));
      return act.Apply(m_pDoc, node).GetBool();
    }
    if (a.sName == L"ReplaceWith" || a.sName == L"InsertBefore") {
      zcNode* made = parent ? m_pDoc->AllocateElement(Elem(param(0))) : nullptr;
      if (!made) return false;
      parent->InsertChild(node->FindOurIndex(), made);
      if (a.sName == L"ReplaceWith") {
        while (node->GetNumChildren()) {
          zcNode* c = node->GetChild(0);
          node->RemoveChild(c);
          made->AddChildLast(c);
        }
        return Remove(node, parent);
      }
      return Modified(parent);
    }
    if (a.sName == L"SetAttribute") {
      zcElement* e = node->GetElement();
      zcAttribute* attr = e ? e->FindAttributeByName(param(0).c_str()) : nullptr;
      if (!attr) return Fail(L"SetAttribute: no attribute '" + param(0) + L"'");
      node->SetAttributeDisplayByString(attr, param(1).c_str());
      return Modified(node);
    }
    if (a.sName == L"MoveToGrandparent") {
      zcNode* grand = parent ? parent->GetParent() : nullptr;
      if (!grand || parent->IsKindOfClass(NODE_ENTRY)) return false;
      parent->RemoveChild(node);
      grand->InsertChild(parent->FindOurIndex() + 1, node);
      Modified(parent);
      return Modified(grand);
    }
    if (a.sName == L"AddChildToPrev" || a.sName == L"MergePrev") {
      zcNode* prev = node->GetPrevious();
      if (!prev || !prev->IsElementNode()) return false;
      if (a.sName == L"AddChildToPrev") {
        parent->RemoveChild(node);
        prev->AddChildLast(node);
        Modified(prev);
        return Modified(parent);
      }
      if (prev->GetElement() != node->GetElement()) return false;
      while (node->GetNumChildren()) {
        zcNode* c = node->GetChild(0);
        node->RemoveChild(c);
        prev->AddChildLast(c);
      }
      Modified(prev);
      return Remove(node, parent);
    }
    if (a.sName == L"MoveUp") return node->MoveNodeUp() >= 0 && Modified(parent);
    if (a.sName == L"MoveDown") return node->MoveNodeDown() >= 0 && Modified(parent);
    if (a.sName == L"InsertTextBefore" || a.sName == L"InsertTextAfter" || a.sName == L"ClipText") {
      if (!node->IsClass(NODE_TEXTNODE)) return false;
      auto* t = static_cast<zcText*>(node);
      std::wstring s = t->GetText();
      size_t off = m.nOffset < 0 ? 0 : std::min((size_t)m.nOffset, s.size());
      size_t len = m.nOffset < 0 ? s.size() : std::min((size_t)m.nLength, s.size() - off);
      if (a.sName == L"ClipText") s.erase(off, len);
      else if (a.sName == L"InsertTextBefore") s.insert(off, param(0));
      else s.insert(off + len, param(0));
      t->SetText(s);
      return Modified(t);
    }
    if (a.sName == L"Lua") {
      // A document's own script: it runs only when the user trusts the document.
      std::wstring result;
      int rc = zLuaRunDocumentScript(m_pDoc, param(0), result, "main", {zsLuaArg::Object("zcNode", node)});
      if (rc != 0) return Fail(L"Lua action: " + result);
      return true;
    }
    return Fail(L"Unknown action " + a.sName);
  }

private:
  zcElement* Elem(const std::wstring& name) {
    return m_pDoc && m_pDoc->GetDTD() ? m_pDoc->GetDTD()->FindElementByName(name.c_str()) : nullptr;
  }
  bool Gone(zcNode* n) const {
    for (zcNode* r : m_Removed)
      if (n == r || n->IsDescendantOf(r)) return true;
    return false;
  }
  bool Remove(zcNode* node, zcNode* parent) {
    m_pDoc->DeleteTreeFromDoc(node);
    m_Removed.push_back(node);
    return Modified(parent);
  }
  bool Modified(zcNode* n) {
    zNodeModified(m_pDoc, n, true, true);
    return true;
  }
  bool Fail(const std::wstring& text) {
    if (m_pErrors) m_pErrors->push_back(text);
    return false;
  }
  zcDocument* m_pDoc;
  std::vector<std::wstring>* m_pErrors;
  std::vector<zcNode*> m_Removed;
};

}  // namespace

int zcParser::ApplyActions(zcDocument* doc, const zsParseMatchInfo& info, std::vector<std::wstring>* errors) {
  if (!doc) return 0;
  int changed = 0;
  ActionRunner run(doc, errors);
  const auto& matches = info.TopOfStack();
  for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
    auto acts = m_Actions.find(it->sRuleItem);
    if (acts == m_Actions.end()) continue;
    for (const zsParserAction& a : acts->second)
      if (run.Run(a, *it)) ++changed;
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

bool zcParserRulesLoader::LoadRulesFromMultiLineString(const std::wstring& text, zcDocument* doc) {
  m_pParser->m_pDoc = doc;
  m_asErrors.clear();
  m_asRuleLines.clear();
  std::vector<std::wstring> lines = zSplitParserList(zStrReplace(text, L"\r", L""), L'\n');
  int lineNo = 0;
  for (std::wstring line : lines) {
    ++lineNo;
    std::wstring trimmed = Trimmed(line);
    if (trimmed.empty() || trimmed[0] == L'#') continue;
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
    m_asRuleLines.push_back(name + L"=" + def);
    if (zStrStartsWithW(name, L"action:")) {
      std::wstring key = Trimmed(name.substr(7));
      std::vector<std::wstring> parts = zSplitParserList(def, L',');
      zsParserAction a;
      a.sName = CanonicalAction(Trimmed(parts[0]));
      if (key.empty() || a.sName.empty()) {
        m_asErrors.push_back(L"Line " + zIntToString(lineNo) + L": unknown action \"" + Trimmed(parts[0]) + L"\"");
        continue;
      }
      for (size_t i = 1; i < parts.size(); ++i) a.asParams.push_back(Unquote(Trimmed(parts[i])));
      m_pParser->m_Actions[key].push_back(a);
      continue;
    }
    if (m_pParser->m_Rules.count(name)) {
      m_asErrors.push_back(L"Line " + zIntToString(lineNo) + L": rule '" + name + L"' is defined twice");
      continue;
    }
    m_pParser->m_Rules[name] = def;
  }
  m_bSuccess = m_asErrors.empty();
  return m_bSuccess;
}

// Parser rules: a small grammar over the children of a node, for searching and restructuring.
//
// A rules text has one rule per line, "name=definition"; blank lines and lines starting with "#"
// are ignored and white space before the first "=" is dropped. A search starts from the rule
// "root". A definition is a list of alternatives separated by "|", each a sequence of items
// separated by ","; "[...]" makes its contents optional; an item holding "," or "|" is written in
// double quotes. An item is the name of another rule (rules may recurse), an element name (one
// child node of that element; "elem:Name" says so explicitly), or a special rule:
//   textnode               a text node          textnode:RE           a text node matching RE
//   text-startswith:S      text starting with S text-endswith:S       text ending with S
//   text-notcontains:S     text without S       text-final            a text node that is the last child
//   text-before:S          the text before S    text-beforeendswith:S the text before a final S
//   attr-matchstr:A=V      an element whose attribute A shows V (list items by their texts)
//   attr-matchregex:A=RE   an element whose attribute A matches RE
//   nil                    no more children (a search is open-ended otherwise)
//   anynode, anyelem       any node; any element node
//   anynodeexcept:Name     any node not of the element
//   hasparent:Name         (takes no node) the children's parent is of the element
//   _hasparent:Name        (takes no node) an ancestor of the children is of the element
// "action:Key=Action,param,..." attaches an action to what the item named Key (an element or a rule
// name, or a pattern for them) matched; zApplyParserAction lists the actions.
//
// Matching backtracks; one parse gives up after a fixed number of steps (reported as an error),
// so no rules text can make it run away.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class zcDocument;
class zcNode;
class zcElement;

// One matched piece: a node (or part of a text node) and the item that matched it.
struct zsMatch {
  zcNode* node = nullptr;
  std::wstring sRuleItem;  // the element, special rule or rule name
  int nOffset = -1;        // < 0: the whole node
  int nLength = 0;         // text characters, or nodes for a rule reference
  bool bChain = false;     // a rule reference covering the nodes after it
  bool IsChain() const { return bChain; }
};

// The result of one parse: a stack of match lists; the top is the successful parse's.
struct zsParseMatchInfo {
  std::vector<std::vector<zsMatch>> aStack;
  std::wstring sError;  // set when the parse gave up (step limit)
  const std::vector<zsMatch>& TopOfStack() const;
  void Clear() { aStack.clear(); sError.clear(); }
};

namespace zdparse { struct Expr; }

// A named action with its parameters, in the order given.
struct zsParserAction {
  std::wstring sName;
  std::vector<std::wstring> asParams;
};

class zcParser {
public:
  zcParser();
  virtual ~zcParser();
  zcParser(const zcParser&) = delete;
  zcParser& operator=(const zcParser&) = delete;

  // Compiles the loaded rules. False with error texts when "root" is missing, a name is neither
  // a rule nor an element of the document, or an item is malformed.
  bool PrepParseGraph(std::vector<std::wstring>* errors = nullptr);
  bool IsPrepared() const { return m_bPrepared; }
  // Matches the rule against node's children starting at any child (Parse) or at child `start`
  // only (ParseAt); true on success, with the matches on top of info's stack. False, with
  // info.sError set, when the rules are not prepared or the parse gave up.
  bool Parse(zcNode* node, const std::wstring& rule, zsParseMatchInfo& info);
  bool ParseAt(zcNode* node, const std::wstring& rule, int start, zsParseMatchInfo& info);
  // Runs the actions attached to the matches, in match order, through zApplyParserAction: for
  // each match that is not a chain, the action lists whose key is its rule item or a pattern
  // matching it. A match whose node an earlier action deleted is skipped. Returns the number of
  // actions that changed the entry; errors (a Lua script's, an unknown attribute) are appended.
  int ApplyActions(zcDocument* doc, const zsParseMatchInfo& info, std::vector<std::wstring>* errors = nullptr);

  void ClearRules();
  // Rule table: name -> definition text; action table: key -> ordered actions.
  std::map<std::wstring, std::wstring> m_Rules;
  std::map<std::wstring, std::vector<zsParserAction>> m_Actions;
  zcDocument* m_pDoc = nullptr;  // element names are looked up in its structure definition
  static constexpr long kMaxSteps = 200000;  // per parse
  static constexpr int kMaxDepth = 400;       // nested items (rule recursion) per parse

protected:
  bool m_bPrepared = false;
  std::map<std::wstring, std::shared_ptr<zdparse::Expr>> m_Graph;
};

class zcEntry;

// Carries out one action on one match within `entry` (the match's entry; may be null for nodes
// outside entries). The action name is taken in any letter case; names of no action, failed
// conditions and a refused permission (zcDocument::RequestModify3, asked before any change)
// change nothing. N is the match's node, P its parent, p0 and p1 the first parameters:
//   SetAttribute A,V          N's attribute A shown as V (lists by their texts, "," between)
//   SplitText / ClipText      on a text match: N keeps only the matched part, the rest becomes
//                             text nodes before and after / the matched part is cut out (an
//                             emptied text node goes)
//   PrependTextChild T, AppendTextChild T     T at the start / end of N's text (first / last
//                             text child, or a new one)
//   InsertTextBefore T, InsertTextAfter T     T just before / after N (joined to a text)
//   InsertBefore E, InsertAfter E             a new E beside N
//   ReplaceWith E, ReplaceWithAndReorder E    a new E takes N's place (at N's index / where the
//                             structure orders it), with N's children and the attribute values
//                             E's element also has
//   AddChildToPrev, AddChildToNext            N moves to the end of its previous / next sibling
//                             (a text joins its last text child)
//   MoveToNext [pos]          N moves into its next sibling (at pos, clamped; else last)
//   MoveAfterParent, MoveAfterGrandparent     N moves to just after P / P's parent
//   MergePrev                 N's children move to its previous sibling and N goes
//   InsertParent E [splittext]                a new E wraps N (on a text match only the matched
//                             part; with splittext the rest stays beside it as text)
//   InsertChild pos,E         a new E inside N at pos (clamped)
//   MoveUp, MoveDown, PullRug (N's children take its place), MoveToGrandparent [ordered=false]
//   Discard, Delete           N goes (on a text match only the matched part)
//   Lua script                the script's main runs with gCurrentEntry and gCurrentNode set (and
//                             N as argument), only for a document the user trusts, restricted
// A changing action marks the entry changed and the document dirty, and numbers the automatic
// numbers of the (top-level) entry afresh. The entry node itself is never deleted, detached or
// moved, nor given siblings, and a sense named by a cross-reference elsewhere is not deleted,
// replaced, merged or unwrapped. An element name the structure does not
// know changes nothing. True when something changed; `error` gets a Lua error or an unknown
// attribute.
bool zApplyParserAction(zcDocument* doc, zcEntry* entry, const zsMatch& match, const std::wstring& name,
                        const std::vector<std::wstring>& params, std::wstring* error = nullptr);

// Reads rules texts into a parser; keeps the rule lines for the log and the error texts.
class zcParserRulesLoader {
public:
  explicit zcParserRulesLoader(zcParser* parser) : m_pParser(parser) {}
  bool LoadRules(const std::wstring& file, zcDocument* doc);
  bool LoadRulesFromMultiLineString(const std::wstring& text, zcDocument* doc);
  bool Succeeded() const { return m_bSuccess; }
  const std::vector<std::wstring>& GetErrors() const { return m_asErrors; }
  const std::vector<std::wstring>& GetRuleLines() const { return m_asRuleLines; }

private:
  zcParser* m_pParser;
  bool m_bSuccess = false;
  std::vector<std::wstring> m_asErrors;
  std::vector<std::wstring> m_asRuleLines;
};

// Splits a list at top-level separators, honouring double quotes and brackets; quotes are kept.
std::vector<std::wstring> zSplitParserList(const std::wstring& text, wchar_t sep);

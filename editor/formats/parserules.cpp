#include "editor/formats/parserules.h"

#include <boost/xpressive/regex_actions.hpp>
#include <boost/xpressive/xpressive.hpp>

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "Shared/editing/editgate.h"
#include "Shared/editing/importhelpers.h"
#include "editor/formats/importerdialogue.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/structurebuild.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/text/format.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

zcNode* g_pXprCurrentNode = nullptr;

namespace {

namespace xp = boost::xpressive;
using Iter = std::string::const_iterator;
using Regex = xp::basic_regex<Iter>;
using Compiler = xp::regex_compiler<Iter>;
using SubMatch = xp::sub_match<Iter>;

// How deep below the start of a match the engine may recurse before the match is abandoned: a
// rule that calls itself without consuming text would otherwise exhaust the stack.
constexpr ptrdiff_t kMaxMatchStack = 2 * 1024 * 1024;
// How many times one match may enter a named rule: rules that backtrack into each other can take
// exponential time.
constexpr long kMaxRuleEntries = 1000000;

// One parse run's state, reached by the actions (one run at a time, GUI thread).
struct CRun {
  zcDocument* doc = nullptr;
  std::vector<zcNode*> stack;  // the node being built and the nodes above it, up to the run's root
  const char* stackBase = nullptr;
  long nRuleEntries = 0;
  bool bActionFailed = false;
  std::wstring sActionError;

  void Fail(const std::wstring& why) {
    moLog(L"Xpr: %ls", why.c_str());
    if (!bActionFailed) sActionError = why;
    bActionFailed = true;
  }
  zcNode* Current() {
    if (stack.empty()) return nullptr;
    return g_pXprCurrentNode = stack.back();
  }
  void Start(zcNode* root) {
    stack.assign(1, root);
    g_pXprCurrentNode = root;
  }
};
CRun* s_pRun = nullptr;

std::wstring Wide(const SubMatch& m) { return moFromUTF8(m.str().c_str()); }

struct CAbandon : std::runtime_error {
  explicit CAbandon(const char* why) : std::runtime_error(why) {}
};

// Entered before every named rule while a match runs.
struct StackGuardImpl {
  bool operator()(const SubMatch&) const {
    const char here = 0;
    if (!s_pRun) return true;
    if (s_pRun->stackBase && s_pRun->stackBase - &here > kMaxMatchStack)
      throw CAbandon("the rules recurse too deeply for this entry");
    if (++s_pRun->nRuleEntries > kMaxRuleEntries) throw CAbandon("the rules backtrack too long for this entry");
    return true;
  }
};

struct AddNodeImpl {
  using result_type = void;
  void operator()(const std::wstring& name) const {
    zcNode* current = s_pRun->Current();
    zcElement* elem = current ? zEnsureElementExists(s_pRun->doc, name, current->GetElement(), false) : nullptr;
    zcNode* node = elem ? s_pRun->doc->AllocateElementByID(elem->GetID(), true, false) : nullptr;
    if (!node) {
      s_pRun->Fail(current ? L"The element \"" + name + L"\" could not be added" : L"No current node for \"" + name + L"\"");
      s_pRun->stack.push_back(current);  // keeps the pop that follows in step
      return;
    }
    current->AddChildLast(node);
    s_pRun->stack.push_back(node);
    g_pXprCurrentNode = node;
  }
};

struct PopNodeImpl {
  using result_type = void;
  void operator()() const {
    if (s_pRun->stack.size() < 2) {
      s_pRun->Fail(L"A node rule ended with no node to leave");
      return;
    }
    s_pRun->stack.pop_back();
    s_pRun->Current();
  }
};

struct AddAttrImpl {
  using result_type = void;
  void operator()(const std::wstring& name, const SubMatch& value) const {
    zcNode* current = s_pRun->Current();
    if (!current || !current->GetElement()) {
      s_pRun->Fail(L"No current node for the attribute \"" + name + L"\"");
      return;
    }
    zcAttribute* attr = zCreateAttribute(s_pRun->doc, current->GetElement(), name, ATTRDEF_IMPLIED, ATTR_CDATA);
    if (!attr) {
      s_pRun->Fail(L"The attribute \"" + name + L"\" could not be added");
      return;
    }
    current->SetAttributeDisplayByString(attr, Wide(value).c_str(), true, L",");
  }
};

struct AddTextImpl {
  using result_type = void;
  void operator()(const std::wstring& name, const SubMatch& value) const {
    zcNode* current = s_pRun->Current();
    if (!current || !current->GetElement()) {
      s_pRun->Fail(L"No current node for the text \"" + name + L"\"");
      return;
    }
    zEnsureElementAllowsPCDATA(s_pRun->doc, current->GetElement());
    zcText* text = s_pRun->doc->AllocateTextNode();
    if (!text) return;
    text->SetText(Wide(value));
    current->AddChildLast(text);
  }
};

const xp::function<AddNodeImpl>::type AddNode = {{}};
const xp::function<PopNodeImpl>::type PopNode = {{}};
const xp::function<AddAttrImpl>::type AddAttr = {{}};
const xp::function<AddTextImpl>::type AddText = {{}};

// The compiled grammar of one run.
struct CGrammar {
  Compiler compiler;
  Regex empty;  // the empty match the node rules hold by reference
  // The compiled patterns, held by reference from the rule table, so that rules that refer to
  // each other form cycles the engine's reference tracking frees.
  std::deque<Regex> patterns;
  Regex entry;
  Regex lastResort;
  bool bEntry = false;
  bool bLastResort = false;
};

// True when a "(?#...)" comment of the pattern holds a quantifier character: the regex
// compiler's comment scan never steps over one and loops for ever. Such a pattern is refused
// as invalid.
bool CommentStallsTheCompiler(const std::string& pattern) {
  for (size_t at = pattern.find("(?#"); at != std::string::npos; at = pattern.find("(?#", at)) {
    for (at += 3; at < pattern.size() && pattern[at] != ')'; ++at) {
      const char c = pattern[at];
      if (c == '*' || c == '+' || c == '?' || c == '{')
        return true;
      if (c == '\\')
        ++at;
    }
  }
  return false;
}

// Compiles the rule text; false with the message told.
bool CompileGrammar(const std::wstring& ruleText, CGrammar& g, zcImporterDialogue& dialogue) {
  {
    Compiler scratch;
    g.empty = scratch.compile(std::string());
  }
  std::vector<std::wstring> lines;
  zStrTok(ruleText, lines, L"\r\n");
  for (const std::wstring& line : lines) {
    if (line.empty() || line[0] == L'#') continue;
    const size_t eq = line.find(L'=');
    if (eq == std::wstring::npos) {
      dialogue.Tell(zStrFormat(L"Invalid parser rule [%ls] should be of form attr:name=regex or node:name=regex",
                               line.c_str()));
      return false;
    }
    const std::wstring left = line.substr(0, eq), pattern = line.substr(eq + 1);
    const size_t colon = left.find(L':');
    if (colon == std::wstring::npos) {
      dialogue.Tell(zStrFormat(L"No type specified for regex [%ls], should be of form  attr:name; node:name; "
                               L"text:name; entry:name; regex:name",
                               line.c_str()));
      return false;
    }
    const std::wstring type = left.substr(0, colon), name = left.substr(colon + 1);
    if (type != L"attr" && type != L"text" && type != L"node" && type != L"entry" && type != L"regex") {
      dialogue.Tell(zStrFormat(L"Invalid rules type [%ls], should be one of attr, node, text, entry, regex", type.c_str()));
      return false;
    }
    const std::string utf8 = zToUTF8(pattern), utf8Name = zToUTF8(name);
    moLogN("Xpr:");
    moLog("Rule: %s", utf8.c_str());
    const std::wstring compiled = type == L"regex" ? L"(?$" + name + L"=)" + pattern : pattern;
    try {
      if (CommentStallsTheCompiler(utf8))
        throw std::invalid_argument("a quantifier inside a comment");
      // A rule is stored under its name, which the regex compiler requires to be non-empty.
      if (name.empty() && type != L"entry")
        throw std::invalid_argument("a rule without a name");
      if (type == L"regex") {
        // Compiled on its own and stored behind the depth guard: the same rule as the named-rule
        // definition would store, but every entry into it is watched.
        const Regex& rule = g.patterns.emplace_back(g.compiler.compile(utf8));
        g.compiler[utf8Name] = xp::nil[xp::check(StackGuardImpl())] >> xp::by_ref(rule);
        if (name == L"LastResort") {
          g.lastResort = g.compiler.compile("(?$LastResort)");
          g.bLastResort = true;
        }
      } else if (type == L"entry") {
        g.entry = g.compiler.compile(utf8);
        g.bEntry = true;
      } else {
        const Regex& rule = g.patterns.emplace_back(g.compiler.compile(utf8, xp::regex_constants::optimize));
        Regex& slot = g.compiler[utf8Name];
        if (type == L"attr")
          slot = xp::nil[xp::check(StackGuardImpl())] >> (xp::s1 = xp::by_ref(rule))[AddAttr(xp::val(name), xp::s1)];
        else if (type == L"text")
          slot = xp::nil[xp::check(StackGuardImpl())] >> (xp::s1 = xp::by_ref(rule))[AddText(xp::val(name), xp::s1)];
        else
          slot = xp::nil[xp::check(StackGuardImpl())] >> (xp::by_ref(g.empty))[AddNode(xp::val(name))] >>
                 xp::by_ref(rule) >> (xp::by_ref(g.empty))[PopNode()];
      }
    } catch (const std::exception&) {
      dialogue.Tell(zStrFormat(L"Invalid regexp [%ls]", compiled.c_str()));
      return false;
    }
  }
  return true;
}

// Matches text whole against rule, its actions building below root. False when it does not
// match or the engine gave up (logged).
bool MatchWhole(CRun& run, const Regex& rule, const std::string& text, zcNode* root, const char* what) {
  run.Start(root);
  const char base = 0;
  run.stackBase = &base;
  run.nRuleEntries = 0;
  xp::smatch match;
  try {
    return xp::regex_match(text, match, rule);
  } catch (const xp::regex_error& e) {
    moLog("%s", what);
    moLogN("Xpr:");
    moLog("%s", e.what() && *e.what() ? e.what() : "Unknown exception");
    zLogRegexError((int)e.code());
  } catch (const std::exception& e) {
    moLog("%s: %s", what, e.what());
  }
  return false;
}

int UnparsedCount(zcNode* node, bool texts) {
  int n = 0;
  for (zcNode* child : node->GetChildren()) n += UnparsedCount(child, texts);
  if (texts) {
    if (node->IsClass(NODE_TEXTNODE) && node->GetParent() && node->GetParent()->GetElement() &&
        node->GetParent()->GetElement()->GetName() && std::wstring(node->GetParent()->GetElement()->GetName()) == L"Unparsed")
      n += (int)static_cast<zcText*>(node)->GetText().size();
  } else if (node->GetElement()) {
    if (const zcAttribute* attr = node->GetElement()->FindAttributeByName(L"unparsed"))
      n += (int)node->GetAttributeDisplayAsString(attr).size();
  }
  return n;
}

// The second try on the entry's "Unparsed" elements.
void LastResort(CRun& run, CGrammar& g, zcEntry* entry, zcElement* unparsedElem, zcAttribute* unparsedAttr) {
  if (const wchar_t* lemma = entry->GetLemmaSign(); lemma && *lemma) {
    moLogN("Xpr:");
    moLog(L"Parse last resort [%ls]", lemma);
  }
  std::vector<zcNode*> nodes;
  entry->FindDescendantsOfElementType(unparsedElem->GetID(), nodes);
  for (size_t i = 0; i < nodes.size(); ++i) {
    zcNode* node = nodes[i];
    if (!node) continue;
    const std::wstring value = node->GetAttributeDisplayAsString(unparsedAttr);
    if (value.empty() || value == L" " || value == L"</p>") {
      // The nodes inside it go with it: none of them is visited after.
      for (size_t k = i + 1; k < nodes.size(); ++k)
        if (nodes[k] && nodes[k]->IsDescendantOf(node)) nodes[k] = nullptr;
      run.doc->DeleteTreeFromDoc(node);
      run.doc->DeleteTreeFromMem(node);
      continue;
    }
    if (!MatchWhole(run, g.lastResort, zToUTF8(value), node, "Exception during Last Resort parsing"))
      node->AddChildLast(run.doc->AllocateTextNodeWithValue(value));
    node->SetAttributeDisplayByString(unparsedAttr, L"", true, L",");
  }
}

bool IsKeptAttribute(const zcAttribute* attr) {
  const wchar_t* name = attr ? attr->GetName() : nullptr;
  return name && (std::wstring(name) == L"SourceInput" || std::wstring(name) == L"SourceLetter");
}

void ClearEntry(zcDocument* doc, zcEntry* entry) {
  while (entry->GetNumChildren() > 0) {
    zcNode* child = entry->GetChild(0);
    doc->DeleteTreeFromDoc(child);
    doc->DeleteTreeFromMem(child);
  }
  // Attributes go back to the values a new entry starts with (a stored file gives those too).
  for (unsigned j = 0; j < entry->GetNumAttributes(); ++j)
    if (const zcAttribute* a = entry->GetAttributeDescriptor((int)j); a && !IsKeptAttribute(a))
      entry->CreateDefaultAttrValue((int)j, a->GetType(), a->GetDefaultType(), a->GetDefault(), true);
}

// Parsing clears each entry of the range before it builds it again from its source text. A
// grammar without an entry rule builds nothing, so it is refused when an entry holds a tree; an
// entry with a tree but no source text is cleared only when the user says Yes; senses that other
// entries refer to are never cleared away from under their references. False: nothing may change.
bool CheckBeforeClearing(const CGrammar& g, zcLanguage* section, int first, int last, zcAttribute* sourceInput,
                         zcImporterDialogue& dialogue) {
  int withTree = 0, withoutSource = 0, total = 0;
  std::wstring example;
  for (int q = first; q < last; ++q) {
    zcEntry* entry = section->GetEntry(q);
    if (!entry) continue;
    ++total;
    if (entry->GetNumChildren() == 0) continue;
    ++withTree;
    if (!entry->GetAttributeDisplayAsString(sourceInput).empty()) continue;
    if (++withoutSource == 1) example = entry->GetLemmaSign() ? entry->GetLemmaSign() : L"";
  }
  if (!g.bEntry && withTree > 0) {
    dialogue.Tell(L"The parse rules have no \"entry\" rule, so no entry could be built again; parsing would only "
                  L"clear the entries. Nothing was changed.");
    return false;
  }
  if (const zsReferencesInto refs = zReferencesIntoEntries(section, first, last, false); refs.nReferences > 0) {
    dialogue.Tell(zStrFormat(L"%d cross-references from other entries (%ls) point to senses of the entries to parse; "
                             L"parsing clears those senses and would break them. Nothing was changed.",
                             refs.nReferences, refs.HoldersText().c_str()));
    return false;
  }
  if (withoutSource > 0 &&
      !dialogue.Ask(zStrFormat(L"%d of the %d entries to parse have no source text (\"SourceInput\") but hold "
                               L"content (the first: \"%ls\"). Parsing clears each entry before it builds it from "
                               L"its source text, so their content would be lost. Parse anyway?",
                               withoutSource, total, example.c_str()))) {
    dialogue.Tell(L"Nothing was changed.");
    return false;
  }
  return true;
}

}  // namespace

zsParseResult zRunParse(zcDocument* doc, bool networkDocument, int sectionIndex, int first, int last,
                        const std::wstring& ruleText, zcImporterDialogue& dialogue) {
  zsParseResult result;
  moLog("Parse entries [Compiling regex syntax tree]");
  if (!doc || !doc->GetDictionary()) {
    dialogue.Tell(L"Error no file open");
    return result;
  }
  if (networkDocument) {
    dialogue.Tell(L"The rule-based importer does not change the entries of a database or server document. "
                  L"Import into a dictionary file and bring the entries over from there.");
    return result;
  }
  zcLanguage* section = doc->GetDictionary()->GetLanguage(sectionIndex);
  zcElement* entryElement = doc->GetDTD() ? doc->GetDTD()->GetElementByID(ELEMID_ENTRY) : nullptr;
  if (!section || !entryElement) {
    dialogue.Tell(zStrFormat(L"The document has no section %d to parse; nothing was changed.", sectionIndex));
    return result;
  }
  first = std::max(first, 0);
  last = std::min(last, section->GetNumEntries());

  // The grammar first: a bad rule leaves every entry as it was.
  auto grammar = std::make_unique<CGrammar>();
  if (!CompileGrammar(ruleText, *grammar, dialogue)) return result;

  zcAttribute* sourceInput = zEnsureAttributeExists(doc, entryElement, L"SourceInput", ATTRDEF_IMPLIED, ATTR_CDATA);
  zcAttribute* sourceLetter = zEnsureAttributeExists(doc, entryElement, L"SourceLetter", ATTRDEF_IMPLIED, ATTR_CDATA);
  if (!sourceInput || !sourceLetter) {
    dialogue.Tell(L"The attributes \"SourceInput\" and \"SourceLetter\" could not be added to the entry element; "
                  L"nothing was changed.");
    return result;
  }
  // Clearing comes before building: what the run could not build again is not lost unasked.
  if (!CheckBeforeClearing(*grammar, section, first, last, sourceInput, dialogue)) return result;
  // Entries another user holds stay as they are.
  std::vector<bool> refused(std::max(last - first, 0), false);
  int numRefused = 0;
  for (int q = first; q < last; ++q)
    if (zcEntry* entry = section->GetEntry(q); entry && !zRequestModify(entry, true)) {
      refused[q - first] = true;
      ++numRefused;
    }
  // The homonym groups the entries leave and join are numbered again at the end. Each headword's
  // group is gathered once; entries without a headword (all of them, fresh from segmentation)
  // belong to no group.
  std::vector<zcEntry*> regroup;
  {
    std::unordered_set<std::wstring> gathered;
    for (int q = first; q < last; ++q) {
      zcEntry* entry = section->GetEntry(q);
      const wchar_t* headword = entry ? entry->GetLemmaSign() : nullptr;
      if (!entry || refused[q - first] || !headword || !*headword || !gathered.insert(headword).second) continue;
      for (zcEntry* mate : section->FindEntries(headword))
        if (mate != entry) regroup.push_back(mate);
    }
  }

  std::vector<zcEntry*> rebuilt;
  CRun run;
  run.doc = doc;
  s_pRun = &run;
  int unparsed = 0;
  {
    zcDocumentWriteLock lock(doc);
    moLog("Parse entries [begin parsing entries]");
    for (int q = first; q < last; ++q) {
      zcEntry* entry = section->GetEntry(q);
      if (!entry || refused[q - first]) continue;
      ++result.nEntries;
      moLogN("Xpr:");
      moLog("Parse entries [%d] [%d of %d - %d failed]", (int)entry->GetID(), q, last - first, result.nFailed);
      const std::wstring before = entry->GenerateXML(true, false, true);
      ClearEntry(doc, entry);

      std::wstring letter = entry->GetAttributeDisplayAsString(sourceLetter);
      if (!letter.empty()) {
        std::wstring lower = letter, upper = letter;
        zMakeLower(lower);
        zMakeUpper(upper);
        try {
          Compiler scratch;
          grammar->compiler["FirstLSLETTER"] =
              scratch.compile("([" + zToUTF8(lower + L"|" + upper) + "])", xp::regex_constants::optimize);
        } catch (const std::exception&) {
        }
      }
      const std::wstring input = entry->GetAttributeDisplayAsString(sourceInput);
      result.nTotalChars += (int)input.size();
      bool matched = false;
      if (grammar->bEntry) matched = MatchWhole(run, grammar->entry, zToUTF8(input), entry, "Exception");
      if (!matched) ++result.nFailed;

      // A node rule may have made the element type while matching.
      zcElement* unparsedElem = grammar->bLastResort ? doc->GetDTD()->FindElementByName(L"Unparsed") : nullptr;
      if (unparsedElem) {
        zcAttribute* unparsedAttr = zCreateAttribute(doc, unparsedElem, L"unparsed", ATTRDEF_IMPLIED, ATTR_CDATA);
        if (unparsedAttr) LastResort(run, *grammar, entry, unparsedElem, unparsedAttr);
      }
      unparsed += matched ? (grammar->bLastResort ? zCountUnparsedTextChars(entry) : zCountUnparsedAttributeChars(entry))
                          : (int)input.size();
      if (entry->GenerateXML(true, false, true) != before) {
        entry->SetChanged(true, false);
        ++result.nChanged;
        regroup.push_back(entry);
        rebuilt.push_back(entry);
      }
    }
  }
  s_pRun = nullptr;
  g_pXprCurrentNode = nullptr;
  grammar.reset();

  result.bRan = true;
  result.nMatchedChars = std::max(result.nTotalChars - unparsed, 0);
  if (result.nTotalChars > 0) {
    const float percent = (float)result.nMatchedChars / (float)result.nTotalChars * 100.0f;
    result.nPercent = percent > 0 ? (int)percent : 0;
  }
  if (result.nChanged > 0) {
    // Headwords were reset or built: the section goes back in order and its groups are numbered.
    {
      zcDocumentWriteLock lock(doc);
      // The headwords were written as nodes, not through the entry: the section learns here
      // which of them stand out of order now.
      for (zcEntry* e : rebuilt) section->LemmaSignWritten(e);
      // An entry whose headword the run left empty belongs to no homonym group.
      std::erase_if(regroup, [](zcEntry* e) { return !e->GetLemmaSign() || !*e->GetLemmaSign(); });
      zFixLangHomonymNumbers(section, regroup);
    }
    doc->SetDirty();
    Evt_LemmasInserted.Trigger(nullptr, section);
  }
  if (numRefused > 0) {
    std::wstring text = zStrFormat(L"%d entries could not be checked out and were not parsed.", numRefused);
    // A run that collects the gate's refusals names the held entries here, once.
    if (const zcCheckoutRefusals* held = zcCheckoutRefusals::Current()) text = held->AppendTo(std::move(text));
    dialogue.Tell(text);
  }
  if (run.bActionFailed)
    dialogue.Tell(L"Some parse rules could not add what they matched; the first problem was:\n" + run.sActionError);
  result.sMessage = zStrFormat(L"Matched [%d] of [%d] chars [%d]percent\n[%d] of [%d] entries failed to match",
                               result.nMatchedChars, result.nTotalChars, result.nPercent, result.nFailed,
                               result.nEntries);
  dialogue.Tell(result.sMessage);
  return result;
}

int zCountUnparsedAttributeChars(zcNode* node) { return node ? UnparsedCount(node, false) : 0; }
int zCountUnparsedTextChars(zcNode* node) { return node ? UnparsedCount(node, true) : 0; }

std::wstring zRegexErrorText(int code) {
  static const wchar_t* const kTexts[] = {
      L"The expression contained an invalid collating element name. ",
      L"The expression contained an invalid character class name. ",
      L"The expression contained an invalid escaped character, or a trailing escape. ",
      L"The expression contained an invalid back-reference. ",
      L"The expression contained mismatched [ and ]. ",
      L"The expression contained mismatched ( and ). ",
      L"The expression contained mismatched { and }. ",
      L"The expression contained an invalid range in a {} expression. ",
      L"The expression contained an invalid character range, for example [b-a].",
      L"There was insufficient memory to convert the expression into a finite state machine. ",
      L"One of *?+{ was not preceded by a valid regular expression. ",
      L"The complexity of an attempted match against a regular expression exceeded a pre-set level. ",
      L"There was insufficient memory to determine whether the regular expression could match the specified "
      L"character sequence. ",
      L"An nested regex is uninitialized. ",
      L"An invalid use of a named capture. ",
      L"An attempt to create a variable-width look-behind assertion was detected. ",
      L"An invalid use of a rule was detected. ",
      L"An argument to an action was unbound. ",
      L"Tried to read from an uninitialized attribute. ",
      L"An internal error has occured. ",
  };
  if (code < 0 || code >= (int)(sizeof(kTexts) / sizeof(kTexts[0]))) return L"Unknown regex error";
  return kTexts[code];
}

void zLogRegexError(int code) { moLog(L"%ls", zRegexErrorText(code).c_str()); }

#include "editsequence.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <unordered_set>

#include <wx/defs.h>

#include "Shared/editing/editgate.h"
#include "Shared/editing/fields.h"
#include "Shared/editing/structure.h"
#include "Shared/editqueue/editqueue.h"
#include "Shared/messages/messagebox.h"
#include "Shared/testdata/fixture.h"
#include "Shared/editing/importhelpers.h"
#include "editor/control/doccontroller.h"
#include "editor/formats/cedictimporter.h"
#include "editor/formats/csvimporter.h"
#include "editor/formats/csvrowimport.h"
#include "editor/formats/excelimporter.h"
#include "editor/formats/importerdialogue.h"
#include "editor/formats/parserules.h"
#include "editor/formats/xmlimporter.h"
#include "editor/search/searchengine.h"
#include "editor/control/namedinterfaces.h"
#include "editor/control/subentries.h"
#include "Shared/editing/reversetext.h"
#include "editor/compare/fullreversal.h"
#include "editor/control/tagcommands.h"
#include "editor/entry/attributeedits.h"
#include "editor/entry/nodeedit.h"
#include "editor/entry/treedrop.h"
#include "editor/entry/xrefedit.h"
#include "editor/filtering/batchdriver.h"
#include "editor/filtering/entryactions.h"
#include "editor/filtering/nodeactions.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/progress.h"
#include "editor/section/entrycreation.h"
#include "editor/section/entrydeletion.h"
#include "editor/section/entryrestore.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/docstorage.h"
#include "editor/shell/mergeimport.h"
#include "editor/shell/registration.h"
#include "editor/tools/fieldtools.h"
#include "editor/tools/nodesort.h"
#include "editor/tools/textrepair.h"
#include "knownopen.h"
#include "quendle/base/log.h"
#include "quendle/lua/luastate.h"
#include "editor/search/replaceall.h"
#include "quendle/filter/parserfilter.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/doccompare.h"
#include "quendle/model/document.h"
#include "quendle/model/noderef.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/variant.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"
#include "tests/editor/control/interfaces_fixture.h"

namespace fs = std::filesystem;

struct lua_State;
int zLuaOpenPackageCore_Zedra(lua_State* L);

// ---- steps as text

namespace {

std::string Escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '%' || c == ':' || c == ';' || c < 0x20) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

const char* const kKinds[] = {"refuse", "add",     "addtext",  "delete",   "deletethis", "cut",     "copy",
                              "paste",  "pasteafter", "up",    "down",     "promote",    "demote",  "replace",
                              "mergenext", "mergeprev", "rename", "setattr", "setlist", "type",     "tag",     "deltagged",
                              "delentry", "restore", "new",     "regex",    "reparse",    "save",    "nodeaction", "csvrow",
                              "parser", "replaceall", "movesection", "multipass", "luaentry", "findreplace",
                              "parsenow", "import", "pastesub", "xrefremove", "drag", "fullreversal", "tool", "script"};

}  // namespace

std::string zFormatSteps(const std::vector<zsEditStep>& steps) {
  std::string out;
  for (const zsEditStep& s : steps) {
    if (!out.empty()) out += ";";
    out += s.sKind + ":" + std::to_string(s.nID) + ":" + std::to_string(s.nChild) + ":" + std::to_string(s.nArg) +
           ":" + Escape(zToUTF8(s.sText));
  }
  return out;
}

bool zParseSteps(const std::string& line, std::vector<zsEditStep>& steps, std::string& error) {
  steps.clear();
  for (const std::string& item : Split(line, ';')) {
    std::string trimmed = item;
    trimmed.erase(0, trimmed.find_first_not_of(" \t\r\n"));
    trimmed.erase(trimmed.find_last_not_of(" \t\r\n") + 1);
    if (trimmed.empty()) continue;
    const std::vector<std::string> f = Split(trimmed, ':');
    if (f.size() != 5 || std::find(std::begin(kKinds), std::end(kKinds), f[0]) == std::end(kKinds)) {
      error = "not a step: \"" + trimmed + "\"";
      return false;
    }
    try {
      zsEditStep s;
      s.sKind = f[0];
      s.nID = static_cast<moID>(std::stoul(f[1]));
      s.nChild = std::stoi(f[2]);
      s.nArg = std::stoi(f[3]);
      s.sText = zFromUTF8(Unescape(f[4]));
      steps.push_back(s);
    } catch (...) {
      error = "not a step: \"" + trimmed + "\"";
      return false;
    }
  }
  return true;
}

const char* zEditFixtureName(zeEditFixture fixture) {
  return fixture == zeEditFixture::Sample ? "sample" : "generated";
}

// ---- the document and what the windows would hold

namespace {

/// Typed texts: the first ones parse as node content, the others do not.
const wchar_t* const kTypedTexts[] = {L"plain words", L"fish &amp; chips", L"\u03b4\u03ad\u03bd\u03c4\u03c1\u03bf",
                                      L"unclosed <b", L"a < b & c", L"</x> stray"};
constexpr int kParsingTexts = 3;
constexpr int kTypedTextCount = static_cast<int>(sizeof kTypedTexts / sizeof kTypedTexts[0]);
const wchar_t* const kWords[] = {L"bank", L"and", L"zebra", L"alpha", L"omega", L"bank"};
// Regular-expression replacements over an entry's XML: (pattern, replacement); the last ones make
// XML that does not parse, which must leave the entry as it was.
const std::pair<const wchar_t*, const wchar_t*> kRegexReplacements[] = {
    {L"([aeiou])([a-z])", L"\\2\\1"}, {L"bank", L"river bank"}, {L">([^<]+)<", L">[\\1]<"},
    {L"</", L"<"}, {L"<([A-Za-z])", L"<\\1 x=\"1\""}};
constexpr int kRegexCount = static_cast<int>(sizeof kRegexReplacements / sizeof kRegexReplacements[0]);
// Replace all over a section's texts: (find, replacement, regular expression, mode, bulk).
// Markup in a replacement stays text; an emptied text node goes; a lemma sign changed re-sorts
// its entry. In XML mode the entries' XML is replaced (node IDs kept; markup that breaks leaves
// the entry); bulk replace applies the lines of the two texts in turn.
struct zsReplaceAllCase {
  const wchar_t* find;
  const wchar_t* replace;
  bool regex;
  zeSearchMode mode = SEARCHMODE_FIELDS;
  bool bulk = false;
};
const zsReplaceAllCase kReplaceAllCases[] = {
    {L"bank", L"river bank", false},
    {L"talked", L"<b>&amp; said", false},
    {L"(\\w+) of", L"$1-of", true},
    {L"^a.*", L"", true},
    {L"<TE>([^<]*)</TE>", L"<TE>$1+</TE>", true, SEARCHMODE_XML},
    {L"</TE><Example ", L"</TE><TE>added</TE><Example ", true, SEARCHMODE_XML},
    {L"<Sense ([^>]*)><TE>", L"<Sense $1><TE>~ ", true, SEARCHMODE_XML},
    {L"</Sense>", L"</Sens>", true, SEARCHMODE_XML},
    {L"bank%ntalked%nriver", L"river%nsaid%nbank", false, SEARCHMODE_FIELDS, true},
    {L"(\\w+)s\\b%n^a", L"$1%n", true, SEARCHMODE_FIELDS, true}};
constexpr int kReplaceAllCount = static_cast<int>(std::size(kReplaceAllCases));
// Parser rules with actions that keep the structure valid, by element IDs (translation, example,
// sense): examples after a translation discarded; senses merged into their previous sense.
constexpr int kParserRuleCount = 2;
std::wstring ParserRules(zcDocument* doc, int k) {
  auto name = [&](moID id) {
    zcElement* e = doc->GetDTD() ? doc->GetDTD()->GetElementByID(id) : nullptr;
    return e ? std::wstring(e->GetName()) : std::wstring(L"-");
  };
  const std::wstring te = name(ELEMID_TE), example = name(ELEMID_EXAMPLE), sense = name(ELEMID_SENSE);
  if (k == 0) return L"root=" + te + L"," + example + L"\naction:" + example + L"=discard";
  return L"root=" + sense + L"," + sense + L"\naction:" + sense + L"=MergePrev";
}

// The section window's side of a batch action, as far as re-parse and replace need one.
struct SBatchHost : zcBatchActionHost {
  bool Tag(zcNode*) override { return true; }
  bool Untag(zcNode*) override { return true; }
  zcSnapshots* GetSnapshotStore() override { return nullptr; }
  void CreateSnapshotOfEntry(zcNode*) override {}
  std::string GenerateNodeHTML(zcNode*) override { return std::string(); }
  std::wstring GetEntryText(zcEntry*) override { return std::wstring(); }
  zcNode* GetSelectedNode() const override { return nullptr; }
  void RefreshPreview() override {}
  void RequestRowsRedraw() override {}
  std::wstring AskSavePath(const std::wstring&, const std::wstring&) override { return std::wstring(); }
  bool AskTexts(const std::wstring&, const std::wstring&, std::vector<std::pair<std::wstring, std::wstring>>& fields) override {
    if (typed.empty() || fields.empty()) return false;
    fields[0].second = typed;
    return true;
  }
  bool Confirm(const std::wstring&, const std::wstring&) override { return true; }
  void Tell(const std::wstring& text) override { told += text; }
  int AskChoice(const std::wstring&, const std::vector<std::wstring>&) override { return -1; }
  void EntryLeavesSection(zcEntry* entry) override {
    if (leaves) leaves(entry);
  }
  std::vector<std::wstring> AskScriptFiles() override { return {}; }
  // A script run as the section window's host runs it: through the program's run sequence and
  // the scripts' edit gate, with gCurrentEntry set. "scriptsFail" makes the run fail before it
  // starts.
  bool RunEntryScript(const std::wstring& script, bool text, zcEntry* entry, std::wstring& error) override {
    if (scriptsFail) {
      error = L"attempt to call a nil value";
      return false;
    }
    zsScriptRun run;
    run.sName = text ? L"Entry script" : script;
    run.bFromWindow = true;
    run.bInteractive = false;
    run.pEntry = entry;
    run.pNode = entry;
    return (text ? zRunScriptText(run, script, error) : zRunScriptFile(run, script, error)) == 0;
  }
  std::function<void(zcEntry*)> leaves;
  bool scriptsFail = false;
  std::wstring told;   // what the action told the user
  std::wstring typed;  // the answer of a text prompt; empty: cancelled
};

// The importer window's questions, answered as the step says.
struct SImporterDialogue : zcImporterDialogue {
  bool yes = true;
  bool Ask(const std::wstring&) override { return yes; }
  void Tell(const std::wstring&) override {}
  void Warn(const std::wstring&) override {}
};

// Find and Replace pairs: (find, replace, regular expression). Headwords, texts, groups.
struct SFindReplace {
  const wchar_t* sFind;
  const wchar_t* sReplace;
  bool bRegEx;
};
const SFindReplace kFindReplace[] = {{L"bank", L"zebra", false},
                                     {L"a", L"aa", false},
                                     {L"([aeiou])([a-z])", L"$2$1", true},
                                     {L"^.", L"and", true},
                                     {L"e", L"", false}};
constexpr int kFindReplaceCount = static_cast<int>(sizeof kFindReplace / sizeof kFindReplace[0]);

// The scripts a "script" step runs on an entry (gCurrentEntry) as Run Lua script on each entry
// runs a typed one: through the edit gate, which checks the entry out, marks it and applies the
// headword rule when the run ends.
const char* const kEntryScripts[] = {
    // a new headword, often another entry's (a homonym)
    "gCurrentEntry:SetLemmaSign('bank')",
    // the headword upper-cased, in the script's own text functions
    "local e = gCurrentEntry local upper = zMakeUpper(e:GetLemmaSign()) e:SetLemmaSign(upper)",
    // the last child moved to the front
    "local e = gCurrentEntry local n = e:GetNumChildren() if n > 1 then e:MoveChild(n - 1, 0) end",
    // the first sense copied after itself with new IDs
    "local e = gCurrentEntry local doc = zApp():GetDoc() "
    "for i = 0, e:GetNumChildren() - 1 do local c = e:GetChild(i) if c:IsClass(NODE_SENSE) then "
    "local k = doc:AllocateElementByID(c:GetElementTypeID()) e:InsertChild(i + 1, k) "
    "local x = zcCloneContext() x.pTargetDoc = doc x.pSourceDoc = doc k:CloneTree(c, x) return end end",
    // the last sense deleted from the document and freed
    "local e = gCurrentEntry local n = e:GetNumChildrenOfClassType(NODE_SENSE) "
    "if n > 0 then local s = e:GetNthChildOfClassType(NODE_SENSE, n - 1) local doc = zApp():GetDoc() "
    "doc:DeleteTreeFromDoc(s) doc:DeleteTreeFromMem(s) end",
    // a cross-reference to the section's first entry added to the entry's references
    "local e = gCurrentEntry local r = e:GetNthChildOfClassType(NODE_REFERENCES, 0) "
    "local t = e:GetParent():GetChild(0) if r and t ~= e then tolua.cast(r, 'zcReferences'):AddRefEntry(t:GetID(), 1) end",
    // a change, then a failure: what ran before the error stays and is announced
    "gCurrentEntry:SetLemmaSign('zebra') error('stopped after the change')",
    // Greek text into every text value the entry's elements take (refusals passed over)
    "local v = vector_zcNode__() gCurrentEntry:GetAllDescendants(v) "
    "for i = 1, v:size() - 1 do local n = v[i] if n:IsElementNode() then "
    "for a = 0, n:GetNumAttributes() - 1 do pcall(n.SetAttributeS, n, n:GetAttributeDescriptor(a), "
    "'\xce\xbb\xce\xad\xce\xbe\xce\xb7 ' .. i) end end end",
    // the last child of the second sense moved into the first
    "local e = gCurrentEntry local a = e:GetNthChildOfClassType(NODE_SENSE, 0) "
    "local b = e:GetNthChildOfClassType(NODE_SENSE, 1) "
    "if a and b and b:GetNumChildren() > 0 then b:GetChild(b:GetNumChildren() - 1):MoveNode(a) end",
    // the entry taken out of its section and left there (the gate puts it back)
    "gCurrentEntry:RemoveNode()",
    // a new sense from XML text after the others
    "local e = gCurrentEntry local s = e:GetNthChildOfClassType(NODE_SENSE, 0) "
    "if s then e:ParseXML('<' .. s:GetElementName() .. '/>', zApp():GetDoc(), e:GetNumChildren()) end",
};
constexpr int kEntryScriptCount = static_cast<int>(sizeof kEntryScripts / sizeof kEntryScripts[0]);
// Parse rules of the rule-based importer: the first builds a headword node from the source text;
// the second has no entry rule; the third does not compile.
const wchar_t* const kParseRules[] = {L"text:t=[^,]*\nnode:hw=(?$t)\nentry:e=(?$hw).*", L"# nothing",
                                      L"entry:e=(unclosed"};
constexpr int kParseRuleCount = static_cast<int>(sizeof kParseRules / sizeof kParseRules[0]);

// The round-trip fixtures (tests/fixtures/roundtrip/make.sh) that File > Import merges into an
// open document, with the importer that reads each.
struct SImportFixture {
  const char* sFile;
  const wchar_t* sDriver;
};
const SImportFixture kImportFixtures[] = {{"native.xml", XMLIMPORTER_GUID},
                                          {"cedict.u8", CEDICTIMPORTER_GUID},
                                          {"words.csv", CSVIMPORTER_GUID},
                                          {"words.xlsx", EXCELIMPORTER_GUID}};
constexpr int kImportFixtureCount = static_cast<int>(std::size(kImportFixtures));

// The CSV import's windows: the fixture's columns (headword, pronunciation, etymology,
// definition, example and its translation) mapped as a user maps them, its header row skipped.
struct SColumnAnswers : CSVImportUI {
  bool AskSettings(zcDocument*, CSVImportSettings& s, std::wstring& separator, std::wstring& qualifier) override {
    s.bColumnMode = true;
    s.bFirstRowIsHeader = true;
    s.aFields = {{L"Lemma::LemmaSign", 0},
                 {L"Lemma::Pronunciation", 0},
                 {L"Lemma::Etymology", 0},
                 {L"Lemma::Sense::Definition::Text", 0},
                 {L"Lemma::Sense::Example::Sentence", 0},
                 {L"Lemma::Sense::Example::Translation", 0}};
    separator = L",";
    qualifier = L"\"";
    return true;
  }
  bool Confirm(const std::wstring&) override { return true; }
  void ShowError(const std::wstring& text) override { errors->push_back(text); }
  void ShowSummary(const std::wstring&) override {}
  std::unique_ptr<zcProgress> StartProgress(const std::wstring&) override { return nullptr; }
  explicit SColumnAnswers(std::vector<std::wstring>* shown) : errors(shown) {}
  std::vector<std::wstring>* errors;
};

// The node actions' side of the program: check-out through the document's controller (the
// "refuse" steps' entries are refused), the entry announced; no script files, no pages.
struct SNodeActionHost : zcFilterNodeActionHost {
  bool RequestModify(zcDocument* doc, zcEntry* entry) override {
    return zUserCanEditEntries(doc) && doc->RequestModify3(entry, true, nullptr);
  }
  void EntryChanged(zcEntry* entry) override { Evt_EntryChanged.Trigger(nullptr, entry); }
  std::wstring AskScriptFile() override { return std::wstring(); }
  bool RunScriptOnNode(const std::wstring&, zcNode*, zcEntry*, std::wstring&) override { return false; }
  // The typed-script action runs through the batch driver (loads, suppressed events); the script
  // itself changes nothing here.
  std::wstring AskScriptText() override { return L"-- nothing"; }
  bool RunScriptTextOnNode(const std::wstring&, zcNode*, zcEntry*, std::wstring&) override { return true; }
  bool HeldElsewhere(zcDocument*, zcEntry*) override { return false; }
  void ShowPage(const std::wstring&, const std::wstring&) override {}
  void Warn(const std::wstring&) override {}
};

// Answers every question Yes and records it.
struct SYesBox : zcMessageBoxPresenter {
  std::vector<std::wstring> asked;
  int Show(const wxString& m, const wxString&, long, wxWindow*) override {
    asked.push_back(m.ToStdWstring());
    return wxYES;
  }
  bool PostToGUIThread(std::function<void()>) override { return false; }
};

// Another user holds the entries in `refused` (by entry ID).
struct SGate : zcCheckoutController {
  std::set<moID> refused;
  bool RequestModify(zcNode* node, zeChangedStatus& status, bool, void*, void*) override {
    zcEntry* entry = node ? zGetNodeEntry(node, true) : nullptr;
    if ((node && refused.count(node->GetID())) || (entry && refused.count(entry->GetID()))) {
      status = CHANGEDSTATUS_CHANGEDELSEWHERE;
      return false;
    }
    return true;
  }
};

// The entry list as the section window shows it, without a window.
struct SListView : zcSectionEntriesView {
  long row = -1;
  size_t rows = 0;
  void SetRowCount(size_t count) override { rows = count; }
  void RefreshRows(long, long) override {}
  long GetSelectedRow() const override { return row; }
  void SelectRow(long r) override { row = r; }
};

// The section window's side of the tag commands: its tagged entries and its own deletion.
struct STagTarget : zcTagCommandTarget {
  zcDocument* doc = nullptr;
  zcSectionEntries* entries = nullptr;
  std::set<moID> tagged;  // entry IDs
  zcDocument* GetTagDocument() const override { return doc; }
  std::vector<zcNode*> GetTagRowNodes() const override {
    std::vector<zcNode*> rows;
    const zcEntryListModel& model = entries->GetModel();
    for (size_t i = 0; i < model.GetCount(); ++i)
      if (zcEntry* e = model.GetEntry(static_cast<long>(i))) rows.push_back(e);
    return rows;
  }
  bool HasSelectedEntryForTags() const override { return entries->GetSelectedEntry() != nullptr; }
  bool IsTagged(const zcNode* node) const override { return node && tagged.count(node->GetID()) > 0; }
  void TagAllRows() override {}
  bool TagRangeToSelectedEntry() override { return false; }
  void ClearAllTags() override { tagged.clear(); }
  void InvertTagged() override {}
  void FilterTagged() override {}
  void RequestTagRefresh(bool) override {}
  bool DeleteEntryInBatch(zcEntry* entry) override { return zDeleteEntry(*entries, entry, true); }
  void BeginDeletionRun() override { entries->BeginRemovalRun(); }
  void EndDeletionRun() override { entries->EndRemovalRun(); }
};

struct SSection {
  SListView view;
  std::unique_ptr<zcSectionEntries> entries;
  STagTarget tags;
};

// A progress dialog whose Cancel is pressed once half its count is reached.
struct SCancelHalfway : zcProgress {
  int max = 0;
  void Init(const std::wstring&, const std::wstring&, int m, int) override { max = m; }
  bool Update(int pos, const std::wstring&) override { return pos < (max + 1) / 2; }
  bool ShouldUpdate() override { return true; }
};

// The tree's part in a node command: without a tree control there is no item to let go of.
struct SViews : zcNodeEditViews {};

// Whether the section already has an entry with the headword a promoted sub-entry would bring.
bool PromoteMakesHomonym(zcNode* sub) {
  zcLanguage* section = zGetNodeSection(sub);
  const wchar_t* lemma = sub->IsKindOfClass(NODE_ENTRY) ? static_cast<zcEntry*>(sub)->GetLemmaSign() : nullptr;
  return section && !section->FindEntries(lemma ? lemma : L"").empty();
}

// Whether a sense in the subtree is the target of a cross-reference.
bool HoldsReferencedSense(zcNode* n) {
  if (n->GetElementTypeID() == ELEMID_SENSE) {
    std::vector<zcReferences*> refs;
    SenseFindReferrers(n, refs);
    if (!refs.empty()) return true;
  }
  for (zcNode* c : n->GetChildren())
    if (HoldsReferencedSense(c)) return true;
  return false;
}

std::string Lemma8(zcEntry* e) {
  const wchar_t* l = e->GetLemmaSign();
  return zToUTF8(l ? l : L"");
}

}  // namespace

struct zcEditSequence::Impl {
  zeEditFixture fixture;
  std::wstring folder, file;
  std::unique_ptr<zcDocument> doc;
  zcZedraFile io;
  SGate gate;
  SYesBox box;
  CQuietFrame frame;
  CDocController controller;
  std::vector<std::unique_ptr<SSection>> sections;
  std::vector<std::wstring> warnings;
  int saves = 0;
  // The importers File > Import offers for the fixtures (the registry the frame would use).
  zcIORegistry importers;

  // What the checks remember between steps.
  std::unordered_set<const zcNode*> reachable;
  std::map<moID, std::wstring> before;  // each main entry's XML before the step
  // Each main entry's XML as the last step's checks left it, taken as the next step's "before"
  // (nothing edits the document between two steps); only a step whose checks wrote it fills it.
  std::map<moID, std::wstring> afterChecks;
  bool afterChecksKept = false;
  // Entries a restore put back to their saved rows in this step: unmarked by right, and the
  // Save-and-reopen comparison checks what they hold.
  std::set<moID> restored;
  std::set<std::string> danglingAtStart;
  // The references nodes holding a reference before the step: a step that takes a node's last
  // reference takes the node too.
  std::set<moID> refsHeld;
  // The conversion script folders of the multi-pass step (see WriteConversionFolders).
  std::vector<std::wstring> conversions;
  // The script run time with the program's run sequence and edit gate (the script steps).
  bool lua = false;

  ~Impl() {
    if (lua) {
      zSetScriptFailureReporter(nullptr);
      zSetScriptRunSequence(nullptr);
      zSetLuaEffectGate(nullptr, nullptr);
      zLuaDone();
    }
    controller.Cleanup();
    for (auto& s : sections) s->entries->UnregisterEventHandlers();
    sections.clear();
    zClearEditEvents();
    g_CheckoutControllers.Remove(doc.get());
    zApp()->AppSetIO(nullptr);
    zApp()->AppSetDoc(nullptr);
    zSetMessageBoxPresenter(nullptr);
    zSetVisibleWarningHandler({});
    io.Close();
    io.DetachDoc();
  }

  zcLanguage* Section(int i) { return doc->GetDictionary()->GetLanguage(i); }
  int NumSections() { return doc->GetDictionary() ? doc->GetDictionary()->GetNumLanguages() : 0; }
  SSection* SectionOf(zcNode* node) {
    zcLanguage* l = zGetNodeSection(node);
    for (int i = 0; i < NumSections(); ++i)
      if (Section(i) == l) return sections[static_cast<size_t>(i)].get();
    return nullptr;
  }

  void Walk(const zcNode* n) {
    reachable.insert(n);
    for (const zcNode* c : n->GetChildren()) Walk(c);
  }
  void CollectReachable() {
    reachable.clear();
    if (zcNode* root = doc->GetDocumentRoot()) Walk(root);
  }
  void RecordHeldReferences() {
    refsHeld.clear();
    for (const zcNode* n : reachable)
      if (n->IsClass(NODE_REFERENCES) && static_cast<const zcReferences*>(n)->GetNumRefEntries() > 0)
        refsHeld.insert(n->GetID());
  }
  bool Reachable(const void* p) const { return reachable.count(static_cast<const zcNode*>(p)) > 0; }

  // The node a step names, or null when it is gone.
  zcNode* Resolve(const zsEditStep& s) {
    zcNode* n = doc->FindNodeByID(s.nID);
    if (!n || !Reachable(n)) return nullptr;
    if (s.nChild >= 0) n = n->GetChild(s.nChild);
    return n;
  }
  zsEditStep Address(const std::string& kind, zcNode* n) {
    zsEditStep s;
    s.sKind = kind;
    if (n->GetID()) {
      s.nID = n->GetID();
    } else if (n->GetParent()) {
      s.nID = n->GetParent()->GetID();
      s.nChild = n->FindOurIndex();
    }
    return s;
  }

  void SnapshotEntries() {
    if (afterChecksKept) {
      before.swap(afterChecks);
      afterChecks.clear();
      afterChecksKept = false;
      return;
    }
    before.clear();
    for (int l = 0; l < NumSections(); ++l)
      for (int i = 0; i < Section(l)->GetNumEntries(); ++i) {
        zcEntry* e = Section(l)->GetEntry(i);
        before[e->GetID()] = e->GenerateXML(true, true);
      }
  }

  std::vector<std::string> Dangling() {
    std::vector<std::string> out;
    for (const zcNode* cn : reachable) {
      auto* n = const_cast<zcNode*>(cn);
      if (!n->IsKindOfClass(NODE_REFERENCES)) continue;
      auto* refs = static_cast<zcReferences*>(n);
      zcEntry* holder = zGetNodeEntry(n, true);
      const std::string where = "references node " + std::to_string(n->GetID()) + " in \"" +
                                (holder ? Lemma8(holder) : std::string("?")) + "\"";
      for (int i = 0; i < refs->GetNumRefEntries(); ++i) {
        const moID eid = refs->GetRefEntryID(i);
        zcNode* target = doc->FindNodeByID(eid);
        if (!target || !Reachable(target) || !target->IsKindOfClass(NODE_ENTRY)) {
          out.push_back(where + " names entry " + std::to_string(eid) + ", which is not in the document");
          continue;
        }
        for (int k = 0; k < refs->GetNumRefSenses(eid); ++k) {
          const moID sid = refs->GetRefSenseID(eid, k);
          zcNode* sense = doc->FindNodeByID(sid);
          if (!sense || !Reachable(sense))
            out.push_back(where + " names sense " + std::to_string(sid) + " of entry " + std::to_string(eid) +
                          ", which is not in the document");
          else if (!sense->IsDescendantOf(target))
            out.push_back(where + " names sense " + std::to_string(sid) + " as a sense of entry " +
                          std::to_string(eid) + ", but it lies in another entry");
        }
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  bool CheckAll(const std::string& step, std::string& failure) {
    afterChecks.clear();
    afterChecksKept = false;
    CollectReachable();
    std::ostringstream f;
    // Every node of the document is found by its ID; every ID found names a node of the document.
    std::vector<zcNode*> duplicates;
    doc->FindDuplicateIDs(duplicates);
    const std::set<const zcNode*> dup(duplicates.begin(), duplicates.end());
    for (const zcNode* d : duplicates)
      if (!Reachable(d)) f << "a node waiting as a duplicate ID is not in the document (freed or detached)\n";
    for (const zcNode* n : reachable) {
      const moID id = n->GetID();
      if (id && doc->FindNodeByID(id) != n && !dup.count(n))
        f << "node " << id << " (" << const_cast<zcNode*>(n)->GetName8() << ") is in the document but not registered\n";
    }
    const moID next = doc->GetIDAssigner()->GetNextID();
    for (moID id = 1; id < next; ++id) {
      zcNode* n = doc->FindNodeByID(id);
      if (n && !Reachable(n))
        f << "ID " << id << " is registered for a node that is not in the document (freed or detached)\n";
    }
    // The selections the windows hold are nodes of the document.
    for (size_t i = 0; i < sections.size(); ++i) {
      const zcSectionEntries& e = *sections[i]->entries;
      if (e.GetSelectedEntry() && !Reachable(e.GetSelectedEntry()))
        f << "section " << i << " keeps a selected entry that is not in the document\n";
      if (e.GetSelectedNode() && !Reachable(e.GetSelectedNode()))
        f << "section " << i << " keeps a selected node that is not in the document\n";
    }
    // References resolve (those already broken in the starting file aside).
    for (const std::string& d : Dangling())
      if (!danglingAtStart.count(d)) f << d << "\n";
    // A references node that lost its last reference in this step went with it (a bare arrow
    // otherwise).
    for (const zcNode* n : reachable)
      if (n->IsClass(NODE_REFERENCES) && static_cast<const zcReferences*>(n)->GetNumRefEntries() == 0 &&
          refsHeld.count(n->GetID()))
        f << "references node " << n->GetID() << " lost its last reference and stayed in its entry\n";
    // Sections in order, homonyms numbered 1..n in order, a single one 0.
    for (int l = 0; l < NumSections(); ++l) {
      zcLanguage* s = Section(l);
      for (int i = 1; i < s->GetNumEntries(); ++i)
        if (s->CmpLemmaSignsAndHomNum(s->GetEntry(i - 1), s->GetEntry(i)) > 0)
          f << "section " << l << " out of order: \"" << Lemma8(s->GetEntry(i - 1)) << "\" ("
            << s->GetEntry(i - 1)->GetHomNum() << ") before \"" << Lemma8(s->GetEntry(i)) << "\" ("
            << s->GetEntry(i)->GetHomNum() << ")\n";
      for (int i = 0; i < s->GetNumEntries();) {
        zcEntry* first = s->GetEntry(i);
        int end = i + 1;
        while (end < s->GetNumEntries() && Lemma8(s->GetEntry(end)) == Lemma8(first)) ++end;
        // A group with an entry another user holds is numbered once that user lets go.
        bool held = false;
        for (int k = i; k < end; ++k) held = held || gate.refused.count(s->GetEntry(k)->GetID()) > 0;
        // An entry without a headword (a parse left it empty) belongs to no homonym group.
        if (first->HasHomNumAttribute() && !held && !Lemma8(first).empty()) {
          const int count = end - i;
          for (int k = i; k < end; ++k) {
            const int want = count == 1 ? 0 : k - i + 1;
            if (s->GetEntry(k)->GetHomNum() != want)
              f << "section " << l << ": \"" << Lemma8(first) << "\" has homonym number "
                << s->GetEntry(k)->GetHomNum() << ", expected " << want << " (" << count << " homonyms)\n";
          }
        }
        i = end;
      }
    }
    // Every entry that changed is marked changed; entries held by another user did not change.
    if (!before.empty()) {
      std::set<moID> seen;
      for (int l = 0; l < NumSections(); ++l)
        for (int i = 0; i < Section(l)->GetNumEntries(); ++i) {
          zcEntry* e = Section(l)->GetEntry(i);
          seen.insert(e->GetID());
          auto it = before.find(e->GetID());
          const std::wstring& xml = afterChecks[e->GetID()] = e->GenerateXML(true, true);
          const bool changed = it == before.end() || it->second != xml;
          if (changed && !e->HasChanged() && !e->IsNew() && !restored.count(e->GetID()))
            f << "entry \"" << Lemma8(e) << "\" (" << e->GetID() << ") changed but is not marked changed\n";
          if (changed && gate.refused.count(e->GetID()))
            f << "entry \"" << Lemma8(e) << "\" (" << e->GetID() << ") changed although another user holds it\n";
        }
      for (const auto& [id, xml] : before)
        if (!seen.count(id) && gate.refused.count(id))
          f << "entry " << id << " left the document although another user holds it\n";
      afterChecksKept = true;
    }
    failure = f.str();
    if (!failure.empty()) failure = "after " + step + ":\n" + failure;
    return failure.empty();
  }

  // Save as the frame does, then read a copy of the file into a new document and compare.
  bool SaveAndCompare(std::string& failure) {
    zeSaveLock lock = zSAVELOCK_NONE;
    const int result = zRunDriverSave(doc.get(), &io, ZEDRAFILE_FLAGS, 5000, lock);
    const int errors = io.GetNumSaveErrors();
    const bool saved = zFinishSave(doc.get(), result, errors);
    if (!saved) {
      failure = "Save failed (result " + std::to_string(result) + ", " + std::to_string(errors) + " save errors)";
      return false;
    }
    for (auto& s : sections) s->entries->OnDocumentSaved();
    const fs::path copy = fs::path(folder) / ("reopen-" + std::to_string(++saves) + ".zddict");
    std::error_code ec;
    fs::copy_file(fs::path(file), copy, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      failure = "could not copy the saved file: " + ec.message();
      return false;
    }
    zcDocument reopened;
    zcZedraFile reader;
    reader.AttachDoc(&reopened);
    int loaded = 0;
    {
      zcDocumentWriteLock wl(&reopened);
      loaded = zOpenAndLoad(&reader, copy.wstring(), {});
    }
    reader.Close();
    reader.DetachDoc();
    fs::remove(copy, ec);
    if (loaded <= 0) {
      failure = "the saved file could not be read again";
      return false;
    }
    // The document node by node (error nodes with what was typed), then the rest of it (styles,
    // the whole structure) as native XML.
    const std::vector<zsDocumentDifference> differences = zCompareDocuments(doc.get(), &reopened);
    if (!differences.empty()) {
      failure = "after Save and reopen the document differs from memory:\n" +
                zFormatDocumentDifferences(differences, "memory", "file");
      return false;
    }
    std::string inMemory, inFile;
    zsNativeXMLWriteOptions withoutEntries;
    withoutEntries.bEntries = false;
    zWriteNativeXML(doc.get(), inMemory, withoutEntries);
    zWriteNativeXML(&reopened, inFile, withoutEntries);
    if (inMemory == inFile) return true;
    // Name the first line that differs.
    std::istringstream a(inMemory), b(inFile);
    std::string la, lb;
    int line = 0;
    while (true) {
      ++line;
      const bool ga = static_cast<bool>(std::getline(a, la));
      const bool gb = static_cast<bool>(std::getline(b, lb));
      if (!ga && !gb) break;
      if (la != lb || ga != gb) {
        failure = "after Save and reopen the document differs from memory at line " + std::to_string(line) +
                  ":\n  memory: " + la.substr(0, 400) + "\n  file:   " + lb.substr(0, 400);
        return false;
      }
    }
    failure = "after Save and reopen the document differs from memory";
    return false;
  }

  // A window for each section that has none yet (the frame makes them for sections an import
  // added).
  void AddSectionWindows() {
    for (int i = static_cast<int>(sections.size()); i < NumSections(); ++i) {
      auto s = std::make_unique<SSection>();
      s->entries = std::make_unique<zcSectionEntries>(doc.get(), Section(i), s.get(), &s->view);
      s->entries->RegisterEventHandlers();
      s->entries->RebuildLemmaList();
      s->tags.doc = doc.get();
      s->tags.entries = s->entries.get();
      sections.push_back(std::move(s));
    }
  }

  // File > Import of a fixture into the open document, through the merge the frame runs; the
  // section windows hear of the new entries through the document's events. What the importer
  // reports (glosses a section has no field for, values of lists a merge does not bring) is the
  // user's to read: only a failed import fails the step.
  bool Import(int k, std::string& failure) {
    const SImportFixture& f = kImportFixtures[k >= 0 && k < kImportFixtureCount ? k : 0];
    zsMergeRequest request;
    request.pRegistry = &importers;
    request.guidDriver = zStringToGUID(f.sDriver);
    request.pDoc = doc.get();
    request.sDatasource = zFromUTF8(std::string(ZD_ROUNDTRIP_FIXTURES) + "/" + f.sFile);
    std::vector<std::wstring> shown;  // what the CSV import's windows were told
    zSetCSVImportUIFactory([&shown]() -> std::unique_ptr<CSVImportUI> { return std::make_unique<SColumnAnswers>(&shown); });
    zsMergeOutcome out;
    {
      zcUnattendedXMLImport unattended;
      out = zMergeIntoDocument(request);
    }
    zSetCSVImportUIFactory(nullptr);
    std::vector<std::wstring> all = out.asErrors;
    all.insert(all.end(), shown.begin(), shown.end());
    std::string errors;
    for (size_t i = 0; i < all.size() && i < 10; ++i) errors += "  " + zToUTF8(all[i]) + "\n";
    if (all.size() > 10) errors += "  (" + std::to_string(all.size()) + " messages)\n";
    if (out.nResult <= 0) {
      failure = std::string("the import of ") + f.sFile + " failed:\n" + errors;
      return false;
    }
    return true;
  }

  // Makes the node the selected one of its section window, as a click in the tree does.
  void Select(zcNode* node) {
    SSection* s = node ? SectionOf(node) : nullptr;
    zcEntry* entry = node ? zGetNodeEntry(node, true) : nullptr;
    if (!s || !entry) return;
    s->entries->SetSelectedEntry(entry->GetID(), true);
    s->entries->SetSelectedNode(node, false);
  }
  // The node a command asks the views to select, when it is one of the document.
  bool FollowOutcome(const zsNodeEditOutcome& out, std::string& failure) {
    if (!out.pSelect) return true;
    CollectReachable();
    if (!Reachable(out.pSelect)) {
      failure = "the command asks the views to select a node that is not in the document (freed or detached)";
      return false;
    }
    Select(out.pSelect);
    return true;
  }
};

zcEditSequence::zcEditSequence(zeEditFixture fixture, const std::wstring& folder) : m(new Impl) {
  m->fixture = fixture;
  m->folder = folder;
  m->file = (fs::path(folder) / "edits.zddict").wstring();
  std::error_code ec;
  fs::create_directories(fs::path(folder), ec);
  fs::remove(fs::path(m->file), ec);
  if (fixture == zeEditFixture::Sample) {
    fs::copy_file(fs::path(ZD_SOURCE_DIR) / "data/samples/sample.zddict", fs::path(m->file), ec);
    if (ec) m_sOpenError = L"the sample could not be copied";
  } else {
    // Entries with homonyms and cross-references, small enough for many steps.
    const std::string base = (fs::path(folder) / "generated").string();
    if (!zWriteFixtureFiles(60, base, nullptr, nullptr, 7))
      m_sOpenError = L"the generated dictionary could not be written";
    else
      fs::rename(fs::path(base + ".zddict"), fs::path(m->file), ec);
  }
  if (!m_sOpenError.empty()) return;
  zRegisterXMLImporter(&m->importers);
  zRegisterCEDICTImporter(&m->importers);
  zRegisterCSVImporter(&m->importers, L"CSV", nullptr);
  zRegisterExcelImporter(&m->importers, nullptr);
  m->doc = std::make_unique<zcDocument>();
  m->io.AttachDoc(m->doc.get());
  {
    zcDocumentWriteLock lock(m->doc.get());
    if (zOpenAndLoad(&m->io, m->file, {}) <= 0) {
      m_sOpenError = L"the native file could not be opened";
      return;
    }
  }
  zAddFixedDocumentAdditions(m->doc.get());
  zApp()->AppSetDoc(m->doc.get());
  zApp()->AppSetIO(&m->io);
  zApp()->SetNoUserInteraction(false);
  g_CheckoutControllers.Set(m->doc.get(), &m->gate);
  zSetMessageBoxPresenter(&m->box);
  zSetVisibleWarningHandler([this](const std::wstring& w) { m->warnings.push_back(w); });
  if (zLuaInit()) {
    m->lua = true;
    {
      zcLuaLock lock;
      zLuaRuntimeOpen(g_pLua);
      zLuaOpenPackageCore_Zedra(g_pLua);
    }
    zInstallScriptRuns();
    zSetScriptFailureReporter([](const std::wstring&) {});
  }
  m->controller.Init(&m->frame, m->doc.get());
  m->AddSectionWindows();
  m->CollectReachable();
  for (const std::string& d : m->Dangling()) m->danglingAtStart.insert(d);
  // Conversion folders: a regex pass; a stylesheet pass then a regex pass; a regex pass then a
  // Lua pass (which parses the XML so far into the entry before the script runs).
  const std::string regex = "bank\triver bank\n([aeiou])([bcdfg])\t\\2\\1\n";
  const std::string xsl =
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/></xsl:copy>"
      "</xsl:template><xsl:template match=\"text()\"><xsl:value-of select=\"translate(., 'aeiou', 'AEIOU')\"/>"
      "</xsl:template></xsl:stylesheet>";
  const std::vector<std::vector<std::pair<std::string, std::string>>> folders = {
      {{"Pass001/a.regex", regex}},
      {{"Pass001/a.xsl", xsl}, {"Pass002/b.regex", regex}},
      {{"Pass001/a.regex", regex}, {"Pass002/c.lua", "local x = 1\n"}}};
  for (size_t k = 0; k < folders.size(); ++k) {
    const fs::path dir = fs::path(folder) / ("conversion" + std::to_string(k));
    for (const auto& [name, text] : folders[k]) {
      fs::create_directories((dir / name).parent_path(), ec);
      std::FILE* f = std::fopen((dir / name).string().c_str(), "wb");
      if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
      }
    }
    m->conversions.push_back(dir.wstring());
  }
}

zcEditSequence::~zcEditSequence() = default;

bool zcEditSequence::Check(std::string& failure) {
  return m->CheckAll("opening", failure);
}

std::vector<zsEditStep> zcEditSequence::RandomRefusals(std::mt19937& random) {
  std::vector<zsEditStep> out;
  std::vector<zcEntry*> all;
  for (int l = 0; l < m->NumSections(); ++l)
    for (int i = 0; i < m->Section(l)->GetNumEntries(); ++i) all.push_back(m->Section(l)->GetEntry(i));
  for (int k = static_cast<int>(random() % 5); k > 0 && !all.empty(); --k)
    out.push_back(m->Address("refuse", all[random() % all.size()]));
  return out;
}

zsEditStep zcEditSequence::RandomScript(std::mt19937& random) {
  std::vector<zcEntry*> all;
  for (int l = 0; l < m->NumSections(); ++l)
    for (int i = 0; i < m->Section(l)->GetNumEntries(); ++i) all.push_back(m->Section(l)->GetEntry(i));
  zsEditStep s;
  if (!all.empty()) s = m->Address("script", all[random() % all.size()]);
  s.sKind = "script";
  s.nArg = static_cast<int>(random() % kEntryScriptCount);
  return s;
}

zsEditStep zcEditSequence::RandomImport(std::mt19937& random) {
  zsEditStep s;
  s.sKind = "import";
  s.nArg = static_cast<int>(random() % kImportFixtureCount);
  // Native XML (the first fixture) into a document whose headword attribute was renamed.
  zcElement* entry = m->doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
  zcAttribute* headword = entry ? entry->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN) : nullptr;
  if (s.nArg == 0 && zIsKnownOpen("merge-renamed-headword") && headword && std::wstring(headword->GetName()) != L"LemmaSign")
    s.nArg = 1 + static_cast<int>(random() % (kImportFixtureCount - 1));
  // CEDICT (the second fixture) adds its attribute types to the entry type, which takes every
  // entry checked out: while another user holds one the import is refused, rightly. Another
  // fixture comes instead.
  auto lacks = [&](const wchar_t* name) { return !entry || !entry->FindAttributeByName(name); };
  if (s.nArg == 1 && !m->gate.refused.empty() && (lacks(L"Traditional") || lacks(L"Pinyin") || lacks(L"PinyinNum")))
    s.nArg = random() % 2 ? 0 : 2 + static_cast<int>(random() % (kImportFixtureCount - 2));
  return s;
}

namespace {

// The batch tools a "tool" step runs: its number modulo kToolSteps picks the tool, the rest of it
// the tool's choices (the attribute, the rules).
constexpr int kToolSteps = 6;
const wchar_t* const kRepairRules[][2] = {
    {L"bank_river bank", L""}, {L"<b>_<i>", L"</b>_</i>"}, {L"a_aa", L""}, {L"<i>_", L""}};

// The element's attributes of free text (not the headword of an entry).
std::vector<zcAttribute*> TextAttributes(zcElement* elem) {
  std::vector<zcAttribute*> out;
  for (unsigned i = 0; elem && i < elem->GetNumAttributes(); ++i)
    if (zcAttribute* a = elem->GetAttribute(i);
        a && a->GetType() == ATTR_CDATA && !(elem->GetID() == ELEMID_ENTRY && a->GetID() == ATTRID_ENTRY_LEMMASIGN))
      out.push_back(a);
  return out;
}

// Tools > Auto-sort elements, Copy field, Split field, the regular-expression repair, Parse
// text nodes and the hex entity decoding, as their dialogs run them, on the entry (the sort: its
// section).
void RunTool(zcDocument* doc, zcNode* node, zcEntry* entry, int arg) {
  zcElement* elem = node && node->IsElementNode() ? node->GetElement() : nullptr;
  const int choice = arg / kToolSteps;
  switch (arg % kToolSteps) {
  case 0: {
    if (!elem || !entry) return;
    zsNodeSortSettings settings;
    settings.sElement = elem->GetName();
    const std::vector<zcAttribute*> attrs = TextAttributes(elem);
    settings.sAttribute = attrs.empty() ? L"" : attrs[static_cast<size_t>(choice) % attrs.size()]->GetName();
    settings.sQuery = choice % 2 ? L"" : L"@LemmaSign";
    settings.bCurrentSectionOnly = choice % 3 != 0;
    zcNodeSortRun run(doc, settings, zGetNodeSection(entry));
    if (run.Check() == zeNodeSortCheck::Ok) run.Apply(run.DryRun());
    return;
  }
  case 1: {
    const std::vector<zcAttribute*> attrs = TextAttributes(elem);
    if (attrs.empty() || !entry) return;
    zsCopyFieldJob job;
    job.pElement = elem;
    job.pAttribute = attrs[static_cast<size_t>(choice) % attrs.size()];
    job.aQueries = {choice % 2 ? L"@LemmaSign" : L"", L"Sense/TE"};
    job.bAppend = choice % 3 == 0;
    zCopyFieldOverEntries(doc, {entry}, job, nullptr);
    return;
  }
  case 2: {
    if (!elem || !entry || elem->GetID() == ELEMID_ENTRY) return;
    zsSplitFieldJob job;
    job.pElement = elem;
    const std::vector<zcAttribute*> attrs = TextAttributes(elem);
    job.aAttributes = {choice % 2 || attrs.empty() ? nullptr : attrs.front()};
    job.sSeparators = L", {|}; {|} ";
    job.bRespectParentheses = choice % 3 == 0;
    job.bAsChildren = choice % 4 == 1;
    zSplitFieldOverEntries(doc, {entry}, job, nullptr);
    return;
  }
  case 3: {
    if (!entry) return;
    std::vector<std::wstring> lines;
    for (const wchar_t* line : kRepairRules[static_cast<size_t>(choice) % std::size(kRepairRules)])
      if (*line) lines.push_back(line);
    std::vector<zsRegexRule> rules;
    if (zParseRegexRules(lines, rules, nullptr)) zXMLRegexReplaceOverEntries(doc, {entry}, rules, nullptr);
    return;
  }
  case 4:
    zParseTextNodesOverDocument(doc, nullptr);
    return;
  default:
    zHexEntityCollapseOverDocument(doc, nullptr);
    return;
  }
}

}  // namespace

zsEditStep zcEditSequence::RandomStep(std::mt19937& random) {
  auto pick = [&](size_t n) { return n ? static_cast<size_t>(random() % n) : 0; };
  m->CollectReachable();
  // An entry, and a node in it.
  std::vector<zcEntry*> all;
  for (int l = 0; l < m->NumSections(); ++l)
    for (int i = 0; i < m->Section(l)->GetNumEntries(); ++i) all.push_back(m->Section(l)->GetEntry(i));
  zsEditStep save;
  save.sKind = "save";
  if (all.empty()) {
    zsEditStep s;
    s.sKind = "new";
    s.sText = kWords[pick(std::size(kWords))];
    return s;
  }
  zcEntry* entry = all[pick(all.size())];
  std::vector<zcNode*> nodes;
  std::function<void(zcNode*)> walk = [&](zcNode* n) {
    nodes.push_back(n);
    for (zcNode* c : n->GetChildren()) walk(c);
  };
  walk(entry);
  zcNode* node = nodes[pick(nodes.size())];
  if (zIsKnownOpen("subentry-changed-flag")) {
    // Inside a sub-entry only its promotion.
    zcEntry* nearest = zGetNodeEntry(node);
    if (nearest != entry && random() % 3 == 0 &&
        !(zIsKnownOpen("move-referenced-sense") && HoldsReferencedSense(nearest)) &&
        !(zIsKnownOpen("new-homonym") && PromoteMakesHomonym(nearest)))
      return m->Address("promote", nearest);
    if (nearest != entry) node = entry;
  }
  zcNode* clip = m->doc->GetClipboard();
  const bool textNode = !node->IsElementNode();

  for (int attempt = 0; attempt < 20; ++attempt) {
    const int roll = static_cast<int>(random() % 100);
    if (roll < 6) return save;
    if (roll < 14) {  // add an element from the field list
      zsEditStep s = m->Address("add", node);
      const size_t n = zNodeAddFieldsList(m->doc.get(), node).size();
      if (!n || textNode) continue;
      s.nArg = static_cast<int>(pick(n));
      return s;
    }
    if (roll < 18) {
      if (textNode) continue;
      return m->Address("addtext", node);
    }
    if (roll < 24) return m->Address(node == entry ? "delentry" : "delete", node);
    if (roll < 26) {
      if (node == entry) continue;
      if (zIsKnownOpen("delete-only-referenced-sense") && node->GetElementTypeID() == ELEMID_SENSE) {
        std::vector<zcReferences*> refs;
        SenseFindReferrers(node, refs);
        if (!refs.empty()) continue;
      }
      return m->Address("deletethis", node);
    }
    if (roll < 33) {
      if (node == entry || (textNode && zIsKnownOpen("paste-cut-text"))) continue;
      return m->Address(random() % 2 ? "cut" : "copy", node);
    }
    if (roll < 42) {
      if (!clip) continue;
      // A cut subtree holding a referenced sense, pasted into another entry.
      if (zIsKnownOpen("move-referenced-sense") && m->doc->GetClipType() == CLIP_CUT && HoldsReferencedSense(clip) &&
          zGetNodeEntry(clip, true) != entry)
        continue;
      return m->Address(random() % 2 ? "paste" : "pasteafter", node);
    }
    if (roll < 50) {
      if (zIsKnownOpen("move-past-error") && node->GetParent()) {
        bool error = false;
        for (zcNode* c : node->GetParent()->GetChildren()) error = error || c->IsClass(NODE_ERROR);
        if (error) continue;
      }
      const int move = static_cast<int>(random() % 4);
      if (move < 3) return m->Address(move % 2 ? "up" : "down", node);
      // A drag in the tree: onto a node of the same entry, or of another entry of its section.
      if (node == entry) continue;
      zcEntry* onto = random() % 3 ? entry : all[pick(all.size())];
      if (zGetNodeSection(onto) != zGetNodeSection(entry)) continue;
      std::vector<zcNode*> targets;
      std::function<void(zcNode*)> list = [&](zcNode* n) {
        targets.push_back(n);
        for (zcNode* c : n->GetChildren()) list(c);
      };
      list(onto);
      zcNode* target = targets[pick(targets.size())];
      zsEditStep s = m->Address("drag", node);
      const zsEditStep t = m->Address("drag", target);
      s.nArg = static_cast<int>(t.nID);
      if (t.nChild >= 0) s.sText = std::to_wstring(t.nChild);
      return s;
    }
    if (roll < 53) {
      if (textNode) continue;
      if (zIsSubentryLikeNode(node) && zIsKnownOpen("move-referenced-sense") && HoldsReferencedSense(node)) continue;
      if (zIsSubentryLikeNode(node) && zIsKnownOpen("new-homonym") && PromoteMakesHomonym(node)) continue;
      return m->Address(zIsSubentryLikeNode(node) ? "promote" : "demote", node);
    }
    if (roll < 57) {
      if (zIsKnownOpen("replace-with") || textNode || node == entry || !node->GetParent()) continue;
      if (zIsKnownOpen("replace-referenced-sense") && HoldsReferencedSense(node)) continue;
      std::vector<zcElement*> targets;
      zcDTD* dtd = m->doc->GetDTD();
      for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
        zcElement* el = dtd->GetElement(i);
        if (el && el != node->GetElement() && el->GetID() > ELEMID_SECTION && el->GetID() != ELEMID_ENTRY &&
            zMayAddChildElement(node->GetParent(), el))
          targets.push_back(el);
      }
      if (targets.empty()) continue;
      zsEditStep s = m->Address("replace", node);
      s.nArg = static_cast<int>(targets[pick(targets.size())]->GetID());
      return s;
    }
    if (roll < 60) {
      if (zIsKnownOpen("merge") || textNode) continue;
      return m->Address(random() % 2 ? "mergenext" : "mergeprev", node);
    }
    if (roll < 65) {
      if (zIsKnownOpen("rename-resort")) continue;
      zsEditStep s = m->Address("rename", entry);
      // Half the time the headword of another entry: a new homonym.
      s.sText = random() % 2 ? zFromUTF8(Lemma8(all[pick(all.size())])) : kWords[pick(std::size(kWords))];
      return s;
    }
    if (roll < 70) {
      if (textNode) continue;
      std::vector<moID> attrs;
      for (unsigned i = 0; i < node->GetElement()->GetNumAttributes(); ++i) {
        zcAttribute* a = node->GetElement()->GetAttribute(i);
        if (a && a->GetType() == ATTR_CDATA && !(node == entry && a->GetID() == ATTRID_ENTRY_LEMMASIGN))
          attrs.push_back(a->GetID());
      }
      if (attrs.empty()) continue;
      zsEditStep s = m->Address("setattr", node);
      s.nArg = static_cast<int>(attrs[pick(attrs.size())]);
      s.sText = kWords[pick(std::size(kWords))];
      return s;
    }
    if (roll < 73) {  // a single-choice list attribute set to one of its items (0: none)
      if (textNode) continue;
      std::vector<zcAttribute*> lists;
      for (unsigned i = 0; i < node->GetElement()->GetNumAttributes(); ++i) {
        zcAttribute* a = node->GetElement()->GetAttribute(i);
        if (a && a->GetType() == ATTR_LIST && a->GetList() && a->GetList()->GetNumItems()) lists.push_back(a);
      }
      if (lists.empty()) continue;
      zcAttribute* a = lists[pick(lists.size())];
      zsEditStep s = m->Address("setlist", node);
      s.nArg = static_cast<int>(a->GetID());
      const size_t item = pick(a->GetList()->GetNumItems() + 1);
      s.sText = std::to_wstring(item ? a->GetList()->GetItemID(static_cast<unsigned>(item - 1)) : 0);
      return s;
    }
    if (roll < 80) {
      // The cross-reference editor on a references node: one of its rows removed, then closed.
      if (node->IsClass(NODE_REFERENCES) && static_cast<zcReferences*>(node)->GetNumRefEntries() > 0) {
        zsEditStep s = m->Address("xrefremove", node);
        s.nArg = roll;
        return s;
      }
      zcNode* target = textNode ? node->GetParent() : node;
      if (!target || !target->GetElement() || !target->GetElement()->AllowsPCDATA()) continue;
      zsEditStep s = m->Address("type", target);
      const int count = zIsKnownOpen("unparsable-text") ? kParsingTexts : kTypedTextCount;
      s.nArg = static_cast<int>(pick(static_cast<size_t>(count)));
      return s;
    }
    if (roll < 84) {
      // Half the time, with entries tagged: the tree's "Cut+Paste (move)" or "Copy+Paste" of the
      // tagged entries as sub-entries of an entry or sub-entry, run to its end or cancelled in
      // its progress dialog half-way.
      SSection* sec = m->SectionOf(entry);
      if (random() % 2 && sec && !sec->tags.tagged.empty() && node->IsKindOfClass(NODE_ENTRY)) {
        zsEditStep s = m->Address("pastesub", node);
        s.nArg = static_cast<int>(random() % 4);
        return s;
      }
      return m->Address("tag", entry);
    }
    if (roll < 86) {
      zsEditStep s;
      s.sKind = "deltagged";
      return s;
    }
    if (roll < 92) {
      if (zIsKnownOpen("restore-after-delete")) continue;
      if (zIsKnownOpen("restore-out-of-group") && m->SectionOf(entry) &&
          zGetNodeSection(entry)->FindEntries(Lemma8(entry).empty() ? L"" : entry->GetLemmaSign()).size() > 1)
        continue;
      return m->Address("restore", entry);
    }
    if (roll < 95 && random() % 3 == 0) {  // the section commands that move, convert, script, replace or parse
      static const char* const kSectionCommands[] = {"movesection", "multipass", "luaentry", "findreplace",
                                                     "parsenow",    "fullreversal"};
      const std::string kind = kSectionCommands[pick(std::size(kSectionCommands))];
      zsEditStep s = m->Address(kind, entry);
      if (kind == "movesection") s.nArg = static_cast<int>(pick(static_cast<size_t>(m->NumSections())));
      if (kind == "multipass") s.nArg = static_cast<int>(pick(m->conversions.size() + 1));
      if (kind == "luaentry") s.nArg = static_cast<int>(pick(4));
      if (kind == "findreplace") s.nArg = static_cast<int>(pick(kFindReplaceCount));
      // The rules, the whole section (else the entry alone), the answer to the question.
      if (kind == "parsenow") s.nArg = static_cast<int>(pick(kParseRuleCount * 4));
      // The word limit (1, 2, 3, none), incomplete marks, Cancel half-way.
      if (kind == "fullreversal") s.nArg = static_cast<int>(pick(16));
      return s;
    }
    if (roll < 95 && random() % 5 == 0) {  // a batch tool of the Tools menu on the node's element type
      zsEditStep s = m->Address("tool", node);
      s.nArg = static_cast<int>(pick(kToolSteps * 8));
      return s;
    }
    if (roll < 95 && random() % 4 == 0) {  // a filter node action on the node (those that change entries)
      static const int kNodeActions[] = {0, 1, 2, 3, 6, 7};
      zsEditStep s = m->Address("nodeaction", node);
      s.nArg = kNodeActions[pick(std::size(kNodeActions))];
      return s;
    }
    if (roll < 95 && random() % 4 == 0) {  // parser-match actions on the entry
      zsEditStep s = m->Address("parser", entry);
      s.nArg = static_cast<int>(pick(kParserRuleCount));
      return s;
    }
    if (roll < 95) {  // a batch action rewriting the entry's XML: re-parse, or a regex replace
      zsEditStep s = m->Address(random() % 3 ? "regex" : "reparse", entry);
      s.nArg = static_cast<int>(pick(kRegexCount));
      return s;
    }
    if (roll < 97) {  // a CSV import row: an entry's headword (updated) or a new one, and a value rescued
      zsEditStep s;
      s.sKind = "csvrow";
      s.sText = random() % 2 ? zFromUTF8(Lemma8(all[pick(all.size())])) : kWords[pick(std::size(kWords))];
      if (zIsKnownOpen("new-homonym") && m->NumSections() > 1 && !m->Section(1)->FindEntries(s.sText.c_str()).empty())
        continue;
      // An odd number adds a second value that no field takes (rescued into a new attribute).
      s.nArg = static_cast<int>(pick(1000));
      return s;
    }
    zsEditStep s = m->Address("new", entry);
    s.sText = random() % 2 ? zFromUTF8(Lemma8(all[pick(all.size())])) : kWords[pick(std::size(kWords))];
    if (zIsKnownOpen("new-homonym") && !m->Section(0)->FindEntries(s.sText.c_str()).empty()) continue;
    if (zIsKnownOpen("new-homonym") && m->NumSections() > 1 && !m->Section(1)->FindEntries(s.sText.c_str()).empty())
      continue;
    return s;
  }
  return save;
}

bool zcEditSequence::Run(const zsEditStep& step, std::string& failure) {
  failure.clear();
  const std::string name = zFormatSteps({step});
  m->CollectReachable();
  m->SnapshotEntries();
  m->RecordHeldReferences();
  zcDocument* doc = m->doc.get();
  if (step.sKind == "save") {
    if (!m->SaveAndCompare(failure)) {
      failure = "after " + name + ":\n" + failure;
      return false;
    }
    return m->CheckAll(name, failure);
  }
  if (step.sKind == "deltagged") {
    std::vector<zcTagCommandTarget*> targets;
    for (auto& s : m->sections) targets.push_back(&s->tags);
    zDeleteTaggedEntries(doc, targets, nullptr);
    for (auto& s : m->sections) s->tags.tagged.clear();
    return m->CheckAll(name, failure);
  }
  if (step.sKind == "csvrow") {
    // One row of File > Import > CSV into the first section: the lemma column and, for an odd
    // number, a second value no field takes (rescued into an attribute of the entry), as the
    // import's run does it.
    zcLanguage* lang = m->NumSections() ? m->Section(0) : nullptr;
    zcElement* entryElem = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    zcAttribute* lemma = entryElem ? entryElem->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN) : nullptr;
    if (lang && lemma) {
      CSVImportSettings settings;
      settings.bColumnMode = true;
      settings.aFields = {{std::wstring(entryElem->GetName()) + L"::" + lemma->GetName(), 0}};
      CSVRowContext row;
      row.pLanguage = lang;
      row.pSettings = &settings;
      row.nLemmaColumn = csvFindLemmaColumn(doc->GetDTD(), settings);
      CSVImportState state;
      std::vector<std::wstring> values{step.sText};
      if (step.nArg % 2) values.push_back(L"csv " + std::to_wstring(step.nArg));
      csvProcessLine(state, 1, values, row);
      if (row.nEntryCounter > 0) {
        doc->SetDirty();
        zFixLangHomonymNumbers(lang, row.apTouched);
      }
    }
    return m->CheckAll(name, failure);
  }
  if (step.sKind == "import") {
    // File > Import of a file an outside tool wrote; then Save, reopen and compare.
    if (!m->Import(step.nArg, failure)) {
      failure = "after " + name + ":\n" + failure;
      return false;
    }
    m->AddSectionWindows();
    // The file's declarations may give the entry element new attributes whose defaults every
    // entry then shows: a change of structure, not of entries (a save after it writes every
    // entry), so the changed-entry check does not apply.
    m->before.clear();
    if (!m->CheckAll(name, failure)) return false;
    m->afterChecksKept = false;  // the save below may change what the entries write
    if (!m->SaveAndCompare(failure)) {
      failure = "after " + name + " and Save:\n" + failure;
      return false;
    }
    return true;
  }
  zcNode* node = m->Resolve(step);
  if (step.sKind == "new") {
    SSection* s = node ? m->SectionOf(node) : m->sections.empty() ? nullptr : m->sections[0].get();
    if (s) zCreateNewEntries(*s->entries, {{step.sText}}, {}, true);
    return m->CheckAll(name, failure);
  }
  if (!node) return true;  // the node went meanwhile: nothing to do
  if (step.sKind == "refuse") {
    m->gate.refused.insert(node->GetID());
    return true;
  }
  SSection* section = m->SectionOf(node);
  zcEntry* entry = zGetNodeEntry(node, true);
  m->Select(node);
  bool handled = true;
  SViews views;
  zsNodeEditOutcome outcome;
  const std::pair<const char*, int> nodeCommands[] = {
      {"addtext", Node_AddText}, {"delete", Node_Delete}, {"deletethis", Node_DeleteThisOnly},
      {"cut", Node_Cut},         {"copy", Node_Copy},     {"paste", Node_Paste},
      {"pasteafter", Node_PasteAfter}, {"up", Node_MoveUp}, {"down", Node_MoveDn}};
  bool ran = false;
  for (const auto& [kind, id] : nodeCommands)
    if (step.sKind == kind) {
      outcome = zRunNodeCommand(node, id, &views, handled);
      ran = true;
    }
  if (step.sKind == "add") {
    outcome = zRunNodeCommand(node, Node_AddElement + step.nArg, &views, handled);
    ran = true;
  }
  if (step.sKind == "drag") {
    // The target: the node with that ID, or its child of the index the text gives.
    zsEditStep target;
    target.nID = static_cast<moID>(step.nArg);
    if (!step.sText.empty()) target.nChild = std::stoi(zToUTF8(step.sText));
    zcNode* onto = m->Resolve(target);
    if (!onto) return true;
    const zsDropOutcome drop = zDropDraggedNode(node, onto, false, nullptr, &views);
    if (drop.bMoved) outcome.pSelect = drop.pSelect;
    ran = true;
  }
  if (ran) {
    if (!m->FollowOutcome(outcome, failure)) {
      failure = "after " + name + ":\n" + failure;
      return false;
    }
  } else if (step.sKind == "promote") {
    m->controller.DoSubentryCommand(SUBENTRYCMD_PROMOTE_MOVE, node);
  } else if (step.sKind == "demote") {
    m->controller.DoSubentryCommand(SUBENTRYCMD_DEMOTE, node);
  } else if (step.sKind == "replace") {
    zcElement* target = doc->GetDTD()->GetElementByID(static_cast<moID>(step.nArg));
    if (target) {
      zcInterfaceNodeAction action;
      action.ICallMethodNew("ReplaceWith",
                            {zcVariant(zNodeToReference(node)), zcVariant(zElementToReference(doc, target))});
    }
  } else if (step.sKind == "mergenext" || step.sKind == "mergeprev") {
    zcInterfaceNodeCommand command;
    command.ICallMethod("DoNodeAction", {zNodeToReference(node), step.sKind == "mergenext"
                                                                     ? L"zcNodeActionMergeNext"
                                                                     : L"zcNodeActionMergePrev"});
  } else if (step.sKind == "rename" || step.sKind == "setattr") {
    // The attribute panel's write, then the section's post-edit sequence, as after a panel edit.
    const moID attr = step.sKind == "rename" ? ATTRID_ENTRY_LEMMASIGN : static_cast<moID>(step.nArg);
    bool edited = false;
    {
      zcEditSenderScope sender(section);
      edited = zEditAttributeText(node, attr, step.sText);
    }
    if (edited && section && entry) {
      zcElement* elem = node->GetElement();
      section->entries->OnAttributeWritten(entry, node, elem ? elem->FindAttributeByID(attr) : nullptr);
    }
  } else if (step.sKind == "setlist") {
    bool edited = false;
    {
      zcEditSenderScope sender(section);
      edited = zEditSingleListItem(node, static_cast<moID>(step.nArg), std::atoi(zToUTF8(step.sText).c_str()));
    }
    if (edited && section && entry) {
      zcElement* elem = node->GetElement();
      section->entries->OnAttributeWritten(entry, node,
                                           elem ? elem->FindAttributeByID(static_cast<moID>(step.nArg)) : nullptr);
    }
  } else if (step.sKind == "type") {
    // Typing into the node's text row: the row asks for the check-out at the first key, then
    // the edit queue carries the typed text out.
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    zcEntry* nearest = zGetNodeEntry(node);
    if (step.nArg >= 0 && step.nArg < kTypedTextCount && nearest && zMayEditNodeField(node, 0) &&
        zRequestModify(nearest, status, true)) {
      zsEditEvent event;
      event.m_pDoc = doc;
      event.m_pNode = node;
      event.m_pEntry = entry;
      event.m_sText = kTypedTexts[step.nArg];
      g_EditController.AddEditEvent(event, 0);
      zProcessEditEvents(1000);
    }
  } else if (step.sKind == "tag") {
    if (section && entry) section->tags.tagged.insert(entry->GetID());
  } else if (step.sKind == "pastesub") {
    // The tree's paste of the section's tagged entries as sub-entries here (odd: copy, else move),
    // its question answered Yes; 2 and 3: Cancel pressed in its progress dialog half-way through
    // the sources. Moved entries leave the tags with the document.
    if (section && node->IsKindOfClass(NODE_ENTRY)) {
      std::vector<zcEntry*> sources;
      for (moID id : section->tags.tagged)
        if (zcNode* n = doc->FindNodeByID(id); n && n->IsKindOfClass(NODE_ENTRY) && zGetNodeSection(n) &&
                                                   n == zGetNodeEntry(n, true))
          sources.push_back(static_cast<zcEntry*>(n));
      const bool copy = step.nArg % 2 == 1;
      if (step.nArg >= 2) {
        SCancelHalfway progress;
        m->controller.DoPasteEntriesAsSubentries(node, sources, copy, &progress);
      } else {
        m->controller.PasteEntriesAsSubentries(node, sources, copy);
      }
      for (auto it = section->tags.tagged.begin(); it != section->tags.tagged.end();)
        it = doc->FindNodeByID(*it) ? std::next(it) : section->tags.tagged.erase(it);
    }
  } else if (step.sKind == "xrefremove") {
    // The editor's Remove on one of its rows (a reference or a sense of one), then its close.
    if (node->IsClass(NODE_REFERENCES) && section) {
      auto* refs = static_cast<zcReferences*>(node);
      zcRefEditModel model(refs, zGetNodeSection(refs));
      if (!model.GetRows().empty()) model.Remove(step.nArg % static_cast<int>(model.GetRows().size()));
      const zsNodeEditOutcome closed = zRefEditorClosed(refs, model.ChangesMade(), nullptr, &views);
      if (!m->FollowOutcome(closed, failure)) {
        failure = "after " + name + ":\n" + failure;
        return false;
      }
    }
  } else if (step.sKind == "delentry") {
    if (section && entry) zDeleteEntry(*section->entries, entry, false);
  } else if (step.sKind == "regex" || step.sKind == "reparse") {
    // The batch action through its driver, as the section command runs it.
    SBatchHost host;
    std::unique_ptr<zcActionEntries> action;
    if (step.sKind == "regex") {
      auto replace = std::make_unique<zcActionEntriesXMLRegexReplace>(&host);
      const int k = step.nArg >= 0 && step.nArg < kRegexCount ? step.nArg : 0;
      replace->SetPattern(kRegexReplacements[k].first, kRegexReplacements[k].second);
      action = std::move(replace);
    } else {
      action = std::make_unique<zcActionEntriesReparseXML>(&host);
    }
    if (entry) zDoStuff_Generic(doc, {entry}, action.get(), nullptr, nullptr);
    // The entry's nodes were built again: the window lets go of the old ones, as the section does.
    if (section && entry) section->entries->SetSelectedNode(entry, false);
  } else if (step.sKind == "parser") {
    // Parser-match actions through the batch driver, as the entry list's command runs them; the
    // window lets go of the entry's nodes first.
    zcFilterParser analyzer;
    zcParserRulesLoader loader(&analyzer);
    loader.LoadRulesFromMultiLineString(ParserRules(doc, step.nArg), doc);
    if (entry && loader.GetErrors().empty() && analyzer.PrepParseGraph()) {
      if (section) section->entries->SetSelectedNode(nullptr, false);
      SBatchHost host;
      zcActionEntriesParserApplyActions action(&host, &analyzer);
      zDoStuff_Generic(doc, {entry}, &action, nullptr, nullptr);
      if (section) section->entries->SetSelectedNode(entry, false);
    }
  } else if (step.sKind == "nodeaction") {
    // A filter node action on this one node, as the F5 panel's advanced menu runs it; the window
    // lets go of the entry's nodes first.
    const auto& actions = zGetFilterNodeActions();
    if (step.nArg >= 0 && static_cast<size_t>(step.nArg) < actions.size() && actions[step.nArg].nPrivilege == 301) {
      if (section) section->entries->SetSelectedNode(nullptr, false);
      SNodeActionHost host;
      zsFilterNodeStats stats;
      std::vector<zcNode*> nodes = {node};
      zRunFilterNodeAction(actions[step.nArg].eAction, doc, nodes, host, stats);
      if (section && entry) section->entries->SetSelectedNode(entry, false);
    }
  } else if (step.sKind == "replaceall") {
    // Edit > Replace's Replace all over the node's section, as the dialog runs it: the matching
    // entries collected, then each changed whole or skipped. The window lets go of the selected
    // node first (an emptied text node is deleted).
    zcLanguage* lang = entry ? entry->GetLanguage() : nullptr;
    if (lang && step.nArg >= 0 && step.nArg < kReplaceAllCount) {
      const zsReplaceAllCase& c = kReplaceAllCases[step.nArg];
      std::vector<zcEntry*> entries, matching, failed;
      for (int i = 0; i < lang->GetNumEntries(); ++i) entries.push_back(lang->GetEntry(i));
      zsSearchContext ctx;
      ctx.bRegEx = c.regex;
      std::wstring error;
      zsReplaceAllWork work;
      work.eMode = c.mode;
      zcBulkReplace bulk;
      if (c.bulk && bulk.Prepare(c.find, c.replace, ctx, error)) work.pBulk = &bulk;
      if (section) section->entries->SetSelectedNode(nullptr, false);
      if ((!c.bulk || work.pBulk) &&
          zCollectMatchingEntries(entries, c.find, ctx, matching, failed, nullptr, error, work))
        zReplaceAll(doc, matching, c.find, c.replace, ctx, nullptr, {}, nullptr, work);
      if (section) section->entries->SetSelectedNode(entry, false);
    }
  } else if (step.sKind == "fullreversal") {
    // Dictionary > Full reversal of the entry's section; bits of the number: the word limit
    // (low two), new entries not marked incomplete, Cancel half-way through the source entries.
    if (entry && zGetNodeSection(entry)) {
      // Sections without equivalent fields get the dictionary's TE element, as the
      // dictionary's settings would give them.
      for (int i = 0; i < doc->GetNumSections(); ++i)
        if (zcLanguage* l = doc->GetSection(static_cast<unsigned>(i)); l && l->m_aTEDesc.empty()) {
          l->m_aTEDesc = zUsableTEFields(doc, l);
          doc->SetDirty();
        }
      zsFullReversalOptions options;
      options.nWordLimit = (step.nArg & 3) == 3 ? -1 : (step.nArg & 3) + 1;
      options.bMarkIncomplete = (step.nArg & 4) == 0;
      SCancelHalfway progress;
      zsFullReversalHost host;
      if (step.nArg & 8) host.pProgress = &progress;
      zcFullReversal reversal(doc, zGetNodeSection(entry), options, host);
      if (reversal.IsUsable()) reversal.Run();
    }
  } else if (step.sKind == "movesection") {
    // Entry list > Move to other section, the chosen section as target; the windows of the
    // section the entry leaves let go of it, as the section window's host does.
    zcLanguage* target = step.nArg >= 0 && step.nArg < m->NumSections() ? m->Section(step.nArg) : nullptr;
    if (entry && target) {
      SBatchHost host;
      host.leaves = [this](zcEntry* e) {
        if (SSection* from = m->SectionOf(e)) {
          from->entries->OnEntryPreDelete(nullptr, e);
          from->tags.tagged.erase(e->GetID());
        }
      };
      zcActionEntriesMoveToSection action(&host, target);
      if (action.InitialConfigure(doc, nullptr)) zDoStuff_Generic(doc, {entry}, &action, nullptr, nullptr);
    }
  } else if (step.sKind == "multipass") {
    // The XML-to-XML passes of a conversion folder (the last number: the Lua pass fails).
    const size_t k = std::min(static_cast<size_t>(std::max(step.nArg, 0)), m->conversions.size() - 1);
    SBatchHost host;
    host.scriptsFail = static_cast<size_t>(step.nArg) >= m->conversions.size();
    zcActionEntriesXSLTConv action(&host, m->conversions[k]);
    if (step.nArg == 1) action.SetLabel(zcActionEntriesXSLTConv::MakeLabel(L"pass", L"2026-01-02 03:04:05", 1));
    if (entry && action.InitialConfigure(doc, nullptr)) {
      if (section) section->entries->SetSelectedNode(nullptr, false);
      zDoStuff_Generic(doc, {entry}, &action, nullptr, nullptr);
      if (section) section->entries->SetSelectedNode(entry, false);
    }
  } else if (step.sKind == "luaentry") {
    // A typed Lua script over the entry's section (number 3: the script fails).
    SBatchHost host;
    host.typed = L"local n = 0";
    host.scriptsFail = step.nArg == 3;
    zcActionEntriesLua action(&host, true);
    zcLanguage* lang = zGetNodeSection(node);
    if (lang && action.InitialConfigure(doc, nullptr)) {
      std::vector<zcEntry*> list;
      for (int i = 0; i < lang->GetNumEntries(); ++i) list.push_back(lang->GetEntry(i));
      zDoStuff_Generic(doc, list, &action, nullptr, nullptr);
    }
  } else if (step.sKind == "findreplace") {
    // Find and Replace over the entry's section from the entry on: Find next, then Replace, then
    // Find next and Replace again, as the dialog's buttons do.
    zcLanguage* lang = zGetNodeSection(node);
    const SFindReplace& fr = kFindReplace[step.nArg >= 0 && step.nArg < kFindReplaceCount ? step.nArg : 0];
    if (lang && entry) {
      std::vector<zcEntry*> list;
      for (int i = 0; i < lang->GetNumEntries(); ++i) list.push_back(lang->GetEntry(i));
      zsSearchContext ctx;
      ctx.bRegEx = fr.bRegEx;
      zsFindPosition pos;
      pos.StartAtEntry(static_cast<int>(std::find(list.begin(), list.end(), entry) - list.begin()));
      for (int k = 0; k < 2; ++k) {
        if (zFindNext(list, fr.sFind, ctx, pos).eResult != zeFindResult::Found) break;
        std::wstring error;
        if (ReplaceOne(doc, list, fr.sFind, fr.sReplace, ctx, pos, error) != zeReplaceResult::Replaced) break;
        if (section) section->entries->SetSelectedNode(entry, false);
      }
    }
  } else if (step.sKind == "parsenow") {
    // The rule-based importer's "Parse now" (the whole section) or "Parse entry now", its
    // question answered Yes or No.
    const int rules = step.nArg % kParseRuleCount;
    const bool whole = (step.nArg / kParseRuleCount) % 2 == 1;
    SImporterDialogue dialogue;
    dialogue.yes = (step.nArg / kParseRuleCount / 2) % 2 == 0;
    zcLanguage* lang = zGetNodeSection(node);
    int index = -1;
    for (int i = 0; i < m->NumSections(); ++i)
      if (m->Section(i) == lang) index = i;
    if (index >= 0 && entry) {
      if (section) section->entries->SetSelectedNode(nullptr, false);
      const int at = entry->FindOurIndex();
      zRunParse(doc, false, index, whole ? 0 : at, whole ? lang->GetNumEntries() : at + 1, kParseRules[rules],
                dialogue);
      if (section) section->entries->SetSelectedNode(entry, false);
    }
  } else if (step.sKind == "script") {
    // One of the scripts above typed into Run Lua script on each entry, on the entry alone.
    SBatchHost host;
    host.typed = zFromUTF8(kEntryScripts[step.nArg >= 0 && step.nArg < kEntryScriptCount ? step.nArg : 0]);
    zcActionEntriesLua action(&host, true);
    if (entry && action.InitialConfigure(doc, nullptr)) {
      if (section) section->entries->SetSelectedNode(nullptr, false);
      zDoStuff_Generic(doc, {entry}, &action, nullptr, nullptr);
      if (section && entry->GetParent()) section->entries->SetSelectedNode(entry, false);
    }
    // A script may stop where it meant to or be refused by the gate (another user holds an
    // entry); any other error is a binding that did not do what the script asked.
    if (!host.told.empty() && host.told.find(L"stopped after the change") == std::wstring::npos &&
        host.told.find(L"nothing was changed") == std::wstring::npos) {
      failure = name + ": the script failed: " + zToUTF8(host.told);
      return false;
    }
  } else if (step.sKind == "tool") {
    RunTool(doc, node, entry, step.nArg);
  } else if (step.sKind == "restore") {
    if (section && entry && zCanRestoreEntry(entry, &m->io) && zRestoreEntry(*section->entries, entry, &m->io))
      m->restored.insert(entry->GetID());
  }
  (void)handled;
  const bool ok = m->CheckAll(name, failure);
  m->restored.clear();
  return ok;
}

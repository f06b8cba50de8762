// Rule post-processing, the stage of the rule-based importer that tidies the parsed entries: the
// post-process replacement rules (replacementrules.h) applied to every attribute value and text
// of every entry of the target section.
//
// Contract:
// - The rule list is read whole first; a bad line is told ("Invalid post-process rule [line]
//   should be of form search->replace", or "Invalid regexp [pattern]") and nothing is touched.
// - Entry by entry, each rule makes a full pass over the entry before the next rule starts, so a
//   later rule sees what an earlier one made. Within a pass children come before their parent,
//   a node's attributes by index, then its text. Empty values are not handed to the rule, and a
//   value the rule gives back unchanged is not written.
// - Entries with a written value are marked changed, the document dirty, and the section's views
//   told (Evt_LemmasInserted). No document, a missing section, and a database or server document
//   are refused with a message.
#pragma once

#include <string>

class zcDocument;
class zcImporterDialogue;
class zcNode;
class zcReplacementRules;

// Rule `rule` of `rules` over the node and its subtree; true when a value was written. A search
// the engine gives up on leaves that value and puts the reason in `error` (when still empty).
bool zRegReplaceTree(zcNode* node, const zcReplacementRules& rules, size_t rule, std::wstring& error);

struct zsPostprocessResult {
  bool bRan = false;   // the rules were read and applied
  int nEntries = 0;    // entries of the section
  int nChanged = 0;    // entries with a value written
};

// Runs the stage on section `section` of the document. `networkDocument`: the document comes
// from a database or a server.
zsPostprocessResult zRunPostprocessing(zcDocument* doc, bool networkDocument, int section, const std::wstring& ruleText,
                                       zcImporterDialogue& dialogue);

// Lua post-processing: the document's "PostProcessLua" text (the script the importer loads and
// saves) run once as chunk "main" in the program's Lua state, with the program's bindings. It is
// code the document carries, so it runs only when zIsDocumentTrusted(doc) says yes (which asks the
// user, showing the document's scripts, when no trust is recorded); otherwise that is told and
// nothing runs. A blank script runs nothing. No document: "Error no file open". A script error is told with its text. True
// when the script ran to its end.
bool zRunPostprocessLua(zcDocument* doc, zcImporterDialogue& dialogue);

// The message of a post-processing rule line without an arrow ("%ls": the line).
extern const wchar_t* const POSTPROCESS_BAD_RULE_FORMAT;

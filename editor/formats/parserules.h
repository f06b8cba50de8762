// Parsing, the third stage of the rule-based importer: a grammar of named regular expressions
// turns each entry's "SourceInput" text into the entry's elements, attributes and text.
//
// Contract:
// - The rule text is cut into lines at runs of CR and LF. A line whose first character is "#" is a
//   comment. Every other line is "type:name=pattern", split at its first "=" and the part before
//   it at its first ":"; nothing is trimmed. Types (case-sensitive): "attr" (the match becomes
//   the current node's attribute `name`), "text" (the match becomes a text child of the current
//   node), "node" (an element `name` is added below the current node and becomes the current
//   node while its pattern matches), "regex" (a named rule without actions) and "entry" (the
//   pattern each entry's whole text must match; the last one wins). Patterns are Boost.Xpressive
//   dynamic syntax over UTF-8 bytes and refer to a rule as "(?$name)", also to one defined later.
// - The whole grammar is compiled before any entry is touched: a bad line is told and the
//   document stays as it was.
// - Then each entry of the range is cleared (children deleted, attributes reset but
//   "SourceInput" and "SourceLetter") and its text matched whole against the entry rule; on a
//   match the actions build the tree, otherwise the entry stays cleared and counts as failed.
//   "FirstLSLETTER" is set before each entry to the class of its "SourceLetter" in either case
//   (an empty letter keeps the previous class). A "regex" rule named "LastResort" gives the text
//   kept in the "unparsed" attribute of every "Unparsed" element a second try: the values "",
//   " " and "</p>" remove the element; a match adds to it; otherwise the value becomes its text.
//   The attribute is cleared either way.
// - A rule that recurses without end, rules that backtrack into each other too long (a million
//   rule entries in one match), or a match the engine throws on, fail that entry and never bring
//   the program down. Backtracking inside a single pattern is the engine's and is not bounded.
// - Entries whose tree changed are marked changed, the document dirty, and the section's views
//   are told (Evt_LemmasInserted). A database or server document is refused with a message.
// - The statistics message: "Matched [m] of [t] chars [p]percent", then the failed entries; the
//   characters of a failed entry count as unmatched.
#pragma once

#include <string>

class zcDocument;
class zcImporterDialogue;
class zcNode;

struct zsParseResult {
  bool bRan = false;       // the grammar compiled and the range was parsed
  int nEntries = 0;        // entries in the range
  int nFailed = 0;         // entries the entry rule did not match (or that threw)
  int nChanged = 0;        // entries whose tree changed
  int nTotalChars = 0;     // characters of the entries' "SourceInput"
  int nMatchedChars = 0;   // total less the unparsed characters and the failed entries' characters
  int nPercent = 0;        // matched / total, truncated; 0 for no text
  std::wstring sMessage;   // the statistics message, as told
};

// Parses the entries first (inclusive) to last (exclusive) of the document's section `section`
// with the rule text. `networkDocument`: the document comes from a database or a server.
zsParseResult zRunParse(zcDocument* doc, bool networkDocument, int section, int first, int last,
                        const std::wstring& ruleText, zcImporterDialogue& dialogue);

// Over the subtree: the characters of the "unparsed" attribute values.
int zCountUnparsedAttributeChars(zcNode* node);
// Over the subtree: the characters of the text nodes whose parent is an "Unparsed" element.
int zCountUnparsedTextChars(zcNode* node);

// The description of a regular-expression error code of the grammar's engine.
std::wstring zRegexErrorText(int code);
// Logs zRegexErrorText(code).
void zLogRegexError(int code);

// The node the grammar's actions add to while a parse runs (null outside a run). GUI thread.
extern zcNode* g_pXprCurrentNode;

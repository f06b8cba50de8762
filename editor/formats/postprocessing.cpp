/*
 * Applies replacement rules to the strings held in a section's entry trees and, as a separate
 * step, runs a Lua script stored on the dictionary node. The rule stage checks its inputs and
 * reads the complete rule list before it takes the document's write lock. It then hands each
 * entry, once per rule, to a recursive function that reports whether it wrote anything. Those
 * reports decide which entries are marked changed, and the count of marked entries decides whether
 * the document is dirtied and its views are told.
 */
#include "editor/formats/postprocessing.h"

#include "editor/formats/importerdialogue.h"
#include "editor/formats/replacementrules.h"
#include "quendle/base/log.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/text/format.h"

const wchar_t* const POSTPROCESS_BAD_RULE_FORMAT = L"Invalid post-process rule [%ls] should be of form search->replace";

bool zRegReplaceTree(zcNode* node, const zcReplacementRules& rules, size_t rule, std::wstring& error) {
  bool written = false;
  // The |= operator evaluates the call even when written is already true; a short-circuiting ||
  // would skip the remaining children after the first change.
  for (int i = 0; i < node->GetNumChildren(); ++i) written |= zRegReplaceTree(node->GetChild(i), rules, rule, error);
  std::wstring why;
  for (unsigned j = 0; j < node->GetNumAttributes(); ++j) {
    const std::wstring value = node->GetAttributeDisplayAsStringByIndex(j);
    if (value.empty()) continue;
    std::wstring replaced = value;
    // A failed search costs only this one value: the loop goes on, and error keeps the first
    // reason met anywhere in the walk because it is filled only while empty.
    if (!rules.Apply(rule, replaced, why)) {
      if (error.empty()) error = why;
      continue;
    }
    // With the rule a->b, "cat" becomes "cbt" and is written, while "dog" compares equal and does
    // not cause the entry to be marked.
    if (replaced == value) continue;
    node->SetAttributeDisplayByString(node->GetAttributeDescriptor((int)j), replaced.c_str(), true, L",");
    written = true;
  }
  if (node->IsClass(NODE_TEXTNODE)) {
    auto* text = static_cast<zcText*>(node);
    const std::wstring value = text->GetText();
    if (!value.empty()) {
      std::wstring replaced = value;
      if (!rules.Apply(rule, replaced, why)) {
        if (error.empty()) error = why;
      } else if (replaced != value) {
        text->SetText(replaced);
        written = true;
      }
    }
  }
  return written;
}

zsPostprocessResult zRunPostprocessing(zcDocument* doc, bool networkDocument, int sectionIndex,
                                       const std::wstring& ruleText, zcImporterDialogue& dialogue) {
  zsPostprocessResult result;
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
  if (!section) {
    dialogue.Tell(zStrFormat(L"The document has no section %d to post-process; nothing was changed.", sectionIndex));
    return result;
  }
  moLog("Post  preprocessing rules");
  zcReplacementRules rules;
  std::wstring error;
  if (!rules.Read(ruleText, POSTPROCESS_BAD_RULE_FORMAT, error)) {
    dialogue.Tell(error);
    return result;
  }
  moLog("Apply postprocessing to entries");
  std::wstring failure;
  {
    // The lock covers both the entry count and the walk, so the indexes stay matched to the
    // section. Its block ends before the event and the closing message, so neither runs under this
    // lock.
    zcDocumentWriteLock lock(doc);
    result.nEntries = section->GetNumEntries();
    for (int i = 0; i < result.nEntries; ++i) {
      zcEntry* entry = section->GetEntry(i);
      if (!entry) continue;
      bool written = false;
      // With the rules a->b and b->c in that order, a value "a" ends as "c" after one run; in the
      // opposite order it ends as "b".
      for (size_t k = 0; k < rules.GetCount(); ++k) {
        moLogN("Xpr:");
        moLog(L"%ls", rules.GetSearch(k).c_str());
        written |= zRegReplaceTree(entry, rules, k, failure);
      }
      if (written) {
        entry->SetChanged(true, false);
        ++result.nChanged;
      }
    }
  }
  result.bRan = true;
  if (result.nChanged > 0) {
    doc->SetDirty();
    Evt_LemmasInserted.Trigger(nullptr, section);
  }
  // A failed value does not undo the run: bRan is already set and the other changes stay, so this
  // message is the only sign of it.
  if (!failure.empty())
    dialogue.Tell(L"Some values were left as they were: the rules could not be applied to them (" + failure + L").");
  return result;
}

bool zRunPostprocessLua(zcDocument* doc, zcImporterDialogue& dialogue) {
  zcNode* dict = doc ? doc->GetDictionary() : nullptr;
  if (!dict || !dict->GetElement()) {
    dialogue.Tell(L"Error no file open");
    return false;
  }
  const zcAttribute* attr = dict->GetElement()->FindAttributeByName(L"PostProcessLua");
  // A missing attribute yields an empty script, which the next check treats as success rather than
  // as an error.
  const std::wstring script = attr ? dict->GetAttributeDisplayAsString(attr) : std::wstring();
  // A blank script would run as an empty chunk: nothing to ask about.
  if (script.find_first_not_of(L" \t\r\n") == std::wstring::npos) return true;
  if (!zIsDocumentTrusted(doc)) {
    dialogue.Tell(L"The post-processing script was not run: the scripts of this document are not trusted.");
    return false;
  }
  moLog("Running post processing lua script");
  std::wstring result;
  // On failure, result holds the error text that is shown; after a successful run its content is
  // dropped.
  if (zLuaExecuteScriptFromString(script, result, "main", 0) != zLUA_OK) {
    dialogue.Tell(L"The post-processing script stopped with an error:\n" + result);
    return false;
  }
  return true;
}

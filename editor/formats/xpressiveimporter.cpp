/*
 * Moves the importer's six texts between a zsXpressiveTexts and the attributes of the document's
 * dictionary node, and computes the rectangles of its windows. One table ties each attribute name
 * to its struct member and its message, so loading and saving walk the same keys in the same
 * order. Both need a dictionary node with an element and report through a bool and a message.
 */
#include "editor/formats/xpressiveimporter.h"

#include <algorithm>

#include "Shared/editing/importhelpers.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

namespace {

// The pointer to member lets one loop reach the right field of any zsXpressiveTexts; a new text
// needs a row in the table besides its field.
struct Key {
  const wchar_t* name;
  std::wstring zsXpressiveTexts::*text;
  const wchar_t* missing;  // the message when the document lacks it
};

// In the order of loading and saving.
const Key kKeys[] = {
    {L"PreProcessRules", &zsXpressiveTexts::sPreProcessRules, L"Document does not contain any pre-process rules"},
    {L"PostProcessRules", &zsXpressiveTexts::sPostProcessRules, L"Document does not contain any post-process rules"},
    {L"PostProcessLua", &zsXpressiveTexts::sPostProcessLua, L"Document does not contain any post-process rules"},
    {L"ParseRules", &zsXpressiveTexts::sParseRules, L"Document does not contain any parse rules"},
    {L"SegmentRules", &zsXpressiveTexts::sSegmentRules, L"Document does not contain any segment rules"},
    {L"InputFiles", &zsXpressiveTexts::sInputFiles, L"Document does not contain any input files"},
};
const wchar_t* const kOptionalKey = L"PostProcessLua";

zcNode* DictionaryNode(zcDocument* doc) { return doc ? doc->GetDictionary() : nullptr; }

}  // namespace

bool zLoadXpressiveTexts(zcDocument* doc, zsXpressiveTexts& texts, std::wstring& message) {
  message.clear();
  zcNode* dict = DictionaryNode(doc);
  if (!dict || !dict->GetElement()) {
    message = L"No active document";
    return false;
  }
  // Working on a copy leaves the caller's texts unchanged when a required key is missing partway.
  // The copy starts from the caller's values, which is how a skipped Lua key keeps its old text.
  zsXpressiveTexts loaded = texts;
  for (const Key& key : kKeys) {
    const zcAttribute* attr = dict->GetElement()->FindAttributeByName(key.name);
    if (!attr) {
      if (message.empty()) message = key.missing;
      if (std::wstring(key.name) == kOptionalKey) continue;
      return false;
    }
    loaded.*key.text = dict->GetAttributeDisplayAsString(attr);
  }
  texts = loaded;
  return true;
}

bool zSaveXpressiveTexts(zcDocument* doc, const zsXpressiveTexts& texts, std::wstring& message) {
  message.clear();
  zcNode* dict = DictionaryNode(doc);
  if (!dict || !dict->GetElement()) {
    message = L"No active document";
    return false;
  }
  // The attribute types are all ensured before the first value is written, so a failure here
  // leaves the stored values as they were, though types added so far may remain.
  for (const Key& key : kKeys) {
    zcAttribute* attr = zEnsureAttributeExists(doc, dict->GetElement(), key.name, ATTRDEF_IMPLIED, ATTR_CDATA);
    if (!attr) {
      message = std::wstring(L"The attribute \"") + key.name + L"\" could not be added to the dictionary element";
      return false;
    }
  }
  {
    zcDocumentWriteLock lock(doc);
    for (const Key& key : kKeys)
      dict->SetAttributeDisplayByString(dict->GetElement()->FindAttributeByName(key.name), (texts.*key.text).c_str(),
                                        true, L",");
  }
  doc->SetDirty();
  return true;
}

std::wstring zXpressiveInputPattern(const std::wstring& folder) { return folder + L"/*.*"; }

// For a fitted size of 310 x 350 and a work area of 1920 x 1040, mh is 640. The main frame gets
// {310, 0, 1610, 640}, the area below the importer {0, 350, 310, 690} and the one below the main
// frame {310, 640, 1610, 400}.
zsXpressiveLayout zXpressiveLayout(int fittedWidth, int fittedHeight, int workWidth, int workHeight) {
  const int w = std::max(fittedWidth, 300);
  const int h = std::max(fittedHeight, 240);
  const int sw = std::max(workWidth, 1024);
  const int sh = std::max(workHeight, 780);
  const int mh = sh - 400;
  zsXpressiveLayout layout;
  layout.importer = {0, 0, w, h};
  layout.mainFrame = {w, 0, sw - w, mh};
  layout.belowImporter = {0, h, w, sh - h};
  layout.belowMainFrame = {w, mh, sw - w, sh - mh};
  return layout;
}

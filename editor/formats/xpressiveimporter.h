// The rule-based importer's window-free side: the six texts it keeps in the document and the
// placement of its windows on the screen. The window is xpressiveimporter_ui.h.
//
// Contract:
// - The texts live as attribute values of the document's dictionary node, under the keys
//   "PreProcessRules", "PostProcessRules", "PostProcessLua", "ParseRules", "SegmentRules" and
//   "InputFiles" (implied text attributes of the dictionary element).
// - Loading needs every key but "PostProcessLua": the first one missing stops it with its
//   message and nothing changed; a missing "PostProcessLua" gives its message, keeps the Lua
//   text and loads the rest.
// - Saving makes the missing attribute types, writes all six values and marks the document
//   changed.
#pragma once

#include <string>

class zcDocument;

struct zsXpressiveTexts {
  std::wstring sPreProcessRules;
  std::wstring sPostProcessRules;
  std::wstring sPostProcessLua;
  std::wstring sSegmentRules;
  std::wstring sParseRules;
  std::wstring sInputFiles;
};

// Loads the texts of the document into `texts`. Returns the message to show ("" when none); true
// when the texts were loaded (also with the message of a missing Lua text).
bool zLoadXpressiveTexts(zcDocument* doc, zsXpressiveTexts& texts, std::wstring& message);

// Stores the texts in the document; false (with the message) without a document.
bool zSaveXpressiveTexts(zcDocument* doc, const zsXpressiveTexts& texts, std::wstring& message);

// The input pattern of a chosen folder: the path followed by "/*.*".
std::wstring zXpressiveInputPattern(const std::wstring& folder);

struct zsScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const zsScreenRect&) const = default;
};

// Where the importer's windows go: the importer at the top left at its fitted size (at least
// 300 x 240), the main frame right of it over the screen's width and all but its lowest 400
// pixels, the pre-process, post-process and Lua windows below the importer, the segment, parse and
// tester windows below the main frame. A work area smaller than 1024 x 780 counts as that size.
struct zsXpressiveLayout {
  zsScreenRect importer;
  zsScreenRect mainFrame;
  zsScreenRect belowImporter;
  zsScreenRect belowMainFrame;
};
zsXpressiveLayout zXpressiveLayout(int fittedWidth, int fittedHeight, int workWidth, int workHeight);

// The lines part of one result box of the multi-document results page: each line with its
// language and its text-command link, the matched part in bold, then the link that makes a new
// entry from all lines. Link targets: "zedra://TEXT_COMMAND_MENU/<result>/<line>" and
// "zedra://MULTIDOC_CREATE_ENTRY_ALL_LINES/<result>" (decimal indexes from 0). Every text is
// escaped; the page is UTF-8.
#pragma once

#include <string>
#include <vector>

struct zsLineInfo;

class zcResultsHTMLGenerator {
public:
  /// Appends the lines of result `resultIndex`; nothing (not even the create link) without lines.
  static void GenerateLines(std::string& page, int resultIndex, const std::vector<zsLineInfo>& lines);
};

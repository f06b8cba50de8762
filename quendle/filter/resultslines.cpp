/*
 * Appends the HTML for the lines of one result to a UTF-8 page. The links carry a line's position
 * in the vector, so they hold only while the lines keep their order.
 */
#include "quendle/filter/resultslines.h"

#include "quendle/filter/multisearch.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

namespace {
std::string Esc(const std::wstring& text) { return zToUTF8(zEscapeHTMLChars(text)); }
}  // namespace

void zcResultsHTMLGenerator::GenerateLines(std::string& page, int resultIndex, const std::vector<zsLineInfo>& lines) {
  if (lines.empty()) return;
  const std::string result = std::to_string(resultIndex);
  page += "<div style=\"margin-top:0.3em\">";
  for (size_t j = 0; j < lines.size(); ++j) {
    const zsLineInfo& line = lines[j];
    page += "<div>";
    if (!line.sLanguage.empty()) page += "<span style=\"color:#808080;font-size:0.8em\">" + Esc(line.sLanguage) + "</span> ";
    page += "<a href=\"zedra://TEXT_COMMAND_MENU/" + result + "/" + std::to_string(j) + "\">";
    const int size = static_cast<int>(line.sText.size());
    // Position and length count characters of the unescaped text, so it is cut first and each
    // piece escaped afterwards. A range that does not fit, such as position 3 and length 4 in 6
    // characters, leaves the line without bold.
    if (line.nPos >= 0 && line.nLen > 0 && line.nPos + line.nLen <= size) {
      page += Esc(line.sText.substr(0, line.nPos)) + "<b>" + Esc(line.sText.substr(line.nPos, line.nLen)) + "</b>" +
              Esc(line.sText.substr(line.nPos + line.nLen));
    } else {
      page += Esc(line.sText);
    }
    page += "</a></div>";
  }
  page += "<div><a href=\"zedra://MULTIDOC_CREATE_ENTRY_ALL_LINES/" + result +
          "\" title=\"Create a new entry from all lines of this result\">+ New entry from these lines</a></div>";
  page += "</div>";
}

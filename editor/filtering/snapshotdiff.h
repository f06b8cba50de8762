#pragma once
// An entry compared with its snapshot: both turned into plain text with line ends made "\n",
// then shown side by side in the difference page (its viewer loaded from the library data's
// "Mergely" folder) or merely compared.
#include <string>

/// The plain text of a rendering (UTF-8 HTML) with "\r\n" and "\r" made "\n".
std::wstring zSnapshotPlainText(const std::string& utf8Html);
/// Removes ".", ",", ":", ";" and U+2248, then makes double blanks single (one pass).
void zStripDiffPunctuation(std::wstring& text);
/// True when the two renderings' plain texts differ (exact comparison), punctuation stripped from
/// both first when `stripPunctuation`.
bool zSnapshotTextsDiffer(const std::string& snapshotHtml, const std::string& currentHtml,
                          bool stripPunctuation = false);

/// The viewer folder: the library data's "Mergely", else "../LibraryData/Mergely" beside the
/// program when only that exists.
std::wstring zGetDiffViewerFolder();

struct zsDiffPage
{
    std::string sPage;    ///< UTF-8
    bool bIdentical = false;
};
/// The difference page of a snapshot (left) and the current rendering (right), with punctuation
/// stripped when `stripPunctuation`. The two texts travel into the page's script as JSON strings
/// with "<", ">", "&", U+2028 and U+2029 escaped, so no text can end the script or the string.
zsDiffPage zBuildDiffPage(const std::string& snapshotHtml, const std::string& currentHtml, bool stripPunctuation,
                          const std::wstring& viewerFolder);
/// A text as a JSON string literal safe inside an HTML script element.
std::string zJSONStringForScript(const std::wstring& text);

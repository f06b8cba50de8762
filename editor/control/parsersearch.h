#pragma once
// The parser-rule search of the "controller" interface: rules from the script prompt, from a
// rules file chosen in the file dialog, or from a file of the user's rules folder named by the
// call (a bare file name, never a path), loaded into the core's parser filters. The analyzer of
// the last search stays for the process; every loaded rules text is appended to the rules log.
#include <functional>
#include <memory>
#include <string>

class zcDocument;
class zcFilterParser;
class zcNode;
class zcParserRulesLoader;

/// Asks for a rules file ("*.txt"); true with the path when one was chosen.
using zRulesFileChooser = std::function<bool(std::wstring& path)>;
void zSetRulesFileChooser(zRulesFileChooser chooser);

/// The folder whose rules files a call may name: "ParserRules" in the application documents folder.
std::wstring zGetParserRulesFolder();

/// Runs the search. `mode` is "FindAllOfTypeFailingToMatch", "FindAllMatchingOfType" or another
/// text (all matches); `option` is "UseDialog", "NoFilterAnalyzerOnly", a rules file name of the
/// rules folder, or empty (the file dialog). Returns the prepared filter (null when the rules
/// were not loaded or prepared, or only the analyzer was asked for); errors are shown as visible
/// warnings.
std::unique_ptr<zcFilterParser> zRunParserRuleSearch(const std::wstring& mode, zcDocument* doc, zcNode* node,
                                                     const std::wstring& option);
/// Reloads the analyzer's rules from the remembered file; false when there is none or loading failed.
bool zReloadParserAnalyzerRules(zcDocument* doc);
/// The analyzer of the last search, or null.
zcFilterParser* zGetParserAnalyzer();
/// Deletes the analyzer (a closing section window: its rules may name the document's elements).
void zReleaseParserAnalyzer();
/// Appends the loader's rule lines to "zdFilterScriptLog.txt" in the application documents folder.
void zSaveRuleLog(const zcParserRulesLoader& loader);

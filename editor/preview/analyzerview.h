#pragma once
// The parser analyzer's view under the selected entry in the preview: for each place of the entry
// the analyzer's rules match, the matches of the parse from "root" (rule, node, the matched part
// of a text), and the analyzer's actions, those whose pattern named a match marked. A debugging
// aid of the rules' author; read-only, every text escaped.
#include <string>

class zcEntry;
class zcFilterParser;

/// The view's HTML for `entry` under `analyzer`; empty when either is null.
std::string zParserAnalyzerViewHTML(zcFilterParser* analyzer, zcEntry* entry);

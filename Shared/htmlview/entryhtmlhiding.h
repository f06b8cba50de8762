#pragma once
// Entry HTML for pages that leave parts of an entry out (the server's search results).
#include <string>
#include <vector>

class zcEntry;
class zcNodeCondition;
struct zsFormatSettings;
struct zsHighlight;

/// Entry2HTML (all content shown, no selection links, no change mark, the user's exporter and the
/// document's styles) leaving out every node `hidden` matches with everything inside it; with a
/// null `hidden` the same as Entry2HTML.
void Entry2HTMLHiding(std::string& out, zcEntry* entry, const zsFormatSettings& settings,
                      std::vector<zsHighlight>* highlights, zcNodeCondition* hidden);

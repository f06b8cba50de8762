#pragma once
// The field distribution command: the report built over every loaded entry, shown in the popup,
// and the one save of the whole page. GUI thread.
#include <string>

class wxWindow;
class zcDocument;

/// Asks for every entry first (nothing when the load is refused), builds the report under a
/// progress dialog with Cancel (nothing after Cancel), shows it in the popup "Stats: Field
/// distribution", then offers once to save the complete page ("StatsFieldDistribution.html"):
/// the file is written aside and renamed, and a failed write is reported and leaves no file.
/// No save is offered while the stress tests run or without user interaction.
void zStatsShowFieldDistribution(wxWindow* parent, zcDocument* doc);

#pragma once
// The stress tester's random export options: the 18 switches of an export options record drawn
// at random, each with the log line that names it, so that a run's export can be replayed.
#include <string>
#include <vector>

class zcStressRandom;
struct SExportOptions;

/// Draws, in this order, bNoIdExport, bUseFilter, bIncludeIncomplete, bNotes, bTimestamps,
/// bUsernames, bHyperlink, bIncompleteMarker, bFrequency, bExpandTildes, bEntities, bNoTransforms,
/// bShowAll, bUnderlineLinks, bClickToSelect, bPerAttributeClickToSelect, bShowFileNameForSounds
/// and bIncludeTextNodes, each on with a chance of one in two; every other field keeps its value.
/// Returns one line per switch, "<name>:Y" or "<name>:N".
std::vector<std::string> zStressRandomizeExportOptions(SExportOptions& options, zcStressRandom& random);

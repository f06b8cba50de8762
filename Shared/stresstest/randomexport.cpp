/*
 * Draws the switches of an export options record from a table that pairs each name with its
 * member, so the field set and the line logged come from the same row.
 */
#include "Shared/stresstest/randomexport.h"

#include "Shared/stresstest/stressrandom.h"
#include "quendle/io/exportoptions.h"

std::vector<std::string> zStressRandomizeExportOptions(SExportOptions& options, zcStressRandom& random)
{
    // Row order is draw order: adding, removing or moving a row changes what a given seed yields
    // for the rows after it and for later draws from the same generator.
    static const std::pair<const char*, bool SExportOptions::*> kSwitches[] = {
        {"bNoIdExport", &SExportOptions::bNoIdExport},
        {"bUseFilter", &SExportOptions::bUseFilter},
        {"bIncludeIncomplete", &SExportOptions::bIncludeIncomplete},
        {"bNotes", &SExportOptions::bNotes},
        {"bTimestamps", &SExportOptions::bTimestamps},
        {"bUsernames", &SExportOptions::bUsernames},
        {"bHyperlink", &SExportOptions::bHyperlink},
        {"bIncompleteMarker", &SExportOptions::bIncompleteMarker},
        {"bFrequency", &SExportOptions::bFrequency},
        {"bExpandTildes", &SExportOptions::bExpandTildes},
        {"bEntities", &SExportOptions::bEntities},
        {"bNoTransforms", &SExportOptions::bNoTransforms},
        {"bShowAll", &SExportOptions::bShowAll},
        {"bUnderlineLinks", &SExportOptions::bUnderlineLinks},
        {"bClickToSelect", &SExportOptions::bClickToSelect},
        {"bPerAttributeClickToSelect", &SExportOptions::bPerAttributeClickToSelect},
        {"bShowFileNameForSounds", &SExportOptions::bShowFileNameForSounds},
        {"bIncludeTextNodes", &SExportOptions::bIncludeTextNodes},
    };
    std::vector<std::string> lines;
    for (const auto& [name, member] : kSwitches) {
        // Each row takes exactly one draw whatever the outcome. Below(100) gives 0 to 99, so 49
        // turns bNotes on ("bNotes:Y") and 50 turns it off ("bNotes:N").
        options.*member = random.Below(100) < 50;
        lines.push_back(std::string(name) + (options.*member ? ":Y" : ":N"));
    }
    return lines;
}

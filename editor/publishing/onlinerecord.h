#pragma once
// Filling the online-publishing record: from the per-machine settings (when the export command
// creates it and again when the export dialog is confirmed, so edits made on the options page
// count), and the search-index field choice from the options page's field list.
#include <vector>

#include "editor/publishing/onlineoptions.h"

class zcAttribute;
class zcDocument;
class zcElement;
class zcProperties;
struct zsFieldListItem;

/// The record from the per-machine settings ("/Exporters/OnlinePublishing" and its groups), each
/// unset key as the settings' default. The index texts: Prefixes, Suffixes (default "!" and "?")
/// and HeadwordRegexSplitters split into lines (zGetLines, the lists replaced); Replacements
/// replaced by the "key,value" lines that give exactly two fields (a later key wins). Left as
/// they are: the password (never read from the settings), the two ID queries and the image folder
/// (the document's profile gives those), the field choice and the client markers' absence.
void zOnlineRecordFromSettings(const zcProperties& settings, SOnlineExportOptions& record);

/// Whether the options page starts with the attribute unticked: integers, automatic numbers,
/// sound, image and video files, users and dates of creation and change, "xml:lang", and the
/// notes fields of any section of the document.
bool zOnlineUntickedByDefault(zcDocument* doc, const zcElement* element, const zcAttribute* attribute);

/// The record's field choice from the field list's rows: the attributes of unticked rows become
/// ExcludedAttributes, every other attribute of the structure becomes IncludedFields (element ID,
/// attribute ID) in structure order; one log line per attribute.
void zOnlineFieldChoice(zcDocument* doc, const std::vector<zsFieldListItem>& rows, SOnlineExportOptions& record);

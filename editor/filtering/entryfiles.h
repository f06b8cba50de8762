#pragma once
// The files the entry list's batch actions write and read back: tag sets (one entry ID a line)
// and snapshot lines (entry ID, TAB, the entry's HTML), and the HTML made inert before a loaded
// snapshot is kept. Text only: nothing here touches a document.
#include <set>
#include <string>

#include "quendle/model/modeldefs.h"

/// The IDs of a tag-set text: per line, leading blanks dropped, the text before the first TAB,
/// when it reads as a non-zero ID.
std::set<moID> zParseTagset(const std::wstring& text);
/// The same read from a file; false when it cannot be read.
bool zReadTagsetFile(const std::wstring& path, std::set<moID>& ids);

/// One line of a snapshot file: the entry ID, a TAB, the entry's HTML. False for an empty line,
/// a missing TAB or an ID that does not read as a non-zero ID.
bool zParseSnapshotLine(const std::wstring& line, moID& id, std::wstring& html);
/// The HTML with nothing active left: script, style and frame elements go with their content;
/// comments, declarations and tags of elements other than those entries are rendered with go
/// (their text stays); event and style attributes and links or sources with a "javascript:",
/// "vbscript:", "data:" or "zedra:" address are removed; every kept tag is written again with its
/// attribute values quoted and escaped, and a "<" or ">" outside a tag becomes a reference.
std::wstring zMakeHTMLInert(const std::wstring& html);

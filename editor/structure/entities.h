#pragma once
// The document's entities (named texts that output expands) as the Entities tab changes them,
// and the entity file: reading its declaration lines and writing all entities as one.
//
// Every change refuses, doing nothing, while zMayEditStructure is false (no structure right, or
// the reader's closed edit gate); it is made under the document's write lock, held for the change
// alone, and announced with zDTDStructureHasChanged.
//
// Entity file as written: UTF-8; the line <?xml version="1.0" encoding="UTF-8"?>, then one line
// <!ENTITY name "value"> per entity whose name is an XML name, the value escaped for XML and "%"
// written as "&#x25;", so that the file serves as an external subset. As read: only lines holding
// <!ENTITY, blanks, a name without blanks, blanks, a non-empty double-quoted value without double
// quotes and ">" right after the closing quote.
#include <string>
#include <vector>

class zcDocument;
class zcDTD;
class zcEntity;

/// The first of "-", "-2", "-3", ... that no entity of the definition has.
std::wstring zFreeEntityName(const zcDTD* dtd);

/// The name and value of a declaration line; false for any other line (or an empty name).
bool zParseEntityLine(const std::wstring& line, std::wstring& name, std::wstring& value);
/// A value as read from a file: character references ("&#37;", "&#x25;") become their characters
/// and references to entities of the definition their values (zExpandEntities), in one pass; the
/// five predefined XML entities (amp, lt, gt, quot, apos) are known even where the definition
/// lacks them.
std::wstring zExpandEntityValue(const zcDTD* dtd, const std::wstring& value);

/// Adds an entity with a free name (zFreeEntityName) and an empty value. Its index, or -1 when refused.
int zDTDAddEntity(zcDocument* doc);
/// Sets the name or the value of the entity at `index` (Evt_EntityChanged, `sender`, the entity).
/// A name that is not an XML name is refused (false, nothing changes): no declaration could carry it.
bool zDTDSetEntityName(zcDocument* doc, int index, const std::wstring& name, void* sender);
bool zDTDSetEntityValue(zcDocument* doc, int index, const std::wstring& value, void* sender);
/// Removes the entity at `index` (Evt_EntityRemoved before it goes).
bool zDTDRemoveEntity(zcDocument* doc, int index);

struct zsEntityFileResult
{
    bool bAllowed = true;  ///< false: the document may not be changed (nothing was read)
    bool bOpened = false;  ///< the file could be read or written
    int nDeclarations = 0; ///< declaration lines read, or entities written
    std::vector<std::wstring> aSkipped;  ///< names not written: not XML names
};

/// Reads the declarations of an entity file into the definition, each value expanded with the
/// entities known by then (earlier lines included); names already defined keep their values.
zsEntityFileResult zLoadEntityFile(zcDocument* doc, const std::wstring& path);
/// The entity file's text (UTF-8); `skipped` receives the names that are not XML names. The five
/// predefined names (amp, lt, gt, quot, apos) are left out without a word.
std::string zEntityFileText(const zcDTD* dtd, std::vector<std::wstring>& skipped);
/// Writes the entity file through a temporary file renamed into place.
zsEntityFileResult zSaveEntityFile(const zcDTD* dtd, const std::wstring& path);

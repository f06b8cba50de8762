/*
 * Holds the settings of a CSV import, lists the field names a structure offers, and reads and
 * writes the file of default field names. The constructor registers the advanced properties with
 * their default texts. ReadRescueProperties must run before the four flags are used, because a
 * change in Properties does not reach them by itself, while the row-number settings are looked up
 * at each call. CSVBuildFieldsList walks the structure depth first from the entry element. The
 * defaults file is looked for in the user's folder before the program folder, but the path for
 * writing is built from the user's folder alone.
 */
#include "editor/formats/csvsettings.h"

#include <algorithm>
#include <cstdio>

#include "Shared/options/appoptions.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

const wchar_t* const CSV_ENTRY_ID_FIELD = L"{Entry ID}";
const wchar_t* const CSVPROP_ROW_NUMBER_COLUMN = L"TreatRowNumberAsExtraFirstColumn";
const wchar_t* const CSVPROP_ROW_NUMBER_OFFSET = L"RowNumberAsExtraFirstColumnOffset";
const wchar_t* const CSVPROP_RESCUE = L"RescueDiscardedValues";
const wchar_t* const CSVPROP_RESCUE_INTO_ATTRIBUTES = L"RescueIntoAttributes";
const wchar_t* const CSVPROP_OVERFLOW_LIST_ITEMS = L"OverflowUnknownListItems";
const wchar_t* const CSVPROP_HEADER_FIELD_NAMES = L"UseFirstRowForAutoFieldNames";
const wchar_t* const CSV_DEFAULTS_FILE = L"ImportCSVDefaults.txt";

namespace {
constexpr int kYesNo = 0;
constexpr int kInteger = 1;
constexpr moID kEntryElement = 4;
constexpr int kCrossRefClass = 6;
}  // namespace

CSVImportSettings::CSVImportSettings()
{
    // Each default is repeated as the fallback in the Properties.Get call that reads the key, and
    // for the four rescue and list options once more as the member's initial value in the header.
    // Change them together, or the result depends on whether the key was found or the flags were
    // read yet.
    Properties.AddProperty(kYesNo, L"", CSVPROP_ROW_NUMBER_COLUMN, L"OFF",
                           L"[Optional][Advanced] Treat line/row number as special extra first column (so e.g. in "
                           L"zdTerm one could use the line number as an entry import ID, if one e.g. wanted to match "
                           L"that line number on future imports). OFF by default.",
                           0);
    Properties.AddProperty(kInteger, L"", CSVPROP_ROW_NUMBER_OFFSET, L"0",
                           L"[Optional][Advanced] If treat line/row number as special extra first column, add this "
                           L"optional offset as a 'base offset' to the line number. Must be used in conjunction with "
                           L"TreatRowNumberAsExtraFirstColumn. 0 by default.",
                           0);
    Properties.AddProperty(kYesNo, L"", CSVPROP_RESCUE, L"ON",
                           L"[Optional] Rescue discarded values after the final mapped column by creating a special "
                           L"CSVValue element. ON by default.",
                           0);
    Properties.AddProperty(kYesNo, L"", CSVPROP_RESCUE_INTO_ATTRIBUTES, L"ON",
                           L"If ON, rescue discarded values from unassigned columns into attributes on current element "
                           L"instead of new child elements. ON by default.",
                           0);
    Properties.AddProperty(kYesNo, L"", CSVPROP_OVERFLOW_LIST_ITEMS, L"ON",
                           L"[Optional] For list attributes, if the value is not already in the list, place it in "
                           L"special CSVValue element instead of the selected list attribute, to prevent populating a "
                           L"selection list with 'bad' values. ON by default.",
                           0);
    Properties.AddProperty(kYesNo, L"", CSVPROP_HEADER_FIELD_NAMES, L"ON",
                           L"If ON, and if treating first row as header row, and rescuing discarded values from "
                           L"unassigned columns, then try use first row values as automatic field names. ON by default.",
                           0);
}

void CSVImportSettings::ReadRescueProperties()
{
    // The flags are plain copies: a property edited after this call has no effect on them until
    // the call is repeated.
    bRescueDiscardedValues = Properties.GetBool(L"", CSVPROP_RESCUE, true);
    bRescueIntoAttributes = Properties.GetBool(L"", CSVPROP_RESCUE_INTO_ATTRIBUTES, true);
    bUseFirstRowForAutoFieldNames = Properties.GetBool(L"", CSVPROP_HEADER_FIELD_NAMES, true);
    bOverflowUnknownListItems = Properties.GetBool(L"", CSVPROP_OVERFLOW_LIST_ITEMS, true);
}

bool CSVImportSettings::RowNumberIsFirstColumn() const
{
    return Properties.GetBool(L"", CSVPROP_ROW_NUMBER_COLUMN, false);
}

int CSVImportSettings::RowNumberOffset() const
{
    return Properties.GetInt(L"", CSVPROP_ROW_NUMBER_OFFSET, 0);
}

std::wstring CSVFieldDisplayText(const CSVFieldSpec& field)
{
    // The suffix is for display and is no part of the field name, so this text must not be stored
    // back as sName. Zero and negative settings show the bare name.
    return field.nAlwaysCreateChildren > 0 ? field.sName + L" [Always create children: On]" : field.sName;
}

namespace {

// Depth-first walk that fills the caller's list. `path` holds the elements from the entry element
// down to the current one and serves both to build names and to stop cycles. A false result from
// Add or Walk means the list is full, and every level passes it up at once.
struct FieldWalk
{
    std::vector<std::wstring>& names;
    size_t maxNames;
    bool capped = false;
    std::vector<zcElement*> path;

    bool Add(const std::wstring& name)
    {
        // A name already listed counts as success, since Walk offers the cross-reference elements
        // of a path again at every deeper element.
        if (std::find(names.begin(), names.end(), name) != names.end())
            return true;
        // The flag is set by the first new name that does not fit: with maxNames 5000, a structure
        // of exactly 5000 names is not capped, the 5001st name sets it.
        if (names.size() >= maxNames) {
            capped = true;
            return false;
        }
        names.push_back(name);
        return true;
    }

    bool Walk(zcElement* elem)
    {
        path.push_back(elem);
        std::wstring prefix;
        // Rebuilds the prefix from the whole path. For Entry, Sense and a class 6 element Ref, it
        // adds "Entry::Sense::Ref" and ends with the prefix "Entry::Sense::Ref::", to which the
        // attribute names below are joined. A cross-reference element is thus listed before its
        // own attributes.
        for (zcElement* e : path) {
            if (e->GetClass() == kCrossRefClass && !Add(prefix + e->GetName()))
                return false;
            prefix += e->GetName();
            prefix += L"::";
        }
        for (unsigned i = 0; i < elem->GetNumAttributes(); ++i)
            if (zcAttribute* a = elem->GetAttribute(i); a && !Add(prefix + a->GetName()))
                return false;
        for (unsigned i = 0; i < elem->GetNumChildren(); ++i) {
            zcElement* child = elem->GetChildElement(i);
            // Only elements on the current path are skipped, so the recursion ends when A contains
            // B and B contains A. An element reached through two different parents is walked twice
            // and gets a name for each path.
            if (child && std::find(path.begin(), path.end(), child) == path.end() && !Walk(child))
                return false;
        }
        // Reached only when the element was walked in full. After a false return the path stays as
        // it was, which does no harm because the whole walk ends.
        path.pop_back();
        return true;
    }
};

}  // namespace

std::vector<std::wstring> CSVBuildFieldsList(zcDTD* dtd, size_t maxNames, bool* capped)
{
    std::vector<std::wstring> names;
    zcElement* entry = dtd ? dtd->GetElementByID(kEntryElement) : nullptr;
    if (!entry)
        return names;
    FieldWalk walk{names, maxNames};
    walk.Walk(entry);
    if (walk.capped)
        moLog("CSVBuildFieldsList: stopped at %d field names", (int)maxNames);
    if (capped)
        *capped = walk.capped;
    return names;
}

std::wstring CSVConvertSeparator(const std::wstring& typed)
{
    std::wstring out;
    out.reserve(typed.size());
    // One pass from left to right, with each pair consumed whole: two typed backslashes followed
    // by "t" give one backslash and a "t", not a tab. A backslash at the end or before another
    // character is kept as typed.
    for (size_t i = 0; i < typed.size(); ++i) {
        if (typed[i] == L'\\' && i + 1 < typed.size() && typed[i + 1] == L't') {
            out += L'\t';
            ++i;
        } else if (typed[i] == L'\\' && i + 1 < typed.size() && typed[i + 1] == L'\\') {
            out += L'\\';
            ++i;
        } else {
            out += typed[i];
        }
    }
    return out;
}

std::wstring CSVDefaultsUserPath()
{
    const std::wstring docs = zGetUserDocumentsFolder();
    // Without this check the combined path would lack its documents folder and be a relative one.
    if (docs.empty())
        return std::wstring();
    return zPathCombine(zPathCombine(docs, zApp()->GetAppName()), CSV_DEFAULTS_FILE);
}

std::wstring CSVDefaultsReadPath()
{
    const std::wstring user = CSVDefaultsUserPath();
    if (!user.empty() && zFileExists(user))
        return user;
    const std::wstring program = zPathCombine(g_sAppPath, CSV_DEFAULTS_FILE);
    if (!g_sAppPath.empty() && zFileExists(program))
        return program;
    return std::wstring();
}

std::vector<std::wstring> CSVReadDefaultsFile(const std::wstring& path)
{
    std::vector<std::wstring> lines;
    int bom = 0;
    zTEXT_HANDLE file = path.empty() ? nullptr : zOpenTextFile(path, bom, g_nEncoding);
    if (!file)
        return lines;
    zcTextFileLineReader reader(file, bom, g_nEncoding);
    // Blank lines are dropped, so a name's place in the result counts non-empty lines only. The
    // limit is on the names kept.
    std::wstring line;
    // A defaults file holds field names, one a line; a few thousand is far more than any field list.
    while (reader.ReadLineIntoStr(line) && lines.size() < 10000)
        if (!line.empty())
            lines.push_back(line);
    zCloseTextFile(file);
    return lines;
}

bool CSVWriteDefaultsFile(const std::wstring& path, const std::vector<CSVFieldSpec>& fields)
{
    if (path.empty())
        return false;
    zEnsureFolderTreeExists(zFilenameGetPath(path));
    std::wstring text;
    // Only the names are written; a column's nAlwaysCreateChildren setting is not kept in the
    // file.
    for (const CSVFieldSpec& f : fields)
        text += f.sName + L"\n";
    return zWriteFileAtomic(path, zToUTF8(text));
}

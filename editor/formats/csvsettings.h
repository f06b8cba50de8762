#pragma once
// The settings of one CSV import (column or word-list mode, the field list, options and the six
// advanced properties), the field-name format the field list uses, the list of field names a
// structure offers, and the field-list defaults file "ImportCSVDefaults.txt".
//
// Field names start at the entry element (ID 4): "Entry::Sense::Def::text" names attribute "text"
// of element "Def" reached through "Sense"; an element of class 6 (cross-references) is named by
// its path alone. "{Entry ID}" (only meaningful as the first field) and the "nothing" field assign
// no value; neither does any name without "::".
#include <cstddef>
#include <string>
#include <vector>

#include "quendle/runtime/properties.h"

class zcDTD;

/// One column of the field list.
struct CSVFieldSpec
{
    std::wstring sName;
    /// > 0: this column always makes new child elements; 0: the import's general setting.
    int nAlwaysCreateChildren = 0;
};

extern const wchar_t* const CSV_ENTRY_ID_FIELD;  ///< "{Entry ID}"

/// Keys of the advanced properties (all under the empty path).
extern const wchar_t* const CSVPROP_ROW_NUMBER_COLUMN;  ///< "TreatRowNumberAsExtraFirstColumn"
extern const wchar_t* const CSVPROP_ROW_NUMBER_OFFSET;  ///< "RowNumberAsExtraFirstColumnOffset"
extern const wchar_t* const CSVPROP_RESCUE;             ///< "RescueDiscardedValues"
extern const wchar_t* const CSVPROP_RESCUE_INTO_ATTRIBUTES;
extern const wchar_t* const CSVPROP_OVERFLOW_LIST_ITEMS;
extern const wchar_t* const CSVPROP_HEADER_FIELD_NAMES;  ///< "UseFirstRowForAutoFieldNames"

/// The settings of one import. Copying copies the field list and the property set.
struct CSVImportSettings
{
    CSVImportSettings();

    bool bSkipEmptyValues = false;
    bool bLeaveMarkup = false;
    bool bColumnMode = false;
    std::wstring sNotes;
    bool bApplyToAll = false;
    bool bAlwaysCreateEntries = false;
    bool bAlwaysCreateChildren = false;
    bool bMarkIncomplete = true;
    /// Index i describes column i+1 of the file.
    std::vector<CSVFieldSpec> aFields;
    bool bFirstRowIsHeader = false;
    bool bRescueDiscardedValues = true;
    bool bRescueIntoAttributes = true;
    bool bUseFirstRowForAutoFieldNames = true;
    bool bOverflowUnknownListItems = true;
    /// The six advanced properties with their help texts; the dialog's properties panel edits them.
    zcProperties Properties;

    /// Copies the four rescue and list properties into their flags (the run does this at its start).
    void ReadRescueProperties();
    bool RowNumberIsFirstColumn() const;
    int RowNumberOffset() const;
};

/// How a field shows in the dialog's list: its name, with " [Always create children: On]" when its
/// per-column setting is on.
std::wstring CSVFieldDisplayText(const CSVFieldSpec& field);

/// The field names the structure offers, in walk order from the entry element: every attribute on
/// a path without repeated elements, and every cross-reference element on such a path, each name
/// once. The walk stops after `maxNames` names (then `capped` is set), so a cross-linked structure
/// cannot stall the dialog. Empty without an entry element.
std::vector<std::wstring> CSVBuildFieldsList(zcDTD* dtd, size_t maxNames = 5000, bool* capped = nullptr);

/// The separator text as typed, with "\t" made a tab and "\\" one backslash.
std::wstring CSVConvertSeparator(const std::wstring& typed);

// ---- defaults file ---------------------------------------------------------------------------
extern const wchar_t* const CSV_DEFAULTS_FILE;  ///< "ImportCSVDefaults.txt"

/// Where the defaults file is written: the folder named like the application in the user's
/// documents folder. Empty when the documents folder is unknown.
std::wstring CSVDefaultsUserPath();
/// The file read: the user's file when it exists, else the one in the program folder, else "".
std::wstring CSVDefaultsReadPath();
/// The non-empty lines of a defaults file (byte-order mark detected, else the default encoding).
std::vector<std::wstring> CSVReadDefaultsFile(const std::wstring& path);
/// Writes one field name per line in UTF-8 (folders made as needed); false when it cannot.
bool CSVWriteDefaultsFile(const std::wstring& path, const std::vector<CSVFieldSpec>& fields);

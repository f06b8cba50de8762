#pragma once
// The Lua tools of the Tools menu, window-free: one run of a user's script file, and a run of it
// once per entry that the entry lists show, with the entry and node globals set for each run.
#include <cstdio>
#include <functional>
#include <string>

class zcDocument;
class zcDictionary;
class zcProgress;
class zcEntry;
class zcLanguage;

/// What one or more runs of a script file gave.
struct zsLuaToolRun
{
    int nRuns = 0;        ///< runs started
    int nFailed = 0;      ///< runs that returned non-zero
    std::wstring sResult; ///< the last successful run's result text
    std::wstring sError;  ///< the first failed run's error text
};

/// Runs the script file once (function "main" when the chunk defines it).
zsLuaToolRun zLuaRunScriptFile(const std::wstring& path);

/// Whether the entry list of a section shows an entry; false for a section without a window.
using zLuaEntryShown = std::function<bool(zcLanguage* section, const zcEntry* entry)>;

/// Runs the script file once per entry that `shown` accepts, sections in order and entries in
/// entry order, with gCurrentEntry and gCurrentNode set to the entry; entries that cannot be
/// loaded are skipped. Both globals are null afterwards. Nothing runs for an empty path or a
/// null dictionary.
zsLuaToolRun zLuaRunScriptOverEntries(zcDictionary* dict, const zLuaEntryShown& shown, const std::wstring& path);

/// How often the stress tests' Lua test runs its script over the entries.
constexpr int kLuaTestRepeats = 10000;

/// The stress tests' Lua test script from the setting "/Tools/Lua" "TestScript": an absolute path
/// as it is, a relative one below `documentsFolder`, "Test.lua" there when the setting is empty.
std::wstring zLuaTestScriptPath(const std::wstring& setting, const std::wstring& documentsFolder);

/// Calls `once` (one run of the script over the entries) `repeats` times. Before each call, when
/// `progress` (may be null) asks for an update, it is shown "<n>/<repeats>" at position n-1; a
/// cancel stops the repeats. The runs and failures of all calls added up, the result text of the
/// last call with a successful run and the first error.
zsLuaToolRun zLuaRepeatRuns(int repeats, zcProgress* progress, const std::function<zsLuaToolRun()>& once);

/// What the tool tells the user after the runs: the result text when every run succeeded, the
/// error (and how many runs failed, for several) otherwise; empty when there is nothing to say.
std::wstring zLuaToolMessage(const zsLuaToolRun& run);

/// All the Lua code a document carries, as UTF-8 text in three parts, each item followed by
/// three line breaks: every non-empty style modifier ("-- StylesName: <set>", "-- Owner:
/// <element>[::<attribute>]", the code), every Lua-script attribute type ("-- Owner:
/// <element>::<attribute>", "-- DefType: <default type>", its fixed default or nothing), and the
/// document's non-empty "Lua" properties OnDocumentOpen, OnDocumentClose, OnMergeImport,
/// OnReverse, ExpandTilde ("-- Path: Lua Name: <key>", an empty line, the value). Empty for a
/// document without Lua code or a null document.
std::string zLuaStatisticsText(zcDocument* doc);
/// Writes zLuaStatisticsText to an open file; false when the write failed.
bool zExportLuaStatistics_Text(zcDocument* doc, FILE* file);

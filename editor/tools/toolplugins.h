#pragma once
// The table of the editor's built-in tools: each row is a Tools-menu entry (caption, second text,
// function) or a group of entries another subsystem registers at that place, each under a
// condition, with an optional menu icon. The window side holds the table itself.
#include <string>
#include <vector>

#include "quendle/io/pluginregistry.h"

/// When a row is registered.
enum class zeToolCondition
{
    Always,
    StressTests,             ///< the stress-test system was enabled at start-up
    Experimental,            ///< option "/App" "Experimental"
    Developer,               ///< option "/App" "DeveloperTools"
    DeveloperOrSourceTree,   ///< "DeveloperTools", or the program runs from its source tree
    SourceTreeOrStressTests, ///< the source tree, or the stress-test system is enabled
};

/// What the conditions are decided on, read once when the table registers.
struct zsToolConditions
{
    bool bStressTests = false;
    bool bExperimental = false;
    bool bDeveloper = false;
    bool bSourceTree = false;
};

bool zToolConditionHolds(zeToolCondition condition, const zsToolConditions& state);

/// The live state: the stress-test flag as given, the two options from the options store
/// (default false), and whether the program runs from its source tree.
zsToolConditions zCurrentToolConditions(bool stressTestsEnabled);

/// One row of the table: an entry (`proc` set) or a group (`fnGroup` set, which registers its
/// own entries when called).
struct zsToolRow
{
    const wchar_t* sCaption = L"";
    const wchar_t* sSecondText = L"";
    TOOLPLUGIN_PROC proc = nullptr;
    void (*fnGroup)() = nullptr;
    zeToolCondition eCondition = zeToolCondition::Always;
    /// Icon path below the data folder ("" none); joined as "<data>/<icon>" unless bCombineIcon,
    /// which joins with the path combiner.
    const wchar_t* sIcon = L"";
    bool bCombineIcon = false;
    /// When set, the caption is this catalogue key's text in the interface language at
    /// registration (sCaption unused).
    const char* sCaptionKey = nullptr;
};

/// Registers the rows whose condition holds, in order, through zRegisterToolPlugin, and stores
/// each such row's icon (below `dataPath`) under its function in the tools' icon map. Returns the
/// GUIDs of the entries registered (groups keep their own).
std::vector<zGUID> zRegisterToolRows(const std::vector<zsToolRow>& rows, const zsToolConditions& state,
                                     const std::wstring& dataPath);

/// The user's ODBC data-source file named in the output of unixODBC's "odbcinst -j" (its
/// "USER DATA SOURCES" line); `home`/.odbc.ini when the output names none; "" when neither is
/// known.
std::wstring zUserODBCFileFromOdbcinst(const std::string& odbcinstOutput, const std::wstring& home);

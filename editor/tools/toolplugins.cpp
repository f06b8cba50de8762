/*
 * Decides which tool rows apply and registers them in table order with their icons. The conditions
 * are read into one snapshot that is passed in, so all rows are judged on the same state. A
 * separate text parser finds the user's ODBC file in captured output and runs no program itself.
 */
#include "editor/tools/toolplugins.h"

#include "quendle/loc/locengine.h"

#include <sstream>

#include "Shared/folders/appfolders.h"
#include "Shared/options/options.h"
#include "Shared/plugins/plugins.h"
#include "editor/shell/toolsmenu.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

bool zToolConditionHolds(zeToolCondition condition, const zsToolConditions& s)
{
    switch (condition)
    {
    case zeToolCondition::Always: return true;
    case zeToolCondition::StressTests: return s.bStressTests;
    case zeToolCondition::Experimental: return s.bExperimental;
    case zeToolCondition::Developer: return s.bDeveloper;
    case zeToolCondition::DeveloperOrSourceTree: return s.bDeveloper || s.bSourceTree;
    case zeToolCondition::SourceTreeOrStressTests: return s.bSourceTree || s.bStressTests;
    }
    // Reached only for a value outside the enumerators; such a row is not registered.
    return false;
}

zsToolConditions zCurrentToolConditions(bool stressTestsEnabled)
{
    zsToolConditions s;
    s.bStressTests = stressTestsEnabled;
    // Without an options store both option flags keep their default, false, and the rows that
    // depend on them alone stay out.
    if (zcOptions* options = zGetOptions())
    {
        s.bExperimental = options->GetBool(L"/App", L"Experimental", false);
        s.bDeveloper = options->GetBool(L"/App", L"DeveloperTools", false);
    }
    s.bSourceTree = zIsRunningFromSourceTree();
    return s;
}

std::vector<zGUID> zRegisterToolRows(const std::vector<zsToolRow>& rows, const zsToolConditions& state,
                                     const std::wstring& dataPath)
{
    std::vector<zGUID> guids;
    for (const zsToolRow& row : rows)
    {
        if (!zToolConditionHolds(row.eCondition, state))
            continue;
        // A group wins over an entry: when `fnGroup` is set, the row's function, caption and icon
        // are ignored. The group's entries are missing from the returned GUIDs, so whoever
        // unregisters must remove them separately.
        if (row.fnGroup)
        {
            row.fnGroup();
            continue;
        }
        const std::wstring caption = row.sCaptionKey ? g_LocEngine.FindTranslation(row.sCaptionKey) : row.sCaption;
        // A null GUID is left out, so the result can be shorter than the number of rows that
        // passed and its positions do not match the table's.
        if (const zGUID id = zRegisterToolPlugin(row.proc, caption.c_str(), row.sSecondText); !id.IsNull())
            guids.push_back(id);
        // The icon is stored by function, whatever GUID came back. Plain joining turns "/d" and
        // "Images/JSON.png" into "/d/Images/JSON.png".
        if (row.proc && row.sIcon && *row.sIcon)
            zSetToolIcon(row.proc, row.bCombineIcon ? zPathCombineW(dataPath, row.sIcon)
                                                    : dataPath + L"/" + row.sIcon);
    }
    return guids;
}

std::wstring zUserODBCFileFromOdbcinst(const std::string& output, const std::wstring& home)
{
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
    {
        // rfind with position 0 tests only the start of the line. The first line that matches
        // decides; later ones are not read.
        if (line.rfind("USER DATA SOURCES", 0) != 0)
            continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            break;
        // Trims by moving two bounds inwards: "USER DATA SOURCES..: /h/.odbc.ini\r" leaves
        // "/h/.odbc.ini". Blanks inside the path are kept. If nothing remains, the home fallback
        // below is used.
        size_t a = colon + 1, b = line.size();
        while (a < b && (line[a] == ' ' || line[a] == '\t'))
            ++a;
        while (b > a && (line[b - 1] == ' ' || line[b - 1] == '\t' || line[b - 1] == '\r'))
            --b;
        if (b > a)
            return zFromUTF8(line.substr(a, b - a));
        break;
    }
    return home.empty() ? std::wstring() : home + L"/.odbc.ini";
}

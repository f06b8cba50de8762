/*
 * Holds the table of built-in tools and ties its registration to its removal. Registering walks
 * the table once and keeps the GUIDs of the direct entries; unregistering uses them to take those
 * entries out again, while the two groups are removed by their own functions. A flag makes
 * repeated calls of either function harmless. The callbacks defined here start zdCorpus, open
 * folders, adapt other commands to the table, or find, create and open the ODBC configuration
 * file.
 */
#include "editor/tools/toolplugins_ui.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Shared/corpuslaunch/corpuslaunch.h"
#include "Shared/extensions/extensions.h"
#include "Shared/folders/appfolders.h"
#include "Shared/messages/messagebox.h"
#include "Shared/plugins/plugins.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/formats/xpressiveimporter_ui.h"
#include "editor/control/namedinterfaces.h"
#include "editor/server/serverstart_ui.h"
#include "editor/shell/extensioncommands_ui.h"
#include "editor/shell/stresstesthook.h"
#include "editor/tools/cachereset_ui.h"
#include "editor/tools/clientconversions_ui.h"
#include "editor/tools/devaids_ui.h"
#include "editor/tools/devtests_ui.h"
#include "editor/tools/fieldtools_ui.h"
#include "editor/tools/glyphcheck_ui.h"
#include "editor/tools/luatools_ui.h"
#include "editor/tools/medialinks_ui.h"
#include "editor/tools/sectioneditor_ui.h"
#include "editor/tools/smartstyles_ui.h"
#include "editor/tools/nodesort_ui.h"
#include "editor/tools/jsontools_ui.h"
#include "editor/tools/stylefiles_ui.h"
#include "editor/tools/textrepair_ui.h"
#include "editor/tools/toolbox_ui.h"
#include "editor/tools/xrefresolver_ui.h"
#include "platform/shellopen.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/utf.h"

namespace
{

// GUIDs of the direct entries in registration order; entries made by the group rows are not among
// them.
std::vector<zGUID> g_aTableGUIDs;
// True from the start of registration until unregistration begins; both functions return early on
// it.
bool g_bRegistered = false;

void zToolLaunch_zdCorpus()
{
    moLog("zToolLaunch_zdCorpus");
    zLaunch_zdCorpus();
}

void zToolLaunch_zdCorpusLinked()
{
    moLog("zToolLaunch_zdCorpusLinked");
    // The target is named by strings, so renaming the interface or its method is not caught when
    // compiling.
    zcInterfaceRegistry::ICallMethodInNamedInterface0("Launch", "zdCorpusLinked");
}

// These wrappers give the table functions without parameters; the extension commands called with
// nullptr expect an argument that a menu row does not have.
void Tools_InstallExtensionsRow() { zInstallExtensionsCommand(nullptr); }
void Tools_GetExtensionsRow() { Tools_GetExtensions(); }
void Tools_ShowExtensionsRow() { zShowExtensionsCommand(nullptr); }

// unixODBC keeps the user's data sources in a text file; this is where the user configures them.
void zOpenODBCConfiguration()
{
    moLog("zOpenODBCConfiguration");
    std::string output;
    // If the pipe cannot be opened or odbcinst is not installed, `output` stays empty and the path
    // falls back to the home folder. The shell's own complaint goes to /dev/null.
    if (FILE* p = popen("odbcinst -j 2>/dev/null", "r"))
    {
        char buf[512];
        size_t n;
        // fread returns 0 at the end or on an error, which ends the loop. The length is passed to
        // append because `buf` has no terminating null.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            output.append(buf, n);
        // The exit status is not looked at; the text alone decides whether a path was found.
        pclose(p);
    }
    // getenv returns null when HOME is not set, which must not reach the conversion; an empty
    // string stands for "not known".
    const char* home = getenv("HOME");
    const std::wstring path = zUserODBCFileFromOdbcinst(output, home ? zFromUTF8(home) : std::wstring());
    // The POSIX calls below take the UTF-8 form, while the messages and zShellExecuteW use the
    // wide one.
    const std::string native = zToUTF8(path);
    if (native.empty())
    {
        zMessageBox("The ODBC configuration file could not be found: neither unixODBC nor the home folder "
                    "names it.",
                    "Open ODBC configuration file", wxOK | wxICON_WARNING);
        return;
    }
    // Created empty and private when missing: it may come to hold passwords.
    const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    // O_EXCL makes open fail on a file that already exists, so its content is never touched. A new
    // file needs only to exist, hence the immediate close. After a failure, access tells the two
    // cases apart: a file that is there is simply opened, a missing one means creation failed.
    if (fd >= 0)
        close(fd);
    else if (access(native.c_str(), F_OK) != 0)
    {
        zMessageBox(wxString::Format("The ODBC configuration file %s could not be created.", wxString(path)),
                    "Open ODBC configuration file", wxOK | wxICON_WARNING);
        return;
    }
    // A file created above stays in place when no program can be started for it.
    if (!zShellExecuteW(path))
        zMessageBox(wxString::Format("%s could not be opened: no program to open it could be started.",
                                     wxString(path)),
                    "Open ODBC configuration file", wxOK | wxICON_WARNING);
}

void zOpenDocumentsFolderRow() { zOpenDocumentsFolder(); }
void zOpenLogFolderRow() { zOpenLogFolder(); }

}  // namespace

// Each row lists caption, second text, function, group function and condition, then optionally
// icon, the path combiner flag and caption key. Omitted trailing fields take the defaults of
// zsToolRow, so a row with a caption key must also spell out the icon and flag before it. Row
// order is registration order. A new group row also needs its own removal call in
// zUnregisterBuiltInTools, since its entries return no GUIDs here.
const std::vector<zsToolRow>& zToolTable()
{
    using C = zeToolCondition;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid between calls.
    static const std::vector<zsToolRow> table = {
        {L"zdCorpus", L"", &zToolLaunch_zdCorpus, nullptr, C::Always, L"Images/Menu/zdCorpus.png"},
        {L"Launch zdCorpus (linked)", L"", &zToolLaunch_zdCorpusLinked, nullptr, C::Always,
         L"Images/Menu/zdCorpus.png"},
        {L"Install extensions/spellcheckers", L"", &Tools_InstallExtensionsRow, nullptr, C::Always,
         L"Images/Menu/Add.png", true},
        {L"Get extensions/spellcheckers", L"", &Tools_GetExtensionsRow, nullptr, C::Always},
        {L"Show installed extensions/spellcheckers", L"", &Tools_ShowExtensionsRow, nullptr, C::Always},
        {L"", L"-", &Tools_Lua, nullptr, C::Always, L"Images/Menu/Code.png", false, "MENU_LUA"},
        {L"", L"-", &Tools_LuaEntry, nullptr, C::Always, L"Images/Menu/Code.png", false, "MENU_LUAENTRY"},
        {L"Open ODBC configuration file", L"", &zOpenODBCConfiguration, nullptr, C::Always,
         L"Images/Menu/WindowsODBC.png"},
        {L"Copy entry as JSON (structured)", L"-", &Tool_CopyEntryAsJSON, nullptr, C::Always, L"Images/JSON.png"},
        {L"Import JSON [beta]", L"", &zImportJSON, nullptr, C::Always},
        {L"Import JSON BATCH each file into new section [beta]", L"", &zImportJSON_Batch, nullptr, C::Always},
        {L"Generate a report of before/after/between styling with Lua smart-styling accounted for. [beta]", L"-",
         &Tool_GenerateSmartStyleReport, nullptr, C::Always},
        {L"Auto-sort elements", L"-", &Tools_NodeSort, nullptr, C::Always, L"Images/Menu/SortAscending.png"},
        {L"[Advanced] Convert attribute to PCDATA [beta]", L"-", &zConvertAttributeToPCDATA, nullptr, C::Always},
        {L"Split field", L"-", &SplitField, nullptr, C::Always},
        {L"List missing character glyphs", L"-", &Tools_ListMissingFontGlyphs, nullptr, C::Always},
        {L"Auto-link sound/image/video files", L"-", &MapMediaFiles, nullptr, C::Always},
        {L"Copy field", L"-", &Tools_CopyField, nullptr, C::Always},
        // The stress tester's four entries.
        {L"", L"", nullptr, &zStressTestWindowRegisterTools, C::StressTests},
        {L"[TEST] BULK EXPORT", L"", &zBulkExportTest, nullptr, C::StressTests},
        {L"[TEST] LUA", L"", &zLuaTests, nullptr, C::StressTests},
        {L"[TEST] Waste RAM", L"", &zWasteRAM, nullptr, C::StressTests},
        {L"[TEST] Purposely soft-assert", L"", &zTestSoftAssert, nullptr, C::StressTests},
        {L"[TEST] Unit tests", L"", &zUnitTests, nullptr, C::StressTests},
        {L"[TEST] Randomly add elements to the current entry", L"", &zRandomlyAddElementsToCurrentEntry, nullptr,
         C::StressTests},
        {L"[BENCHMARK] Document benchmarks (force re-parse, export text etc.)", L"", &zBenchmark_DocumentBenchmarks,
         nullptr, C::StressTests},
        {L"[BENCHMARK] New/delete", L"", &zBenchmark_System, nullptr, C::StressTests},
        {L"[Experimental] Cross-reference resolver", L"-", &Tools_CrossReferenceResolver, nullptr, C::Always},
        {L"[Experimental] Xpressive importer", L"-", &Init_Xpressive, nullptr, C::Experimental},
        {L"[Advanced] Force re-parse of all 'text' nodes", L"", &Tool_ReparseTextNodes, nullptr, C::Experimental},
        {L"[Experimental][UNSTABLE] Enable clickable xrefs for old Folio-based DTDs", L"", &Tool_EnableExperimentalXRefs,
         nullptr, C::Experimental},
        {L"[Client dictionary] Resolve smart references 2016 [pre-publish step on a copy of data]", L"",
         &zResolveSmartRefs2016, nullptr, C::Developer},
        {L"[Client dictionary] Parse examples 2017 [pre-publish step on a copy of data]", L"", &zParseExamples2017,
         nullptr, C::Developer},
        {L"[Advanced] Delete selected section", L"-", &zDeleteSelectedSection, nullptr, C::Always},
        {L"[Advanced] Edit section", L"-", &zEditSection, nullptr, C::Always},
        {L"[Advanced] Add a new section", L"-", &zAddSection, nullptr, C::Always},
        {L"[Advanced] Section editor", L"-", &zSectionEditor, nullptr, C::Always},
        {L"[Experimental] XML bulk regex replace (all)", L"-", &Tools_XMLRegexReplaceAll, nullptr, C::Always},
        {L"[Experimental] XML bulk regex replace (entry)", L"-", &Tools_XMLRegexReplaceEntry, nullptr, C::Always},
        {L"Load styles", L"-", &Tool_LoadStyles, nullptr, C::Always},
        {L"Save styles", L"-", &Tool_SaveStyles, nullptr, C::Always},
        {L"Save current styleset", L"-", &Tool_SaveStyleSet, nullptr, C::Always},
        {L"Reset cache(s) (i.e. clear ODBC local-cache entry copies)", L"-", &Tools_ResetCaches, nullptr, C::Always},
        {L"Tag shared headwords", L"-", &Tools_TagSharedHeadwords, nullptr, C::Always},
        {L"[Developer] Generate GUID", L"-", &Tools_GenerateGUID, nullptr, C::DeveloperOrSourceTree},
        {L"WORD2HTML 2023 [beta]", L"", &zWordToHTMLTest, nullptr, C::Always},
        {L"[Advanced] Create dynamic-ref-tree smartref elements", L"-", &zCreateSmartRefElements, nullptr, C::Always},
        {L"Open document folder", L"", &zOpenDocumentsFolderRow, nullptr, C::Always, L"Images/Menu/Folder.png"},
        {L"Open application log folder", L"", &zOpenLogFolderRow, nullptr, C::Always, L"Images/Menu/Folder.png"},
        {L"[Advanced] BEFORE/AFTER TESTS", L"-", &zBeforeAfterTests, nullptr, C::SourceTreeOrStressTests},
        {L"Take screenshot", L"Take screenshot", &zTakeScreenshot, nullptr, C::Always},
        // The server's four entries.
        {L"", L"", nullptr, &zRegisterServerTools, C::Always},
        {L"Automatically substitute hex entities with their Unicode characters", L"", &zHexEntityCollapse, nullptr,
         C::Always},
        {L"Toolbox import [Tlingit]", L"", &zToolboxImport, nullptr, C::Always},
    };
    return table;
}

// Conditions are evaluated during this call only: an option switched on later brings in its rows
// only after an unregistration and a new registration.
void zRegisterBuiltInTools()
{
    moLog("zRegisterToolPlugins");
    if (g_bRegistered)
        return;
    // Set before the rows are registered, so a group function that called back into here would
    // return at once instead of registering the table twice.
    g_bRegistered = true;
    // The section editor is handed over here as well as through its table row; unregistering sets
    // this command back to null.
    zSetSectionEditorCommand(&zSectionEditor);
    g_aTableGUIDs = zRegisterToolRows(zToolTable(), zCurrentToolConditions(zStressTestSystemEnabled()), g_sDataPath);
}

// Undoes zRegisterBuiltInTools and clears the flag, so the table can be registered again
// afterwards, under conditions read afresh.
void zUnregisterBuiltInTools()
{
    moLog("zUnregisterToolPlugins");
    if (!g_bRegistered)
        return;
    g_bRegistered = false;
    zSetSectionEditorCommand(nullptr);
    // The server's entries come from a group row and are not in g_aTableGUIDs, so the loop below
    // would miss them.
    zUnregisterServerTools();
    // The registry may already be gone, in which case there is nothing to remove the entries from.
    // Walking backwards takes out entries registered as A, B, C in the order C, B, A.
    if (g_pPluginRegistry)
        for (auto it = g_aTableGUIDs.rbegin(); it != g_aTableGUIDs.rend(); ++it)
            g_pPluginRegistry->UnregisterPlugin(*it);
    // Cleared even when the registry is null, so that no GUIDs of a finished registration linger.
    g_aTableGUIDs.clear();
    // Called whether or not the stress-test condition held at registration, so it has to cope with
    // a group that was never registered.
    zStressTestWindowUnregisterTools();
}

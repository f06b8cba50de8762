/*
 * Moves the program's fixed settings between g_Options and the configuration store, and works out
 * the default documents folders. LoadOptions takes the folders and switches first, then the
 * keyboard shortcuts, the interface fonts and finally the replace-as-you-type table. Some switches
 * are not read at all but set to fixed values on each load. Loading and saving both do nothing
 * while g_pConfig is null.
 */
#include "Shared/options/appoptions.h"

#include "Shared/fonts/fontcheck.h"
#include "Shared/options/options.h"
#include "platform/configstore.h"
#include "platform/knownfolders.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

#include <wx/confbase.h>

COptions g_Options;

namespace {
zRAYTTableLoader s_pfnRAYTLoader = nullptr;
}

// Only remembers the loader. The table is filled by the next LoadOptions, so install the loader
// before that call.
void zSetRAYTTableLoader(zRAYTTableLoader loader)
{
    s_pfnRAYTLoader = loader;
}

// LoadOptions sets both fields back to their defaults, so this has to run after it for the stored
// values to last.
void COptions::GetSomeSettingsFromOptions()
{
    m_bShowWordCount = zGetOptions()->GetBool(L"/UserInterface", L"ShowWordCount", true);
    m_bAutoCheckout = zGetOptions()->GetBool(L"/UserInterface", L"AutoCheckout", false);
}

namespace {

// A bool key read into the field only when the key is present.
void ReadKept(const char* key, bool& field)
{
    bool b = field;
    if (g_pConfig->Read(key, &b))
        field = b;
}

// The default given here wins over the class's initial value: m_bHighlightSelected starts as false
// but is true after a load without its key.
bool ReadOr(const char* key, bool absent)
{
    bool b = absent;
    g_pConfig->Read(key, &b);
    return b;
}

// A stored empty string counts as missing; the empty result tells the caller to work out a
// default.
std::wstring ReadFolder(const char* key)
{
    wxString s;
    if (g_pConfig->Read(key, &s) && !s.empty())
        return s.ToStdWstring();
    return {};
}

} // namespace

void LoadOptions()
{
    if (!g_pConfig)
        return;
    COptions& o = g_Options;
    g_pConfig->SetPath("/");

    o.m_sProjectFolder = ReadFolder("/Projects/ProjectFolder");
    if (o.m_sProjectFolder.empty())
        o.m_sProjectFolder = GetDefaultAppDocumentsFolder();
    o.m_sBackupFolder = ReadFolder("/Backups/BackupFolder");
    // The default starts from the documents folder, not from m_sProjectFolder, so choosing another
    // project folder does not move the backups.
    if (o.m_sBackupFolder.empty()) {
        o.m_sBackupFolder = GetDefaultAppDocumentsFolder();
        zStrPathAppend(o.m_sBackupFolder, L"Backups");
    }
    ReadKept("/Backups/DoAutomaticBackups", o.m_bDoAutomaticBackups);
    long interval = 3600;
    g_pConfig->Read("/Backups/AutomaticBackupInterval", &interval);
    // Accepts one minute to one day. A value outside is replaced, not clamped: 30 becomes 3600,
    // not 60. Testing before the cast also keeps a negative number from turning into a huge
    // unsigned one.
    if (interval < 60 || interval > 86400)
        interval = 3600;
    o.m_nAutomaticBackupInterval = static_cast<uint32_t>(interval);

    ReadKept("/UserInterface/UseColoursInAttributesWindow", o.m_bUseColoursInAttributesWindow);
    ReadKept("/UserInterface/WideToolsWindow", o.m_bWideToolsWindow);
    ReadKept("/UserInterface/TreeViewDragAndDrop", o.m_bTreeViewDragAndDrop);
    o.m_bPreviewSelectedSubtree = false;
    o.m_bPreviewSelectedOnly = ReadOr("/UserInterface/PreviewSelectedOnly", false);
    o.m_bUnderlineLinks = ReadOr("/UserInterface/UnderlineLinks", true);
    o.m_bPreviewAllStyleSets = ReadOr("/UserInterface/PreviewAllStyleSets", true);
    o.m_bHighlightSelected = ReadOr("/UserInterface/HighlightSelected", true);
    o.m_bClickToSelect = ReadOr("/UserInterface/ClickToSelect", true);
    o.m_bShowFanouts = o.m_bShowAll = o.m_bShowTagged = false;
    o.m_bHighlightUndefinedTES = o.m_bHighlightUndefinedEX = o.m_bHighlightDuplicates = false;
    // Placeholders until GetSomeSettingsFromOptions copies the real values from the options store.
    o.m_bShowWordCount = true;
    o.m_bAutoCheckout = false;
    ReadKept("/ReplaceAsYouType/EnableRAYT", o.m_bEnableRAYT);

    o.LoadKeyboardSettingsFromConfig();

    const std::wstring defaultFont = moFontExists(L"Arial Unicode MS") ? L"Arial Unicode MS" : L"Arial";
    moLog(L"Default UI font: %ls", defaultFont.c_str());
    // AddUIItem appends, so without this a second load would list each item twice.
    o.m_aUIConfig.clear();
    o.AddUIItem(UI_ID_DEFAULT, L"", g_LocEngine.FindTranslation("USERINTERFACE_ITEM_DEFAULT"),
                defaultFont, 9);
    const std::wstring section = g_LocEngine.FindTranslation("USERINTERFACE_ITEM_SECTIONWINDOW");
    // The empty face leaves the choice to the default item (see GetUIConfig), so the tree follows
    // a change of the default font.
    o.AddUIItem(UI_ID_SECTIONWINDOW_TREE, section, g_LocEngine.FindTranslation("USERINTERFACE_ITEM_TREE"),
                L"", 9);
    o.AddUIItem(UI_ID_SECTIONWINDOW_ENTRYLIST, section,
                g_LocEngine.FindTranslation("USERINTERFACE_ITEM_ENTRYLIST"), L"", 0);
    o.LoadFontSettings();

    // The replace-as-you-type table is rebuilt from its list files by their loader.
    o.m_aRAYT.clear();
    if (s_pfnRAYTLoader)
        s_pfnRAYTLoader(o.m_aRAYT);
    g_pConfig->SetPath("/");
}

void SaveOptions()
{
    if (!g_pConfig)
        return;
    const COptions& o = g_Options;
    g_pConfig->SetPath("/");
    // Folders are written as they stand, defaults included. From then on a default counts as a
    // stored setting and is no longer worked out afresh by LoadOptions.
    g_pConfig->Write("/Projects/ProjectFolder", wxString(o.m_sProjectFolder.c_str()));
    g_pConfig->Write("/Backups/BackupFolder", wxString(o.m_sBackupFolder.c_str()));
    g_pConfig->Write("/Backups/DoAutomaticBackups", o.m_bDoAutomaticBackups);
    // Stored as a long, the type LoadOptions reads it back into.
    g_pConfig->Write("/Backups/AutomaticBackupInterval", static_cast<long>(o.m_nAutomaticBackupInterval));
    g_pConfig->Write("/UserInterface/UseColoursInAttributesWindow", o.m_bUseColoursInAttributesWindow);
    g_pConfig->Write("/UserInterface/WideToolsWindow", o.m_bWideToolsWindow);
    g_pConfig->Write("/UserInterface/TreeViewDragAndDrop", o.m_bTreeViewDragAndDrop);
    g_pConfig->Write("/UserInterface/PreviewSelectedOnly", o.m_bPreviewSelectedOnly);
    g_pConfig->Write("/UserInterface/PreviewSelectedSubtree", o.m_bPreviewSelectedSubtree);
    g_pConfig->Write("/UserInterface/UnderlineLinks", o.m_bUnderlineLinks);
    g_pConfig->Write("/UserInterface/PreviewAllStyleSets", o.m_bPreviewAllStyleSets);
    g_pConfig->Write("/UserInterface/HighlightSelected", o.m_bHighlightSelected);
    g_pConfig->Write("/UserInterface/ClickToSelect", o.m_bClickToSelect);
    g_pConfig->Write("/ReplaceAsYouType/EnableRAYT", o.m_bEnableRAYT);
    g_pConfig->Flush();
    // Called on g_Options directly because these methods are not const and o is a const reference.
    g_Options.SaveKeyboardSettingsToConfig();
    g_Options.SaveFontSettings();
}

std::wstring zGetUserDocumentsFolder()
{
    return zFromUTF8(zGetDocumentsFolder().string());
}

// For a documents folder D and a configured subfolder S the result is D with S appended, or D
// alone when S is empty. The configured subfolder plays no part in the fallback beside the
// program, which ends in "Projects".
std::wstring GetDefaultAppDocumentsFolder()
{
    std::wstring folder = zGetUserDocumentsFolder();
    if (folder.empty()) {
        folder = g_sAppPath;
        zStrPathAppend(folder, L"Projects");
        return folder;
    }
    const std::wstring sub = zGetAppConfig()->GetValue(L"", L"DefaultUserDocumentsFolder", L"");
    if (!sub.empty())
        zStrPathAppend(folder, sub);
    return folder;
}

std::wstring GetDefaultAppDocumentsFolderStd()
{
    return GetDefaultAppDocumentsFolder();
}

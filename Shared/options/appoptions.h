#pragma once
// The program's fixed settings object and the documents folders.
#include "Shared/fonts/uiconfig.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// One replace-as-you-type record.
struct SRAYTEntry
{
    std::wstring sFrom;
    std::wstring sTo;
    std::wstring sDescription;
    bool bLettersOnly = false;
    std::wstring sSection;
};

/// Decides whether shortcuts that run scripts may be imported; it is shown the "$LUA$:" texts
/// that a file carries. Returning false imports the file without them.
using zScriptShortcutApproval = std::function<bool(const std::vector<std::wstring>& scripts)>;

/// The program's fixed settings: folders, backups, interface switches, keyboard shortcuts,
/// interface fonts and the replace-as-you-type table. LoadOptions and SaveOptions move the stored
/// fields between g_Options and the configuration store; the options dialog edits a copy.
class COptions
{
public:
    std::wstring m_sProjectFolder;
    std::wstring m_sBackupFolder;
    uint32_t m_nAutomaticBackupInterval = 3600;  ///< seconds
    bool m_bDoAutomaticBackups = true;
    std::vector<SKeyboardShortcut> m_aKeyboardShortcuts;
    std::vector<SUIConfigItem> m_aUIConfig;
    bool m_bEnableRAYT = true;
    std::vector<SRAYTEntry> m_aRAYT;
    bool m_bUseColoursInAttributesWindow = true;
    bool m_bWideToolsWindow = false;
    bool m_bTreeViewDragAndDrop = false;
    bool m_bPreviewSelectedOnly = false;
    bool m_bPreviewSelectedSubtree = false;
    bool m_bUnderlineLinks = true;
    bool m_bPreviewAllStyleSets = false;
    bool m_bHighlightSelected = false;
    bool m_bClickToSelect = false;
    // Not stored: reset by every LoadOptions.
    bool m_bShowFanouts = false;
    bool m_bShowAll = false;
    bool m_bShowTagged = false;
    bool m_bHighlightUndefinedTES = false;
    bool m_bHighlightUndefinedEX = false;
    bool m_bHighlightDuplicates = false;
    // Copies of two options-store values (see GetSomeSettingsFromOptions).
    bool m_bShowWordCount = true;
    bool m_bAutoCheckout = false;

    /// Copies "/UserInterface" "ShowWordCount" (default true) and "AutoCheckout" (default false)
    /// from the options store.
    void GetSomeSettingsFromOptions();

    // ---- Interface fonts ----
    /// Appends an interface item.
    void AddUIItem(const zGUID& id, const std::wstring& category, const std::wstring& name,
                   const std::wstring& font, float size);
    /// Sets font and size of the item; an unknown id appends an item named "?" in category "?".
    void SetUIItem(const zGUID& id, const std::wstring& font, float size);
    /// The effective font of an item: its own face and size, else the default item's, else
    /// "Arial" at 9 points. An unknown id gives an empty record with "Arial" at 9.
    SUIConfigItem GetUIConfig(const zGUID& id) const;
    /// The stored fonts ("/UserInterface/Fonts"); a face that is not installed becomes empty.
    bool LoadFontSettings();
    bool SaveFontSettings();

    // ---- Keyboard shortcuts ----
    /// Adds a shortcut, or replaces the text of the one with the same key and modifiers.
    void AddShortcut(int32_t keyCode, const std::wstring& text, bool ctrl, bool alt, bool shift);
    /// Adds the 16 default letter shortcuts.
    void LoadDefaultKeyboardShortcuts();
    /// The stored shortcuts ("/Keyboard"); without any, "Cfg_KeyboardShortcuts.zdkeys" of the
    /// program folder, else the defaults.
    bool LoadKeyboardSettingsFromConfig();
    bool SaveKeyboardSettingsToConfig();
    /// Imports a ".zdkeys" file, merged by key unless clearFirst. The whole file is checked before
    /// anything changes: a missing, short or damaged file is refused (false, the reason in
    /// *error and the log) and the shortcuts stay as they were. Shortcuts that run scripts are
    /// imported only when `approve` accepts them; without `approve` they are skipped.
    bool LoadKeyboardSettings(const std::wstring& path, bool clearFirst,
                              const zScriptShortcutApproval& approve = {}, std::wstring* error = nullptr);
    /// Exports the shortcuts to a ".zdkeys" file, written aside and renamed into place.
    bool SaveKeyboardSettings(const std::wstring& path) const;
};

/// The program's settings object.
extern COptions g_Options;

/// Fills the replace-as-you-type table (cleared before the call); the list loader installs it.
using zRAYTTableLoader = void (*)(std::vector<SRAYTEntry>& table);
void zSetRAYTTableLoader(zRAYTTableLoader loader);

/// Fills g_Options from the configuration store (nothing without one); its last step refills the
/// replace-as-you-type table through the installed loader (left empty without one).
void LoadOptions();
/// Writes g_Options to the configuration store (nothing without one).
void SaveOptions();

/// The application's documents folder: the user's documents folder with the application
/// configuration's "DefaultUserDocumentsFolder" appended when set; the program folder's
/// "Projects" when the documents folder is unknown.
std::wstring GetDefaultAppDocumentsFolder();
std::wstring GetDefaultAppDocumentsFolderStd();
/// The user's documents folder; empty when unknown.
std::wstring zGetUserDocumentsFolder();

#pragma once
// The editor's user-preference table: the typed keys of the options store under which the user's
// preferences are kept (names, types, defaults and help texts), registered once at start-up. The
// options dialog and the settings dialogs show the help texts; code all over the editor reads the
// keys by group path and key name.
#include <vector>

class zcProperties;

/// One row of the table: AddProperty's arguments, and whether the reader registers it too.
struct zsUserPreference
{
    int nType;
    const wchar_t* sGroup;
    const wchar_t* sKey;
    const wchar_t* sDefault;
    const wchar_t* sHelp;
    int nMetatype;
    bool bReader;
};

/// Where a row is registered among the steps of zInitUserPreferenceProperties.
enum zeUserPreferenceBlock
{
    zPREFS_GENERAL,    ///< before the online-publishing keys
    zPREFS_VIEWS,      ///< tree view, exporters, preview, attributes window ... (editor only)
    zPREFS_LATE,       ///< importers, term display, process-wide switches, toolbars
};

/// The rows of one block in registration order. The AI server list and prompts, the "/OpenAI"
/// connection keys and the comparison keys are registered by their own services.
const std::vector<zsUserPreference>& zGetUserPreferenceRows(zeUserPreferenceBlock block);

/// Registers the table on `options` (the program's options store at start-up): the "/OpenAI"
/// connection keys, the AI lists, the general rows, the editor's view rows and comparison keys
/// (not in the reader), the late rows; then copies "/Snapshots" "DiffStripPunctation",
/// "/Output" "ShowSenseNumbersIfAllSensesReferenced", "/App" "UseBetaSearchIndex" and
/// "UseNewerEditController" into the process-wide switches and refreshes the program settings'
/// copies (COptions::GetSomeSettingsFromOptions). A key the store already holds keeps its value.
/// `reader` registers the reader's subset only. Null `options` does nothing.
void zInitUserPreferenceProperties(zcProperties* options, bool reader);

/// Strip common punctuation before showing text differences (read by the difference views).
extern bool g_bDiffStripPunctation;

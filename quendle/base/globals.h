#pragma once
// Process-wide settings of the core library: paths, switches, zoom and the external-tool table.
// They are plain variables (the scripting layer binds several of them), set during start-up on
// the main thread and read afterwards.
#include <map>
#include <string>
#include <vector>

// Paths, set by start-up.
extern std::wstring g_sAppPath;      ///< the program's folder
extern std::wstring g_sAppPathFull;  ///< the full path of the executable
extern std::wstring g_sExecPath;     ///< the folder the executable runs from
extern std::wstring g_sDataPath;     ///< "Data" beside the executable
extern std::wstring g_sAppDataPath;  ///< the program's own data folder
extern std::wstring g_sLibDataPath;  ///< the library's data folder
extern std::wstring g_sLogFilename;  ///< the log file
/// The program's (localised) name; changes with the interface language.
extern std::wstring g_sAppName;

// Switches.
extern int g_nTildeMethod;
extern int g_nTildeStyle;
extern bool g_bMDI;
extern bool g_bRepairDupIDsOnSave;
extern bool g_bShowDebugInfo;
extern bool g_bShowIDs;
extern bool g_bShowBenchmarkInfo;
extern bool g_bTermSynonymsAsXRefs;
extern bool g_bTreePCDATAUpgradeWarning;  ///< true; the reader clears it
extern bool g_bAdminNoUpdateTimestamps;
extern bool g_bUseNewEditController;      ///< true: edits go through the edit-event queue
extern bool g_bUseSearchIndex;
extern bool g_bShowSenseNumbersIfAllSensesReferenced;
extern bool g_bNewHTMLAudioTags;
extern bool g_bEnableExperimentalXRefs;
/// The program points this at its HTML-view workaround setting; null until then.
extern int* g_pnUseHtmlProviderTempWorkaround;
/// The formatted exporter in use: 0 dictionary, 1 columns, 2 termbase.
extern int g_idCurrentFormattedExporter;

// Zoom of the HTML views: a level from g_nZoomMin to g_nZoomMax. Assigning g_nZoom only stores it.
extern int g_nZoom;
extern int g_nZoomMin;
extern int g_nZoomMax;
extern int g_nZoomDefault;
/// The current level in per cent (levels 0..12: 50 67 75 80 90 100 110 125 150 175 200 250 300;
/// levels outside the table are clamped to it).
int zGetZoomLevelPercentage();
/// The current level as a factor (per cent / 100).
double zGetZoomFactor();

/// Named external tools: tool name to program path, with descriptions kept beside them.
class zcExternalTools
{
public:
    /// The path of the tool; inserts an empty one when absent.
    std::wstring& operator[](const std::wstring& name) { return m_Paths[name]; }
    /// The path, or "" when the tool is unknown (inserts nothing).
    std::wstring GetPath(const std::wstring& name) const;
    bool Has(const std::wstring& name) const { return m_Paths.count(name) != 0; }
    void SetDescription(const std::wstring& name, const std::wstring& description);
    std::wstring GetDescription(const std::wstring& name) const;
    /// Tool names in order.
    std::vector<std::wstring> GetNames() const;
    const std::map<std::wstring, std::wstring>& GetPaths() const { return m_Paths; }
    void Clear();

private:
    std::map<std::wstring, std::wstring> m_Paths;
    std::map<std::wstring, std::wstring> m_Descriptions;
};
extern zcExternalTools g_ExternalTools;

/// Editing scope setting.
class zcSettings
{
public:
    /// Commands act on all sections rather than the current one.
    static bool bAllSections;
};

/// Settings of privileged structure editing.
struct zsSuperuserSettings
{
    /// Allows adding a child that the structure definition does not permit.
    static bool bAllowAddChildWithNoChildRelation;
    /// True while at least one PushSuspendEditEvents is open.
    static bool EditEventsSuspended();
    static void PushSuspendEditEvents();
    /// Unbalanced pops are ignored.
    static void PopSuspendEditEvents();
};

/// Settings of the node parser.
class zcNodeParseSettings
{
public:
    /// Unknown elements met while parsing are created in the structure definition.
    static bool m_bParseAutoCreateElements;
};

class zcInterface;
/// The process-wide application interface (set by the controller, cleared at shutdown).
void zSetAppInterface(zcInterface* pInterface);
zcInterface* zGetAppInterface();

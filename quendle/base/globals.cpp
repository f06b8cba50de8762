/*
 * Defines the process-wide settings with their start values, and the few functions that do more
 * than store them. Most settings are plain variables without locking; only the application
 * interface pointer and the count of suspended edit events are atomic. The zoom functions turn the
 * stored level into a percentage through a fixed table, and the tool table keeps paths and
 * descriptions in two separate maps.
 */
#include "quendle/base/globals.h"

#include <atomic>

std::wstring g_sAppPath;
std::wstring g_sAppPathFull;
std::wstring g_sExecPath;
std::wstring g_sDataPath;
std::wstring g_sAppDataPath;
std::wstring g_sLibDataPath;
std::wstring g_sLogFilename;
std::wstring g_sAppName;

int g_nTildeMethod = 0;
int g_nTildeStyle = 0;
bool g_bMDI = false;
bool g_bRepairDupIDsOnSave = false;
bool g_bShowDebugInfo = false;
bool g_bShowIDs = false;
bool g_bShowBenchmarkInfo = false;
bool g_bTermSynonymsAsXRefs = false;
bool g_bTreePCDATAUpgradeWarning = true;
bool g_bAdminNoUpdateTimestamps = false;
bool g_bUseNewEditController = true;
bool g_bUseSearchIndex = false;
bool g_bShowSenseNumbersIfAllSensesReferenced = false;
bool g_bNewHTMLAudioTags = false;
bool g_bEnableExperimentalXRefs = false;
int* g_pnUseHtmlProviderTempWorkaround = nullptr;
int g_idCurrentFormattedExporter = 0;

namespace {
const int kZoomPercent[] = {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
constexpr int kZoomLevels = static_cast<int>(sizeof kZoomPercent / sizeof kZoomPercent[0]);
std::atomic<zcInterface*> g_pAppInterface{nullptr};
std::atomic<int> g_nSuspendEditEvents{0};
} // namespace

// Index 5 of kZoomPercent is 100 per cent. The upper limit follows the table's length: 13 entries
// make it 12.
int g_nZoom = 5;
int g_nZoomMin = 0;
int g_nZoomMax = kZoomLevels - 1;
int g_nZoomDefault = 5;

int zGetZoomLevelPercentage()
{
    // Clamps a copy, leaving g_nZoom as assigned: level -3 reads as 50 per cent and level 20 as
    // 300.
    int level = g_nZoom;
    if (level < 0)
        level = 0;
    if (level >= kZoomLevels)
        level = kZoomLevels - 1;
    return kZoomPercent[level];
}

double zGetZoomFactor()
{
    return zGetZoomLevelPercentage() / 100.0;
}

zcExternalTools g_ExternalTools;

std::wstring zcExternalTools::GetPath(const std::wstring& name) const
{
    auto it = m_Paths.find(name);
    return it == m_Paths.end() ? std::wstring() : it->second;
}

void zcExternalTools::SetDescription(const std::wstring& name, const std::wstring& description)
{
    // Descriptions do not depend on paths: a tool described here appears in GetNames only once it
    // also has an entry in m_Paths.
    m_Descriptions[name] = description;
}

std::wstring zcExternalTools::GetDescription(const std::wstring& name) const
{
    auto it = m_Descriptions.find(name);
    return it == m_Descriptions.end() ? std::wstring() : it->second;
}

std::vector<std::wstring> zcExternalTools::GetNames() const
{
    std::vector<std::wstring> names;
    names.reserve(m_Paths.size());
    for (const auto& [name, path] : m_Paths)
        names.push_back(name);
    return names;
}

void zcExternalTools::Clear()
{
    m_Paths.clear();
    m_Descriptions.clear();
}

bool zcSettings::bAllSections = false;
bool zsSuperuserSettings::bAllowAddChildWithNoChildRelation = false;
bool zcNodeParseSettings::m_bParseAutoCreateElements = false;

bool zsSuperuserSettings::EditEventsSuspended()
{
    return g_nSuspendEditEvents.load() > 0;
}

void zsSuperuserSettings::PushSuspendEditEvents()
{
    ++g_nSuspendEditEvents;
}

void zsSuperuserSettings::PopSuspendEditEvents()
{
    // A plain decrement could take the count to -1, and the next push would then only reach 0 and
    // suspend nothing. When another thread changes the count in between, compare_exchange_weak
    // reloads current, so the test against zero is made again on the new value.
    int current = g_nSuspendEditEvents.load();
    while (current > 0 && !g_nSuspendEditEvents.compare_exchange_weak(current, current - 1)) {
    }
}

void zSetAppInterface(zcInterface* pInterface)
{
    // Only the pointer is kept; nothing here deletes the object it replaces.
    g_pAppInterface.store(pInterface);
}

zcInterface* zGetAppInterface()
{
    return g_pAppInterface.load();
}

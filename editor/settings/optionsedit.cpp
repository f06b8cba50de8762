#include "editor/settings/optionsedit.h"

#include "Shared/ai/aisettings.h"
#include "Shared/fonts/fontevents.h"
#include "Shared/localisation/catalogs.h"
#include "Shared/options/options.h"
#include "editor/settings/optionsmodel.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/coreevents.h"

COptions g_OptionsCopy;
bool g_bOptionsFontsChanged = false;

void zBeginOptionsEdit()
{
    g_OptionsCopy = g_Options;
    g_bOptionsFontsChanged = false;
}

void zApplyOptionsEdit(void* sender)
{
    g_Options = g_OptionsCopy;
    const uint32_t interval = g_Options.m_nAutomaticBackupInterval;
    if (interval < kMinBackupIntervalMinutes * 60u || interval > kMaxBackupIntervalMinutes * 60u)
        g_Options.m_nAutomaticBackupInterval = 3600;
    SaveOptions();
    if (g_bOptionsFontsChanged)
        Evt_OptionsFontsChanged.Trigger(sender, nullptr);
    zLoadOpenAIAPIKey(zGetOptions());
    g_Options.GetSomeSettingsFromOptions();
}

bool zSwitchInterfaceLanguage(const std::wstring& catalogue, void* sender)
{
    moLog(L"CHOOSE_CATALOG: '%ls'", catalogue.c_str());
    if (zSameCatalogue(catalogue, g_sCatalogFile))
        return false;
    g_sCatalogFile = catalogue;
    zLocalisationSaveSettings();
    // Reads the name back: a catalogue whose file has gone becomes English.
    zLocalisationLoadSettings();
    // The engine announces each catalogue it loads (English, then the chosen one over it); the
    // windows are told once, when both are in.
    Evt_InterfaceLanguageChanged.Freeze();
    g_LocEngine.ResetLocStrings();
    if (!zLocalisationLoadCatalogs(g_LocEngine))
        moLogError(L"The English interface catalogue could not be loaded again");
    Evt_InterfaceLanguageChanged.Discard();
    Evt_InterfaceLanguageChanged.Trigger(sender, nullptr);
    return true;
}

bool zRestartMessageDue()
{
    static bool shown = false;
    if (shown)
        return false;
    shown = true;
    return true;
}

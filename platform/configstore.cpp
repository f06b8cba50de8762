#include "platform/configstore.h"

#include "platform/knownfolders.h"

#include <wx/fileconf.h>
#include <wx/mstream.h>
#include <wx/string.h>

#include <sys/stat.h>

#include <system_error>

namespace fs = std::filesystem;

wxConfigBase* g_pConfig = nullptr;

namespace {

wxString ToWx(const std::wstring& s) { return wxString(s.c_str()); }

// Creates every missing level of the folder with mode 0700; true when the folder exists after.
bool EnsurePrivateFolder(const fs::path& folder)
{
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (!fs::exists(partial, ec))
            ::mkdir(partial.c_str(), 0700);
    }
    return fs::is_directory(folder, ec);
}

} // namespace

fs::path zGetConfigStoreFile(const std::wstring& vendor, const std::wstring& application)
{
    fs::path base = zGetUserConfigFolder();
    if (base.empty())
        return {};
    wxString v = ToWx(vendor), a = ToWx(application);
    return base / fs::path(v.utf8_string()) / fs::path((a + ".conf").utf8_string());
}

std::unique_ptr<wxConfigBase> zOpenConfigStore(const std::wstring& vendor, const std::wstring& application)
{
    fs::path file = zGetConfigStoreFile(vendor, application);
    bool onDisk = !file.empty() && EnsurePrivateFolder(file.parent_path());
    std::unique_ptr<wxFileConfig> cfg;
    if (onDisk) {
        cfg = std::make_unique<wxFileConfig>(ToWx(application), ToWx(vendor),
                                             wxString::FromUTF8(file.c_str()), wxString(),
                                             wxCONFIG_USE_LOCAL_FILE, wxConvUTF8);
        cfg->SetUmask(0077);
    } else {
        // An empty stream gives a store with no file behind it; Flush then has nowhere to write.
        wxMemoryInputStream empty("", 0);
        cfg = std::make_unique<wxFileConfig>(empty, wxConvUTF8);
    }
    cfg->SetExpandEnvVars(false);
    cfg->SetRecordDefaults(false);
    return cfg;
}

void zConfigInit(const std::wstring& vendor, const std::wstring& application)
{
    zConfigDone();
    g_pConfig = zOpenConfigStore(vendor, application).release();
}

void zConfigDone()
{
    if (g_pConfig) {
        g_pConfig->Flush();
        delete g_pConfig;
        g_pConfig = nullptr;
    }
}

#pragma once
// Test fixture of the settings services: a private home with its own configuration and data
// folders, a program folder, and the configuration store opened on a real file there.
#include "platform/configstore.h"
#include "quendle/base/globals.h"
#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"

#include <gtest/gtest.h>

#include <wx/confbase.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class SettingsEnvTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        m_home = m_tmp.Path() / "home";
        m_app = m_tmp.Path() / "app";
        fs::create_directories(m_home);
        fs::create_directories(m_app);
        m_env.Set("HOME", m_home.string());
        m_env.Set("XDG_CONFIG_HOME", (m_home / ".config").string());
        m_env.Set("XDG_DATA_HOME", (m_home / ".local/share").string());
        m_savedAppPath = g_sAppPath;
        g_sAppPath = W(m_app);
        zConfigInit(L"Brenlow", L"Zedra");
    }
    void TearDown() override
    {
        zConfigDone();
        g_sAppPath = m_savedAppPath;
    }

    /// Ends the run's store (written to its file) and opens it again as the next run would.
    void Restart()
    {
        zConfigDone();
        zConfigInit(L"Brenlow", L"Zedra");
    }

    static std::wstring W(const std::filesystem::path& p) { return zFromUTF8(p.string()); }

    static std::string ReadText(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void WriteText(const std::filesystem::path& p, const std::string& text)
    {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    std::filesystem::path ConfigFile() const { return m_home / ".config/Brenlow/Zedra.conf"; }

    TempFolder m_tmp;
    ScopedEnv m_env;
    std::filesystem::path m_home;
    std::filesystem::path m_app;
    std::wstring m_savedAppPath;
};

#pragma once
// Test fixture of the corpus engine: a private home (for the secret store), a program folder set as
// g_sAppPath, and helpers to write texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/textreader.h"
#include "quendle/base/globals.h"
#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"

class CorpusEnvTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_home = m_tmp.Path() / "home";
        m_app = m_tmp.Path() / "app";
        m_data = m_tmp.Path() / "data";
        for (const auto& p : {m_home, m_app, m_data})
            std::filesystem::create_directories(p);
        m_env.Set("HOME", m_home.string());
        m_env.Set("XDG_CONFIG_HOME", (m_home / ".config").string());
        m_savedAppPath = g_sAppPath;
        g_sAppPath = zFromUTF8(m_app.string());
    }
    void TearDown() override { g_sAppPath = m_savedAppPath; }

    static std::wstring W(const std::filesystem::path& p) { return zFromUTF8(p.string()); }

    // Writes bytes to a file (folders made) and returns its path.
    static std::filesystem::path Write(const std::filesystem::path& p, const std::string& bytes)
    {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    // Every line the reader gives for the text.
    static std::vector<std::string> ReadAll(CCorpus& corpus, zHANDLE h, bool* fromCache = nullptr)
    {
        zcCorpusTextReader reader;
        std::vector<std::string> lines;
        EXPECT_TRUE(reader.OpenText(&corpus, h));
        if (fromCache)
            *fromCache = reader.IsFromCache();
        for (std::string line; reader.ReadLine(line);)
            lines.push_back(line);
        return lines;
    }

    TempFolder m_tmp;
    ScopedEnv m_env;
    std::filesystem::path m_home, m_app, m_data;
    std::wstring m_savedAppPath;
};

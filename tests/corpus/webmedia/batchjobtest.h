#pragma once
// The fixture of the batch job tests: each test has its own cache folder (the job's work folder
// lies in it), its own fake tools and no tool located beforehand.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "quendle/base/globals.h"
#include "quendle/text/utf.h"
#include "tests/corpus/webmedia/mediatest.h"
#include "tests/platform/envguard.h"

namespace mediatest {

class BatchJobTest : public ::testing::Test
{
protected:
    /// `kind` names the job's work folder (as the job passes it to zBatchWorkFolder).
    explicit BatchJobTest(std::string kind) : m_sKind(std::move(kind)) {}

    void SetUp() override
    {
        m_env.Set("XDG_CACHE_HOME", (m_tmp.Path() / "cache").string());
        g_ExternalTools.Clear();
    }
    void TearDown() override { g_ExternalTools.Clear(); }

    std::filesystem::path Work() const { return m_tmp.Path() / "cache" / "zdCorpus" / "batch" / m_sKind; }
    bool WorkIsEmpty() const { return !std::filesystem::exists(Work()) || std::filesystem::is_empty(Work()); }

    /// Gives `p` old times: access 1100000000.000000005, modification 1300000000.123456789.
    static void SetOldTimes(const std::filesystem::path& p)
    {
        const timespec t[2] = {{1100000000, 5}, {1300000000, 123456789}};
        ::utimensat(AT_FDCWD, p.c_str(), t, 0);
    }

    /// A copy of `from` as corpus/`name` in the test's folder, with old times.
    std::filesystem::path Source(const std::filesystem::path& from, const std::string& name)
    {
        const std::filesystem::path p = m_tmp.Path() / "corpus" / name;
        std::filesystem::create_directories(p.parent_path());
        std::filesystem::copy_file(from, p, std::filesystem::copy_options::overwrite_existing);
        SetOldTimes(p);
        return p;
    }

    /// A shell script of `body` located as the tool `key` of g_ExternalTools.
    void FakeTool(const std::wstring& key, const std::string& body)
    {
        const std::filesystem::path p = m_tmp.Path() / ("fake-" + zToUTF8(key));
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        ::chmod(p.c_str(), 0755);
        g_ExternalTools[key] = zFromUTF8(p.string());
    }

    TempFolder m_tmp;
    ScopedEnv m_env;

private:
    std::string m_sKind;
};

}  // namespace mediatest

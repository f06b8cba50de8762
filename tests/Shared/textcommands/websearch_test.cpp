// zWebSearch: each kind opens its engine's address for the term with the desktop's opener (a
// stand-in "xdg-open" on PATH records what it is given).
#include "Shared/textcommands/websearch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Puts a fake opener first on PATH for the length of a test, so the real one is not reached, and
// gives back the earlier PATH afterwards. The process id in the folder name keeps concurrent runs
// apart.
class WebSearchKinds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Dir = fs::temp_directory_path() / ("zd-websearch-" + std::to_string(::getpid()));
        fs::create_directories(m_Dir);
        m_Record = (m_Dir / "opened.txt").string();
        // The script appends one line per call, so the line count equals the number of opens. The
        // temporary stream closes at the end of this statement, before anything can run the
        // script.
        std::ofstream(m_Dir / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" << m_Record << "'\n";
        fs::permissions(m_Dir / "xdg-open", fs::perms::owner_all);
        m_sPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (m_Dir.string() + ":" + m_sPath).c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("PATH", m_sPath.c_str(), 1);
        fs::remove_all(m_Dir);
    }
    /// The address the opener was given last, waiting two minutes at most for the detached start.
    std::string Opened(size_t count)
    {
        std::string last;
        for (int i = 0; i < 12000; ++i) {
            // Opened anew on each pass, since the file does not exist until the opener first runs;
            // a failed open simply leaves n at 0.
            std::ifstream in(m_Record);
            std::string line;
            size_t n = 0;
            while (std::getline(in, line)) {
                last = line;
                ++n;
            }
            // Waiting for the count, and not for just any line, keeps the previous case's address
            // from being returned too early.
            if (n >= count)
                return last;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "<nothing opened>";
    }
    fs::path m_Dir;
    std::string m_Record, m_sPath;
};

TEST_F(WebSearchKinds, EachKindOpensItsEngine)
{
    const zcInterfaceWebsearch engines;  // registers the engines' templates
    const struct
    {
        zeWebSearchKind kind;
        const char* url;
    } cases[] = {
        {zeWebSearchKind::Text, "https://www.google.com/search?q=red%20house"},
        {zeWebSearchKind::Image, "https://www.google.com/search?tbm=isch&q=red%20house"},
        {zeWebSearchKind::BingText, "https://www.bing.com/search?q=red%20house"},
        {zeWebSearchKind::BingImage, "https://www.bing.com/images/search?q=red%20house"},
    };
    // Runs on across the cases because the record is not emptied between them.
    size_t opened = 0;
    for (const auto& k : cases) {
        ASSERT_TRUE(zWebSearch(L"red house", k.kind)) << k.url;
        EXPECT_EQ(Opened(++opened), k.url);
    }
    EXPECT_FALSE(zWebSearch(L"", zeWebSearchKind::BingText));
}

}  // namespace

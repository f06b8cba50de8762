/*
 * Stands in for xdg-open with a script in a temporary folder that heads PATH; the script appends
 * its first argument to a record file. Opened reads that record back, and the destructor resets
 * PATH and deletes the folder.
 */
#include "tests/gui/common/fakeopener.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zdgui
{
CFakeOpener::CFakeOpener()
{
    char pattern[] = "/tmp/zdopenerXXXXXX";
    if (const char* made = mkdtemp(pattern))
        m_sFolder = made;
    m_sRecord = m_sFolder + "/opened.txt";
    {
        // The block ends the stream's life, so the script is flushed and closed before PATH leads
        // to it.
        std::ofstream opener(m_sFolder + "/xdg-open");
        opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_sRecord << "'\n";
    }
    std::filesystem::permissions(m_sFolder + "/xdg-open", std::filesystem::perms::owner_all);
    m_sOldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (m_sFolder + ":" + m_sOldPath).c_str(), 1);
}

CFakeOpener::~CFakeOpener()
{
    setenv("PATH", m_sOldPath.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(m_sFolder, ignored);
}

std::vector<std::string> CFakeOpener::Opened() const
{
    std::vector<std::string> lines;
    std::ifstream in(m_sRecord);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
} // namespace zdgui

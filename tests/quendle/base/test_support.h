#pragma once
// Small helpers shared by the runtime-base tests: a temporary folder and file reading.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/zdbase-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        m_sPath = made ? made : "";
    }
    ~TempFolder()
    {
        if (!m_sPath.empty())
            std::system(("rm -rf '" + m_sPath + "'").c_str());
    }
    const std::string& Path() const { return m_sPath; }
    std::string File(const std::string& name) const { return m_sPath + "/" + name; }
    std::wstring WFile(const std::string& name) const
    {
        const std::string f = File(name);
        return std::wstring(f.begin(), f.end());
    }

private:
    std::string m_sPath;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

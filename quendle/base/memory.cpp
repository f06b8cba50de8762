#include "quendle/base/memory.h"

#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// The value of a "Key:   1234 kB" line in bytes; false when the key is absent.
bool FindKB(const char* text, const char* key, unsigned long long& out)
{
    const size_t keyLen = std::strlen(key);
    for (const char* line = text; line && *line;) {
        if (std::strncmp(line, key, keyLen) == 0 && line[keyLen] == ':') {
            char* end = nullptr;
            const unsigned long long kb = std::strtoull(line + keyLen + 1, &end, 10);
            if (end == line + keyLen + 1)
                return false;
            out = kb * 1024ULL;
            return true;
        }
        line = std::strchr(line, '\n');
        if (line)
            ++line;
    }
    return false;
}

} // namespace

bool zcProcessMemoryInfo::ParseStatus(const char* text)
{
    m_nWorkingSet = m_nPeakWorkingSet = m_nPagefile = m_nPeakPagefile = 0;
    if (!text)
        return false;
    const bool ok = FindKB(text, "VmRSS", m_nWorkingSet);
    FindKB(text, "VmHWM", m_nPeakWorkingSet);
    FindKB(text, "VmSize", m_nPagefile);
    FindKB(text, "VmPeak", m_nPeakPagefile);
    return ok;
}

bool zcProcessMemoryInfo::GetMemUsageInfo()
{
    std::ifstream in("/proc/self/status");
    std::stringstream text;
    text << in.rdbuf();
    return ParseStatus(text.str().c_str());
}

void zReleaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

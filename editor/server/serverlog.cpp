/*
 * Keeps log lines in a bounded queue in memory and, while a file is open, in that file too.
 * zServerLog formats a line and passes it to Append; g_Mutex guards both the queue and the file
 * pointer.
 */
#include "editor/server/serverlog.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>

#include "quendle/text/utf.h"

namespace {

std::mutex g_Mutex;
std::deque<std::string> g_Recent;
FILE* g_pFile = nullptr;

void Append(const std::string& line)
{
    std::lock_guard lock(g_Mutex);
    g_Recent.push_back(line);
    while (g_Recent.size() > ZD_SERVER_LOG_RECENT)
        g_Recent.pop_front();
    if (g_pFile) {
        std::fputs(line.c_str(), g_pFile);
        std::fputc('\n', g_pFile);
        std::fflush(g_pFile);
    }
}

}  // namespace

void zServerLog(const char* fmt, ...)
{
    char buf[2400];
    va_list args;
    va_start(args, fmt);
    // A longer line is cut to 2399 characters, leaving room for the terminating null.
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    Append(buf);
}

bool zServerLogOpen(const std::wstring& path)
{
    {
        std::lock_guard lock(g_Mutex);
        if (g_pFile)
            std::fclose(g_pFile);
        g_pFile = std::fopen(zToUTF8(path).c_str(), "a");
        if (!g_pFile)
            return false;
    }
    // Logged after the block above has released g_Mutex, because Append locks it again and
    // std::mutex is not recursive.
    zServerLog("Logging started");
    return true;
}

void zServerLogClose()
{
    zServerLog("Logging stopped");
    std::lock_guard lock(g_Mutex);
    if (g_pFile)
        std::fclose(g_pFile);
    g_pFile = nullptr;
}

std::vector<std::string> zServerLogRecent()
{
    std::lock_guard lock(g_Mutex);
    return {g_Recent.begin(), g_Recent.end()};
}

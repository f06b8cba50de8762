/*
 * Describes the program and its machine in the log, one labelled value to a line, between two rows
 * of dashes. The values are read on the spot from the language libraries, the operating system and
 * the path globals, and nothing is kept or returned. The globals are logged as they stand, so they
 * have to be filled before the call. A failed disk or memory query drops its lines and the block
 * carries on.
 */
#include "corpus/shell/environmentdump.h"

#include <clocale>
#include <cstdint>
#include <sys/statvfs.h>
#include <thread>

#include "platform/machinememory.h"
#include "quendle/base/datetime.h"
#include "quendle/base/environment.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/memory.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

const char* const kCorpusVersion = "15.1.0.4535";

void zLogCorpusEnvironment()
{
    const std::string dashes(49, '-');
    zcLog::LogStr(dashes);
    const zcDateTime now = zcDateTime::Now();
    moLog(L"DATETIME: %ls %ls", now.FormatISODate().c_str(), now.FormatISOTime().c_str());
    moLog("Application version: %s", kCorpusVersion);
    moLog("App major version: %d", kCorpusMajorVersion);
    moLog(L"Operating System: %ls", zGetOSName(zGetOSVersion()).c_str());
    // With a null second argument setlocale only reports the current locale and changes nothing.
    // The text belongs to the C library and a later setlocale call may overwrite it, so it is
    // logged at once.
    const char* locale = std::setlocale(LC_ALL, nullptr);
    moLog("Locale          : %s", locale ? locale : "");
    // Both macros are fixed when this source file is compiled, so rebuilding other files alone
    // does not move this date.
    moLog("Build date/time : %s %s", __DATE__, __TIME__);
    moLog(L"AppPathFull: %ls", g_sAppPathFull.c_str());
    moLog(L"AppPath    : %ls", g_sAppPath.c_str());
    moLog(L"LogFilename: %ls", g_sLogFilename.c_str());
    moLog(L"LibDataPath: %ls", g_sLibDataPath.c_str());
    moLog(L"DataPath   : %ls", g_sDataPath.c_str());
    moLog(L"AppDataPath: %ls", g_sAppDataPath.c_str());
    zcLog::LogStr("ExecPath   :");
    zcLog::Log(g_sExecPath);
    moLog("Compiler        : %s", __VERSION__);
    moLog(L"g_sLogFilename  : %ls", g_sLogFilename.c_str());
    moLog("Log level       : %d", 1);
    // hardware_concurrency returns 0 when the number cannot be determined.
    moLog("Cores/CPUs      : %d", static_cast<int>(std::thread::hardware_concurrency()));
    moLog("64-bit          : %s", sizeof(void*) == 8 ? "YES" : "NO");
    const uint16_t probe = 1;
    // Reads the first byte of the 16-bit value 1: it is 1 where the low byte is stored first and 0
    // where the high byte is.
    moLog("Little-endian   : %s", *reinterpret_cast<const uint8_t*>(&probe) == 1 ? "YES" : "NO");
    moLog("Size(wchar_t)   : %d", static_cast<int>(sizeof(wchar_t)));
    moLog("Size(wchar_t)    : %d", static_cast<int>(sizeof(wchar_t)));
    moLog(L"OS description  : %ls", zGetOSName(zGetOSVersion()).c_str());
    const zsMachineMemory mem = zGetMachineMemory();
    moLog("Free memory     : %s", zCommafyIntC(mem.available).c_str());
    struct statvfs vfs {};
    // Block counts are in units of f_frsize and are widened before multiplying: 2000000 blocks of
    // 4096 bytes make 8192000000, too much for 32 bits.
    if (statvfs(zToUTF8(g_sAppPath).c_str(), &vfs) == 0 && vfs.f_blocks > 0) {
        moLog("Disk free       : %s", zCommafyIntC(uint64_t(vfs.f_bavail) * vfs.f_frsize).c_str());
        moLog("Disk total      : %s", zCommafyIntC(uint64_t(vfs.f_blocks) * vfs.f_frsize).c_str());
    }
    // A total of zero is taken as a failed query; the test also keeps the percentage below from
    // dividing by zero.
    const bool memKnown = mem.total > 0;
    if (memKnown) {
        // Multiplied before dividing, as whole-number division would otherwise lose the fraction:
        // 12 used of 16 gives 1200 / 16 = 75.
        moLog("Memory in use       : %d%%", static_cast<int>((mem.total - mem.available) * 100 / mem.total));
        moLog("Physical memory     : %s", zCommafyIntC(mem.total).c_str());
        moLog("Physical memory free: %s", zCommafyIntC(mem.available).c_str());
        moLog("Paging file         : %s", zCommafyIntC(mem.swapTotal).c_str());
        moLog("Paging file free    : %s", zCommafyIntC(mem.swapFree).c_str());
        moLog("Virtual memory      : %s", zCommafyIntC(mem.commitLimit).c_str());
        // More can be committed than the limit, and then 0 is logged: a limit of 100 with 130
        // committed gives 0.
        moLog("Virtual memory free : %s",
              zCommafyIntC(mem.commitLimit > mem.committed ? mem.commitLimit - mem.committed : 0).c_str());
        moLog("Extended memory free: %s", zCommafyIntC(0).c_str());
    }
    moLog("InitializeWin32MemInfo:%s (if this did not succeed it is nothing to worry about)",
          memKnown ? "SUCCEEDED" : "FAILED");
    zcProcessMemoryInfo pm;
    if (pm.GetMemUsageInfo()) {
        moLog("MEMINFO:WorkingSetSize=%s", zCommafyIntC(pm.GetWorkingSetSize()).c_str());
        moLog("MEMINFO:PeakWorkingSetSize=%s", zCommafyIntC(pm.GetPeakWorkingSetSize()).c_str());
        moLog("MEMINFO:PagefileUsage=%s", zCommafyIntC(pm.GetPagefileUsage()).c_str());
        moLog("MEMINFO:PeakPagefileUsage=%s", zCommafyIntC(pm.GetPeakPagefileUsage()).c_str());
    }
    zcLog::LogStr(dashes);
}

/*
 * Gathers the facts that identify this run and prepares the crash report before anything has gone
 * wrong. The install step first packs what earlier runs left, then builds this run's report text
 * from the shared identity fields and hands it, with a file name, to the fatal-signal handler.
 */
#include "corpus/shell/corpusreports.h"

#include <unistd.h>

#include <filesystem>

#include "Shared/faultreport/crashhandler.h"
#include "Shared/faultreport/faultreport.h"
#include "Shared/folders/appfolders.h"
#include "corpus/shell/environmentdump.h"
#include "quendle/base/datetime.h"
#include "quendle/base/environment.h"
#include "quendle/base/log.h"
#include "quendle/text/guid.h"
#include "quendle/text/utf.h"

zsReportFields zCorpusReportIdentity(const std::string& appName, bool stressTestsEnabled, int stressTestStarts)
{
    zsReportFields f;
    f.sApp = zGetProgramReportBuildName(appName, kCorpusMajorVersion, zIsRunningFromSourceTree(),
                                        stressTestsEnabled, stressTestStarts);
    f.sVersion = kCorpusVersion;
    // One clock reading serves both the date and the time, so the pair cannot straddle midnight.
    const zcDateTime now = zcDateTime::Now();
    f.sDate = zToUTF8(now.FormatISODate() + L" " + now.FormatISOTime());
    f.sOS = zToUTF8(zGetOSName(zGetOSVersion()));
    // The compiler fills these in when it compiles this source file, so they give that moment and
    // not the time of linking.
    f.sBuildDate = std::string(__DATE__) + " " + __TIME__;
    return f;
}

bool zInstallCorpusCrashHandler(const std::string& appName, bool stressTestsEnabled)
{
    const std::wstring folder = zGetCrashReportsFolder();
    const std::wstring pending = zGetLogsFolder(L"Pending");
    if (!folder.empty() && !pending.empty())
        zPackCrashReports(folder, pending);
    zGUID guid{};
    const std::wstring guidText = zCreateGUID(guid) ? zGUIDToString(guid) : std::wstring();
    const zsReportFields f = zCorpusReportIdentity(appName, stressTestsEnabled, 0);
    // The text is composed now because a fatal-signal handler cannot rely on allocating memory or
    // formatting strings.
    std::string text = "Kind: Exception\n";
    text += "GUID: " + zToUTF8(guidText) + "\n";
    text += "Application: " + f.sApp + "\n";
    text += "Version: " + f.sVersion + "\n";
    text += "System: " + f.sOS + "\n";
    text += "Build date: " + f.sBuildDate + "\n";
    text += "Started: " + f.sDate + "\n";
    text += "Process: " + std::to_string(::getpid()) + "\n";
    // Without a GUID the process id names the file, and the GUID line above stays blank.
    const std::wstring name = zCrashReportFileName(guidText.empty() ? std::to_wstring(::getpid()) : guidText);
    if (folder.empty() || !zInstallCrashHandler((std::filesystem::path(folder) / name).wstring(), text)) {
        moLogError("The crash handler could not be installed (no crash-report folder)");
        return false;
    }
    return true;
}

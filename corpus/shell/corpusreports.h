#pragma once
// The corpus program's fault reports: the identity its reports carry and the crash report the
// fatal-signal handler leaves for the next start.
#include <string>

#include "Shared/faultreport/reports.h"

/// The report fields that name this run: "<app>15N" with "[dev]" from the source tree and
/// "[monkeyruns:n]" after n stress-test starts, the version, the date, the system and the build.
zsReportFields zCorpusReportIdentity(const std::string& appName, bool stressTestsEnabled, int stressTestStarts);

/// Packs crash reports left by an earlier run into the pending folder (sent only when sending
/// is allowed), then installs the fatal-signal handler with this run's report. False (logged)
/// when there is no crash-report folder.
bool zInstallCorpusCrashHandler(const std::string& appName, bool stressTestsEnabled);

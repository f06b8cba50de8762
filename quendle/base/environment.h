#pragma once
// The system the process runs on, read from the kernel (uname, /proc, /etc/os-release).
#include <string>

/// Operating-system numbers as the programs compare them (scripts see them as constants); every
/// Linux system is OS_LINUX.
enum
{
    OS_WINDOWS_NT = 0,
    OS_WINDOWS_2000 = 1,
    OS_WINDOWS_XP = 2,
    OS_WINDOWS_XP_2 = 3,
    OS_WINDOWS_XP_3 = 4,
    OS_WINDOWS_VISTA = 5,
    OS_WINDOWS_2003 = 6,
    OS_WINDOWS_2008 = 7,
    OS_WINDOWS_2008_R2 = 8,
    OS_WINDOWS_95 = 9,
    OS_WINDOWS_95C = 10,
    OS_WINDOWS_98 = 11,
    OS_WINDOWS_98SE = 12,
    OS_WINDOWS_ME = 13,
    OS_WINDOWS_WIN32 = 14,
    OS_WINDOWS_7 = 15,
    OS_WINDOWS_8 = 16,
    OS_WINDOWS_2012 = 17,
    OS_WINDOWS_10 = 18,
    OS_WINDOWS_NT_BASED = 19,
    OS_LINUX = 20,
    OS_APPLE_MACOSX = 21
};

/// Reads the system description once (start-up calls it; the getters call it when needed).
void zDetermineOSVersion();
/// OS_LINUX.
int zGetOSVersion();
/// "Linux" with the distribution, kernel release and machine for OS_LINUX, e.g.
/// "Linux (Debian GNU/Linux 12 (bookworm); kernel 6.1.0; x86_64)"; "Unknown" for other numbers.
std::wstring zGetOSName(int version);
/// The system's text for an errno value ("Unknown error N" for unknown values).
std::wstring zGetErrorText(int errorNumber);
/// Finds an executable program: first in the ";"-separated folders of `searchList`, then, when
/// `searchPath`, in the folders of PATH. A `program` with a "/" is taken as given. Returns the
/// full path, or "" when absent or not executable.
std::wstring zAutoSearchForTool(const std::wstring& searchList, const std::wstring& program, bool searchPath);
/// "$HOME/Dropbox" when that folder exists, else "".
std::wstring zGetDropboxPath();
/// Writes the system, the process (id, executable, processors) and its memory to the log.
void zLogEnvironment();

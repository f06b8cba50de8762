#pragma once
// The system the process runs on, read from the kernel (uname, /proc, /etc/os-release).
#include <string>

/// Operating-system numbers as the programs compare them; every Linux system is OS_LINUX.
enum
{
    OS_UNKNOWN = 0,
    OS_LINUX = 20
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

/*
 * Resolves per-user folders from the environment, with fallbacks under the home folder. The
 * config, data and cache lookups share one shape: an absolute XDG variable wins, otherwise a fixed
 * subfolder is appended to what zGetHomeFolder finds. The documents lookup builds on the config
 * lookup, because the file it parses lies in that folder. Nothing is created or cached, so a call
 * sees the environment as it is at that moment, and an empty path is how failure is told.
 */
#include "platform/knownfolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An XDG variable counts only when it holds an absolute path; relative values are ignored.
fs::path AbsoluteFromEnv(const char* name)
{
    const char* v = std::getenv(name);
    if (v && v[0] == '/')
        return fs::path(v);
    return {};
}

// Value of one KEY="value" line of user-dirs.dirs, with a leading $HOME expanded. Returns false
// when the line is not the key or the value is malformed.
bool ParseUserDirLine(const std::string& line, const std::string& key, const fs::path& home,
                      fs::path& out)
{
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, key.size(), key) != 0)
        return false;
    i += key.size();
    // The key was compared as a prefix only; requiring '=' right behind it rejects longer names
    // such as XDG_DOCUMENTS_DIR_OLD.
    if (i >= line.size() || line[i] != '=')
        return false;
    ++i;
    if (i >= line.size() || line[i] != '"')
        return false;
    std::string value;
    bool closed = false;
    for (std::size_t k = i + 1; k < line.size(); ++k) {
        // A backslash takes the next character literally, so an escaped quote does not end the
        // value: a\"b gives a"b.
        if (line[k] == '\\' && k + 1 < line.size()) {
            value += line[++k];
        } else if (line[k] == '"') {
            closed = true;
            break;
        } else {
            value += line[k];
        }
    }
    if (!closed)
        return false;
    if (value.rfind("$HOME", 0) == 0) {
        std::string rest = value.substr(5);
        // "$HOMEX/docs" would name another variable, so only a slash or the end may follow $HOME.
        if (!rest.empty() && rest[0] != '/')
            return false;
        // The slashes must go: joining a path with an absolute right side drops the left side, and
        // home would be lost.
        while (!rest.empty() && rest[0] == '/')
            rest.erase(0, 1);
        out = rest.empty() ? home : home / rest;
        return true;
    }
    if (!value.empty() && value[0] == '/') {
        out = value;
        return true;
    }
    return false;
}

} // namespace

fs::path zGetHomeFolder()
{
    if (const char* h = std::getenv("HOME"); h && h[0] == '/')
        return fs::path(h);
    // sysconf gives -1 when the system states no limit, hence the fixed size below.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw{};
    passwd* result = nullptr;
    // getpwuid_r also returns 0 when the user has no entry; only a null result tells that.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir
        && result->pw_dir[0] == '/')
        return fs::path(result->pw_dir);
    return {};
}

fs::path zGetUserConfigFolder()
{
    fs::path p = AbsoluteFromEnv("XDG_CONFIG_HOME");
    if (!p.empty())
        return p;
    fs::path home = zGetHomeFolder();
    return home.empty() ? fs::path() : home / ".config";
}

fs::path zGetLocalAppDataFolder()
{
    fs::path p = AbsoluteFromEnv("XDG_DATA_HOME");
    if (!p.empty())
        return p;
    fs::path home = zGetHomeFolder();
    return home.empty() ? fs::path() : home / ".local" / "share";
}

fs::path zGetUserCacheFolder()
{
    fs::path p = AbsoluteFromEnv("XDG_CACHE_HOME");
    if (!p.empty())
        return p;
    fs::path home = zGetHomeFolder();
    return home.empty() ? fs::path() : home / ".cache";
}

fs::path zGetDocumentsFolder()
{
    fs::path home = zGetHomeFolder();
    if (home.empty())
        return {};
    fs::path config = zGetUserConfigFolder();
    // A missing file leaves the stream failed, so the loop is skipped and the fallbacks apply.
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    fs::path found;
    while (in && std::getline(in, line)) {
        fs::path p;
        if (ParseUserDirLine(line, "XDG_DOCUMENTS_DIR", home, p))
            found = p; // the last assignment wins, as in a shell
    }
    if (!found.empty())
        return found;
    std::error_code ec;
    if (fs::is_directory(home / "Documents", ec))
        return home / "Documents";
    return home;
}

/*
 * Keeps small secrets in private per-user files through plain POSIX calls. A path from
 * zSecretFilePath goes to the write, read and remove functions, which share no state and report
 * failure by their result alone.
 */
#include "platform/secretfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/knownfolders.h"

std::string zSecretFilePath(const std::string& name)
{
    const auto config = zGetUserConfigFolder();
    return config.empty() || name.empty() ? std::string() : (config / "zedra-secrets" / name).string();
}

bool zWriteSecretFile(const std::string& path, const std::string& bytes)
{
    const size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos)
        return false;
    const std::string folder = path.substr(0, slash);
    const std::string parent = folder.substr(0, folder.rfind('/'));
    ::mkdir(parent.c_str(), 0700);
    // An existing folder is fine; the chmod below then sets its mode, which mkdir leaves as it
    // was.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    if (::chmod(folder.c_str(), 0700) != 0)
        return false;
    // The temporary file lies in the same folder, so rename stays on one file system and replaces
    // the old secret in a single step.
    const std::string tmp = path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // The mode given to open counts just for a newly created file, so fchmod also covers a
    // leftover one. A short write counts as failure.
    const bool written = ::fchmod(fd, 0600) == 0 &&
                         ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                         ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool zReadSecretFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    if (path.empty())
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = false;
    // A file others can read, or that is not ours, is not used.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0 &&
        st.st_size < 4096) {
        bytes.resize(static_cast<size_t>(st.st_size));
        ok = ::read(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        if (!ok) {
            std::fill(bytes.begin(), bytes.end(), 'D');
            bytes.clear();
        }
    }
    ::close(fd);
    return ok;
}

bool zRemoveSecretFile(const std::string& path)
{
    // ENOENT means the file is already absent, which is the wanted state.
    return !path.empty() && (::unlink(path.c_str()) == 0 || errno == ENOENT);
}

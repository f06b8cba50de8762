#include "editor/database/dbcredentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Shared/options/options.h"
#include "Shared/recent/recent.h"
#include "platform/knownfolders.h"
#include "quendle/text/utf.h"

std::wstring zODBCPasswordPath(const std::wstring& dsn)
{
    const auto config = zGetUserConfigFolder();
    if (config.empty())
        return {};
    // The last part of the data source's settings group: safe characters and a hash.
    std::wstring group = zPerDatasourceSettingsPath(dsn);
    group = group.substr(group.rfind(L'/') + 1);
    return (config / "zedra-secrets" / ("odbc-" + zToUTF8(group))).wstring();
}

void zLoadODBCCredentials(const std::wstring& dsn, std::wstring& user, std::wstring& password)
{
    user.clear();
    password.clear();
    user = zGetOptions()->GetString(zPerDatasourceSettingsPath(dsn) + L"/User", L"ODBCUsername", L"");
    const std::string path = zToUTF8(zODBCPasswordPath(dsn));
    if (path.empty())
        return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    struct stat st {};
    std::string bytes;
    // A file others can read, or that is not ours, is not used.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0 &&
        st.st_size < 4096) {
        bytes.resize(static_cast<size_t>(st.st_size));
        if (::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            bytes.clear();
    }
    ::close(fd);
    password = zFromUTF8(bytes);
    std::fill(bytes.begin(), bytes.end(), 'D');
}

bool zStoreODBCCredentials(const std::wstring& dsn, const std::wstring& user, const std::wstring& password)
{
    zcOptions* options = zGetOptions();
    const std::wstring group = zPerDatasourceSettingsPath(dsn) + L"/User";
    options->AddProperty(zTYPE_STRING, group, L"ODBCUsername", L"");
    options->SetProperty(zTYPE_STRING, group, L"ODBCUsername", user);
    const std::string path = zToUTF8(zODBCPasswordPath(dsn));
    if (path.empty())
        return false;
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string parent = folder.substr(0, folder.rfind('/'));
    ::mkdir(parent.c_str(), 0700);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    if (::chmod(folder.c_str(), 0700) != 0)
        return false;
    const std::string tmp = path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    std::string bytes = zToUTF8(password);
    const bool written = ::fchmod(fd, 0600) == 0 &&
                         ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                         ::fsync(fd) == 0;
    std::fill(bytes.begin(), bytes.end(), 'D');
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

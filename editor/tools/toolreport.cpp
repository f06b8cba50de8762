/*
 * Writes a report to the requested folder and falls back to a temporary file when that fails. Both
 * attempts go through one writer, which either completes the file or removes it and gives the
 * reason. Text is converted to UTF-8 first and then takes the same path as ready-made bytes.
 */
#include "editor/tools/toolreport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace
{
// Writes into a file made here and now (O_EXCL); false and the file gone on any failure.
bool WriteNew(const std::string& path, const std::string& bytes, bool mustCreate, std::wstring& error)
{
    // With O_EXCL an existing file makes open fail instead of being overwritten; O_TRUNC is for a
    // file the caller has already made.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (mustCreate ? O_EXCL : O_TRUNC), 0644);
    if (fd < 0) {
        error = zFromUTF8(path + ": " + std::strerror(errno));
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // write may accept fewer bytes than asked: with 10 bytes and a first result of 6, the next
        // round sends the last 4 from offset 6. A call interrupted by a signal is repeated.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The reason is taken before close and unlink, which may change errno.
            error = zFromUTF8(path + ": " + std::strerror(errno));
            ::close(fd);
            ::unlink(path.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = zFromUTF8(path + ": " + std::strerror(errno));
        ::unlink(path.c_str());
        return false;
    }
    return true;
}
} // namespace

std::wstring zToolReportName(const std::wstring& prefix)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    // The time is written with dashes, 14-07-09, as colons are not allowed in file names
    // everywhere. Names differ only by the second: a second report with the same prefix within it
    // meets O_EXCL and goes to the temporary folder.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
    return prefix + L" " + zFromUTF8(stamp) + L".txt";
}

std::wstring zWriteToolReport(const std::wstring& folder, const std::wstring& name, const std::wstring& text,
                              std::wstring& error)
{
    return zWriteToolReport(folder, name, zToUTF8(text), error);
}

std::wstring zWriteToolReport(const std::wstring& folder, const std::wstring& name, const std::string& bytes,
                              std::wstring& error)
{
    std::wstring firstError;
    if (!folder.empty()) {
        std::error_code ec;
        const std::filesystem::path dir(zToUTF8(folder));
        // An existing folder is no error here. `ec` is not checked because a folder that could not
        // be made lets the open in WriteNew fail, and that gives the reason.
        std::filesystem::create_directory(dir, ec);
        const std::string path = (dir / zToUTF8(name)).string();
        if (WriteNew(path, bytes, true, firstError))
            return zFromUTF8(path);
    }
    // The private folder's file was just made for us; it is written in place.
    const std::wstring temp = zCreateTempFile(L".txt");
    std::wstring tempError;
    // Success here leaves `error` untouched, so the caller learns of the fallback only from the
    // returned path.
    if (!temp.empty() && WriteNew(zToUTF8(temp), bytes, false, tempError))
        return temp;
    // The failure in the requested folder is reported in preference to the temporary one. Both are
    // empty when no folder was given and no temporary name was obtained, hence the fixed text.
    error = firstError.empty() ? tempError : firstError;
    if (error.empty())
        error = L"no temporary file could be made";
    return std::wstring();
}

/*
 * Keeps a map from source files to their converted copies and shares it between processes through
 * Cache.dat. Load and Save both start at GetFolder, which makes the folder when needed and returns
 * an empty path on failure, ending the operation. Save takes the lock, merges the file's entries
 * if asked, then replaces the file. MakeTargetPath only proposes a name for a new copy; the caller
 * makes the file and records it with Set, and the entry reaches the disk at the next Save.
 */
#include "Shared/corpus/textcache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "quendle/base/log.h"
#include "quendle/text/guid.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace {

constexpr const wchar_t* kFolderName = L"__txtcache__";
constexpr const wchar_t* kFileName = L"Cache.dat";
// A file name's longest form in bytes on common file systems, less room for ".txt".
constexpr size_t kMaxNameBytes = 255 - 4;

// An existing path is accepted at first, then stat decides: mkdir reports EEXIST for a plain file
// as well, and only a folder will do.
bool MakePrivateFolder(const std::wstring& path)
{
    const std::string native = zToUTF8(path);
    if (::mkdir(native.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Holds an advisory lock on a file beside Cache.dat while it lives.
class FolderLock
{
public:
    explicit FolderLock(const std::wstring& path)
    {
        // Closed on exec, because a child process inheriting the descriptor would keep the lock
        // held after this object is gone.
        m_fd = ::open(zToUTF8(path).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        // Waits until another holder lets go; a signal that interrupts the wait starts it again.
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);  // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Ok() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace

zcTextCache::zcTextCache(const std::wstring& baseFolder) : m_sBaseFolder(baseFolder) {}

std::wstring zcTextCache::GetFolder() const
{
    if (m_sBaseFolder.empty())
        return std::wstring();
    // The base folder's parents are the user's; the two levels made here are private.
    const std::wstring parent = zFilenameGetPath(m_sBaseFolder);
    if (!parent.empty() && !zFolderExists(parent))
        zEnsureFolderTreeExists(parent);
    const std::wstring folder = zPathCombine(m_sBaseFolder, kFolderName);
    // The base comes first, since mkdir makes one level only and the cache folder lies inside it.
    if (!MakePrivateFolder(m_sBaseFolder) || !MakePrivateFolder(folder)) {
        moLogError(L"Text cache: cannot make the folder %ls", folder.c_str());
        return std::wstring();
    }
    return folder;
}

bool zcTextCache::CanStore(const std::wstring& path)
{
    return !path.empty() && path.find_first_of(L"|\n\r") == std::wstring::npos;
}

std::map<std::wstring, std::wstring> zcTextCache::Parse(const std::string& bytes,
                                                          const std::function<bool(const std::wstring&)>& exists)
{
    std::map<std::wstring, std::wstring> out;
    size_t start = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        // Moved on before any skip below, so a rejected line cannot be read again. A last line
        // without "\n" leaves start at size + 1, which ends the loop.
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t bar = line.find('|');
        if (line.empty() || bar == std::string_view::npos)
            continue;
        const size_t bar2 = line.find('|', bar + 1);
        std::wstring source = zFromUTF8(line.substr(0, bar));
        // In "a.html|b.txt|x" the bars are at 6 and 12, so the copy is the 5 characters from
        // position 7, "b.txt". Without a second bar the copy runs to the line's end.
        std::wstring copy = zFromUTF8(line.substr(bar + 1, bar2 == std::string_view::npos ? bar2 : bar2 - bar - 1));
        if (!CanStore(source) || !CanStore(copy) || !exists(copy))
            continue;
        out[std::move(source)] = std::move(copy);
    }
    return out;
}

std::string zcTextCache::Serialize(const std::map<std::wstring, std::wstring>& entries)
{
    std::string bytes;
    for (const auto& [source, copy] : entries) {
        if (!CanStore(source) || !CanStore(copy))
            continue;
        bytes += zToUTF8(source);
        bytes += '|';
        bytes += zToUTF8(copy);
        bytes += '\n';
    }
    // A first path that starts with a byte-order mark keeps it: readers drop one mark.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        bytes.insert(0, "\xEF\xBB\xBF");
    return bytes;
}

void zcTextCache::Load(bool merge)
{
    const std::wstring folder = GetFolder();
    if (folder.empty())
        return;
    std::string bytes;
    // Read before the map is emptied, so a file that cannot be read leaves the present entries in
    // place.
    if (!zReadFileBytes(zPathCombine(folder, kFileName), bytes))
        return;
    if (!merge)
        m_Map.clear();
    for (auto& [source, copy] : Parse(bytes, [](const std::wstring& p) { return zFileExists(p); }))
        m_Map[source] = copy;
}

bool zcTextCache::Save(bool merge)
{
    const std::wstring folder = GetFolder();
    if (folder.empty())
        return false;
    // Held until the function returns, so that reading, merging and writing form one step for
    // other instances. The lock needs a file of its own because the rename replaces Cache.dat, and
    // a lock on the replaced file would not hold back whoever opens the new one.
    FolderLock lock(zPathCombine(folder, std::wstring(kFileName) + L".lock"));
    if (!lock.Ok())
        moLogError("Text cache: no lock on Cache.dat; writing without it");
    // An entry taken out with Erase comes back here if the file still lists it and its copy
    // exists.
    if (merge)
        Load(true);
    if (!zWriteFileAtomic(zPathCombine(folder, kFileName), Serialize(m_Map))) {
        moLogError(L"Text cache: cannot write %ls", zPathCombine(folder, kFileName).c_str());
        return false;
    }
    return true;
}

std::wstring zcTextCache::Find(const std::wstring& source) const
{
    const auto it = m_Map.find(source);
    return it == m_Map.end() ? std::wstring() : it->second;
}

bool zcTextCache::Set(const std::wstring& source, const std::wstring& converted)
{
    if (!CanStore(source) || !CanStore(converted)) {
        moLog(L"Text cache: a path with \"|\" or a line end is not cached: %ls", source.c_str());
        return false;
    }
    m_Map[source] = converted;
    return true;
}

void zcTextCache::Erase(const std::wstring& source)
{
    m_Map.erase(source);
}

std::wstring zcTextCache::MakeTargetPath(const std::wstring& source) const
{
    const std::wstring folder = GetFolder();
    if (folder.empty())
        return std::wstring();
    zGUID guid{};
    zCreateGUID(guid);
    // The GUID keeps sources with the same file name apart. It stands first because both cuts
    // below take characters from the end.
    std::wstring name = zGUIDToString(guid) + L"_" + zFilenameGetNameWithoutPath(source);
    // Keep the name within what a file system allows, cutting whole characters.
    while (zToUTF8(name).size() > kMaxNameBytes)
        name.pop_back();
    std::wstring path = zPathCombine(folder, name);
    // The folder counts towards this limit: if it takes 200 characters with its separator, 40 are
    // left for the name, and the finished path has at most 244.
    if (path.size() > kMaxTargetStem)
        path.resize(kMaxTargetStem);
    return path + L".txt";
}

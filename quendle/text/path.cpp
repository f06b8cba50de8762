// Paths, files and folders on a POSIX file system.
#include "quendle/text/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "quendle/text/escape.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

std::string Native(std::wstring_view path) { return zToUTF8(path); }

// stat follows symbolic links, so a link counts as what it points to, and a dangling link fails.
bool StatOk(const std::string& p, struct stat& st) { return !p.empty() && ::stat(p.c_str(), &st) == 0; }

// Puts exactly one slash at the seam: "a" + "b", "a/" + "b" and "a/" + "/b" all give "a/b". A
// leading slash in b does not make it replace a: "/x" + "/y" is "/x/y".
std::string Join(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string r(a);
  bool aSlash = r.back() == '/', bSlash = b.front() == '/';
  if (aSlash && bSlash) r.pop_back();
  else if (!aSlash && !bSlash) r.push_back('/');
  r.append(b);
  return r;
}

// write may take only part of the data, so the rest is offered again until nothing is left. A
// signal is no failure.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

// Writes bytes produced by fill() to a temporary file beside target and renames it into place.
// The file gets `mode` (mkostemp makes it 0600).
template <typename Fill>
bool AtomicWrite(const std::string& target, Fill fill, unsigned mode = zNewFileMode()) {
  if (target.empty()) return false;
  // mkostemp overwrites the six X's in this buffer with the name it chose, so tmpl is the real
  // path from then on. The file lies in the target's own folder because rename cannot cross file
  // systems.
  std::string tmpl = target + ".tmpXXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // The data is forced to disk before the rename, lest a crash leave the target's name on a file
  // whose content was never written.
  bool ok = fill(fd) && ::fsync(fd) == 0;
  ok = ::fchmod(fd, mode_t(mode & 07777)) == 0 && ok;
  // The call stands before "&& ok" so that the descriptor is closed even after an earlier failure.
  // A failing close counts too, since it can report a write error.
  ok = (::close(fd) == 0) && ok;
  // rename replaces an existing target in one step: other processes see the old file or the
  // complete new one. After any failure the target is untouched and the temporary file is removed.
  if (ok) ok = ::rename(tmpl.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(tmpl.c_str());
  return ok;
}

// lstat does not follow links, so a symbolic link inside the tree is itself unlinked and the
// folder it points to keeps its content.
bool RemoveTree(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0;
  DIR* d = ::opendir(path.c_str());
  if (!d) return false;
  bool ok = true;
  while (dirent* e = ::readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    // The recursive call comes before "&& ok", so one entry that cannot be removed does not stop
    // the others from being removed.
    ok = RemoveTree(Join(path, e->d_name)) && ok;
  }
  ::closedir(d);
  return ::rmdir(path.c_str()) == 0 && ok;
}

void FindFiles(const std::string& folder, std::wstring_view pattern, bool recursive, std::vector<std::wstring>& out) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  std::vector<std::string> subfolders;
  while (dirent* e = ::readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    std::string full = Join(folder, e->d_name);
    struct stat lst, st;
    // Folders are recognised by lstat, regular files by stat. A link to a file is therefore
    // listed, but a link to a folder is neither listed nor entered, which keeps circular links
    // from causing endless recursion.
    if (::lstat(full.c_str(), &lst) != 0) continue;
    if (S_ISDIR(lst.st_mode)) {
      if (recursive) subfolders.push_back(full);
      continue;
    }
    if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (zWildcardMatch(pattern, zFromUTF8(e->d_name))) out.push_back(zFromUTF8(full));
  }
  ::closedir(d);
  // Descending only after closedir keeps one directory handle open at a time, however deep the
  // tree is.
  for (const std::string& sub : subfolders) FindFiles(sub, pattern, recursive, out);
}

// Only the part before the first dot counts, in any case and without trailing spaces: "con.tar.gz"
// is reserved, and so is "COM1", but not "COM0" or "COM10".
bool IsReservedDeviceName(std::wstring_view name) {
  std::wstring base = zStrToUpper(name.substr(0, name.find(L'.')));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  static const wchar_t* const kNames[] = {L"CON", L"PRN", L"AUX", L"NUL"};
  for (const wchar_t* n : kNames)
    if (base == n) return true;
  if (base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) && base[3] >= L'1' &&
      base[3] <= L'9')
    return true;
  return false;
}

// The mount table separates fields by spaces and writes a space within a path as "\040"; here (0
// << 6) | (4 << 3) | 0 = 32 turns it back into one.
std::string DecodeMountField(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7') {
      out.push_back(static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

// ---- Composing paths ------------------------------------------------------------------------------

std::wstring zPathCombine(std::wstring_view a, std::wstring_view b) {
  if (a.empty()) return std::wstring(b);
  if (b.empty()) return std::wstring(a);
  std::wstring r(a);
  bool aSlash = r.back() == L'/', bSlash = b.front() == L'/';
  if (aSlash && bSlash) r.pop_back();
  else if (!aSlash && !bSlash) r.push_back(L'/');
  r.append(b);
  return r;
}
std::wstring zPathCombineW(std::wstring_view a, std::wstring_view b) { return zPathCombine(a, b); }
std::string zPathCombine8(std::string_view a, std::string_view b) { return Join(a, b); }
// The combined string is complete before it is assigned, so b may be a view into path itself.
void zStrPathAppend(std::wstring& path, std::wstring_view b) { path = zPathCombine(path, b); }
void zStrPathAppendW(std::wstring& path, std::wstring_view b) { path = zPathCombine(path, b); }

// An empty path stays empty, because a lone slash would turn it into the root folder.
void zStrPathAddBackslash(std::wstring& path) {
  if (!path.empty() && path.back() != L'/') path.push_back(L'/');
}

std::wstring zFilenameGetNameWithoutPath(std::wstring_view path) {
  size_t p = path.find_last_of(L'/');
  return std::wstring(p == std::wstring_view::npos ? path : path.substr(p + 1));
}

// Works on the name alone, so a dot in a folder name is not taken for an extension. "a.tar.gz"
// gives "gz"; a name whose only dot comes first, such as ".profile", has no extension.
std::wstring zFilenameGetExt(std::wstring_view path) {
  std::wstring name = zFilenameGetNameWithoutPath(path);
  size_t dot = name.find_last_of(L'.');
  if (dot == std::wstring::npos || dot == 0) return std::wstring();
  return name.substr(dot + 1);
}

// "/a" gives "/" rather than an empty string, which would mean that the path names no folder, as
// for "a".
std::wstring zFilenameGetPath(std::wstring_view path) {
  size_t p = path.find_last_of(L'/');
  if (p == std::wstring_view::npos) return std::wstring();
  if (p == 0) return L"/";
  return std::wstring(path.substr(0, p));
}

std::wstring zFilenameGetNameWithoutExt(std::wstring_view path) {
  std::wstring name = zFilenameGetNameWithoutPath(path);
  size_t dot = name.find_last_of(L'.');
  if (dot == std::wstring::npos || dot == 0) return name;
  return name.substr(0, dot);
}

std::wstring& zMakeValidFilename(std::wstring& name) {
  for (wchar_t& c : name) {
    uint32_t u = static_cast<uint32_t>(c);
    // Surrogates and values above 0x10FFFF are not characters that UTF-8 can encode, so they are
    // replaced along with control characters and the listed punctuation.
    if (u < 0x20 || u == 0x7F || u > 0x10FFFF || zIsSurrogateHi(u) || zIsSurrogateLo(u) ||
        std::wcschr(L"/\\:*?\"<>|", c))
      c = L'_';
  }
  if (name.find_first_not_of(L'.') == std::wstring::npos) {
    name = L"_";  // "", "." and ".." (and other all-dot names) are never usable names
    return name;
  }
  // The underscore goes in front because the check reads the name up to its first dot: "con.txt"
  // becomes "_con.txt", whose base is no longer a device name.
  if (IsReservedDeviceName(name)) name.insert(name.begin(), L'_');
  // Trailing dots and spaces are dropped silently by some file systems: make them visible.
  for (size_t i = name.size(); i > 0 && (name[i - 1] == L'.' || name[i - 1] == L' '); --i) name[i - 1] = L'_';
  // At most 240 bytes of UTF-8, cut between characters.
  size_t bytes = 0, keep = 0;
  for (; keep < name.size(); ++keep) {
    uint32_t u = static_cast<uint32_t>(name[keep]);
    // The UTF-8 length of the character. At 3 bytes each, 80 characters fill the 240 bytes and the
    // 81st is dropped whole.
    size_t n = u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
    if (bytes + n > 240) break;
    bytes += n;
  }
  name.resize(keep);
  return name;
}

std::wstring& zMakeValidFilenameW(std::wstring& name) { return zMakeValidFilename(name); }

// ---- Queries and changes ------------------------------------------------------------------------

bool zFileExists(std::wstring_view path) {
  struct stat st;
  return StatOk(Native(path), st) && S_ISREG(st.st_mode);
}

bool zFolderExists(std::wstring_view path) {
  struct stat st;
  return StatOk(Native(path), st) && S_ISDIR(st.st_mode);
}

bool zIsFolder(std::wstring_view path) { return zFolderExists(path); }

bool zMkdir(std::wstring_view path) {
  std::string p = Native(path);
  if (p.empty()) return false;
  if (::mkdir(p.c_str(), 0777) == 0) return true;
  // A folder that is already there counts as success, but a file of that name does not.
  return errno == EEXIST && zFolderExists(path);
}

bool zEnsureFolderTreeExists(std::wstring_view path) {
  std::string p = Native(path);
  if (p.empty()) return false;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // Starting at 1 skips the slash of an absolute path. "/a/b" is handled as "/a", then "/a/b", so
  // each parent exists before its child is made.
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/') {
      std::string part = p.substr(0, i);
      struct stat st;
      if (::stat(part.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return false;
        continue;
      }
      // EEXIST is accepted because another process may create the folder between stat and mkdir;
      // the final check confirms that the result is a folder.
      if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
  }
  return zFolderExists(path);
}

bool zRmFile(std::wstring_view path) {
  std::string p = Native(path);
  return !p.empty() && ::unlink(p.c_str()) == 0;
}

bool zRmDir(std::wstring_view path, bool recursive) {
  std::string p = Native(path);
  if (p.empty()) return false;
  if (!recursive) return ::rmdir(p.c_str()) == 0;
  struct stat st;
  // lstat makes a link to a folder fail here instead of having the link deleted as though it were
  // the tree.
  if (::lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return RemoveTree(p);
}

bool zCopyFile(std::wstring_view src, std::wstring_view dst) {
  std::string s = Native(src), d = Native(dst);
  int in = ::open(s.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  // The check uses the open descriptor, so it concerns the very file that is then read, even if
  // the path is changed meanwhile.
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return false;
  }
  // The copy goes to a temporary file first, so a failed read leaves dst as it was, and copying a
  // file onto itself does not truncate it. The copy gets the default mode, not that of the source.
  bool ok = AtomicWrite(d, [&](int out) {
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(in, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) return true;
      if (!WriteAll(out, buf, size_t(n))) return false;
    }
  });
  ::close(in);
  return ok;
}

// Returns -1 for a missing path or anything but a regular file, which keeps these apart from an
// empty file's 0.
int64_t zGetFileSize(std::wstring_view path) {
  struct stat st;
  if (!StatOk(Native(path), st) || !S_ISREG(st.st_mode)) return -1;
  return int64_t(st.st_size);
}
int64_t zGetFileSizeW(std::wstring_view path) { return zGetFileSize(path); }

bool zIsNetworkPath(std::wstring_view path) {
  std::string p = Native(path);
  if (p.empty()) return false;
  // The nearest existing ancestor decides (the file itself may not exist yet).
  char* real = nullptr;
  std::string probe = p;
  // realpath fails while the path does not exist, so the last component is dropped and the rest
  // tried: "/mnt/nas/new/a.txt" may end at "/mnt/nas". When no slash is left, the name is relative
  // and the current folder decides.
  while (!(real = ::realpath(probe.c_str(), nullptr))) {
    size_t slash = probe.find_last_of('/');
    if (slash == std::string::npos) {
      real = ::realpath(".", nullptr);
      break;
    }
    probe = slash == 0 ? "/" : probe.substr(0, slash);
  }
  if (!real) return false;
  std::string resolved = real;
  std::free(real);
  FILE* f = std::fopen("/proc/self/mounts", "re");
  if (!f) return false;
  static const char* const kNetwork[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "sshfs", "9p",
                                         "afs", "ceph", "glusterfs", "fuse.glusterfs", "davfs", "fuse.davfs2",
                                         "ncpfs", "fuse.rclone", "fuse.s3fs"};
  size_t bestLen = 0;
  bool bestNet = false;
  char line[4096];
  while (std::fgets(line, sizeof line, f)) {
    char dev[1024], mnt[2048], type[256];
    if (std::sscanf(line, "%1023s %2047s %255s", dev, mnt, type) != 3) continue;
    std::string m = DecodeMountField(mnt);
    // The character after the mount point must be a slash, so that "/mnt/a" does not claim
    // "/mnt/ab". The root needs its own test, as it already ends in that slash.
    bool under = resolved == m || m == "/" ||
                 (resolved.size() > m.size() && resolved.compare(0, m.size(), m) == 0 && resolved[m.size()] == '/');
    // The longest mount point wins. On equal length the later line wins, since a later mount on
    // the same folder hides the earlier one.
    if (!under || m.size() < bestLen) continue;
    bestLen = m.size();
    bestNet = false;
    for (const char* t : kNetwork)
      if (!std::strcmp(type, t)) bestNet = true;
  }
  std::fclose(f);
  return bestNet;
}

bool zWriteFileAtomic(std::wstring_view path, std::string_view bytes) {
  return AtomicWrite(Native(path), [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); });
}

bool zWriteFileAtomic(std::wstring_view path, std::string_view bytes, unsigned mode) {
  return AtomicWrite(Native(path), [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); }, mode);
}

bool zReadFileBytes(std::wstring_view path, std::string& bytes) {
  bytes.clear();
  std::string p = Native(path);
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Room for a regular file's size at once: the string is not regrown (and copied) as it fills.
  struct stat st {};
  // The size is only a hint for the reservation. The loop reads until read returns 0, so a file
  // that grows, or reports size 0 yet has content, is still read to its end.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(size_t(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, size_t(n));
  }
  ::close(fd);
  return true;
}

// ---- Finding files --------------------------------------------------------------------------------

bool zWildcardMatch(std::wstring_view pattern, std::wstring_view name) {
  // "*.*" means every name here, including names without a dot such as "README".
  if (pattern.empty() || pattern == L"*" || pattern == L"*.*") return true;
  // Iterative matcher with one backtrack point per "*".
  size_t p = 0, n = 0, starP = std::wstring_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::wstring_view::npos) {
      // On a mismatch the latest "*" takes in one more character and matching resumes behind it.
      // For "*b" and "abb" the star first swallows "a", then "ab", after which the last "b" fits.
      // Earlier stars need no retry.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

void zFindAllFiles(std::wstring_view folder, std::wstring_view pattern, std::vector<std::wstring>& out, bool recursive) {
  out.clear();
  std::string f = Native(folder);
  if (f.empty()) return;
  FindFiles(f, pattern, recursive, out);
  // readdir gives no particular order, so sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
}

std::vector<std::wstring> zFindAllFiles(std::wstring_view folder, std::wstring_view pattern, bool recursive) {
  std::vector<std::wstring> out;
  zFindAllFiles(folder, pattern, out, recursive);
  return out;
}

void zFindAllFilesW(std::wstring_view folder, std::wstring_view pattern, std::vector<std::wstring>& out, bool recursive) {
  zFindAllFiles(folder, pattern, out, recursive);
}

// Holds the complete list taken by zFindFirstFile, so files created or deleted during the walk do
// not change it. The caller owns the state and releases it with zFindClose.
struct zsFindState {
  std::vector<std::wstring> files;
  size_t next = 0;
};

zsFindState* zFindFirstFile(std::wstring_view folder, std::wstring_view pattern, std::wstring& path) {
  auto* s = new zsFindState;
  zFindAllFiles(folder, pattern, s->files, false);
  // With no match the state is freed here and null returned, which zFindNextFile and zFindClose
  // both accept.
  if (s->files.empty()) {
    delete s;
    path.clear();
    return nullptr;
  }
  path = s->files[s->next++];
  return s;
}

bool zFindNextFile(zsFindState* state, std::wstring& path) {
  if (!state || state->next >= state->files.size()) return false;
  path = state->files[state->next++];
  return true;
}

void zFindClose(zsFindState* state) { delete state; }

// ---- Temporary files and URLs ---------------------------------------------------------------------

namespace {
std::string& PrivateTempFolder() {
  static std::string folder;
  return folder;
}
}  // namespace

std::wstring zGetPrivateTempFolder() {
  static std::once_flag once;
  // A failed creation is not retried either: the folder name then stays empty, and later calls
  // return an empty string too.
  std::call_once(once, [] {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = Join(base && *base ? base : "/tmp", "zd-XXXXXX");
    if (::mkdtemp(tmpl.data())) {  // created with mode 0700
      // This call constructs the static string before atexit registers the handler. Exit actions
      // run in reverse order, so the string still exists when the handler reads it.
      PrivateTempFolder() = tmpl;
      // Removed with its content when the process ends normally.
      std::atexit([] { RemoveTree(PrivateTempFolder()); });
    }
  });
  return zFromUTF8(PrivateTempFolder());
}

std::wstring zCreateTempFile(std::wstring_view suffix) {
  std::wstring folder = zGetPrivateTempFolder();
  if (folder.empty()) return std::wstring();
  std::string sfx = Native(suffix);
  std::string tmpl = Join(Native(folder), "tmpXXXXXX") + sfx;
  // mkostemps must be told the suffix length to find the X's in front of it. The file is left in
  // place, empty, for the caller to reopen by name.
  int fd = ::mkostemps(tmpl.data(), int(sfx.size()), O_CLOEXEC);
  if (fd < 0) return std::wstring();
  ::close(fd);
  return zFromUTF8(tmpl);
}

zcTempFileDeleter::~zcTempFileDeleter() {
  if (!m_sPath.empty()) zRmFile(m_sPath);
}

std::string zGetURLFromFilename(std::wstring_view path) {
  std::string p = Native(path);
  // A relative path is completed with the current folder, as a file URL has no base to resolve it
  // against. getcwd allocates the buffer itself when given null, hence the free.
  if (!p.empty() && p[0] != '/') {
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd) {
      p = Join(cwd, p);
      std::free(cwd);
    }
  }
  std::string out = "file://";
  for (char c : p) {
    // Slashes bypass the escaping so that they remain path separators.
    if (c == '/') out.push_back('/');
    else out += zURLEscape8(std::string_view(&c, 1));
  }
  return out;
}

std::wstring zCreateLocalFileURL2(std::wstring_view path, bool absolute) {
  // Only this branch adds the current folder; below, a relative path goes into the URL as it
  // stands.
  if (absolute) return zFromUTF8(zGetURLFromFilename(path));
  std::string out = "file://";
  for (char c : Native(path)) {
    if (c == '/') out.push_back('/');
    else out += zURLEscape8(std::string_view(&c, 1));
  }
  return zFromUTF8(out);
}

std::wstring zGetFilenameFromURL(std::string_view url) {
  constexpr std::string_view kScheme = "file://";
  if (url.size() < kScheme.size()) return std::wstring();
  for (size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return std::wstring();
  url.remove_prefix(kScheme.size());
  if (url.substr(0, 9) == "localhost") url.remove_prefix(9);
  return zURLUnescape(url);
}

std::filesystem::path zToFsPath(std::wstring_view path) { return std::filesystem::path(zToUTF8(path)); }

std::wstring zFromFsPath(const std::filesystem::path& path) { return zFromUTF8(path.native()); }

// POSIX file names are plain bytes and need not be valid UTF-8, so a path has to be tested before
// it is treated as text.
bool zIsTextPath(const std::filesystem::path& path) { return zIsValidUTF8(path.native()); }

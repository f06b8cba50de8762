#pragma once
// Paths, files and folders. Paths are wide text with "/" separators, converted to UTF-8 for the
// file system. Thread-safe, never throw; failures are reported by the return value.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// ---- Between wide paths and std::filesystem ------------------------------------------------------
// Through UTF-8, never throwing: invalid wide characters become U+FFFD, and bytes of a file name
// that are not UTF-8 become U+FFFD on the way back (zIsTextPath tells such names apart).
std::filesystem::path zToFsPath(std::wstring_view path);
std::wstring zFromFsPath(const std::filesystem::path& path);
// True when the file system name is valid UTF-8, so that it survives the trip through wide text.
bool zIsTextPath(const std::filesystem::path& path);

// ---- Composing paths ------------------------------------------------------------------------------
// a and b joined with exactly one "/" between them (no separator added when either is empty).
std::wstring zPathCombine(std::wstring_view a, std::wstring_view b);
std::wstring zPathCombineW(std::wstring_view a, std::wstring_view b);
std::string zPathCombine8(std::string_view a, std::string_view b);
// Appends b to path in place with one "/" between.
void zStrPathAppend(std::wstring& path, std::wstring_view b);
void zStrPathAppendW(std::wstring& path, std::wstring_view b);
// Adds a trailing "/" unless path is empty or already ends with one.
void zStrPathAddBackslash(std::wstring& path);
// Parts of a file name: the extension without the dot ("" when none; "archive.tar.gz" gives "gz";
// a leading dot as in ".profile" is no extension), the last path component, the folder part
// (without the trailing "/"; "" when there is none), and the name without its extension.
std::wstring zFilenameGetExt(std::wstring_view path);
std::wstring zFilenameGetNameWithoutPath(std::wstring_view path);
std::wstring zFilenameGetPath(std::wstring_view path);
std::wstring zFilenameGetNameWithoutExt(std::wstring_view path);

// Makes a single file-name component safe: "/", "\", NUL, control characters and the characters
// : * ? " < > | become "_"; a name that is empty, all dots (".", ".."), or a reserved device name
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without extension, any case) is prefixed or replaced
// with "_"; trailing dots and spaces are replaced; the result is cut (at a character boundary) to at
// most 240 UTF-8 bytes. Returns the result and also changes name in place.
std::wstring& zMakeValidFilename(std::wstring& name);
std::wstring& zMakeValidFilenameW(std::wstring& name);

// ---- Queries and changes ------------------------------------------------------------------------
bool zFileExists(std::wstring_view path);    // a regular file (or a link to one)
bool zFolderExists(std::wstring_view path);  // a folder (or a link to one)
bool zIsFolder(std::wstring_view path);
bool zMkdir(std::wstring_view path);         // one level; true when it exists afterwards
bool zEnsureFolderTreeExists(std::wstring_view path);  // every missing level
bool zRmFile(std::wstring_view path);
// Removes a folder; recursive removes its content first (links are removed, never followed).
bool zRmDir(std::wstring_view path, bool recursive = false);
// Copies a file; the destination is written aside and renamed into place, so it is either the old
// or the complete new file.
bool zCopyFile(std::wstring_view src, std::wstring_view dst);
// Size in bytes, negative when the file cannot be examined.
int64_t zGetFileSize(std::wstring_view path);
int64_t zGetFileSizeW(std::wstring_view path);
// True for paths on network file systems (nfs, cifs, smb, sshfs, 9p, ...), from /proc/self/mounts.
bool zIsNetworkPath(std::wstring_view path);
// Writes bytes to path atomically (temporary file in the same folder, fsync, rename). The file
// gets the permissions of a new file (zNewFileMode), or exactly `mode` when given.
bool zWriteFileAtomic(std::wstring_view path, std::string_view bytes);
bool zWriteFileAtomic(std::wstring_view path, std::string_view bytes, unsigned mode);
// The permission bits a new file gets: 0666 less the process's file mask, read without changing
// the mask (a changed mask, even for a moment, would apply to files other threads create).
unsigned zNewFileMode();
// Reads a whole file; false when it cannot be read.
bool zReadFileBytes(std::wstring_view path, std::string& bytes);

// ---- Finding files --------------------------------------------------------------------------------
// Full paths of the files in folder whose names match pattern ("*" and "?" wildcards, "*.*" and ""
// match everything; case-sensitive), sorted; sub-folders searched when recursive. Folders are not
// listed; links to folders are not followed.
void zFindAllFiles(std::wstring_view folder, std::wstring_view pattern, std::vector<std::wstring>& out,
                   bool recursive = false);
std::vector<std::wstring> zFindAllFiles(std::wstring_view folder, std::wstring_view pattern, bool recursive);
void zFindAllFilesW(std::wstring_view folder, std::wstring_view pattern, std::vector<std::wstring>& out,
                    bool recursive = false);
// True when name matches the wildcard pattern.
bool zWildcardMatch(std::wstring_view pattern, std::wstring_view name);
// Iteration over one folder: zFindFirstFile returns a handle (null when the folder cannot be read or
// holds no match) and the first match's full path; zFindNextFile the next (false at the end);
// zFindClose releases the handle.
struct zsFindState;
zsFindState* zFindFirstFile(std::wstring_view folder, std::wstring_view pattern, std::wstring& path);
bool zFindNextFile(zsFindState* state, std::wstring& path);
void zFindClose(zsFindState* state);

// ---- Temporary files and URLs ---------------------------------------------------------------------
// The process's private temporary folder (mode 0700, created on first use under $TMPDIR or /tmp,
// removed with its content when the process exits normally).
std::wstring zGetPrivateTempFolder();
// Creates an empty file with a unique name ending in suffix in the private folder; "" on failure.
std::wstring zCreateTempFile(std::wstring_view suffix);
// Deletes its file when it goes out of scope.
class zcTempFileDeleter {
public:
  explicit zcTempFileDeleter(std::wstring path) : m_sPath(std::move(path)) {}
  ~zcTempFileDeleter();
  zcTempFileDeleter(const zcTempFileDeleter&) = delete;
  zcTempFileDeleter& operator=(const zcTempFileDeleter&) = delete;
  const std::wstring& GetPath() const { return m_sPath; }
  void Release() { m_sPath.clear(); }  // keep the file
private:
  std::wstring m_sPath;
};
// "file://" URL of a local path, the path's UTF-8 bytes percent-encoded except unreserved
// characters and "/". A relative path is made absolute when absolute is true.
std::wstring zCreateLocalFileURL2(std::wstring_view path, bool absolute = true);
std::string zGetURLFromFilename(std::wstring_view path);
// The local path of a "file://" URL ("" when url is not one).
std::wstring zGetFilenameFromURL(std::string_view url);

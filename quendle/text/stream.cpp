// Byte streams: memory, file, atomic file and sub-range implementations.
#include "quendle/text/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

// ---- zcInStream -------------------------------------------------------------------------------------

size_t zcInStream::ReadFromSource(void* buffer, size_t size) {
  // Reset first, so a refused or empty read reports 0 and not the count of the read before it. A
  // request for 0 bytes never sets Eof or the fail state.
  m_nLastRead = 0;
  if (m_bFail) return 0;
  if (size == 0) return 0;
  size_t n = DoRead(buffer, size);
  m_nLastRead = n;
  // The bytes that did arrive stay in the buffer: asking for 10 with 4 left returns 4, and both
  // flags are then set, so the next read returns 0.
  if (n < size) {
    m_bEof = true;
    m_bFail = true;
  }
  return n;
}

int zcInStream::GetC() {
  if (m_bFail) return -1;
  // Takes the byte from the view when one is set; a stream without a view has two null pointers
  // here and goes on to DoRead.
  if (m_pViewNext != m_pViewEnd) {
    m_nLastRead = 1;
    return static_cast<unsigned char>(*m_pViewNext++);
  }
  unsigned char c;
  size_t n = DoRead(&c, 1);
  m_nLastRead = n;
  if (n != 1) {
    m_bEof = true;
    return -1;
  }
  return c;
}

int zcInStream::Peek() {
  // Works by reading and seeking back, so it needs a stream that supports SeekI. A successful seek
  // also resets the state, which leaves LastRead at 0. If the seek fails the byte is already
  // consumed, and the stream is marked failed. At the end no seek is made and Eof stays set.
  int64_t pos = TellI();
  int c = GetC();
  if (c >= 0 && !SeekI(pos)) SetFail();
  return c;
}

// ---- zcOutStream ------------------------------------------------------------------------------------

size_t zcOutStream::Write(const void* data, size_t size) {
  m_nLastWrite = 0;
  if (m_bFail) return 0;
  if (size == 0) return 0;
  size_t n = DoWrite(data, size);
  m_nLastWrite = n;
  // The fail state of an output stream has no way back: once a write falls short, later writes
  // return 0 without reaching DoWrite.
  if (n < size) m_bFail = true;
  return n;
}

// ---- Memory streams -----------------------------------------------------------------------------

zcMemoryInStream::zcMemoryInStream(const void* data, size_t size)
    : m_Data(data ? std::string(static_cast<const char*>(data), size) : std::string()) {}
zcMemoryInStream::zcMemoryInStream(std::string bytes) : m_Data(std::move(bytes)) {}
zcMemoryInStream::zcMemoryInStream(const std::vector<uint8_t>& bytes)
    : m_Data(reinterpret_cast<const char*>(bytes.data()), bytes.size()) {}

size_t zcMemoryInStream::DoRead(void* buffer, size_t size) {
  // m_nPos never exceeds the data size, since SeekI checks it and reads clamp it here, so the
  // subtraction cannot wrap.
  size_t n = std::min(size, m_Data.size() - m_nPos);
  if (n) std::memcpy(buffer, m_Data.data() + m_nPos, n);
  m_nPos += n;
  return n;
}

bool zcMemoryInStream::SeekI(int64_t pos) {
  if (pos < 0 || uint64_t(pos) > m_Data.size()) return false;
  m_nPos = size_t(pos);
  ResetState();
  return true;
}

size_t zcMemoryViewInStream::DoRead(void* buffer, size_t size) {
  // Read and GetC come here only when the view holds fewer bytes than asked for, so this hands out
  // the tail. The test on n keeps memcpy from being called with a null view.
  size_t n = std::min(size, size_t(m_pViewEnd - m_pViewNext));
  if (n) std::memcpy(buffer, m_pViewNext, n);
  m_pViewNext += n;
  return n;
}

bool zcMemoryViewInStream::SeekI(int64_t pos) {
  // The position just past the last byte is allowed; a read from there delivers nothing and sets
  // Eof.
  if (pos < 0 || pos > int64_t(m_pViewEnd - m_pData)) return false;
  m_pViewNext = m_pData + pos;
  ResetState();
  return true;
}

size_t zcMemoryOutStream::DoWrite(const void* data, size_t size) {
  m_Data.append(static_cast<const char*>(data), size);
  return size;
}

// ---- File streams -----------------------------------------------------------------------------------

zcFileInStream::zcFileInStream(const std::wstring& path) {
  std::string p = zToUTF8(path);
  m_pFile = p.empty() ? nullptr : std::fopen(p.c_str(), "rbe");
  if (!m_pFile) {
    SetFail();
    return;
  }
  struct stat st;
  // Only a regular file has a meaningful size. For a pipe or device m_nSize stays -1, which makes
  // Remaining answer -1.
  if (::fstat(fileno(m_pFile), &st) == 0 && S_ISREG(st.st_mode)) m_nSize = int64_t(st.st_size);
}

zcFileInStream::~zcFileInStream() {
  if (m_pFile) std::fclose(m_pFile);
}

size_t zcFileInStream::DoRead(void* buffer, size_t size) {
  if (!m_pFile) return 0;
  return std::fread(buffer, 1, size, m_pFile);
}

int64_t zcFileInStream::TellI() const { return m_pFile ? int64_t(ftello(m_pFile)) : -1; }

int64_t zcFileInStream::Remaining() const {
  if (!m_pFile || m_nSize < 0) return -1;
  int64_t pos = TellI();
  // The size was taken at opening, so a file that has grown since can be read past it; the result
  // is then held at 0.
  return pos < 0 ? -1 : std::max<int64_t>(0, m_nSize - pos);
}

bool zcFileInStream::SeekI(int64_t pos) {
  // With a known size a target beyond the end is refused here, because fseeko itself would accept
  // it.
  if (!m_pFile || pos < 0 || (m_nSize >= 0 && pos > m_nSize)) return false;
  if (fseeko(m_pFile, off_t(pos), SEEK_SET) != 0) return false;
  ResetState();
  return true;
}

zcFileOutStream::zcFileOutStream(const std::wstring& path, bool atomic) : m_bAtomic(atomic) {
  m_sTarget = zToUTF8(path);
  if (m_sTarget.empty()) {
    SetFail();
    return;
  }
  if (atomic) {
    // The temporary file sits in the target's folder, so the later rename stays within one file
    // system. mkostemp replaces the six X characters in place, leaving the real name in m_sTemp.
    m_sTemp = m_sTarget + ".tmpXXXXXX";
    // mkostemp creates the file readable by its owner only, hence the change to the mode for new
    // files straight afterwards.
    int fd = ::mkostemp(m_sTemp.data(), O_CLOEXEC);
    if (fd >= 0) {
      ::fchmod(fd, mode_t(zNewFileMode()));
      m_pFile = ::fdopen(fd, "wb");
      if (!m_pFile) ::close(fd);
    }
    // Reached with an open descriptor only if fdopen failed; the file already exists then and has
    // to be removed. Clearing m_sTemp leaves the destructor nothing to delete.
    if (!m_pFile) {
      if (fd >= 0) ::unlink(m_sTemp.c_str());
      m_sTemp.clear();
    }
  } else {
    m_pFile = std::fopen(m_sTarget.c_str(), "wbe");
  }
  if (!m_pFile) SetFail();
}

zcFileOutStream::~zcFileOutStream() {
  if (m_pFile) {
    std::fclose(m_pFile);
    // Not committed: an atomic stream leaves the target untouched.
    if (m_bAtomic && !m_sTemp.empty()) ::unlink(m_sTemp.c_str());
  }
}

size_t zcFileOutStream::DoWrite(const void* data, size_t size) {
  if (!m_pFile) return 0;
  size_t n = std::fwrite(data, 1, size, m_pFile);
  // Counts bytes accepted by stdio, including those still in its buffer and those of a partial
  // write.
  m_nWritten += int64_t(n);
  return n;
}

bool zcFileOutStream::Flush() {
  if (!m_pFile || Fail()) return false;
  if (std::fflush(m_pFile) != 0) {
    SetFail();
    return false;
  }
  return true;
}

bool zcFileOutStream::Commit() {
  if (!m_pFile) return false;
  // The order matters: stdio's buffer goes to the kernel, fsync sends it to the disk, and only
  // then may the rename replace the target. Otherwise a crash could leave a new name on missing
  // data.
  bool ok = !Fail() && std::fflush(m_pFile) == 0 && ::fsync(fileno(m_pFile)) == 0;
  // fclose stands first in the expression so that the file is closed even when ok is already
  // false. The null pointer then makes a second Commit return false and the destructor do nothing.
  ok = std::fclose(m_pFile) == 0 && ok;
  m_pFile = nullptr;
  if (m_bAtomic) {
    if (ok) ok = ::rename(m_sTemp.c_str(), m_sTarget.c_str()) == 0;
    if (!ok) ::unlink(m_sTemp.c_str());
    m_sTemp.clear();
  }
  if (!ok) SetFail();
  return ok;
}

bool zcFileOutStream::CommitInto(zcFileSet& set) {
  if (!m_pFile) return false;
  // There is no fsync here, since zcFileSet::Commit syncs the files together. On success the set
  // owns the temporary file and removes it if it is never put into place.
  bool ok = m_bAtomic && !Fail() && std::fflush(m_pFile) == 0;
  ok = std::fclose(m_pFile) == 0 && ok;
  m_pFile = nullptr;
  if (ok)
    set.m_aFiles.push_back({m_sTemp, m_sTarget});
  else if (m_bAtomic)
    ::unlink(m_sTemp.c_str());
  m_sTemp.clear();
  if (!ok) SetFail();
  return ok;
}

// ---- File set -------------------------------------------------------------------------------------

namespace {
std::string FolderOf(const std::string& path) {
  // "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".", the current folder.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool SyncPath(const std::string& path, bool wholeFileSystem) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = (wholeFileSystem ? ::syncfs(fd) : ::fsync(fd)) == 0;
  ::close(fd);
  return ok;
}
}  // namespace

bool zcFileSet::Commit() {
  m_sFailed.clear();
  // The distinct target folders, in order of first appearance; they serve both the sync before the
  // renames and the folder sync after them.
  std::vector<std::string> folders;
  for (const zsFile& f : m_aFiles) {
    std::string folder = FolderOf(f.sTarget);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
  }
  // One sync per file system instead of one per file; files on a file system that refuses it
  // are synced one by one.
  bool ok = true;
  for (const std::string& folder : folders)
    if (!SyncPath(folder, true))
      for (const zsFile& f : m_aFiles)
        if (FolderOf(f.sTarget) == folder && !SyncPath(f.sTemp, false)) {
          ok = false;
          if (m_sFailed.empty()) m_sFailed = f.sTarget;
        }
  size_t placed = 0;
  // No rename starts unless the data was synced, so a sync failure leaves the existing targets
  // alone.
  for (; ok && placed < m_aFiles.size(); ++placed)
    if (::rename(m_aFiles[placed].sTemp.c_str(), m_aFiles[placed].sTarget.c_str()) != 0) {
      ok = false;
      m_sFailed = m_aFiles[placed].sTarget;
      break;
    }
  // Drops the files already in place, so that Discard unlinks just the leftovers. If the third of
  // five renames fails, placed is 2 and three temporary files are removed.
  m_aFiles.erase(m_aFiles.begin(), m_aFiles.begin() + placed);
  Discard();
  // A rename is a change to the folder, so the folder needs its own sync for the new name to
  // survive a crash.
  for (const std::string& folder : folders) SyncPath(folder, false);
  return ok;
}

void zcFileSet::Discard() {
  for (const zsFile& f : m_aFiles) ::unlink(f.sTemp.c_str());
  m_aFiles.clear();
}

// ---- Sub-range ----------------------------------------------------------------------------------------

zcSubInStream::zcSubInStream(zcInStream& base, int64_t offset, int64_t length)
    : m_Base(base), m_nOffset(offset < 0 ? 0 : offset), m_nLength(length < 0 ? 0 : length) {
  // Position plus remaining bytes gives the base's end. With an end of 100, offset 90 and length
  // 50 become a window of 10 bytes, and offset 120 becomes an empty window at 100.
  int64_t remaining = base.Remaining(), here = base.TellI();
  // Never claim more than the base can deliver.
  if (remaining >= 0 && here >= 0) {
    int64_t end = here + remaining;
    if (m_nOffset > end) m_nOffset = end;
    m_nLength = std::min(m_nLength, end - m_nOffset);
  }
}

size_t zcSubInStream::DoRead(void* buffer, size_t size) {
  int64_t left = m_nLength - m_nPos;
  if (left <= 0) return 0;
  size_t want = size_t(std::min<int64_t>(left, int64_t(size)));
  // The base may have been moved since the last read, by its owner or by another window, so its
  // position is checked each time.
  if (m_Base.TellI() != m_nOffset + m_nPos && !m_Base.SeekI(m_nOffset + m_nPos)) return 0;
  size_t n = m_Base.Read(buffer, want);
  // A short read should fail this window, not the shared base; ReadFromSource sets the window's
  // own state from the count returned.
  if (m_Base.Fail()) m_Base.ClearFail();
  m_nPos += int64_t(n);
  return n;
}

bool zcSubInStream::SeekI(int64_t pos) {
  if (pos < 0 || pos > m_nLength) return false;
  // Only the window's position changes; the base is moved by the next DoRead.
  m_nPos = pos;
  ResetState();
  return true;
}

// ---- Helpers ------------------------------------------------------------------------------------------

bool zStreamAppend(zcOutStream& out, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = zStrFormat8V(fmt, ap);
  va_end(ap);
  return out.Write(text) == text.size();
}

zcMemBuffer::zcMemBuffer(size_t initial, size_t growth) : m_nGrowth(growth ? growth : 1) { m_Data.reserve(initial); }

void zcMemBuffer::Append(const void* data, size_t size) {
  if (!size) return;
  if (m_Data.size() + size > m_Data.capacity())
    m_Data.reserve(std::max(m_Data.size() + size, m_Data.capacity() + std::max(m_nGrowth, m_Data.capacity() / 2)));
  const char* p = static_cast<const char*>(data);
  m_Data.insert(m_Data.end(), p, p + size);
}

#pragma once
// Byte streams: abstract input and output with memory, file and sub-range implementations.
//
// Contract shared by every stream: Read returns the bytes delivered (LastRead tells the same), a
// short read sets Eof() and the fail state; a failed stream stays failed until ClearFail(). Write
// returns the bytes written; a failed write sets the fail state. Never throw. A stream object is
// used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class zcInStream {
public:
  virtual ~zcInStream() = default;
  // Reads up to size bytes into buffer.
  size_t Read(void* buffer, size_t size) {
    // Bytes a stream over memory holds in view are copied here, without the virtual call.
    if (size && !m_bFail && size <= size_t(m_pViewEnd - m_pViewNext)) {
      std::memcpy(buffer, m_pViewNext, size);
      m_pViewNext += size;
      m_nLastRead = size;
      return size;
    }
    return ReadFromSource(buffer, size);
  }
  size_t LastRead() const { return m_nLastRead; }
  bool Eof() const { return m_bEof; }
  bool Fail() const { return m_bFail; }
  bool IsOk() const { return !m_bFail; }
  void SetFail() { m_bFail = true; }
  void ClearFail() { m_bFail = false; m_bEof = false; }
  // Bytes left to read, or -1 when the stream cannot tell.
  virtual int64_t Remaining() const = 0;
  // Position from the start of the stream; -1 when unknown.
  virtual int64_t TellI() const = 0;
  // Moves to an absolute position within the stream; false (position unchanged) when impossible.
  virtual bool SeekI(int64_t pos) = 0;
  // One byte, or -1 at the end (which sets Eof but not the fail state).
  int GetC();
  // The next byte without consuming it, -1 at the end.
  int Peek();

protected:
  virtual size_t DoRead(void* buffer, size_t size) = 0;
  void ResetState() { m_bEof = false; m_bFail = false; m_nLastRead = 0; }
  // A stream whose next bytes lie in memory it does not move sets them here (next byte and end);
  // Read and GetC take them directly and DoRead is asked only for what lies beyond. Both null
  // (the default): every read goes to DoRead.
  const char* m_pViewNext = nullptr;
  const char* m_pViewEnd = nullptr;

private:
  size_t ReadFromSource(void* buffer, size_t size);
  size_t m_nLastRead = 0;
  bool m_bEof = false;
  bool m_bFail = false;
};

class zcOutStream {
public:
  virtual ~zcOutStream() = default;
  size_t Write(const void* data, size_t size);
  size_t Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  size_t LastWrite() const { return m_nLastWrite; }
  bool Fail() const { return m_bFail; }
  bool IsOk() const { return !m_bFail; }
  void SetFail() { m_bFail = true; }
  // Bytes written so far (position in the stream).
  virtual int64_t TellO() const = 0;
  // Pushes buffered bytes to the target; false on failure.
  virtual bool Flush() { return !m_bFail; }

protected:
  virtual size_t DoWrite(const void* data, size_t size) = 0;

private:
  size_t m_nLastWrite = 0;
  bool m_bFail = false;
};

// Reads from bytes it owns (copied in or moved in).
class zcMemoryInStream : public zcInStream {
public:
  zcMemoryInStream() = default;
  zcMemoryInStream(const void* data, size_t size);
  explicit zcMemoryInStream(std::string bytes);
  explicit zcMemoryInStream(const std::vector<uint8_t>& bytes);
  int64_t Remaining() const override { return int64_t(m_Data.size() - m_nPos); }
  int64_t TellI() const override { return int64_t(m_nPos); }
  bool SeekI(int64_t pos) override;
  const std::string& GetData() const { return m_Data; }

protected:
  size_t DoRead(void* buffer, size_t size) override;

private:
  std::string m_Data;
  size_t m_nPos = 0;
};

// Reads bytes it does not own: the caller keeps them alive and unchanged while the stream reads.
class zcMemoryViewInStream : public zcInStream {
public:
  zcMemoryViewInStream(const void* data, size_t size) : m_pData(static_cast<const char*>(data)) {
    m_pViewNext = m_pData;
    m_pViewEnd = m_pData ? m_pData + size : m_pData;
  }
  int64_t Remaining() const override { return int64_t(m_pViewEnd - m_pViewNext); }
  int64_t TellI() const override { return int64_t(m_pViewNext - m_pData); }
  bool SeekI(int64_t pos) override;

protected:
  size_t DoRead(void* buffer, size_t size) override;

private:
  const char* m_pData;
};

// Collects written bytes in memory.
class zcMemoryOutStream : public zcOutStream {
public:
  const char* GetData() const { return m_Data.data(); }
  size_t GetSize() const { return m_Data.size(); }
  const std::string& GetString() const { return m_Data; }
  std::string TakeData() { return std::move(m_Data); }
  int64_t TellO() const override { return int64_t(m_Data.size()); }
  void Clear() { m_Data.clear(); }

protected:
  size_t DoWrite(const void* data, size_t size) override;

private:
  std::string m_Data;
};

// Reads a file. IsOpened() is false when the file could not be opened (the stream is then failed).
class zcFileInStream : public zcInStream {
public:
  explicit zcFileInStream(const std::wstring& path);
  ~zcFileInStream() override;
  zcFileInStream(const zcFileInStream&) = delete;
  zcFileInStream& operator=(const zcFileInStream&) = delete;
  bool IsOpened() const { return m_pFile != nullptr; }
  int64_t Remaining() const override;
  int64_t TellI() const override;
  bool SeekI(int64_t pos) override;
  int64_t GetSize() const { return m_nSize; }

protected:
  size_t DoRead(void* buffer, size_t size) override;

private:
  FILE* m_pFile = nullptr;
  int64_t m_nSize = -1;
};

class zcFileSet;

// Writes a file. With atomic (the default) the bytes go to a temporary file beside the target,
// which Commit() flushes, syncs and renames over the target; without Commit() (or after a failed
// write) the destructor discards the temporary file and the target stays as it was. Without atomic
// the target is written in place and Commit() only flushes and closes.
class zcFileOutStream : public zcOutStream {
public:
  explicit zcFileOutStream(const std::wstring& path, bool atomic = true);
  ~zcFileOutStream() override;
  zcFileOutStream(const zcFileOutStream&) = delete;
  zcFileOutStream& operator=(const zcFileOutStream&) = delete;
  bool IsOpened() const { return m_pFile != nullptr; }
  int64_t TellO() const override { return m_nWritten; }
  bool Flush() override;
  // Finishes the file; false when any write, the flush or the rename failed.
  bool Commit();
  // Atomic streams: flushes and closes the temporary file and hands it to `set`, which puts it
  // into place together with the others. False (the temporary file removed) when any write or the
  // flush failed, or the stream is not atomic.
  bool CommitInto(zcFileSet& set);

protected:
  size_t DoWrite(const void* data, size_t size) override;

private:
  FILE* m_pFile = nullptr;
  std::string m_sTarget, m_sTemp;
  int64_t m_nWritten = 0;
  bool m_bAtomic = true;
};

// Files written aside and put into place together, for packages of many files: their bytes wait
// in temporary files beside their targets (zcFileOutStream::CommitInto) until Commit() syncs them
// all with one call for their file system, renames each over its target in the order they came
// and syncs the folders. Nothing is in place before Commit(); what is not put into place (Discard,
// the destructor, the files after a failed rename) is removed and its target stays as it was.
class zcFileSet {
public:
  zcFileSet() = default;
  ~zcFileSet() { Discard(); }
  zcFileSet(const zcFileSet&) = delete;
  zcFileSet& operator=(const zcFileSet&) = delete;
  // False when the sync or a rename failed; FailedTarget() then names the first file not in place
  // (the files before it are in place). The set is empty afterwards either way.
  bool Commit();
  // Removes every file not yet in place.
  void Discard();
  size_t Size() const { return m_aFiles.size(); }
  const std::string& FailedTarget() const { return m_sFailed; }

private:
  friend class zcFileOutStream;
  struct zsFile {
    std::string sTemp, sTarget;  // file-system paths
  };
  std::vector<zsFile> m_aFiles;
  std::string m_sFailed;
};

// A window [offset, offset + length) of another input stream, which must support SeekI and outlive
// this one. Reads never go past the window.
class zcSubInStream : public zcInStream {
public:
  zcSubInStream(zcInStream& base, int64_t offset, int64_t length);
  int64_t Remaining() const override { return m_nLength - m_nPos; }
  int64_t TellI() const override { return m_nPos; }
  bool SeekI(int64_t pos) override;

protected:
  size_t DoRead(void* buffer, size_t size) override;

private:
  zcInStream& m_Base;
  int64_t m_nOffset, m_nLength, m_nPos = 0;
};

// Appends printf-formatted UTF-8 text (see format.h: "%s" takes UTF-8, "%ls" wide text).
bool zStreamAppend(zcOutStream& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// A growable byte buffer: starts with initial bytes reserved and grows by at least growth bytes.
class zcMemBuffer {
public:
  explicit zcMemBuffer(size_t initial = 4096, size_t growth = 4096);
  void Append(const void* data, size_t size);
  void Append(std::string_view bytes) { Append(bytes.data(), bytes.size()); }
  const char* GetData() const { return m_Data.data(); }
  size_t GetSize() const { return m_Data.size(); }
  void Clear() { m_Data.clear(); }

private:
  std::vector<char> m_Data;
  size_t m_nGrowth;
};

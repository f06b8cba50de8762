#pragma once
// zcH5File: an HDF5 file used as a store of named byte blocks. Every block is a one-dimensional
// dataset of the opaque type of size 1 holding as many elements as it has bytes; blocks lie at
// the file's root or in groups directly under it.
//
// Contract:
// - Create is exclusive (an existing file is never taken over) and makes the file readable and
//   writable by its owner only (0600). The file keeps its free space across closes, so blocks
//   rewritten again and again reuse the room of the ones they replaced: the file does not grow
//   with the number of rewrites.
// - A block is always written whole: Write replaces a block of the same name.
// - A store is a block that grows and shrinks and is written and read in parts (a chunked
//   dataset of unlimited extent); its handle stays open until the file closes or the store is
//   removed, so many small parts are written and read without opening it each time.
// - Every failure is logged with HDF5's error stack, which is then empty again; LastError tells
//   what failed. HDF5 prints nothing on its own.
// - Nothing here throws. One thread uses a file at a time.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class zcH5File {
public:
  zcH5File() = default;
  ~zcH5File();
  zcH5File(const zcH5File&) = delete;
  zcH5File& operator=(const zcH5File&) = delete;

  /// Creates a new file at the path (UTF-8); false when it exists or cannot be made.
  bool Create(const std::string& path);
  /// Opens an existing file for reading and writing; false when it is missing, not HDF5, or
  /// held by another process.
  bool Open(const std::string& path);
  /// Closes the file (nothing happens when none is open).
  void Close();
  bool IsOpen() const { return m_hFile > 0; }

  /// Group "" is the file's root.
  bool CreateGroup(const std::string& group);
  bool Exists(const std::string& group, const std::string& name);
  bool Write(const std::string& group, const std::string& name, std::string_view bytes);
  /// False when the block is missing or cannot be read (bytes is then empty).
  bool Read(const std::string& group, const std::string& name, std::string& bytes);
  /// Reads every block of the group in the file's link order and hands it to `each`, with null
  /// for a block that cannot be read (logged). False when the group cannot be listed or `each`
  /// returned false, which stops the reading.
  bool ReadEach(const std::string& group,
                const std::function<bool(const std::string& name, const std::string* bytes)>& each);
  /// True when the block is gone afterwards (also when it never existed).
  bool Remove(const std::string& group, const std::string& name);
  /// The names of the group's members in the file's link order; false when the group is missing.
  bool List(const std::string& group, std::vector<std::string>& names);
  /// Makes an empty store (a block of unlimited extent written in parts of `chunk` bytes).
  bool CreateStore(const std::string& group, const std::string& name, uint64_t chunk);
  /// The store's size in bytes; false when it is missing or not a store.
  bool StoreSize(const std::string& group, const std::string& name, uint64_t& size);
  /// Sets the store's size: bytes past it go, new bytes read as zero.
  bool ResizeStore(const std::string& group, const std::string& name, uint64_t size);
  /// Writes bytes at the offset, which must lie within the store's size with all of them.
  bool WriteAt(const std::string& group, const std::string& name, uint64_t offset, std::string_view bytes);
  /// Reads `length` bytes at the offset into `bytes` (resized); false when they lie past the end.
  bool ReadAt(const std::string& group, const std::string& name, uint64_t offset, uint64_t length,
              std::string& bytes);
  /// The same into `into`, which holds at least `length` bytes (nothing is cleared first).
  bool ReadAt(const std::string& group, const std::string& name, uint64_t offset, uint64_t length, void* into);
  /// Pushes everything written to the disk.
  bool Flush();

  const std::string& GetLastError() const { return m_sError; }

private:
  bool Fail(const char* what);
  /// Reads and closes an open dataset.
  bool ReadFrom(int64_t set, int64_t type, uint64_t fileSize, std::string& bytes);
  int64_t OpenGroup(const std::string& group);
  void CloseGroup(int64_t group);
  /// The open handle of a store (opened on first use), -1 when it cannot be opened.
  int64_t Store(const std::string& group, const std::string& name);
  void CloseStores();
  void CloseStore(const std::string& group, const std::string& name);
  int64_t m_hFile = -1;
  std::map<std::string, int64_t> m_mapStores;  // open stores by "group/name"
  std::map<std::string, uint64_t> m_mapStoreSizes;
  std::string m_sError;
};

/// True when the HDF5 library the program runs with is the one it was built against.
bool zH5LibraryMatches();
/// Logs HDF5's current error stack ("HDF5 Error: [class] [major] [minor]" per entry) and clears it.
void zH5LogAndClearErrors();

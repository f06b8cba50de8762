/*
 * Keeps byte blocks by group and name in one HDF5 file, in two forms: whole blocks, which Write,
 * Read and ReadEach handle in one piece, and stores, growable chunked datasets addressed by
 * offset. Create or Open comes first, and both close the file held before. Store opens a store's
 * dataset on first use and keeps its handle and its length in two maps under the same key, so that
 * later calls need neither open nor measure it. Fail is the shared error path: it keeps the
 * message, logs the library's error stack and returns false.
 */
#include "platform/hdf5/h5file.h"

#include <fcntl.h>
#include <unistd.h>

#include <hdf5.h>

#include <functional>
#include <mutex>

#include "quendle/base/log.h"

namespace {

// HDF5 prints its error stack to stderr by default; the stack goes to our log instead.
void QuietenLibrary() {
  // Create and Open both call this, but the setting is made once per process. H5open comes first
  // so that the library is initialised before its automatic printing is turned off.
  static std::once_flag once;
  std::call_once(once, [] {
    H5open();
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  });
}

// Returning 0 lets H5Ewalk2 go on to the next entry. The buffers start as empty strings, so a text
// that cannot be looked up shows as empty brackets.
herr_t LogErrorEntry(unsigned, const H5E_error2_t* err, void*) {
  char cls[256] = "", major[512] = "", minor[512] = "";
  H5E_type_t type;
  H5Eget_class_name(err->cls_id, cls, sizeof cls);
  H5Eget_msg(err->maj_num, &type, major, sizeof major);
  H5Eget_msg(err->min_num, &type, minor, sizeof minor);
  moLog("HDF5 Error: [%s] [%s] [%s]", cls, major, minor);
  return 0;
}

// List passes its vector as `data`. Returning 0 continues the iteration; any other value would end
// it early.
herr_t CollectName(hid_t, const char* name, const H5L_info_t*, void* data) {
  static_cast<std::vector<std::string>*>(data)->emplace_back(name);
  return 0;
}

// Blocks up to this size are stored compact (in their dataset's header, which HDF5 limits to 64 KiB).
constexpr size_t kCompactLimit = 48 * 1024;

// Room for the recently used parts of a store: whole runs of entries are read and written there.
constexpr size_t kStoreCacheBytes = 16u << 20;

// The key of both store maps: group "a" and name "b" give "a/b", while the root (an empty group)
// gives "/b".
std::string StoreKey(const std::string& group, const std::string& name) { return group + "/" + name; }

// The access properties of a store: a chunk cache of kStoreCacheBytes.
hid_t StoreAccess() {
  hid_t dapl = H5Pcreate(H5P_DATASET_ACCESS);
  // The arguments are the number of hash slots, the cache size in bytes and the preemption weight,
  // which favours evicting chunks already read or written in full. Callers get -1 when the list
  // cannot be set up, otherwise a list they must close.
  if (dapl >= 0 && H5Pset_chunk_cache(dapl, 10007, kStoreCacheBytes, 0.75) < 0) {
    H5Pclose(dapl);
    return -1;
  }
  return dapl;
}

// The opaque byte type of every block.
struct ByteType {
  // Negative when the type could not be created, so users check it before passing it on. The
  // destructor closes it on every return path.
  hid_t id = H5Tcreate(H5T_OPAQUE, 1);
  ~ByteType() {
    if (id >= 0) H5Tclose(id);
  }
};

}  // namespace

// The stack is cleared after the walk so that a later report does not repeat these entries.
void zH5LogAndClearErrors() {
  H5Ewalk2(H5E_DEFAULT, H5E_WALK_UPWARD, LogErrorEntry, nullptr);
  H5Eclear2(H5E_DEFAULT);
}

// The H5_VERS macros come from the headers this code was compiled with, H5get_libversion from the
// library loaded at run time; all three numbers must agree.
bool zH5LibraryMatches() {
  unsigned major = 0, minor = 0, release = 0;
  if (H5get_libversion(&major, &minor, &release) < 0) return false;
  return major == H5_VERS_MAJOR && minor == H5_VERS_MINOR && release == H5_VERS_RELEASE;
}

zcH5File::~zcH5File() { Close(); }

// Returns false so that callers can write `return Fail(...)` or `ok = Fail(...)`. Each call
// replaces the message of the one before.
bool zcH5File::Fail(const char* what) {
  m_sError = what;
  moLog("%s", what);
  zH5LogAndClearErrors();
  return false;
}

namespace {
// The library opens the file without FD_CLOEXEC: a program started while it is open (a web view's
// helper, say) would keep the descriptor, and with it the library's lock, after the file is closed.
void KeepFromChildren(hid_t file) {
  // With the default file driver the handle points to the plain file descriptor. If it cannot be
  // obtained the file stays usable and the flag is simply not set.
  void* handle = nullptr;
  if (H5Fget_vfd_handle(file, H5P_DEFAULT, &handle) < 0 || !handle) return;
  const int fd = *static_cast<int*>(handle);
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}
}  // namespace

bool zcH5File::Create(const std::string& path) {
  QuietenLibrary();
  Close();
  // The file is made here, exclusively and for its owner only, before HDF5 writes into it.
  int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return Fail("The cache file could not be created");
  ::close(fd);
  // The creation list makes HDF5 keep track of free space across closing and reopening, so that
  // room left by removed blocks can be used again. The version bounds keep the file in formats of
  // 1.10 or newer.
  hid_t fcpl = H5Pcreate(H5P_FILE_CREATE);
  hid_t fapl = H5Pcreate(H5P_FILE_ACCESS);
  bool ok = fcpl >= 0 && fapl >= 0 &&
            H5Pset_file_space_strategy(fcpl, H5F_FSPACE_STRATEGY_FSM_AGGR, 1, 1) >= 0 &&
            H5Pset_libver_bounds(fapl, H5F_LIBVER_V110, H5F_LIBVER_LATEST) >= 0;
  // H5F_ACC_TRUNC is needed because the empty file already exists by now; truncating it keeps the
  // 0600 mode it was made with.
  if (ok) m_hFile = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, fcpl, fapl);
  if (fcpl >= 0) H5Pclose(fcpl);
  if (fapl >= 0) H5Pclose(fapl);
  // This also covers property lists that failed, as m_hFile is still negative from Close. The file
  // removed is the one made above: had the path existed before, O_EXCL would have ended the call
  // earlier.
  if (m_hFile < 0) {
    ::unlink(path.c_str());
    return Fail("H5Fcreate failed");
  }
  KeepFromChildren(m_hFile);
  return true;
}

bool zcH5File::Open(const std::string& path) {
  QuietenLibrary();
  Close();
  // A missing file is reported on its own, without a log entry or a walk of the error stack.
  if (::access(path.c_str(), F_OK) != 0) {
    m_sError = "The cache file does not exist";
    return false;
  }
  m_hFile = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
  if (m_hFile < 0) return Fail("H5Fopen failed");
  KeepFromChildren(m_hFile);
  return true;
}

void zcH5File::Close() {
  // Stores go first: HDF5 keeps a file open underneath while datasets in it are still open, even
  // after H5Fclose.
  CloseStores();
  if (m_hFile >= 0) {
    if (H5Fclose(m_hFile) < 0) Fail("H5Fclose failed");
    m_hFile = -1;
  }
}

// An empty group name means the root and yields the file handle itself, so the result must go back
// through CloseGroup, which leaves that handle open. A direct H5Gclose would be wrong for it.
int64_t zcH5File::OpenGroup(const std::string& group) {
  if (m_hFile < 0) return -1;
  if (group.empty()) return m_hFile;
  return H5Gopen2(m_hFile, group.c_str(), H5P_DEFAULT);
}

void zcH5File::CloseGroup(int64_t group) {
  if (group >= 0 && group != m_hFile) H5Gclose(group);
}

bool zcH5File::CreateGroup(const std::string& group) {
  if (m_hFile < 0) return Fail("CreateGroup: no file");
  hid_t g = H5Gcreate2(m_hFile, group.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  if (g < 0) return Fail("H5Gcreate2 failed");
  H5Gclose(g);
  return true;
}

// False means either absent or failed; only a failure sets the error message.
bool zcH5File::Exists(const std::string& group, const std::string& name) {
  hid_t parent = OpenGroup(group);
  if (parent < 0) {
    Fail("Exists: the group cannot be opened");
    return false;
  }
  htri_t r = H5Lexists(parent, name.c_str(), H5P_DEFAULT);
  CloseGroup(parent);
  if (r < 0) {
    Fail("H5Lexists failed");
    return false;
  }
  return r > 0;
}

bool zcH5File::Write(const std::string& group, const std::string& name, std::string_view bytes) {
  // A store kept open under this name would otherwise stay in the map and go on serving the
  // unlinked dataset.
  CloseStore(group, name);
  hid_t parent = OpenGroup(group);
  if (parent < 0) return Fail("WriteBinaryStream failed, hParent <= 0");
  bool ok = true;
  htri_t exists = H5Lexists(parent, name.c_str(), H5P_DEFAULT);
  // H5Dcreate2 refuses a name already in use, so an earlier block is unlinked first.
  if (exists > 0 && H5Ldelete(parent, name.c_str(), H5P_DEFAULT) < 0) ok = Fail("H5Ldelete failed");
  ByteType type;
  hid_t space = -1, set = -1;
  if (ok && type.id < 0) ok = Fail("WriteBinaryStream failed, hTypeId < 0");
  if (ok) {
    hsize_t dims[1] = {bytes.size()};
    space = H5Screate_simple(1, dims, nullptr);
    if (space < 0) ok = Fail("WriteBinaryStream failed, hSize <= 0");
  }
  if (ok) {
    // Small blocks lie in their dataset's header: one read brings a whole entry.
    hid_t dcpl = bytes.size() > 0 && bytes.size() <= kCompactLimit ? H5Pcreate(H5P_DATASET_CREATE) : H5P_DEFAULT;
    // Compact layout is only an optimisation: when it cannot be set, the block is stored in the
    // default layout. A block of 49152 bytes is still compact, one of 49153 is not, and an empty
    // one takes the default too. H5P_DEFAULT is no real list and must not be closed.
    if (dcpl != H5P_DEFAULT && (dcpl < 0 || H5Pset_layout(dcpl, H5D_COMPACT) < 0)) {
      if (dcpl >= 0) H5Pclose(dcpl);
      dcpl = H5P_DEFAULT;
    }
    set = H5Dcreate2(parent, name.c_str(), type.id, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
    if (dcpl != H5P_DEFAULT) H5Pclose(dcpl);
    if (set < 0) ok = Fail("WriteBinaryStream failed, hWrite <= 0");
  }
  // An empty block is complete once its dataset of length zero exists.
  if (ok && !bytes.empty() && H5Dwrite(set, type.id, H5S_ALL, H5S_ALL, H5P_DEFAULT, bytes.data()) < 0)
    ok = Fail("H5Dwrite failed, hWrite < 0");
  if (set >= 0) H5Dclose(set);
  if (space >= 0) H5Sclose(space);
  // A block that could not be written whole is not left behind half made.
  if (!ok && set >= 0) H5Ldelete(parent, name.c_str(), H5P_DEFAULT);
  CloseGroup(parent);
  return ok;
}

// Takes over `set` and closes it on every path. A negative `set` is accepted, so callers can pass
// the result of H5Dopen2 unchecked. Once ok is false the later steps are skipped, yet the closing
// at the end still runs.
bool zcH5File::ReadFrom(int64_t set, int64_t type, uint64_t fileSize, std::string& bytes) {
  bytes.clear();
  bool ok = true;
  if (set < 0) ok = Fail("ReadBinaryStream failed, hRead < 0");
  hid_t stored = ok ? H5Dget_type(set) : -1;
  // Only blocks this store writes are read: anything else in the file is refused.
  if (ok && (stored < 0 || H5Tget_class(stored) != H5T_OPAQUE || H5Tget_size(stored) != 1))
    ok = Fail("ReadBinaryStream failed, hTypeId < 0");
  if (stored >= 0) H5Tclose(stored);
  hid_t space = ok ? H5Dget_space(set) : -1;
  if (ok && space < 0) ok = Fail("ReadBinaryStream failed, hSize < 0");
  hssize_t n = ok ? H5Sget_simple_extent_npoints(space) : -1;
  // Each element is one byte and Write sets no compression, so a block cannot hold more elements
  // than the file has bytes. With a file of 4096 bytes a claimed length of 5000 is refused here,
  // before resize would allocate it.
  if (ok && (n < 0 || hsize_t(n) > fileSize)) ok = Fail("ReadBinaryStream failed, hSize < 0");
  if (ok && n > 0) {
    bytes.resize(size_t(n));
    // The memory type matters only for this read, so an empty block succeeds without it.
    if (type < 0 || H5Dread(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, bytes.data()) < 0) {
      bytes.clear();
      ok = Fail("ReadBinaryStream failed, H5Dread failed < 0");
    }
  }
  if (space >= 0) H5Sclose(space);
  if (set >= 0) H5Dclose(set);
  return ok;
}

bool zcH5File::Read(const std::string& group, const std::string& name, std::string& bytes) {
  bytes.clear();
  hid_t parent = OpenGroup(group);
  if (parent < 0) return Fail("ReadBinaryStream failed, hParent <= 0");
  ByteType type;
  hsize_t fileSize = 0;
  const bool ok = H5Fget_filesize(m_hFile, &fileSize) >= 0
                      ? ReadFrom(H5Dopen2(parent, name.c_str(), H5P_DEFAULT), type.id, fileSize, bytes)
                      : Fail("ReadBinaryStream failed, hSize < 0");
  CloseGroup(parent);
  return ok;
}

bool zcH5File::ReadEach(const std::string& group,
                        const std::function<bool(const std::string& name, const std::string* bytes)>& each) {
  // The names are gathered before the first callback, so `each` does not run inside the library's
  // own iteration.
  std::vector<std::string> names;
  if (!List(group, names)) return false;
  hid_t parent = OpenGroup(group);
  if (parent < 0) return Fail("ReadBinaryStream failed, hParent <= 0");
  ByteType type;
  hsize_t fileSize = 0;
  bool ok = H5Fget_filesize(m_hFile, &fileSize) >= 0 || Fail("ReadBinaryStream failed, hSize < 0");
  std::string bytes;
  // `each` gets null for an entry that cannot be read, and its own result decides whether the loop
  // goes on; stopping early makes ReadEach return false. The buffer is reused, so the pointer
  // holds this entry's bytes only during the call.
  for (size_t i = 0; ok && i < names.size(); ++i)
    ok = each(names[i], ReadFrom(H5Dopen2(parent, names[i].c_str(), H5P_DEFAULT), type.id, fileSize, bytes)
                            ? &bytes
                            : nullptr);
  CloseGroup(parent);
  return ok;
}

// Removing a name that does not exist succeeds.
bool zcH5File::Remove(const std::string& group, const std::string& name) {
  CloseStore(group, name);
  hid_t parent = OpenGroup(group);
  if (parent < 0) return Fail("Remove: the group cannot be opened");
  bool ok = true;
  htri_t exists = H5Lexists(parent, name.c_str(), H5P_DEFAULT);
  if (exists < 0) ok = Fail("H5Lexists failed");
  else if (exists > 0 && H5Ldelete(parent, name.c_str(), H5P_DEFAULT) < 0) ok = Fail("H5Ldelete failed");
  CloseGroup(parent);
  return ok;
}

bool zcH5File::List(const std::string& group, std::vector<std::string>& names) {
  names.clear();
  hid_t parent = OpenGroup(group);
  if (parent < 0) return Fail("List: the group cannot be opened");
  hsize_t index = 0;
  // H5_ITER_NATIVE takes the links in whatever order is quickest for the library, so callers
  // cannot count on sorted names. Subgroups are listed along with datasets.
  herr_t r = H5Literate(parent, H5_INDEX_NAME, H5_ITER_NATIVE, &index, CollectName, &names);
  CloseGroup(parent);
  if (r < 0) {
    names.clear();
    return Fail("H5Literate failed");
  }
  return true;
}

bool zcH5File::Flush() {
  if (m_hFile < 0) return Fail("Flush: no file");
  if (H5Fflush(m_hFile, H5F_SCOPE_GLOBAL) < 0) return Fail("H5Fflush failed");
  return true;
}

void zcH5File::CloseStore(const std::string& group, const std::string& name) {
  const auto it = m_mapStores.find(StoreKey(group, name));
  if (it == m_mapStores.end()) return;
  H5Dclose(it->second);
  // The sizes are erased first because `it->first` belongs to the entry that the next line
  // destroys.
  m_mapStoreSizes.erase(it->first);
  m_mapStores.erase(it);
}

void zcH5File::CloseStores() {
  for (const auto& [key, set] : m_mapStores) H5Dclose(set);
  m_mapStores.clear();
  m_mapStoreSizes.clear();
}

// The map owns the returned handle; callers must not close it. On failure the result is -1, the
// error is already reported and neither map has changed.
int64_t zcH5File::Store(const std::string& group, const std::string& name) {
  const std::string key = StoreKey(group, name);
  if (const auto it = m_mapStores.find(key); it != m_mapStores.end()) return it->second;
  hid_t parent = OpenGroup(group);
  if (parent < 0) {
    Fail("Store: the group cannot be opened");
    return -1;
  }
  hid_t dapl = StoreAccess();
  hid_t set = dapl >= 0 ? H5Dopen2(parent, name.c_str(), dapl) : -1;
  if (dapl >= 0) H5Pclose(dapl);
  CloseGroup(parent);
  if (set < 0) {
    Fail("Store: H5Dopen2 failed");
    return -1;
  }
  // Only a store this file makes is used: opaque bytes, one dimension, chunked.
  hid_t type = H5Dget_type(set), space = H5Dget_space(set), dcpl = H5Dget_create_plist(set);
  // dims[0] receives the current length, which becomes the bound that ReadAt and WriteAt check
  // against.
  hsize_t dims[1] = {0};
  const bool ok = type >= 0 && H5Tget_class(type) == H5T_OPAQUE && H5Tget_size(type) == 1 && space >= 0 &&
                  H5Sget_simple_extent_ndims(space) == 1 && H5Sget_simple_extent_dims(space, dims, nullptr) == 1 &&
                  dcpl >= 0 && H5Pget_layout(dcpl) == H5D_CHUNKED;
  if (type >= 0) H5Tclose(type);
  if (space >= 0) H5Sclose(space);
  if (dcpl >= 0) H5Pclose(dcpl);
  if (!ok) {
    H5Dclose(set);
    Fail("Store: not a store");
    return -1;
  }
  m_mapStores[key] = set;
  m_mapStoreSizes[key] = dims[0];
  return set;
}

bool zcH5File::CreateStore(const std::string& group, const std::string& name, uint64_t chunk) {
  hid_t parent = OpenGroup(group);
  if (parent < 0) return Fail("CreateStore: the group cannot be opened");
  ByteType type;
  // A chunk size of 0 is raised to 1, as HDF5 rejects empty chunks. The unlimited maximum is what
  // lets ResizeStore grow the dataset, and HDF5 allows it only with chunked layout.
  hsize_t dims[1] = {0}, maxdims[1] = {H5S_UNLIMITED}, chunks[1] = {hsize_t(chunk ? chunk : 1)};
  hid_t space = H5Screate_simple(1, dims, maxdims);
  hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
  hid_t dapl = StoreAccess();
  hid_t set = -1;
  if (type.id >= 0 && space >= 0 && dcpl >= 0 && dapl >= 0 && H5Pset_chunk(dcpl, 1, chunks) >= 0)
    set = H5Dcreate2(parent, name.c_str(), type.id, space, H5P_DEFAULT, dcpl, dapl);
  if (space >= 0) H5Sclose(space);
  if (dcpl >= 0) H5Pclose(dcpl);
  if (dapl >= 0) H5Pclose(dapl);
  CloseGroup(parent);
  // A name already in use ends up here, and the existing dataset and its map entry stay as they
  // were.
  if (set < 0) return Fail("CreateStore: H5Dcreate2 failed");
  const std::string key = StoreKey(group, name);
  // An entry left under this key is closed before the new handle takes its place. The new store
  // has length 0, so ResizeStore must make room before WriteAt can put bytes in.
  CloseStore(group, name);
  m_mapStores[key] = set;
  m_mapStoreSizes[key] = 0;
  return true;
}

bool zcH5File::StoreSize(const std::string& group, const std::string& name, uint64_t& size) {
  size = 0;
  if (Store(group, name) < 0) return false;
  // Store has succeeded, so the key is present and the lookup does not insert a zero.
  size = m_mapStoreSizes[StoreKey(group, name)];
  return true;
}

bool zcH5File::ResizeStore(const std::string& group, const std::string& name, uint64_t size) {
  hid_t set = Store(group, name);
  if (set < 0) return false;
  hsize_t dims[1] = {size};
  if (H5Dset_extent(set, dims) < 0) return Fail("H5Dset_extent failed");
  // The kept length changes only after the dataset did, so the bounds stay true when the resize
  // fails. Shrinking discards the bytes past the new end.
  m_mapStoreSizes[StoreKey(group, name)] = size;
  return true;
}

namespace {

// Selects [offset, offset + length) of the store; the caller closes both spaces.
bool SelectPart(hid_t set, uint64_t offset, uint64_t length, hid_t& file, hid_t& memory) {
  // For offset 100 and length 20 the file space selects elements 100 to 119, while the memory
  // space is 20 elements counted from 0. Either handle may be negative on failure, which
  // CloseSpaces accepts.
  hsize_t start[1] = {offset}, count[1] = {length};
  file = H5Dget_space(set);
  memory = H5Screate_simple(1, count, nullptr);
  return file >= 0 && memory >= 0 && H5Sselect_hyperslab(file, H5S_SELECT_SET, start, nullptr, count, nullptr) >= 0;
}

void CloseSpaces(hid_t file, hid_t memory) {
  if (file >= 0) H5Sclose(file);
  if (memory >= 0) H5Sclose(memory);
}

}  // namespace

bool zcH5File::WriteAt(const std::string& group, const std::string& name, uint64_t offset, std::string_view bytes) {
  hid_t set = Store(group, name);
  if (set < 0) return false;
  const uint64_t size = m_mapStoreSizes[StoreKey(group, name)];
  // Writing never grows the store. Subtracting avoids the overflow that offset + length could
  // have, and the first test keeps size - offset from wrapping: with size 100 and offset 90, ten
  // bytes fit and eleven are refused.
  if (offset > size || bytes.size() > size - offset) return Fail("WriteAt: past the end of the store");
  if (bytes.empty()) return true;
  ByteType type;
  hid_t file = -1, memory = -1;
  // When the type is missing SelectPart is not called, and both spaces keep the -1 that
  // CloseSpaces skips.
  bool ok = type.id >= 0 && SelectPart(set, offset, bytes.size(), file, memory) &&
            H5Dwrite(set, type.id, memory, file, H5P_DEFAULT, bytes.data()) >= 0;
  CloseSpaces(file, memory);
  return ok || Fail("WriteAt: H5Dwrite failed");
}

bool zcH5File::ReadAt(const std::string& group, const std::string& name, uint64_t offset, uint64_t length,
                      std::string& bytes) {
  bytes.clear();
  // The bounds before the room, so that a wild length allocates nothing.
  uint64_t size = 0;
  if (!StoreSize(group, name, size)) return false;
  if (offset > size || length > size - offset) return Fail("ReadAt: past the end of the store");
  bytes.resize(size_t(length));
  // The raw overload does the reading; if it fails, the sized but unfilled buffer is emptied so
  // that the caller does not take it for data.
  if (ReadAt(group, name, offset, length, static_cast<void*>(bytes.data()))) return true;
  bytes.clear();
  return false;
}

// `into` must have room for `length` bytes. The bounds are checked here as well, since this
// overload can be called directly.
bool zcH5File::ReadAt(const std::string& group, const std::string& name, uint64_t offset, uint64_t length,
                      void* into) {
  hid_t set = Store(group, name);
  if (set < 0) return false;
  const uint64_t size = m_mapStoreSizes[StoreKey(group, name)];
  if (offset > size || length > size - offset) return Fail("ReadAt: past the end of the store");
  // A length of 0 succeeds without touching `into`, even at the very end of the store.
  if (length == 0) return true;
  ByteType type;
  hid_t file = -1, memory = -1;
  const bool ok = type.id >= 0 && SelectPart(set, offset, length, file, memory) &&
                  H5Dread(set, type.id, memory, file, H5P_DEFAULT, into) >= 0;
  CloseSpaces(file, memory);
  return ok || Fail("ReadAt: H5Dread failed");
}

// The native dictionary file (".zddict", also ".zterm" and ".zddatabase"): an SQLite database used
// as an application file, with entries stored as node streams and the structure definition,
// styles, users, sort methods and properties as native XML text (layout in docs/formats.md).
//
// Contract:
// - OpenDatasource: an existing file is checked (application ID, format version, readable
//   schema) and locked exclusively for as long as the driver keeps it open; a foreign, damaged or
//   newer file gives < 0 with a load error, a file another connection holds gives < 0 with
//   "in use". A path that does not exist yet gives 1 (a target for SaveAs or ExportDictionary).
// - Any document is stored whole: a dictionary node whose children are not (all) sections, as
//   a generic XML import makes, keeps those nodes with their subtrees in its own record.
// - LoadDictionary fills the attached, empty document in one read transaction and returns 0.
//   LoadMerge adds the file's structure and entries to the attached document; entry IDs that are
//   taken get new IDs and references follow.
// - Save writes, in one transaction, the entries marked changed or new (plus those passed in),
//   removes the deleted entries of the document, and rewrites each other part only when its
//   content differs from what the file holds. Any failure rolls the transaction back, adds a
//   save error and returns < 0; the file then holds the previous state. The entries to write and
//   the rows to remove come from the document's entry journal, which a load or save starts, so
//   a save costs what changed, not the size of the document. When the journal is not this
//   driver's (another saver restarted it) every entry is written and rows that no entry of the
//   document holds are removed.
// - SaveAs and ExportDictionary write a complete file aside in the target folder, sync it and
//   rename it into place: a crash leaves either the old or the new file, never a mixture.
//   SaveAs makes the driver use the new file; ExportDictionary leaves the driver as it was.
// - Nothing here throws. Call from one thread, holding the document's write lock for loads and
//   its read lock (at least) for saves.
#pragma once

#include <memory>
#include <string>

#include "quendle/io/io.h"

class zcIORegistry;

// The type GUID of the native file driver: {3BF80A66-0B16-4A46-863F-57502EFE16F7}.
zGUID zZedraFileGUID();

// The value of "PRAGMA application_id" in every native file, and the newest format version this
// code reads and writes ("PRAGMA user_version").
constexpr int ZDDICT_APPLICATION_ID = 0x5A444443;  // "ZDDC"
constexpr int ZDDICT_FORMAT_VERSION = 1;

class zcZedraFile : public zcIO {
public:
  zcZedraFile();
  ~zcZedraFile() override;

  int OpenDatasource(const std::wstring& path) override;
  std::wstring GetDatasource() const override;
  std::wstring GetRelativeRoot() override;
  int LoadDictionary(int& progress, std::wstring& status) override;
  int LoadMerge(int& progress, std::wstring& status) override;
  int Save(std::vector<zcEntry*>& entries) override;
  int SaveAs(const std::wstring& path, zcProgress* progress = nullptr) override;
  int ExportDictionary(const std::wstring& path, const SExportOptions& options,
                       zcProgress* progress = nullptr) override;
  void AttachDoc(zcDocument* doc) override;
  void DetachDoc() override;
  void GetIOStatusInfo(std::map<std::wstring, std::wstring>& info) override;
  // True while a file is open.
  bool CanRestore() override;
  // Brings an entry of the attached document back to the state its row in the open file holds,
  // in place: the entry keeps its place and ID, its attributes and children become the stored
  // ones (with their stored node IDs) and it is no longer marked changed. Returns the entry, or
  // null with nothing changed when the file holds no row for it, the row cannot be read, or a
  // stored node ID is taken by a node outside the entry. Holds the document's write lock.
  zcEntry* Restore(zcEntry* entry) override;

  // Closes the file and releases its lock (the destructor does the same).
  void Close();
  // True while the driver holds an open file.
  bool IsOpen() const;
  // Rows inserted, replaced or deleted by the last successful Save (for diagnostics).
  int GetLastSaveRowCount() const { return m_nLastSaveRows; }

private:
  struct Impl;
  std::unique_ptr<Impl> m_pImpl;
  int m_nLastSaveRows = 0;
};

// The temporary file SaveAs and ExportDictionary write before renaming it onto `target`:
// "<target>.tmp-<pid>-<n>" in the target's folder, with the writing process's id and a number
// counted per process. A process killed midway leaves it behind.
std::string zZedraFileTempPath(const std::string& target, long pid, unsigned n);

// True when `name` (a file name without folder) is named as such a temporary file, or as the
// "-journal" file the database engine may keep beside one. Then `target` holds the target's file
// name and `pid` the id of the process that wrote it.
bool zParseZedraFileTempName(const std::string& name, std::string& target, long& pid);

// Registers the native file driver with `registry` (g_pIORegistry when null) under the tag,
// capability flags (IOFLAG_* of io.h) and caption the program gives: each program that keeps its
// documents in native files names its own data source. The files themselves are the same under
// every tag. False when the registry refused it (already registered, no registry).
bool zRegisterZedraFile(zcIORegistry* registry, int flags, const std::wstring& tag,
                        const std::wstring& caption);

/*
 * Stores a document in an SQLite file and reads it back: structure and properties as XML, data
 * blocks as rows, the dictionary node with its sections as one binary record, and top-level
 * entries as rows keyed by node ID. The public class forwards to Impl, which holds the open
 * connection, the parts last matched with the file and the entry journal's generation. A load must
 * bring in the structure before the dictionary node, and that node before the entries. Save writes
 * what differs from the remembered state; SaveAs and ExportDictionary build a new file aside and
 * rename it. A document must be attached first.
 */
#include "quendle/storage/zedrafile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "quendle/base/log.h"
#include "quendle/base/memory.h"
#include "quendle/io/exportoptions.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/nodepool.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/progress.h"
#include "quendle/runtime/properties.h"
#include "quendle/runtime/propertiestext.h"
#include "quendle/storage/entryloader.h"
#include "quendle/storage/nodestream.h"
#include "quendle/text/format.h"
#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

// The CHECK on root allows one row with id 1, so INSERT OR REPLACE swaps the record instead of
// adding a second. entries.id is an INTEGER PRIMARY KEY and so the rowid itself, which is why a
// scan in ID order needs no sort. blocks keeps a rowid beside its two-column key, and the load
// reads blocks in that order.
const char* const kSchema =
    "CREATE TABLE meta(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
    "CREATE TABLE structure(part TEXT PRIMARY KEY NOT NULL, xml TEXT NOT NULL);"
    "CREATE TABLE blocks(guid TEXT NOT NULL, num INTEGER NOT NULL, name TEXT NOT NULL, data BLOB,"
    " PRIMARY KEY(guid, num));"
    "CREATE TABLE root(id INTEGER PRIMARY KEY CHECK (id = 1), data BLOB NOT NULL);"
    "CREATE TABLE entries(id INTEGER PRIMARY KEY, section INTEGER NOT NULL, data BLOB NOT NULL);";

// The dictionary node record: version 1 when every child of the dictionary is a section; version
// 2 (a document read from any XML file, whose dictionary holds its nodes) tags each child with its
// node class and stores a child that is not a section with its whole subtree.
constexpr int32_t kRootVersion = 1;
constexpr int32_t kRootVersionTree = 2;
// Entries between two progress calls, which are also the points where the entry loops can be
// cancelled: after entry 1000, 2000 and so on. A file of 999 entries makes no call from inside the
// loop.
constexpr int kProgressEvery = 1000;
// Entry records per work item of a parallel load.
constexpr size_t kDecodeBatch = 256;

// A prepared statement that finalises itself.
class Stmt {
public:
  // A failed prepare does not throw: m_p stays null and m_rc keeps the code. Callers ask Ok() or
  // rely on Run(), since stepping a null statement gives SQLITE_MISUSE and Run() then returns
  // false.
  Stmt(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_p, nullptr); }
  // sqlite3_finalize accepts null, so a statement that failed to prepare needs no case of its own.
  ~Stmt() { sqlite3_finalize(m_p); }
  // Two copies would finalise the same handle twice.
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  // The pointer is tested too because SQLite reports success with a null statement when the SQL
  // text holds no statement.
  bool Ok() const { return m_rc == SQLITE_OK && m_p; }
  sqlite3_stmt* operator*() const { return m_p; }
  // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary such as key.substr(0, slash)
  // may be gone by the time the statement runs.
  void Text(int i, const std::string& s) { sqlite3_bind_text(m_p, i, s.data(), (int)s.size(), SQLITE_TRANSIENT); }
  // Zero bytes are bound as an empty blob: a null pointer would be bound as SQL NULL, which the
  // NOT NULL data columns of root and entries refuse.
  void Blob(int i, const void* p, size_t n) {
    if (n)
      sqlite3_bind_blob64(m_p, i, p, n, SQLITE_TRANSIENT);
    else
      sqlite3_bind_zeroblob(m_p, i, 0);
  }
  void Int(int i, int64_t v) { sqlite3_bind_int64(m_p, i, v); }
  int Step() { return sqlite3_step(m_p); }
  // Runs a statement that returns no rows, then resets it for the next use.
  bool Run() {
    // The step's code is kept before the reset. Clearing the bindings sets the parameters to NULL,
    // so a loop that reuses the statement has to bind all of them again in each round.
    int rc = sqlite3_step(m_p);
    sqlite3_reset(m_p);
    sqlite3_clear_bindings(m_p);
    return rc == SQLITE_DONE;
  }
  // The text is fetched before its byte count because the fetch may convert the value and change
  // its length. The count keeps embedded zero bytes, and SQL NULL gives an empty string.
  std::string ColText(int i) {
    const unsigned char* t = sqlite3_column_text(m_p, i);
    return t ? std::string((const char*)t, (size_t)sqlite3_column_bytes(m_p, i)) : std::string();
  }
  // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both come back
  // empty. The bytes are copied because the column's memory ends with the next step or reset.
  std::string ColBlob(int i) {
    const void* b = sqlite3_column_blob(m_p, i);
    return b ? std::string((const char*)b, (size_t)sqlite3_column_bytes(m_p, i)) : std::string();
  }

private:
  sqlite3_stmt* m_p = nullptr;
  int m_rc = SQLITE_ERROR;
};

// Runs one or more statements separated by semicolons and stops at the first that fails. Pass null
// for `error` when the text is of no use, as after a ROLLBACK.
bool Exec(sqlite3* db, const char* sql, std::wstring* error) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
  // SQLite may leave msg null, for example when memory runs out; the general text for the code is
  // used then.
  if (rc != SQLITE_OK && error) *error = zFromUTF8(msg ? msg : sqlite3_errstr(rc));
  sqlite3_free(msg);
  return rc == SQLITE_OK;
}

// The text belongs to the connection's latest call, so fetch it before a ROLLBACK or another
// statement replaces it.
std::wstring DbError(sqlite3* db) { return zFromUTF8(db ? sqlite3_errmsg(db) : "no database"); }

std::string GuidText(const zGUID& g) { return zGUIDToString8(g); }

// Key of Parts::blocks: GUID text G and number 12 give "G/12". WriteParts splits it at the first
// slash to get both columns back, so the GUID text must not contain one.
std::string BlockKey(const zGUID& g, unsigned num) { return GuidText(g) + "/" + std::to_string(num); }

// Name and content are compared whole, so a change in either makes WriteParts store the row again.
struct BlockRow {
  std::string name;
  std::string data;
  bool operator==(const BlockRow& o) const { return name == o.name && data == o.data; }
};

// Everything but the entries, as the file stores it; kept after a load or save to tell which parts
// changed.
struct Parts {
  std::map<std::string, std::string> meta;
  std::string structure;
  std::string properties;
  // The record made by BuildRoot, compared as raw bytes.
  std::string root;
  // Section IDs in dictionary order. Entry rows store their section as an index, so a difference
  // here makes Save write the entries of all sections again.
  std::vector<moID> sectionIDs;
  std::map<std::string, BlockRow> blocks;
};

// A count followed by two 32-bit IDs per item: three items take 4 + 3 * 8 = 28 bytes. ReadDescs
// depends on this layout.
void WriteDescs(zcOutStream& out, const std::vector<zcAttributeDesc>& v) {
  Str_WriteInt32(out, (int32_t)v.size());
  for (const zcAttributeDesc& d : v) {
    Str_WriteInt32(out, (int32_t)d.elemID);
    Str_WriteInt32(out, (int32_t)d.attrID);
  }
}

bool ReadDescs(zcInStream& in, std::vector<zcAttributeDesc>& v) {
  int32_t n = Str_ReadInt32(in);
  // A pair takes eight bytes, so with 40 bytes left a count above 5 cannot be true. It is refused
  // here, before the loop would grow the vector for it.
  if (!in.IsOk() || n < 0 || n > in.Remaining() / 8) return false;
  v.clear();
  for (int32_t i = 0; i < n; ++i) {
    moID e = (moID)Str_ReadInt32(in);
    moID a = (moID)Str_ReadInt32(in);
    v.emplace_back(e, a);
  }
  return in.IsOk();
}

// The dictionary node and its sections without entries, with each section's special fields and
// sort method; any other child of the dictionary with its subtree.
bool BuildRoot(zcDocument* doc, zcNodeStreamCodec& codec, std::string& out, std::vector<moID>& sectionIDs,
               std::wstring& error) {
  // The record holds the version, the dictionary's ID, its own node data, the child count and then
  // the children. It is built in memory, and `out` is replaced at the end, so a failure leaves the
  // caller's string as it was.
  zcMemoryOutStream s;
  zcDictionary* dict = doc->GetDictionary();
  sectionIDs.clear();
  // No dictionary is stored as ID 0, where ReadRoot stops and reports success. The root row is
  // still written, because the load treats a missing row as an error.
  if (!dict) {
    Str_WriteInt32(s, kRootVersion);
    Str_WriteInt32(s, 0);
    out = s.TakeData();
    return true;
  }
  const int n = dict->GetNumChildren();
  // One child that is not a section makes the counts differ and switches the whole record to the
  // tagged form: with 3 sections among 4 children, all 4 get a class byte.
  const bool tree = dict->GetNumSections() != n;
  Str_WriteInt32(s, tree ? kRootVersionTree : kRootVersion);
  Str_WriteInt32(s, (int32_t)dict->GetID());
  if (!codec.WriteNode(s, dict, false)) {
    error = codec.GetLastError();
    return false;
  }
  Str_WriteInt32(s, n);
  for (int i = 0; i < n; ++i) {
    zcNode* node = dict->GetChild(i);
    if (tree) Str_WriteByte(s, (uint8_t)node->GetClassType());
    if (!node->IsClass(NODE_SECTION)) {
      // ReadRootNode creates text, CDATA and error nodes from the class byte alone and reads these
      // two numbers for the other classes, so they are written just for nodes with an element.
      if (node->GetElement()) {
        Str_WriteInt32(s, (int32_t)node->GetID());
        Str_WriteInt32(s, (int32_t)node->GetElement()->GetID());
      }
      if (!codec.WriteNode(s, node, true)) {
        error = codec.GetLastError();
        return false;
      }
      continue;
    }
    auto* l = static_cast<zcLanguage*>(node);
    sectionIDs.push_back(l->GetID());
    Str_WriteInt32(s, (int32_t)l->GetID());
    Str_WriteInt32(s, (int32_t)l->GetElementTypeID());
    // `false` leaves the entries out of this record; they go to rows of their own.
    if (!codec.WriteNode(s, l, false)) {
      error = codec.GetLastError();
      return false;
    }
    // Stored as an index into the document's sort methods, so a load needs that list in the same
    // order. From here on, the order of the fields must match ReadRoot.
    Str_WriteInt32(s, doc->GetSortMethodIndex(l->GetSectionSortMethod()));
    WriteDescs(s, l->m_aTEDesc);
    Str_WriteInt32(s, (int32_t)l->m_FreqDesc.elemID);
    Str_WriteInt32(s, (int32_t)l->m_FreqDesc.attrID);
    WriteDescs(s, l->m_aSenseDesc);
    WriteDescs(s, l->m_aOutputLemmaSignDesc);
    WriteDescs(s, l->m_aNotesDesc);
  }
  if (!s.IsOk()) {
    error = L"The dictionary node could not be written";
    return false;
  }
  out = s.TakeData();
  return true;
}

// A child of the dictionary that is not a section, of node class `cls`, appended to `dict`.
bool ReadRootNode(zcDocument* doc, zcNodeStreamCodec& codec, zcInStream& s, zcDictionary* dict, int cls, int index,
                  std::wstring& error) {
  zcNode* node = nullptr;
  if (cls == NODE_TEXTNODE) {
    node = doc->AllocateTextNode();
  } else if (cls == NODE_CDATA) {
    node = doc->AllocateCDataNode();
  } else if (cls == NODE_ERROR) {
    node = doc->AllocateErrorNode();
  } else {
    // The type must be known and must not be a dictionary, and the ID must be nonzero and free,
    // since a second node under a taken ID would make lookups by ID ambiguous. If a check fails,
    // `node` stays null and the error below is reported.
    int32_t id = Str_ReadInt32(s);
    int32_t elemID = Str_ReadInt32(s);
    zcElement* elem = doc->GetDTD()->GetElementByID((moID)elemID);
    if (s.IsOk() && elem && elem->GetClass() != NODE_DICTIONARY && id != 0 && !doc->FindNodeByID((moID)id)) {
      node = doc->AllocateElement(elem, false, true);
      if (node) node->SetID((moID)id);
    }
  }
  // The second test catches a class byte that disagrees with the class of the element type found
  // under the stored ID. The node is not attached yet, so it is deleted here.
  if (!node || node->GetClassType() != cls) {
    zDeleteTree(node);
    error = zStrFormat(L"Node %d of the dictionary node is damaged", index);
    return false;
  }
  // From here the dictionary owns the node, so a failed read below does not delete it.
  dict->AddChildLast(node);
  if (!codec.ReadNode(s, node)) {
    error = zStrFormat(L"Node %d of the dictionary node could not be read: %ls", index, codec.GetLastError().c_str());
    return false;
  }
  return true;
}

// Reads the values in the order BuildRoot wrote them. A failure after SetDictionary leaves a
// partly filled dictionary in the document; LoadDictionary then resets the document, and LoadMerge
// discards its temporary one.
bool ReadRoot(zcDocument* doc, zcNodeStreamCodec& codec, const std::string& bytes, std::wstring& error) {
  zcMemoryInStream s(bytes.data(), bytes.size());
  int32_t version = Str_ReadInt32(s);
  int32_t dictID = Str_ReadInt32(s);
  if (!s.IsOk() || (version != kRootVersion && version != kRootVersionTree)) {
    error = L"The dictionary node record is damaged or of an unknown version";
    return false;
  }
  if (dictID == 0) return true;  // a document without dictionary
  zcNode* dictNode = doc->AllocateElementByID(ELEMID_DICTIONARY, false, true);
  if (!dictNode || !dictNode->IsClass(NODE_DICTIONARY)) {
    zDeleteTree(dictNode);
    error = L"The structure has no dictionary element";
    return false;
  }
  auto* dict = static_cast<zcDictionary*>(dictNode);
  dict->SetID((moID)dictID);
  if (!codec.ReadNode(s, dict)) {
    error = L"The dictionary node could not be read: " + codec.GetLastError();
    // The document does not hold the dictionary until SetDictionary below, so the failure paths up
    // to there delete it themselves.
    zDeleteTree(dict);
    return false;
  }
  doc->SetDictionary(dict);
  const bool tree = version == kRootVersionTree;
  int32_t n = Str_ReadInt32(s);
  // A section takes at least eight bytes, any other child five (its class and a text's length).
  if (!s.IsOk() || n < 0 || n > s.Remaining() / (tree ? 5 : 8)) {
    error = L"The section count of the dictionary node is damaged";
    return false;
  }
  for (int32_t i = 0; i < n; ++i) {
    // Version 1 has no class byte, and its children are sections by definition.
    const int cls = tree ? (int)Str_ReadByte(s) : NODE_SECTION;
    if (!s.IsOk()) {
      error = zStrFormat(L"Node %d of the dictionary node is damaged", (int)i);
      return false;
    }
    if (cls != NODE_SECTION) {
      if (!ReadRootNode(doc, codec, s, dict, cls, (int)i, error)) return false;
      continue;
    }
    int32_t id = Str_ReadInt32(s);
    int32_t elemID = Str_ReadInt32(s);
    zcElement* elem = doc->GetDTD()->GetElementByID((moID)elemID);
    // The class test has to come before the cast to zcLanguage below. Zero and IDs already in use
    // are refused as in ReadRootNode.
    if (!s.IsOk() || !elem || elem->GetClass() != NODE_SECTION || id == 0 || doc->FindNodeByID((moID)id)) {
      error = zStrFormat(L"Section %d of the dictionary node is damaged", (int)i);
      return false;
    }
    zcNode* node = doc->AllocateElement(elem, false, true);
    node->SetID((moID)id);
    dict->AddChildLast(node);
    auto* l = static_cast<zcLanguage*>(node);
    if (!codec.ReadNode(s, l)) {
      error = zStrFormat(L"Section %d could not be read: %ls", (int)i, codec.GetLastError().c_str());
      return false;
    }
    // A negative index stands for no sort method.
    int32_t sortIndex = Str_ReadInt32(s);
    l->SetSortMethod(sortIndex >= 0 ? doc->GetSortMethod((unsigned)sortIndex) : nullptr);
    int32_t fe = 0, fa = 0;
    // The lists and the frequency pair are read in the order they were written. The && chain stops
    // at the first damaged list, and the one check below reports it for all of them.
    bool ok = ReadDescs(s, l->m_aTEDesc);
    fe = Str_ReadInt32(s);
    fa = Str_ReadInt32(s);
    l->m_FreqDesc = zcAttributeDesc((moID)fe, (moID)fa);
    ok = ok && ReadDescs(s, l->m_aSenseDesc) && ReadDescs(s, l->m_aOutputLemmaSignDesc) &&
         ReadDescs(s, l->m_aNotesDesc);
    if (!ok || !s.IsOk()) {
      error = zStrFormat(L"The special fields of section %d are damaged", (int)i);
      return false;
    }
  }
  return true;
}

// Every part except the entries, generated from the document.
bool BuildParts(zcDocument* doc, zcNodeStreamCodec& codec, Parts& p, std::wstring& error) {
  // Save detects changes by comparing two results of this method, so an unchanged document should
  // give the same bytes again; otherwise the part is written without need.
  p.meta.clear();
  p.meta["type"] = zToUTF8(doc->GetDocumentType());
  // Without an ID assigner 1 is stored, and the load acts on values above 1 only.
  p.meta["nextid"] = std::to_string(doc->GetIDAssigner() ? doc->GetIDAssigner()->GetNextID() : 1);
  p.meta["currentstyleset"] = std::to_string(doc->GetCurrentStyleSet());
  p.structure = zWriteStructureXML(doc);
  p.properties = zPropertiesToXML(doc->GetProperties());
  if (!BuildRoot(doc, codec, p.root, p.sectionIDs, error)) return false;
  p.blocks.clear();
  for (unsigned i = 0; i < doc->GetNumBlocks(); ++i) {
    const zcBlock* b = doc->GetBlock(i);
    // Of two blocks with the same GUID and number the later one stays, in keeping with the primary
    // key of the blocks table.
    p.blocks[BlockKey(b->GetID(), b->GetBlockNum())] =
        BlockRow{zToUTF8(b->GetName()), std::string((const char*)b->GetData(), b->GetSize())};
  }
  return true;
}

// The top-level entries of the document, section by section.
template <class F>
void ForEachEntry(zcDocument* doc, F f) {
  // Passes `f` the entry and the index of its section, and nothing at all without a dictionary.
  // `f` must not add, remove or move entries, because the loops go by position against live
  // counts.
  zcDictionary* dict = doc->GetDictionary();
  if (!dict) return;
  for (int s = 0; s < dict->GetNumLanguages(); ++s) {
    zcLanguage* l = dict->GetLanguage(s);
    for (int i = 0; i < l->GetNumEntries(); ++i)
      if (zcEntry* e = l->GetEntry(i)) f(e, s);
  }
}

// fsync accepts a descriptor opened for reading, and a directory as well, which is how
// WriteCompleteFile gets a rename onto the disk.
bool SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// "/a/b" gives "/a", "/b" gives "/" and "b" gives ".", so the result can be opened as a folder in
// each case.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Shared by the drivers of the process: two files written at once have the same process ID, so the
// counter keeps their temporary names apart. It is atomic because they may run on different
// threads.
std::atomic<unsigned> g_nTempCounter{0};

}  // namespace

// The constructor sets this as the datasource type and zRegisterZedraFile registers the driver
// under it, so both must use the same value.
zGUID zZedraFileGUID() { return zStringToGUID(std::wstring_view(L"{3BF80A66-0B16-4A46-863F-57502EFE16F7}")); }

struct zcZedraFile::Impl {
  explicit Impl(zcZedraFile& owner) : io(owner) {}
  zcZedraFile& io;
  // Stays set while no file is open: after OpenDatasource finds no file under the name, Save reads
  // it from here and passes it to SaveAs.
  std::string path;  // UTF-8
  // Null while no file is open. WriteCompleteFile points it at the new file for a time so that
  // WriteEntry and WriteParts write there.
  sqlite3* db = nullptr;
  // False from opening a file until a load or save has filled `saved`. Meanwhile Save writes all
  // parts, and OwnJournal returns null.
  bool haveParts = false;
  Parts saved;  // what the open file holds
  // The generation of the document's entry journal this driver started when the file and the
  // document last matched (0: none): the journal names the entries whose rows are out of date
  // and the rows of entries that left or took another ID.
  uint64_t journal = 0;

  ~Impl() { CloseDb(); }

  // haveParts and journal describe the file being closed; if they survived, a Save into the next
  // file would skip parts and entries that file does not hold. `path` is kept.
  void CloseDb() {
    if (db) sqlite3_close_v2(db);
    db = nullptr;
    haveParts = false;
    journal = 0;
  }

  // The document's entry journal when it is the one this driver started, else null.
  const zsEntryJournal* OwnJournal(const zcDocument* doc) const {
    // If the driver kept generation 7 and another saver has since started 8, the journal no longer
    // lists the changes against this file. Null then makes Save write all entries and Restore
    // decline.
    const zsEntryJournal* j = doc->GetEntryJournal();
    return haveParts && j && journal && j->generation == journal ? j : nullptr;
  }

  std::wstring WPath() const { return zFromUTF8(path); }

  // The message for a file SQLite could not read.
  std::wstring Unreadable(sqlite3* h, int rc) const {
    // The low byte is the primary code, the bits above it add detail: 779, a damaged index, has
    // the low byte 11, SQLITE_CORRUPT. Other codes, such as the one for a file that is no
    // database, get the second message.
    if ((rc & 0xff) == SQLITE_CORRUPT)
      return L"The file \"" + WPath() + L"\" is damaged (" + DbError(h) + L")";
    return L"The file \"" + WPath() + L"\" is not a Zedra dictionary file (" + DbError(h) + L")";
  }

  // Opens an existing file, locks it and checks that it is ours. On failure: < 0 and a load error.
  int OpenExisting() {
    sqlite3* h = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database. With
    // NOMUTEX SQLite does no locking between threads, so callers must not use the connection from
    // two threads at once.
    int rc = sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      io.AddLoadErrorW(zStrFormat(L"The file \"%ls\" could not be opened: %ls", WPath().c_str(),
                                  zFromUTF8(sqlite3_errstr(rc)).c_str())
                           .c_str());
      // SQLite usually hands out a handle even when opening fails, and it has to be closed too.
      sqlite3_close_v2(h);
      return -1;
    }
    sqlite3_extended_result_codes(h, 1);
    std::wstring err;
    // `db` is assigned after the last check, so a failure here leaves the driver without an open
    // file.
    auto fail = [&](const std::wstring& text) {
      io.AddLoadErrorW(text.c_str());
      sqlite3_close_v2(h);
      return -1;
    };
    // Taking the write lock now keeps it until the file is closed.
    rc = sqlite3_exec(h, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA synchronous=FULL; BEGIN EXCLUSIVE; COMMIT;", nullptr,
                      nullptr, nullptr);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
      // The script may have stopped inside its transaction. If none is open, this fails, and the
      // result is ignored.
      sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
      return fail(L"The file \"" + WPath() + L"\" is in use by another program");
    }
    if (rc != SQLITE_OK) return fail(Unreadable(h, rc));
    int appID = 0, version = 0;
    {
      // `fail` closes the connection while `q` still exists. sqlite3_close_v2 permits that and
      // frees the connection once the statement is finalised; plain sqlite3_close would refuse.
      Stmt q(h, "PRAGMA application_id");
      if (!q.Ok() || q.Step() != SQLITE_ROW) return fail(Unreadable(h, sqlite3_errcode(h)));
      appID = sqlite3_column_int(*q, 0);
    }
    {
      Stmt q(h, "PRAGMA user_version");
      if (!q.Ok() || q.Step() != SQLITE_ROW) return fail(Unreadable(h, sqlite3_errcode(h)));
      version = sqlite3_column_int(*q, 0);
    }
    // Tested before the version, so that another program's SQLite database is reported as foreign
    // and not as damaged or too new.
    if (appID != ZDDICT_APPLICATION_ID)
      return fail(L"The file \"" + WPath() + L"\" is not a Zedra dictionary file");
    if (version > ZDDICT_FORMAT_VERSION)
      return fail(zStrFormat(L"The file \"%ls\" was written by a newer version of the program (file format %d; "
                             L"this version reads format %d and older)",
                             WPath().c_str(), version, ZDDICT_FORMAT_VERSION));
    // SQLite reports 0 for a user_version that was not set.
    if (version < 1) return fail(L"The file \"" + WPath() + L"\" is damaged (no format version)");
    for (const char* table : {"meta", "structure", "blocks", "root", "entries"}) {
      Stmt q(h, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
      q.Text(1, table);
      if (!q.Ok() || q.Step() != SQLITE_ROW)
        return fail(zStrFormat(L"The file \"%ls\" is damaged (table %hs is missing)", WPath().c_str(), table));
    }
    db = h;
    haveParts = false;
    return 1;
  }

  // ---- loading
  bool LoadInto(zcDocument* doc, std::vector<std::wstring>& errors, bool& fatal) {
    // Counts as fatal until LoadInTransaction has the structure and the dictionary node in place.
    // The transaction gives the queries one consistent view of the file.
    fatal = true;
    std::wstring err;
    if (!Exec(db, "BEGIN", &err)) {
      errors.push_back(L"The file could not be read: " + err);
      return false;
    }
    bool ok = LoadInTransaction(doc, errors, fatal);
    // The load only reads, so either statement just ends the transaction. It has to end, since
    // SQLite does not nest transactions and a later Save begins its own.
    Exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr);
    return ok;
  }

  // The steps depend on each other: CreateDoc starts the document, the structure supplies the
  // element types that later records name by ID, and the dictionary node supplies the sections
  // entries are attached to. A damaged block or entry becomes a message and the load goes on; a
  // failed query ends it.
  bool LoadInTransaction(zcDocument* doc, std::vector<std::wstring>& errors, bool& fatal) {
    Parts p;
    {
      Stmt q(db, "SELECT key, value FROM meta");
      if (!q.Ok()) return Err(errors, L"The file is damaged: " + DbError(db));
      int rc;
      while ((rc = q.Step()) == SQLITE_ROW) p.meta[q.ColText(0)] = q.ColText(1);
      // Leaving the loop with anything but SQLITE_DONE means that reading failed, not that the
      // rows ran out. The loops below test the same.
      if (rc != SQLITE_DONE) return Err(errors, L"The file is damaged: " + DbError(db));
    }
    {
      Stmt q(db, "SELECT part, xml FROM structure");
      if (!q.Ok()) return Err(errors, L"The file is damaged: " + DbError(db));
      int rc;
      while ((rc = q.Step()) == SQLITE_ROW) {
        std::string part = q.ColText(0);
        if (part == "structure") p.structure = q.ColText(1);
        else if (part == "properties") p.properties = q.ColText(1);
      }
      if (rc != SQLITE_DONE) return Err(errors, L"The file is damaged: " + DbError(db));
    }
    if (p.structure.empty()) return Err(errors, L"The file holds no structure definition");
    // Looking up a missing key gives an empty string, so a file without this row loads with an
    // empty document type.
    doc->CreateDoc(zFromUTF8(p.meta["type"]));
    std::vector<std::wstring> xmlErrors;
    if (!zReadStructureXML(doc, p.structure, &xmlErrors)) {
      errors.insert(errors.end(), xmlErrors.begin(), xmlErrors.end());
      return Err(errors, L"The structure definition of the file could not be read");
    }
    // A structure that was read can still have produced messages; they are passed on without
    // failing the load.
    errors.insert(errors.end(), xmlErrors.begin(), xmlErrors.end());
    // Each element type takes the tag its nodes keep now, so that when no tag is left the open
    // fails as a whole here, instead of leaving out the entries of the types that came last.
    if (zcDTD* dtd = doc->GetDTD()) {
      try {
        for (unsigned i = 0; i < dtd->GetNumElements(); ++i) dtd->GetElement(i)->GetNodeTag();
      } catch (const std::length_error& e) {
        return Err(errors, L"The file could not be opened: " + zFromUTF8(e.what()));
      }
    }
    if (!p.properties.empty() && doc->GetProperties()) zPropertiesFromXML(doc->GetProperties(), p.properties, errors);
    {
      Stmt q(db, "SELECT guid, num, name, data FROM blocks ORDER BY rowid");
      if (!q.Ok()) return Err(errors, L"The file is damaged: " + DbError(db));
      int rc;
      while ((rc = q.Step()) == SQLITE_ROW) {
        zGUID g;
        std::string guid = q.ColText(0);
        int64_t num = sqlite3_column_int64(*q, 1);
        BlockRow row{q.ColText(2), q.ColBlob(3)};
        // Both limits protect the casts below: number 4294967296 would turn into 0 and the data
        // would land under the wrong block. Such a row is skipped with a message.
        if (!zStringToGUID(g, zFromUTF8(guid)) || num < 0 || num > UINT32_MAX || row.data.size() > UINT32_MAX) {
          errors.push_back(L"A data block of the file is damaged and was skipped");
          continue;
        }
        doc->SetBlockLoad(g, (unsigned)num, zFromUTF8(row.name).c_str(), row.data.data(), (unsigned)row.data.size());
        p.blocks[BlockKey(g, (unsigned)num)] = row;
      }
      if (rc != SQLITE_DONE) return Err(errors, L"The file is damaged: " + DbError(db));
    }
    zcNodeStreamCodec codec(doc, [&](const std::wstring& w) { errors.push_back(w); });
    {
      Stmt q(db, "SELECT data FROM root WHERE id = 1");
      if (!q.Ok() || q.Step() != SQLITE_ROW) return Err(errors, L"The file holds no dictionary node");
      std::string bytes = q.ColBlob(0);
      std::wstring err;
      if (!ReadRoot(doc, codec, bytes, err)) return Err(errors, err);
    }
    fatal = false;
    {
      // In ID order, each section receives its entries in the order of their IDs; the rows come
      // without a sort. Records are decoded on worker threads and attached here in that order.
      {
        // Room in the ID index for the IDs the file hands out, bounded by what a file of its size
        // can hold (a node takes at least eight bytes), so a damaged count reserves nothing wild.
        long long next = atoll(p.meta["nextid"].c_str());
        struct stat st {};
        long long bound = ::stat(path.c_str(), &st) == 0 ? (long long)st.st_size / 2 + (1 << 20) : (1 << 20);
        // The smallest value wins: a next ID of 5,000,000 in a file of 1,048,576 bytes reserves
        // 524,288 + 1,048,576 = 1,572,864. If the size cannot be read, the limit is 1,048,576.
        if (next > 1) doc->ReserveNodeIDs((moID)std::min<long long>({next, bound, (long long)UINT32_MAX}));
      }
      Stmt q(db, "SELECT id, data FROM entries ORDER BY id");
      if (!q.Ok()) return Err(errors, L"The file is damaged: " + DbError(db));
      const int threads = zcEntryLoader::DefaultThreads();
      // Limit for records waiting in the loader: 8 threads give 8 * 4 * 256 = 8192. It keeps the
      // workers supplied without pulling the whole table into memory.
      const size_t ahead = (size_t)std::max(1, threads) * 4 * kDecodeBatch;
      zcEntryLoader loader(doc, threads, kDecodeBatch);
      int rc = SQLITE_ROW;
      int64_t count = 0;
      std::vector<std::wstring> leftOut;
      for (;;) {
        // Refills the queue up to the limit, then one result is taken below, so reading and
        // attaching alternate on this thread. After the last row rc is SQLITE_DONE, nothing more
        // is added, and the outer loop runs until Next has no result left.
        while (rc == SQLITE_ROW && loader.GetNumPending() < ahead) {
          rc = q.Step();
          if (rc == SQLITE_ROW)
            loader.Add(sqlite3_column_int64(*q, 0), sqlite3_column_blob(*q, 1), (size_t)sqlite3_column_bytes(*q, 1));
        }
        // A read error ends the load even while good records are still queued, because the rows
        // after it are unknown.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
          fatal = true;
          return Err(errors, L"The file is damaged: " + DbError(db));
        }
        zcEntryLoader::SResult r;
        if (!loader.Next(r)) break;
        if (++count % kProgressEvery == 0 &&
            !io.UpdateProgress(zStrFormat(L"Loading entries: %lld", (long long)count))) {
          // The entry is decoded but not attached, so it has to be freed here.
          zDeleteTree(r.pEntry);
          fatal = true;
          return Err(errors, L"Loading was cancelled");
        }
        errors.insert(errors.end(), r.aWarnings.begin(), r.aWarnings.end());
        const bool decoded = r.pEntry != nullptr;
        zcNode* e = decoded ? codec.AttachEntry(r.pEntry, r.nSection, r.pIDs, r.nIDs) : nullptr;
        if (!e) {
          // The text comes from the loader when decoding failed and from the codec when attaching
          // did.
          leftOut.push_back(zStrFormat(L"Entry %lld could not be read and was left out: %ls", (long long)r.nKey,
                                       (decoded ? codec.GetLastError() : r.sError).c_str()));
        } else if (!e->GetParent()) {
          leftOut.push_back(zStrFormat(L"Entry %lld belongs to no section and was left out", (long long)r.nKey));
          // No section took the node, so nothing else would free it.
          zDeleteTree(e);
        }
      }
      // Not one entry read: the structure and the entries disagree. An empty document in its place
      // would be saved over the entries.
      if (count > 0 && (int64_t)leftOut.size() == count) {
        // With 5 entries and 4 left out, the file opens with 4 messages; with 5 of 5 left out, it
        // is refused.
        fatal = true;
        return Err(errors, zStrFormat(L"None of the %lld entries of the file could be read, so the file was not "
                                      L"opened (nothing in it was changed). The first: %ls",
                                      (long long)count, leftOut.front().c_str()));
      }
      errors.insert(errors.end(), leftOut.begin(), leftOut.end());
    }
    // The entries were attached in ID order, so the sections are put into their own order here,
    // once, after the last entry.
    if (zcDictionary* dict = doc->GetDictionary())
      for (int s = 0; s < dict->GetNumLanguages(); ++s) dict->GetLanguage(s)->ResortEntries(false, false, true);
    if (doc->GetIDAssigner()) {
      long long next = atoll(p.meta["nextid"].c_str());
      // A stored next ID of 501 calls EnsureAbove(500), so numbering goes on from there even when
      // the highest ID left in the file is lower, as after deleting the newest entries.
      if (next > 1 && next <= (long long)UINT32_MAX) doc->GetIDAssigner()->EnsureAbove((moID)(next - 1));
    }
    int styleSet = atoi(p.meta["currentstyleset"].c_str());
    // An index beyond the style sets just loaded is ignored.
    if (styleSet >= 0 && (unsigned)styleSet < doc->GetNumStyleSets()) doc->SetCurrentStyleSet(styleSet);
    // The entries equal their rows at this point, so marks set while they were built must not make
    // them look edited.
    ForEachEntry(doc, [](zcEntry* e, int) { e->ClearEditedFlags(); });
    return true;
  }

  // Returns false so that callers can report and leave in one statement.
  static bool Err(std::vector<std::wstring>& errors, const std::wstring& text) {
    errors.push_back(text);
    return false;
  }

  // ---- writing
  bool WriteEntry(Stmt& ins, zcNodeStreamCodec& codec, zcMemoryOutStream& buf, zcEntry* e, int section,
                  std::wstring& err) {
    // The caller lends `buf` so that one buffer serves all entries. The entry is encoded
    // completely before the row is touched, so an entry that cannot be encoded stores nothing.
    // `ins` decides what an existing ID means: plain INSERT fails on it, INSERT OR REPLACE
    // overwrites it.
    buf.Clear();
    if (!codec.WriteNode(buf, e, true)) {
      err = zStrFormat(L"Entry %u could not be written: %ls", e->GetID(), codec.GetLastError().c_str());
      return false;
    }
    ins.Int(1, e->GetID());
    ins.Int(2, section);
    ins.Blob(3, buf.GetData(), buf.GetSize());
    if (!ins.Run()) {
      err = zStrFormat(L"Entry %u could not be stored: %ls", e->GetID(), DbError(db).c_str());
      return false;
    }
    return true;
  }

  // With `before` null all parts are written, otherwise those that differ. It opens no
  // transaction: the caller must have begun one, and on failure rolls it back or deletes the new
  // file.
  bool WriteParts(const Parts& now, const Parts* before, std::wstring& err) {
    {
      Stmt q(db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
      // BuildParts fills the same keys each time, so unlike the blocks there are no rows to delete
      // here.
      for (auto& [k, v] : now.meta) {
        if (before) {
          auto it = before->meta.find(k);
          if (it != before->meta.end() && it->second == v) continue;
        }
        q.Text(1, k);
        q.Text(2, v);
        if (!q.Run()) return (err = L"The file's metadata could not be stored: " + DbError(db)), false;
      }
    }
    {
      Stmt q(db, "INSERT OR REPLACE INTO structure(part, xml) VALUES(?, ?)");
      if (!before || before->structure != now.structure) {
        q.Text(1, "structure");
        q.Text(2, now.structure);
        if (!q.Run()) return (err = L"The structure definition could not be stored: " + DbError(db)), false;
      }
      if (!before || before->properties != now.properties) {
        q.Text(1, "properties");
        q.Text(2, now.properties);
        if (!q.Run()) return (err = L"The document properties could not be stored: " + DbError(db)), false;
      }
    }
    if (!before || before->root != now.root) {
      Stmt q(db, "INSERT OR REPLACE INTO root(id, data) VALUES(1, ?)");
      q.Blob(1, now.root.data(), now.root.size());
      if (!q.Run()) return (err = L"The dictionary node could not be stored: " + DbError(db)), false;
    }
    {
      Stmt put(db, "INSERT OR REPLACE INTO blocks(guid, num, name, data) VALUES(?, ?, ?, ?)");
      Stmt del(db, "DELETE FROM blocks WHERE guid = ? AND num = ?");
      for (auto& [key, row] : now.blocks) {
        if (before) {
          auto it = before->blocks.find(key);
          if (it != before->blocks.end() && it->second == row) continue;
        }
        size_t slash = key.find('/');
        put.Text(1, key.substr(0, slash));
        put.Int(2, atoll(key.c_str() + slash + 1));
        put.Text(3, row.name);
        put.Blob(4, row.data.data(), row.data.size());
        if (!put.Run()) return (err = L"A data block could not be stored: " + DbError(db)), false;
      }
      if (before)
        for (auto& [key, row] : before->blocks) {
          // A block that was stored before and is absent now has left the document, so its row
          // goes too.
          if (now.blocks.count(key)) continue;
          size_t slash = key.find('/');
          del.Text(1, key.substr(0, slash));
          del.Int(2, atoll(key.c_str() + slash + 1));
          if (!del.Run()) return (err = L"A data block could not be removed: " + DbError(db)), false;
        }
    }
    return true;
  }

  // True when another connection holds a lock on an existing file at `target`: replacing it would
  // leave that program saving into a file nobody sees.
  bool HeldElsewhere(const std::string& target) {
    // The driver's own connection holds a lock on its file and would look like another program
    // here.
    if (db && target == path) return false;
    struct stat st;
    // A target that does not exist, or is not a regular file, cannot be held by another
    // connection.
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    sqlite3* h = nullptr;
    bool held = false;
    if (sqlite3_open_v2(target.c_str(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
      // BEGIN alone takes no lock in SQLite. The SELECT has to read the schema and so asks for a
      // shared lock, which a connection holding the file exclusively makes fail with SQLITE_BUSY.
      int rc = sqlite3_exec(h, "BEGIN; SELECT count(*) FROM sqlite_master; COMMIT;", nullptr, nullptr, nullptr);
      // Other errors count as not held; a target that is no database may therefore be replaced.
      held = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
    }
    sqlite3_close_v2(h);
    return held;
  }

  // A complete file at `target`, written aside and renamed into place.
  bool WriteCompleteFile(zcDocument* doc, const std::string& target, zcProgress* progress, std::wstring& err) {
    if (HeldElsewhere(target)) {
      err = L"The file \"" + zFromUTF8(target) + L"\" is in use by another program";
      return false;
    }
    // The name extends the target's own, which puts the file in the same folder: rename does not
    // work across file systems.
    std::string temp = zZedraFileTempPath(target, (long)getpid(), g_nTempCounter++);
    ::unlink(temp.c_str());
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(temp.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    // Drops the connection and deletes what was written aside. The target is untouched until the
    // rename, so up to that point a failure leaves the earlier file as it was.
    auto fail = [&](const std::wstring& text) {
      err = text;
      sqlite3_close_v2(h);
      ::unlink(temp.c_str());
      ::unlink((temp + "-journal").c_str());
      return false;
    };
    if (rc != SQLITE_OK)
      return fail(zStrFormat(L"The file \"%ls\" could not be created: %ls", zFromUTF8(temp).c_str(),
                             zFromUTF8(sqlite3_errstr(rc)).c_str()));
    // Rollback and syncing are switched off for speed: a file that fails halfway is deleted, and
    // SyncFile flushes the finished one once before the rename. The two numbers are what
    // OpenExisting checks.
    std::string setup = "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                        "PRAGMA application_id=" + std::to_string(ZDDICT_APPLICATION_ID) +
                        "; PRAGMA user_version=" + std::to_string(ZDDICT_FORMAT_VERSION) + ";";
    std::wstring e2;
    if (!Exec(h, setup.c_str(), &e2) || !Exec(h, "BEGIN", &e2) || !Exec(h, kSchema, &e2))
      return fail(L"The new file could not be set up: " + e2);
    sqlite3* own = db;
    db = h;  // WriteParts and WriteEntry use `db`
    zcNodeStreamCodec codec(doc);
    Parts parts;
    bool ok = BuildParts(doc, codec, parts, e2) && WriteParts(parts, nullptr, e2);
    if (ok) {
      Stmt ins(db, "INSERT INTO entries(id, section, data) VALUES(?, ?, ?)");
      zcMemoryOutStream buf;
      int total = 0, done = 0;
      // A first pass only counts, since the percentage below needs the total.
      ForEachEntry(doc, [&](zcEntry*, int) { ++total; });
      if (progress) progress->Init(L"", L"", 100, 0);
      ForEachEntry(doc, [&](zcEntry* e, int s) {
        // ForEachEntry cannot be left early, so after a failure the remaining calls return at once
        // and the first error text is kept.
        if (!ok) return;
        ok = WriteEntry(ins, codec, buf, e, s, e2);
        // After 1000 of 4000 entries this reports 1000 * 100 / 4000 = 25. The product is 64-bit
        // because it would overflow an int beyond about 21 million entries.
        if (ok && progress && ++done % kProgressEvery == 0 &&
            !progress->Update(total ? (int)((int64_t)done * 100 / total) : 100, L"")) {
          ok = false;
          e2 = L"Saving was cancelled";
        }
      });
    }
    db = own;
    if (!ok) return fail(e2);
    if (!Exec(h, "COMMIT", &e2)) return fail(L"The new file could not be written: " + e2);
    if (sqlite3_close_v2(h) != SQLITE_OK) return fail(L"The new file could not be closed");
    // `fail` closes h as well; null makes that a no-op for the steps below, where the connection
    // is already gone.
    h = nullptr;
    // The content has to reach the disk before the rename. In the other order, a crash could leave
    // the target's name on an incomplete file.
    if (!SyncFile(temp)) return fail(L"The new file could not be written to the disk");
    if (::rename(temp.c_str(), target.c_str()) != 0)
      return fail(zStrFormat(L"The new file could not be moved to \"%ls\": %hs", zFromUTF8(target).c_str(),
                             strerror(errno)));
    // Syncing the folder makes the rename itself durable. The result is ignored because the file
    // is already in place.
    SyncFile(FolderOf(target));
    if (progress) progress->Update(100, L"");
    return true;
  }

  // Builds the parts from the document, since that is what the next Save compares with. If
  // building fails, haveParts stays false and that Save writes all parts and entries.
  void RememberParts(zcDocument* doc) {
    zcNodeStreamCodec codec(doc);
    std::wstring err;
    haveParts = BuildParts(doc, codec, saved, err);
    RememberEntries(doc);
  }

  // What the load held only while it ran (the database's page cache, the decoding threads' freed
  // buffers) and the node pool's pages not used yet go back to the system: the open file needs
  // none of it.
  void ReleaseLoadMemory() {
    sqlite3_db_release_memory(db);
    zReleaseFreedMemory();
    zdmodel::PoolReleaseUnused();
  }

  // The file now holds every entry of the document as it is: the journal starts afresh.
  void RememberEntries(zcDocument* doc) {
    // Starting the journal gives it a new generation. Keeping that number lets OwnJournal notice
    // when another saver starts it again.
    doc->StartEntryJournal();
    journal = doc->GetEntryJournal()->generation;
  }
};

// The index of the section that holds the entry at the top level, or -1.
int TopLevelSection(zcDocument* doc, const zcEntry* e) {
  // An entry nested in another entry, or no longer in the tree, gives -1: it has no row of its
  // own, and Save passes over it.
  zcNode* parent = e->GetParent();
  zcDictionary* dict = doc->GetDictionary();
  if (!parent || !dict || parent->GetParent() != dict || !parent->IsClass(NODE_SECTION)) return -1;
  return dict->FindIndex(parent);
}

zcZedraFile::zcZedraFile() : m_pImpl(new Impl(*this)) { SetDatasourceType(zZedraFileGUID()); }

zcZedraFile::~zcZedraFile() = default;

void zcZedraFile::Close() { m_pImpl->CloseDb(); }

bool zcZedraFile::IsOpen() const { return m_pImpl->db != nullptr; }

// Returns 1 both for a file that was opened and for a name that does not exist yet; IsOpen() tells
// them apart. The previous file is closed first, even if the new one then fails to open.
int zcZedraFile::OpenDatasource(const std::wstring& path) {
  try {
    Close();
    m_pImpl->path = zToUTF8(path);
    if (path.empty()) {
      AddLoadError("No file name was given");
      return -1;
    }
    struct stat st;
    if (::stat(m_pImpl->path.c_str(), &st) != 0) {
      if (errno == ENOENT) return 1;  // a new file, written by SaveAs or ExportDictionary
      AddLoadErrorW(zStrFormat(L"The file \"%ls\" could not be opened: %hs", path.c_str(), strerror(errno)).c_str());
      return -1;
    }
    if (!S_ISREG(st.st_mode)) {
      AddLoadErrorW((L"\"" + path + L"\" is not a file").c_str());
      return -1;
    }
    return m_pImpl->OpenExisting();
  } catch (...) {
    AddLoadError("The file could not be opened (out of memory)");
    return -1;
  }
}

std::wstring zcZedraFile::GetDatasource() const { return zFromUTF8(m_pImpl->path); }

std::wstring zcZedraFile::GetRelativeRoot() { return zFromUTF8(FolderOf(m_pImpl->path)); }

void zcZedraFile::AttachDoc(zcDocument* doc) { m_pDoc = doc; }

void zcZedraFile::DetachDoc() { m_pDoc = nullptr; }

void zcZedraFile::GetIOStatusInfo(std::map<std::wstring, std::wstring>& info) {
  info[L"numloaded"] = L"all";
  info[L"numcheckouts"] = L"0";
}

// Needs an attached document without a dictionary and an open file. Messages about skipped blocks
// or entries go to the load errors too, so a result of 0 can come with errors.
int zcZedraFile::LoadDictionary(int& progress, std::wstring& status) {
  try {
    progress = 0;
    if (!m_pDoc) {
      AddLoadError("No document to load into");
      return -1;
    }
    if (!m_pImpl->db) {
      AddLoadError("No dictionary file is open");
      return -1;
    }
    if (m_pDoc->GetDictionary()) {
      AddLoadError("The document already holds a dictionary");
      return -1;
    }
    std::vector<std::wstring> errors;
    bool fatal = false;
    bool ok = m_pImpl->LoadInto(m_pDoc, errors, fatal);
    for (const std::wstring& e : errors) AddLoadErrorW(e.c_str());
    if (!ok) {
      // A failed load can leave the structure or part of the dictionary behind, so the document is
      // started afresh.
      m_pDoc->CreateDoc(L"");
      return -1;
    }
    // The document equals the file now. m_bDTDChanged has to be cleared in particular, since it
    // makes Save write all entries.
    m_pDoc->m_bUsersChanged = m_pDoc->m_bStylesChanged = m_pDoc->m_bDTDChanged = false;
    m_pDoc->m_bPluginsChanged = m_pDoc->m_bSortingChanged = m_pDoc->m_bRootNodeChanged = false;
    m_pDoc->m_bReferencesChanged = false;
    m_pDoc->ClearDirty();
    // Comes after the last change the load makes: the journal started here lists what happens from
    // now on, and must not list the loading itself.
    m_pImpl->RememberParts(m_pDoc);
    m_pImpl->ReleaseLoadMemory();
    progress = 100;
    status.clear();
    return 0;
  } catch (const std::length_error& e) {
    AddLoadErrorW((L"The file could not be loaded: " + zFromUTF8(e.what())).c_str());
    return -1;
  } catch (...) {
    AddLoadError("The file could not be loaded (out of memory)");
    return -1;
  }
}

int zcZedraFile::LoadMerge(int& progress, std::wstring& status) {
  try {
    progress = 0;
    if (!m_pDoc || !m_pImpl->db) {
      AddLoadError(!m_pDoc ? "No document to merge into" : "No dictionary file is open");
      return -1;
    }
    // The file is read into a document of its own, then merged through the native XML reader,
    // which matches structure by name and gives entries whose IDs are taken new IDs.
    zcDocument other;
    std::vector<std::wstring> errors;
    bool fatal = false;
    bool ok = m_pImpl->LoadInto(&other, errors, fatal);
    for (const std::wstring& e : errors) AddLoadErrorW(e.c_str());
    if (!ok) return -1;
    std::string xml;
    if (!zWriteNativeXML(&other, xml)) {
      AddLoadError("The dictionary to merge could not be prepared");
      return -1;
    }
    std::unordered_set<zcEntry*> before;
    // Remembers the present entries by address, so that those the merge adds can be told apart and
    // marked as new afterwards.
    ForEachEntry(m_pDoc, [&](zcEntry* e, int) { before.insert(e); });
    std::vector<std::wstring> mergeErrors;
    zsNativeXMLReadRequest r;
    r.pDoc = m_pDoc;
    r.eMode = zeNativeXMLMode::Merge;
    r.pErrors = &mergeErrors;
    int rc = zReadNativeXMLText(r, xml);
    for (const std::wstring& e : mergeErrors) AddLoadErrorW(e.c_str());
    if (rc != 0) return -1;
    ForEachEntry(m_pDoc, [&](zcEntry* e, int) {
      if (!before.count(e)) e->SetNew(true, false);
    });
    // The merge may have extended the structure and the styles. The DTD mark also makes the next
    // Save write all entries, since rows are coded against the structure.
    m_pDoc->m_bDTDChanged = m_pDoc->m_bStylesChanged = true;
    m_pDoc->SetDirty();
    progress = 100;
    status.clear();
    return 0;
  } catch (...) {
    AddLoadError("The file could not be merged (out of memory)");
    return -1;
  }
}

namespace {
// A save writes the file under the caller's hold (readers may go on) and marks the document saved
// under its write lock, so that readers see all the marks or none; a thread that only reads the
// document cannot write and marks without it.
zcReadersWriterWriteLock LockForMarks(zcDocument* doc) {
  // Asking for the write lock while holding just a read lock would wait for the thread's own hold
  // to end. Such a caller gets an empty lock object; the others get the write lock.
  zcReadersWriterLock& lock = doc->GetLock();
  const bool onlyReading = lock.IsReadLockedByCurrentThread() && !lock.IsWriteLockedByCurrentThread() &&
                           !lock.IsUpgradableLockedByCurrentThread();
  return onlyReading ? zcReadersWriterWriteLock() : zcReadersWriterWriteLock(lock);
}
}  // namespace

// `entries` names nodes to write whatever the journal says; each is mapped to its top-level entry.
// The database work is one transaction, and the marks, `saved` and the journal change after
// COMMIT, so a failed save leaves them in place for another try.
int zcZedraFile::Save(std::vector<zcEntry*>& entries) {
  Impl& d = *m_pImpl;
  try {
    if (!m_pDoc) {
      AddSaveError("No document to save");
      return -1;
    }
    if (!d.db) {
      if (d.path.empty()) {
        AddSaveError("The document has no file yet");
        return -1;
      }
      return SaveAs(zFromUTF8(d.path), nullptr);
    }
    std::vector<zcNode*> dups;
    // Rows are keyed by node ID, so of two entries with the same ID the second would silently
    // replace the first in the file.
    m_pDoc->FindDuplicateIDs(dups);
    if (!dups.empty()) {
      for (zcNode* n : dups)
        AddSaveErrorW(zStrFormat(L"Node ID %u is used twice; the document was not saved", n->GetID()).c_str(),
                      n->GetID());
      return -1;
    }
    zcNodeStreamCodec codec(m_pDoc);
    Parts now;
    std::wstring err;
    if (!BuildParts(m_pDoc, codec, now, err)) {
      AddSaveErrorW(err.c_str());
      return -1;
    }
    // The entries to write come from the journal: those attached, marked changed or new, or given
    // another ID since the file last matched the document. Without the journal (the file was not
    // loaded or saved by this driver, or another saver restarted it), when sections were
    // added, removed or reordered (every entry's section index may have moved) and when the
    // structure changed (entry rows are coded against it, so rows written before an attribute
    // was added no longer read back) all are written.
    const zsEntryJournal* journal = d.OwnJournal(m_pDoc);
    const bool allEntries = !journal || now.sectionIDs != d.saved.sectionIDs || m_pDoc->m_bDTDChanged;
    std::vector<std::pair<zcEntry*, int>> toWrite;
    std::unordered_set<zcEntry*> listed;
    // Drops entries without a section and those already listed, so an entry given by the caller
    // and named in the journal too is written once.
    auto add = [&](zcEntry* e, int s) {
      if (s >= 0 && listed.insert(e).second) toWrite.emplace_back(e, s);
    };
    for (zcEntry* e : entries)
      if (zcEntry* top = e ? zGetNodeEntry(e, true) : nullptr) add(top, TopLevelSection(m_pDoc, top));
    if (allEntries) {
      ForEachEntry(m_pDoc, [&](zcEntry* e, int s) { add(e, s); });
    } else {
      for (zcEntry* e : journal->entries) add(e, TopLevelSection(m_pDoc, e));
    }
    // Rows of entries that are gone or now carry another ID: IDs entries gave up that no entry of
    // a section holds now. Rows the load could not read are not among them and stay in the file.
    std::vector<moID> stale;
    // An ID that was given up may have been taken by another entry. If entry 40 became 90, row 40
    // is stale only while no top-level entry has the ID 40.
    auto heldByEntry = [&](moID id) {
      zcNode* n = m_pDoc->FindNodeByID(id);
      return n && n->GetClassType() == NODE_ENTRY && TopLevelSection(m_pDoc, static_cast<zcEntry*>(n)) >= 0;
    };
    if (journal)
      for (moID id : journal->leftIDs)
        if (!heldByEntry(id)) stale.push_back(id);
    if (!journal && d.haveParts) {
      // Another saver restarted the journal: rows no entry of the document holds are removed.
      Stmt q(d.db, "SELECT id FROM entries");
      while (q.Ok() && q.Step() == SQLITE_ROW) {
        moID id = (moID)sqlite3_column_int64(*q, 0);
        if (!heldByEntry(id)) stale.push_back(id);
      }
    }
    // SQLite counts changes since the connection was opened; the difference at the end is the
    // number for this save.
    int before = sqlite3_total_changes(d.db);
    // IMMEDIATE asks for the write lock at once, so a refusal shows up before any row has changed.
    if (!Exec(d.db, "BEGIN IMMEDIATE", &err)) {
      AddSaveErrorW((L"The file could not be written: " + err).c_str());
      return -1;
    }
    bool ok = true;
    {
      Stmt del(d.db, "DELETE FROM entries WHERE id = ?");
      for (zcNode* gone : m_pDoc->m_apDeleted) {
        // An ID in use again belongs to a newer node, whose row must stay. A deleted node that was
        // no entry has no row under its ID, and a DELETE that matches nothing is no error.
        if (!gone || !gone->GetID() || m_pDoc->FindNodeByID(gone->GetID())) continue;
        del.Int(1, gone->GetID());
        if (!del.Run()) {
          ok = false;
          err = L"A deleted entry could not be removed from the file: " + DbError(d.db);
          break;
        }
      }
      for (size_t i = 0; ok && i < stale.size(); ++i) {
        del.Int(1, stale[i]);
        if (!del.Run()) {
          ok = false;
          err = L"An old entry row could not be removed from the file: " + DbError(d.db);
        }
      }
    }
    if (ok) {
      Stmt ins(d.db, "INSERT OR REPLACE INTO entries(id, section, data) VALUES(?, ?, ?)");
      zcMemoryOutStream buf;
      for (auto& [e, s] : toWrite)
        if (!(ok = d.WriteEntry(ins, codec, buf, e, s, err))) break;
    }
    if (ok) ok = d.WriteParts(now, d.haveParts ? &d.saved : nullptr, err);
    if (ok && !Exec(d.db, "COMMIT", &err)) {
      ok = false;
      err = L"The file could not be written: " + err;
    }
    // `err` was filled before this ROLLBACK, which undoes the deletions, entries and parts
    // together.
    if (!ok) {
      Exec(d.db, "ROLLBACK", nullptr);
      AddSaveErrorW(err.c_str());
      return -1;
    }
    m_nLastSaveRows = sqlite3_total_changes(d.db) - before;
    // Held until the function returns, so it covers the flags, `saved` and the new journal.
    const zcReadersWriterWriteLock marking = LockForMarks(m_pDoc);
    for (auto& [e, s] : toWrite) {
      e->SetChanged(false, false);
      e->SetNew(false, false);
    }
    m_pDoc->m_bUsersChanged = m_pDoc->m_bStylesChanged = m_pDoc->m_bDTDChanged = false;
    m_pDoc->m_bPluginsChanged = m_pDoc->m_bSortingChanged = m_pDoc->m_bRootNodeChanged = false;
    m_pDoc->m_bReferencesChanged = false;
    // `now` is what was just written, so it becomes the next basis for comparison without being
    // built again.
    d.saved = std::move(now);
    d.haveParts = true;
    d.RememberEntries(m_pDoc);
    return 0;
  } catch (...) {
    // The exception may have come before the transaction began; the ROLLBACK then fails without
    // effect.
    if (d.db) Exec(d.db, "ROLLBACK", nullptr);
    AddSaveError("The document could not be saved (out of memory)");
    return -1;
  }
}

// Writes a complete file and then moves the driver over to it, so later calls of Save go to
// `path`. If the writing reports a failure, the earlier file stays open under its old path.
int zcZedraFile::SaveAs(const std::wstring& path, zcProgress* progress) {
  Impl& d = *m_pImpl;
  try {
    if (!m_pDoc) {
      AddSaveError("No document to save");
      return -1;
    }
    std::string target = zToUTF8(path);
    if (target.empty()) {
      AddSaveError("No file name was given");
      return -1;
    }
    std::wstring err;
    std::string oldPath = d.path;
    // Our own lock on the target must go before the rename; the new file is locked again below.
    bool reopenOld = d.db != nullptr;
    if (!d.WriteCompleteFile(m_pDoc, target, progress, err)) {
      AddSaveErrorW(err.c_str());
      return -1;
    }
    d.CloseDb();
    d.path = target;
    // OpenExisting reports through the load errors. The count taken here finds its first new
    // message, which is copied to the save errors, where the caller of a save looks.
    int before = GetNumLoadErrors();
    if (d.OpenExisting() < 0) {
      // The file was written; only the lock could not be taken again.
      if (GetNumLoadErrors() > before) AddSaveErrorW(GetLoadError(before));
      // Returns to the earlier file if one was open. With the same path there is none to return
      // to, since the rename replaced it. haveParts is false after reopening, so the next Save
      // writes everything.
      if (reopenOld && oldPath != target) {
        d.path = oldPath;
        d.OpenExisting();
      }
      return -1;
    }
    const zcReadersWriterWriteLock marking = LockForMarks(m_pDoc);
    // The new file holds the entries of all sections, so the marks are cleared throughout and not
    // from a list as in Save.
    ForEachEntry(m_pDoc, [](zcEntry* e, int) {
      e->SetChanged(false, false);
      e->SetNew(false, false);
    });
    m_pDoc->m_bUsersChanged = m_pDoc->m_bStylesChanged = m_pDoc->m_bDTDChanged = false;
    m_pDoc->m_bPluginsChanged = m_pDoc->m_bSortingChanged = m_pDoc->m_bRootNodeChanged = false;
    m_pDoc->m_bReferencesChanged = false;
    d.RememberParts(m_pDoc);
    return 0;
  } catch (...) {
    AddSaveError("The document could not be saved (out of memory)");
    return -1;
  }
}

// Unlike SaveAs, this leaves the driver on its own file and the document's change marks as they
// are.
int zcZedraFile::ExportDictionary(const std::wstring& path, const SExportOptions& options, zcProgress* progress) {
  Impl& d = *m_pImpl;
  try {
    if (!m_pDoc) {
      AddSaveError("No document to export");
      return -1;
    }
    std::string target = zToUTF8(path);
    if (target.empty()) {
      AddSaveError("No file name was given");
      return -1;
    }
    std::wstring err;
    // If the export replaces the driver's own file, the open connection still refers to the old,
    // renamed-over file and has to be exchanged.
    bool ownFile = d.db && target == d.path;
    if (!d.WriteCompleteFile(m_pDoc, target, progress, err)) {
      AddSaveErrorW(err.c_str());
      return -1;
    }
    if (ownFile) {
      // The driver's file was replaced: hold the new one instead.
      d.CloseDb();
      if (d.OpenExisting() < 0) {
        AddSaveError("The exported file could not be opened again");
        return -1;
      }
      d.RememberParts(m_pDoc);
    }
    return 0;
  } catch (...) {
    AddSaveError("The dictionary could not be exported (out of memory)");
    return -1;
  }
}

bool zcZedraFile::CanRestore() { return IsOpen(); }

// Rebuilds the entry from its stored row inside the same node, so pointers to the entry stay
// valid, while those to its descendants do not. Null means there was no usable row, or the record
// did not fit or could not be read.
zcEntry* zcZedraFile::Restore(zcEntry* entry) {
  Impl& d = *m_pImpl;
  if (!d.db || !m_pDoc || !entry || zGetNodeDoc(entry) != m_pDoc) return nullptr;
  // The row the entry was loaded from or last saved to: under its ID then, which the journal
  // remembers for an entry that took another ID since.
  const zsEntryJournal* journal = d.OwnJournal(m_pDoc);
  if (!journal) {
    moLog("Restore: entry %u has no stored row", entry->GetID());
    return nullptr;
  }
  // An entry stored as 40 and renumbered to 90 since then still has its data in row 40 until the
  // next save.
  moID row = entry->GetID();
  auto former = journal->formerIDs.find(entry);
  if (former != journal->formerIDs.end()) row = former->second;
  std::string bytes;
  {
    Stmt q(d.db, "SELECT data FROM entries WHERE id = ?");
    if (!q.Ok()) return nullptr;
    q.Int(1, row);
    if (q.Step() != SQLITE_ROW) return nullptr;
    bytes = q.ColBlob(0);
  }
  // Held through the check and the replacement, so that an ID found free below cannot be taken in
  // between.
  zcDocumentWriteLock lock(m_pDoc);
  zcNodeStreamCodec codec(m_pDoc);
  {
    // The record is checked on a detached copy first, so that one that does not fit changes
    // nothing: its node IDs must be free or belong to the entry itself.
    zcMemoryInStream in(bytes);
    int32_t section = -1;
    zcNode* copy = codec.DecodeEntry(in, section);
    if (!copy) {
      moLog(L"Restore: the stored row of entry %u could not be read: %ls", entry->GetID(), codec.GetLastError().c_str());
      return nullptr;
    }
    // The entry's own node is kept and refilled, so the record must be of the same element type.
    bool fits = copy->GetElementTypeID() == entry->GetElementTypeID();
    // An explicit stack instead of recursion, so deep nesting does not use up the call stack.
    std::vector<zcNode*> stack{copy};
    while (fits && !stack.empty()) {
      zcNode* n = stack.back();
      stack.pop_back();
      // Nodes without an element, such as text, have no stored ID that could clash.
      if (n->GetElement()) {
        zcNode* holder = m_pDoc->FindNodeByID(n->GetID());
        // IDs held by the entry or its descendants are no conflict, because those descendants are
        // deleted before the record is read.
        if (holder && holder != entry && !entry->FindDescendant(holder)) fits = false;
      }
      stack.insert(stack.end(), n->GetChildren().begin(), n->GetChildren().end());
    }
    zDeleteTree(copy);
    if (!fits) {
      moLog("Restore: a stored node ID of entry %u is used elsewhere now", entry->GetID());
      return nullptr;
    }
  }
  // Has to run before ReadNode: the record brings back many of the same node IDs, and the old
  // children would still hold them. Taking the last child each time keeps the positions of the
  // others.
  while (entry->GetNumChildren() > 0) {
    zcNode* child = entry->GetChild(entry->GetNumChildren() - 1);
    m_pDoc->DeleteTreeFromDoc(child);
    m_pDoc->DeleteTreeFromMem(child);
  }
  zcMemoryInStream in(bytes);
  if (!codec.ReadNode(in, entry)) {
    moLog(L"Restore: entry %u could not be read back: %ls", entry->GetID(), codec.GetLastError().c_str());
    return nullptr;
  }
  entry->ClearEditedFlags();
  return entry;
}

namespace {
zcIO* AllocateZedraFile() { return new zcZedraFile; }
}  // namespace

// Target "d.zd", process 4711 and counter 0 give "d.zd.tmp-4711-0". zParseZedraFileTempName takes
// this form apart, so the two must change together.
std::string zZedraFileTempPath(const std::string& target, long pid, unsigned n) {
  return target + ".tmp-" + std::to_string(pid) + "-" + std::to_string(n);
}

// Accepts the name of a temporary file or of the "-journal" file SQLite may put beside it.
// `target` and `pid` are set only when the result is true.
bool zParseZedraFileTempName(const std::string& name, std::string& target, long& pid) {
  static const std::string kJournal = "-journal";
  std::string rest = name;
  if (rest.size() > kJournal.size() && rest.compare(rest.size() - kJournal.size(), kJournal.size(), kJournal) == 0)
    rest.resize(rest.size() - kJournal.size());
  // "<target>.tmp-<digits>-<digits>", read from the end.
  auto digitsBefore = [&](size_t end) {
    // Returns where the run of digits that stops at `end` begins, or `end` itself if there is no
    // digit before it.
    size_t b = end;
    while (b > 0 && rest[b - 1] >= '0' && rest[b - 1] <= '9') --b;
    return b;
  };
  // In "d.zd.tmp-4711-0", 15 characters long, the counter starts at 14 and the process ID at 9;
  // the mark fills 4 to 8, which leaves "d.zd" as the target.
  const size_t counter = digitsBefore(rest.size());
  if (counter == rest.size() || counter == 0 || rest[counter - 1] != '-') return false;
  const size_t pidStart = digitsBefore(counter - 1);
  // Nine digits at most: 999999999 fits a 32-bit long, so std::stol below cannot throw for range.
  if (pidStart == counter - 1 || counter - 1 - pidStart > 9) return false;
  static const std::string kMark = ".tmp-";
  // The extra 1 demands at least one character of target in front of the mark.
  if (pidStart < kMark.size() + 1 || rest.compare(pidStart - kMark.size(), kMark.size(), kMark) != 0) return false;
  // Numbers are never written with a leading zero.
  if (rest[pidStart] == '0' || (rest[counter] == '0' && counter + 1 < rest.size())) return false;
  target = rest.substr(0, pidStart - kMark.size());
  pid = std::stol(rest.substr(pidStart, counter - 1 - pidStart));
  return true;
}

bool zRegisterZedraFile(zcIORegistry* registry, int flags, const std::wstring& tag,
                        const std::wstring& caption) {
  // Null selects the global registry; if that is null as well, nothing is registered and the
  // result is false.
  if (!registry) registry = g_pIORegistry;
  if (!registry) return false;
  return registry->RegisterIO(zZedraFileGUID(), flags, tag.c_str(), caption.c_str(), AllocateZedraFile);
}

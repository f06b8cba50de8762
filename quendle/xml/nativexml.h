// The native XML vocabulary of a dictionary (root element `zedralexicon`): a writer of whole
// documents or of the structure alone, and the one reader that the importer, the ".zddtd"
// structure files and the native file use.
//
// Contract:
// - Nothing here throws; parser failures become messages in the caller's error list.
// - The reader never opens external entities, external DTDs or URLs, and refuses files whose
//   entity expansion passes a fixed limit.
// - Node IDs read from a file are kept when they are free in the target document; otherwise a
//   new ID is assigned and the references inside the file are remapped to it.
// - The caller holds the document's write lock while reading and its read lock while writing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quendle/export/xmlexportoptions.h"

class zcDocument;
class zcProgress;
class zcInStream;
class zcOutStream;
struct SExportOptions;

// What the writer includes.
struct zsNativeXMLWriteOptions {
  bool bEntries = true;         // the dictionary element with every section and entry
  // id="n" on the dictionary, sections, entries and nodes; when off, only on the entries and
  // senses that references name, so that the references read back.
  bool bIDs = true;
  bool bUsersAndSorting = false;  // the accounts block (password hashes) and the sort methods
  bool bIncludeIncomplete = true;  // entries marked incomplete
  // List values and cross-references by text, hidden characters around texts, empty attributes
  // and the style-sheet instruction (the exporter's options page).
  zsXMLExportOptions xml;
  std::wstring sStyleSheet;  // the "xml-stylesheet" href when xml.bXSLStylesheet is set
};

// The document as native XML, UTF-8. False (and `out` empty) when the document has no
// structure definition. Text that did not parse (an error node) is written as it was typed, as
// escaped text, so that nothing typed is lost.
bool zWriteNativeXML(zcDocument* doc, std::string& out, const zsNativeXMLWriteOptions& options = {});
// The same written to `out` as it goes, in blocks: the whole text is never held in memory. False
// when the document has no structure definition or a write failed (`out` is then failed and holds
// a part of the text).
bool zWriteNativeXML(zcDocument* doc, zcOutStream& out, const zsNativeXMLWriteOptions& options = {});
// The same into the file `path`, streamed to a file beside it that is renamed into place: a write
// that fails part-way (a full disk) leaves no partial file, and an existing file as it was. False
// with `error` (when given) naming the file and the reason.
bool zWriteNativeXMLFile(zcDocument* doc, const std::wstring& path, const zsNativeXMLWriteOptions& options = {},
                         std::wstring* error = nullptr);

// Exporter entry point: `extra` points to a zsExportRequest with the target path and, optionally,
// a zsXMLExportOptions record (all flags off without one); with the style-sheet flag the
// instruction names the target's name with ".xsl". The file is written aside and renamed into
// place. 0 on success, -1 on failure (with the request's error list, when it has one, told which
// file could not be written and why).
int Export_XML(zcDocument* doc, const SExportOptions& options, void* extra);

// Options of the reader, as the importer's settings group holds them.
struct zsXMLImportSettings {
  std::wstring StyleBetween = L",";
  bool AutoSort = true;
  bool PreferPCDATAToSecondChild = false;
  bool VisibleLogging = false;
  // Preprocessing options of the settings group; no reader step acts on them.
  bool RemoveLeadingWhitespace = false;
  bool CombineEntryLines = false;
  bool StripEntryTags = false;
};

enum class zeNativeXMLMode {
  Load,           // into an empty document (no dictionary yet): structure, styles and entries
  Merge,          // into the open document: declarations and entries, blocks of styles skipped
  StructureOnly,  // structure, styles, special types, users and sort methods; no dictionary needed
  // Any XML file into a document without a dictionary: every element becomes a node (the root
  // element the dictionary node), every element name an element type and every attribute an
  // attribute type (text, implied), the structure growing as the file is read; its DTD's element
  // and attribute declarations are read too. Attributes are set in name order, "id" is an
  // ordinary attribute, text outside the root element is dropped. The document's property
  // "Document"/"Type" becomes "XML"; its structure definition is kept, not replaced.
  Generic,
};

// The root a load expects. Translation files are read through the general element path, with
// "id" an ordinary attribute, CDATA sections kept as CDATA nodes and text of only white space
// between elements dropped (unless under xml:space="preserve"). A file whose root is not the
// expected one is read by the general path as it is.
enum class zeXMLRootKind {
  Native,
  // Root "tmx": dictionary "xml", one unnamed section "tmxdoc", one entry "tmx" carrying the
  // root's attributes and holding everything below it.
  TMX,
  // Root "xliff": dictionary "xml", one unnamed section "xliff" carrying the root's attributes,
  // one entry per child of the root.
  XLIFF,
};

struct zsNativeXMLReadRequest {
  zcDocument* pDoc = nullptr;
  zeNativeXMLMode eMode = zeNativeXMLMode::Load;
  zeXMLRootKind eRoot = zeXMLRootKind::Native;
  zsXMLImportSettings settings;
  // Told at most every 100 ms; returning false from Update stops the read (a load error).
  zcProgress* pProgress = nullptr;
  // Where messages go (load errors and warnings, in order). Must be set.
  std::vector<std::wstring>* pErrors = nullptr;
  // Texts of at least this many bytes are parsed on a thread of their own while the document is
  // built on the caller's: the same document and messages, sooner. -1: always on the caller's.
  int64_t nParseAheadFrom = 1 << 20;
};

// Reads a native XML file or text. 0 on success; -1 when the text could not be read or (Load,
// Merge) no dictionary was found. Messages are appended to pErrors in both cases.
int zReadNativeXMLFile(const zsNativeXMLReadRequest& request, const std::wstring& path);
int zReadNativeXMLText(const zsNativeXMLReadRequest& request, std::string_view utf8);

// ---- structure files (".zddtd", and the structure part of the native file and the cache)

constexpr int ZDDTD_VERSION = 1;

// The structure alone as native XML (UTF-8): declarations, the dtd block, style sets, the
// accounts block and the sort methods.
std::string zWriteStructureXML(zcDocument* doc);
// Replaces the document's structure, styles, users and sort methods by those of the text.
// The document must have no dictionary. False with messages on failure.
bool zReadStructureXML(zcDocument* doc, std::string_view utf8, std::vector<std::wstring>* errors);

// Stream form: header = the 5 bytes "ZDDTD", Int32 version, Byte flag; body = Int32 byte
// length and the UTF-8 text of zWriteStructureXML.
bool Save_DTDAndStylesHeader(zcDocument* doc, zcOutStream& out);
bool Save_DTDAndStyles(zcOutStream& out, zcDocument* doc);
// >= 0 on success; < 0 for a foreign, truncated or newer file.
int Load_DTDAndStylesHeader(zcDocument* doc, zcInStream& in, int& version, bool& flag);
int Load_DTDAndStyles(zcInStream& in, zcDocument* doc, int version, bool flag,
                      std::vector<std::wstring>* errors);
// Whole files; the write goes to a file aside that is renamed into place.
bool zWriteStructureFile(zcDocument* doc, const std::wstring& path, std::wstring* error = nullptr);
bool zReadStructureFile(zcDocument* doc, const std::wstring& path, std::vector<std::wstring>* errors);

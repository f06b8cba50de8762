// The node stream: the byte form of one node with its attribute values, its cross-references and,
// when asked, its whole subtree; and the sort-order stream, the byte form of a document's sort
// methods. Used by the native dictionary file, the local cache and the server with its client.
//
// Record layout (primitives as in quendle/text/serialise.h):
//   text node    String text
//   error node   Int32 error type with bit 30 set, String text (what was typed), String message;
//                records of older files have the Int32 error type alone (bit 30 clear)
//   CDATA node   String text
//   element node [entry header: Int32 node ID, Int32 section index]   (element ID 4 only; the
//                 index counts the sections of the dictionary, not its other children)
//                [reference block: Int32 r; r x (Int32 type, Int32 entry ID, Int32 s, s x Int32
//                 sense ID)]                                          (references nodes only)
//                Int32 attribute count; per attribute of the element, in order: Int32 attribute ID
//                and the value (text and Lua script: String; integer: Int32; list: Int32 item ID;
//                multiple lists: Int32 n and n item IDs; a fixed attribute is written as "" or 0)
//                Int32 child count; per child: Byte node class, for element children Int32 node
//                ID and Int32 element ID, then the child's record.
//   sort orders  Int32 n; per method: String GUID text, String name, Int32 k, k bytes of
//                configuration.
//
// Contract:
// - A stream describes nodes by element and attribute IDs: it reads back only into a document
//   whose structure definition has the same element IDs and, per element, the same attributes in
//   the same order. A record that does not fit is refused.
// - Readers never trust the bytes: every field is checked against the stream's state, counts are
//   bounded by the bytes left, nesting is capped at kMaxDepth, unknown node classes and element
//   IDs, section indexes out of range and node IDs already in use are refused. A refused record
//   leaves the document exactly as it was (nodes created for it are freed) and GetLastError tells
//   why.
// - Duplicate cross-references are not errors: they are dropped with a warning to the sink.
// - Nothing here throws. The caller holds the document's write lock to read, its read lock to
//   write.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class zcDocument;
class zcNode;
class zcReferences;
class zcInStream;
class zcOutStream;

class zcNodeStreamCodec {
public:
  // Receives load warnings (duplicate references); may be empty.
  using WarningSink = std::function<void(const std::wstring&)>;

  // Deepest nesting of child records a reader accepts.
  static constexpr int kMaxDepth = 256;

  explicit zcNodeStreamCodec(zcDocument* doc, WarningSink sink = {});

  // Writes the record of `node` (an entry starts with its entry header); with `withChildren`
  // the whole subtree follows, otherwise the child count 0. False when the node cannot be
  // written (null node, unknown data type, failed stream); the stream is then to be discarded.
  bool WriteNode(zcOutStream& out, zcNode* node, bool withChildren);

  // With `node` null: reads an entry record (which starts with the entry header), creates the
  // entry with the ID written and appends it, unsorted, to the section whose index was written
  // (index -1: the entry is returned detached and the caller owns it). With `node` given: reads
  // the record into that node, which keeps its ID and place; its children from the record are
  // appended after the ones it has. Returns the node, or null when the record was refused.
  zcNode* ReadNode(zcInStream& in, zcNode* node);

  // Loading in parallel, step one: reads an entry record into a new detached entry without
  // changing or looking up the document's nodes, so that several codecs on one document may
  // decode at once on other threads while the document is left alone (its structure definition
  // is only read). The record is checked as by ReadNode, except against the IDs of the
  // document; `sectionIndex` receives the section index of its header. Null when refused.
  zcNode* DecodeEntry(zcInStream& in, int32_t& sectionIndex);
  // Step two, on the thread that holds the write lock, in file order: appends an entry from
  // DecodeEntry to the section of that index (-1: the entry is returned detached) once none of
  // its node IDs is in use in the document. A refused entry is freed and null returned.
  zcNode* AttachEntry(zcNode* entry, int32_t sectionIndex);
  // The same with the entry's element IDs as GetRecordIDs gave them after its DecodeEntry: those
  // are checked against the document instead of the entry's nodes (which the loading thread then
  // reaches only once, to register them).
  zcNode* AttachEntry(zcNode* entry, int32_t sectionIndex, const uint32_t* ids, size_t count);
  // The IDs of every element node of the entry the last successful DecodeEntry returned (each
  // once, in stream order); valid until this codec reads again.
  const std::vector<uint32_t>& GetRecordIDs() const { return m_aSeen; }

  // The reference block alone.
  bool WriteReferences(zcOutStream& out, zcReferences* refs);
  // Reads a reference block and adds its items to `node` (a references node); false when the
  // block is malformed (nothing is added then).
  bool ReadReferences(zcInStream& in, zcNode* node);

  // Why the last read or write failed ("" after a success).
  const std::wstring& GetLastError() const { return m_sError; }

private:
  struct Impl;
  zcDocument* m_pDoc;
  WarningSink m_Sink;
  std::wstring m_sError;
  // Room reused from record to record: the element IDs of the record being read (all of them,
  // searched in turn while few, then through the set) and the text being read.
  std::vector<uint32_t> m_aSeen;
  std::unordered_set<uint32_t> m_SeenMany;
  std::u16string m_sUnits;
};

// Writes the node record with a transient codec on `doc`. False on failure or a null argument.
bool TestCached_WriteNodeToStream(zcDocument* doc, zcOutStream* out, zcNode* node, bool withChildren);
// Reads a node record with a transient codec (warnings are dropped). Null on failure or a null
// document or stream.
zcNode* TestCached_ReadNodeFromStream(zcDocument* doc, zcInStream* in, zcNode* node);

// Writes the document's sort methods. Does nothing when an argument is null.
void WriteSortOrdersToStream(zcDocument* doc, zcOutStream* out);
// Reads a sort-order stream and adds every method to the document (existing methods stay).
// A malformed stream adds nothing and returns false; a null argument does nothing (false).
bool ReadSortOrdersFromStream(zcDocument* doc, zcInStream* in);

// The node record as hexadecimal text (two upper-case digits per byte); "" on failure.
std::string zNodeToHex(zcDocument* doc, zcNode* node, bool withChildren);
// Reads a node record from hexadecimal text. The text must consist of hex digit pairs only
// (either case); anything else is refused before any node is made. Same result as ReadNode.
zcNode* zNodeFromHex(zcDocument* doc, std::string_view hex, zcNode* node, std::wstring* error = nullptr);

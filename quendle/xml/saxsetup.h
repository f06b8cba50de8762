// The one set-up of the SAX2 reader for files from outside, shared by every XML reader of the core
// and the importers built on it: no external entities, DTDs or URLs are opened (each becomes empty
// text and a message), entity expansion is capped, no validation, namespaces and their prefixes
// reported. The parser counts no source offsets (that cost it a tenth of its time): how far a read
// has come is what its source has handed over (zXMLSourceBytesRead). Files are read in the
// parser's own chunks, never held whole.
//
// Contract: nothing here throws. Messages go to the caller's list, which must outlive the reader.
#pragma once

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Entity expansions a file may make before it is refused.
constexpr XMLSize_t ZD_XML_ENTITY_EXPANSION_LIMIT = 10000;

// Initialises the XML library once per process. False (with the message "Error during
// initialization! : Exception message is: ..." added when `errors` is given) when it failed.
bool zEnsureXMLLibrary(std::vector<std::wstring>* errors);

// A reader with the guarded set-up, the handler installed as content, error, DTD, lexical and
// declaration handler. Refused entities are reported into `errors`. Without `doctype` (the
// document has no document type declaration: zXMLHeadHasDoctype) the parser skips the work a
// DTD needs (attribute defaults, entity tables) and only checks that the text is well formed;
// the five predefined entities are then all the text can refer to, so no expansion can grow.
class zcGuardedSAXReader {
public:
  zcGuardedSAXReader(xercesc::DefaultHandler* handler, std::vector<std::wstring>* errors, bool doctype = true);
  ~zcGuardedSAXReader();
  zcGuardedSAXReader(const zcGuardedSAXReader&) = delete;
  zcGuardedSAXReader& operator=(const zcGuardedSAXReader&) = delete;
  xercesc::SAX2XMLReader* Get() const { return m_pReader.get(); }

private:
  std::unique_ptr<xercesc::EntityResolver> m_pResolver;
  std::unique_ptr<xercesc::SecurityManager> m_pSecurity;
  std::unique_ptr<xercesc::SAX2XMLReader> m_pReader;
};

// True unless the first bytes of a document show its root element with no document type
// declaration before it (only an XML declaration, processing instructions, comments and white
// space, in an encoding that writes ASCII as ASCII). True too when the bytes do not tell: another
// encoding, or a prolog longer than `head`.
bool zXMLHeadHasDoctype(std::string_view head);

// A regular file as the parser's input, read through its descriptor. Null with the message
// "Could not read the file <path>" when it cannot be opened or is not a regular file. `size`
// receives its length; `*failed` turns true when a read fails during the parse; `*doctype`, when
// given, what zXMLHeadHasDoctype tells of the file's first bytes.
std::unique_ptr<xercesc::InputSource> zOpenXMLFileSource(const std::wstring& path, int64_t& size, bool* failed,
                                                         std::vector<std::wstring>* errors, bool* doctype = nullptr);

// A text in memory as the parser's input (not copied: it must outlive the parse), under the
// system ID given.
std::unique_ptr<xercesc::InputSource> zOpenXMLTextSource(std::string_view utf8, const std::wstring& sysId);

// The bytes the parser has taken so far from a source of zOpenXMLFileSource or
// zOpenXMLTextSource (it reads ahead of the markup it has reported by at most its buffer); -1 for
// another source.
int64_t zXMLSourceBytesRead(const xercesc::InputSource& src);

// How many node IDs a file of `bytes` bytes may bring, for zcDocument::ReserveNodeIDs: an element
// with its tags and text takes some 25 to 55 bytes (translation files the fewest), and room that
// is reserved but never reached holds no memory, so the estimate errs high.
uint32_t zNodeIDsForXMLBytes(int64_t bytes);

// The one set-up of the SAX2 reader for files from outside, shared by every XML reader of the core
// and the importers built on it: no external entities, DTDs or URLs are opened, entity expansion
// is capped, no validation, namespaces and their prefixes reported. A document whose text needs
// what is never read is refused, never read in part: a reference to an external entity ends the
// parse (zsXMLExternalEntityRefused), and a document with a document type declaration is read as
// standalone (zXMLStandaloneHead), so that a reference to an entity it does not declare itself
// (one only its external DTD may declare) is a fatal error of the parser that names the entity
// instead of text that silently vanishes. The parser counts no source offsets (that cost it a
// tenth of its time): how far a read has come is what its source has handed over
// (zXMLSourceBytesRead). Files are read in the parser's own chunks, never held whole.
//
// Contract: nothing here throws; a parse by a guarded reader throws zsXMLExternalEntityRefused
// (besides what the handler throws). Messages go to the caller's list, which must outlive the
// reader.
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

// Thrown out of the parse when the document refers to an external entity (general or parameter):
// its text is never read, so the document cannot be read whole. The message "External entity or
// DTD refused (not read): <system ID>; the file is refused" is in the reader's list by then.
struct zsXMLExternalEntityRefused {
  std::wstring systemId;
};

// The note a reader adds after a fatal error of the parser that is a reference to an entity the
// document does not declare: "The entity &name; is declared nowhere in the file (an external DTD is
// never read); the file is refused". Empty for any other message.
std::wstring zXMLUndeclaredEntityNote(const std::wstring& parserMessage);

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

// How the first bytes `head` of a document are handed to the parser so that it reads the document
// as standalone: its first `replaced` bytes are handed over as `text` instead (the XML declaration
// with standalone="yes" added or set; a declaration put in front when there is none). False,
// nothing to change, when the declaration says standalone="yes" already, when the bytes are not
// in an encoding that writes ASCII as ASCII (UTF-16, EBCDIC), or when the declaration does not end
// within `head`. Standalone changes nothing else for a reader that does not validate; line numbers
// stay, columns of the first line move by the bytes added.
bool zXMLStandaloneHead(std::string_view head, size_t& replaced, std::string& text);

// A regular file as the parser's input, read through its descriptor. Null with the message
// "Could not read the file <path>" when it cannot be opened or is not a regular file. `size`
// receives its length; `*failed` turns true when a read fails during the parse; `*doctype`, when
// given, what zXMLHeadHasDoctype tells of the file's first bytes, and a file with a document type
// declaration is then handed over as standalone (zXMLStandaloneHead).
std::unique_ptr<xercesc::InputSource> zOpenXMLFileSource(const std::wstring& path, int64_t& size, bool* failed,
                                                         std::vector<std::wstring>* errors, bool* doctype = nullptr);

// A text in memory as the parser's input (not copied: it must outlive the parse), under the
// system ID given; handed over as standalone when it has a document type declaration.
std::unique_ptr<xercesc::InputSource> zOpenXMLTextSource(std::string_view utf8, const std::wstring& sysId);

// The bytes the parser has taken so far from a source of zOpenXMLFileSource or
// zOpenXMLTextSource (it reads ahead of the markup it has reported by at most its buffer; the
// bytes a standalone declaration adds count too); -1 for another source.
int64_t zXMLSourceBytesRead(const xercesc::InputSource& src);

// How many node IDs a file of `bytes` bytes may bring, for zcDocument::ReserveNodeIDs: an element
// with its tags and text takes some 25 to 55 bytes (translation files the fewest), and room that
// is reserved but never reached holds no memory, so the estimate errs high.
uint32_t zNodeIDsForXMLBytes(int64_t bytes);

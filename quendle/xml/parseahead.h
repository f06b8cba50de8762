// Parsing on a thread of its own while the caller builds the document: the parser runs ahead on a
// worker thread and records the SAX events a handler takes (elements, text, comments, CDATA,
// entities, declarations, messages) into blocks; the caller's thread replays them, in the same
// order and the same pieces, on the handler. The handler sees what a parse on its own thread would
// have given it, only later: what it does with each event (the document, the messages) stays on
// the caller's thread.
//
// Contract: zRunParseAhead returns when the parse ended and every event before that end was
// replayed (true), or at once with nothing parsed when no worker thread could be had (false). What
// ended the parse comes to the caller as the parse would have thrown it: an exception of the
// handler on the caller's thread (the worker stops soon after, within the blocks it had recorded
// ahead), zsXMLExternalEntityRefused with its message replayed into the handler's list first, or
// a message of the parser's own (XMLException, SAXException, anything else) as
// zsParseAheadFailure. A fatal error of the parser (the handler's fatalError) ends the parse after
// the step of the parse it came in, as the progressive parse of the handler's own thread does.
// Elements are replayed with their local name (the namespace URI and qualified name empty),
// attributes with their qualified names and values (types "CDATA", no URIs or local names):
// what the native reader takes.
#pragma once

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include <cstdint>
#include <string>
#include <vector>

// The parser's own failure, carried to the caller's thread: the message to report ("Fatal error while
// reading: <message>").
struct zsParseAheadFailure {
  std::wstring message;
};

namespace zdxml {

// `handler`: the handler to replay into; `errors`: its message list (refused external entities
// are reported there, as the guarded reader reports them); `doctype` as zcGuardedSAXReader's.
// `sourceBytes` is set on the caller's thread, before each event replayed, to the bytes the
// parser had taken from `src` when it recorded that event.
bool zRunParseAhead(xercesc::InputSource& src, xercesc::DefaultHandler* handler, std::vector<std::wstring>* errors,
                    bool doctype, int64_t* sourceBytes);

}  // namespace zdxml

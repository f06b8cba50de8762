// Parsing ahead on a worker thread, replayed on the caller's.
#include "quendle/xml/parseahead.h"

#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "quendle/text/utf.h"
#include "quendle/xml/saxsetup.h"

using namespace xercesc;

namespace zdxml {

namespace {

// Runs an XML parse on a second thread while the calling thread hands the same events, in the same
// order, to the real handler. Recorder flattens each callback into 16-bit units in a Block,
// Channel carries full blocks across and empty ones back, and Replay decodes them through a
// Cursor. How the parse ended travels in the same stream, closed by kEnd, so messages and
// exceptions surface at the right place. The units carry no field tags, so what Recorder writes
// for an event and what Replay reads must match in order and size.
enum Event : XMLCh {
  kStartElement = 1,
  kEndElement,
  kCharacters,
  kComment,
  kStartCDATA,
  kEndCDATA,
  kStartEntity,
  kSkippedEntity,
  kStartDTD,
  kElementDecl,
  kAttributeDecl,
  kInternalEntityDecl,
  kEndDocument,
  kWarning,
  kError,
  kFatalError,
  kThrownParseException,  // a SAXParseException out of the parse
  kRefused,               // zsXMLExternalEntityRefused: the message, the system ID
  kFailure,               // the message to report
  kEnd,                   // the parse is over
};

// Stands in the length field to keep a null string, such as an absent public ID, apart from an
// empty one, which has length 0 and a terminator.
constexpr uint32_t kNull = 0xFFFFFFFFu;
// A block is handed over once it holds this many units; at most kAhead blocks wait.
constexpr size_t kBlockUnits = 32768;
// Bounds memory when the replay is slower than the parse: 16 waiting blocks of about 32768
// two-byte units come to about 1 MiB, more if single events are very long.
constexpr size_t kAhead = 16;

// Events written one after another: `units` holds `used` of them, the rest is room.
struct Block {
  // The extra quarter (8192 units) takes the tail of the event that crosses the hand-over mark, so
  // that ordinary events cause no resize.
  std::vector<XMLCh> units = std::vector<XMLCh>(kBlockUnits + kBlockUnits / 4);
  size_t used = 0;
  // Source position when the block was handed over. The parsing thread stores it, so the replay
  // can report progress without touching the source while it is being read.
  int64_t bytes = 0;
  // Room for `n` more units at the end.
  XMLCh* Grow(size_t n) {
    // Growing may move the storage, so a returned pointer holds only until the next Grow. With
    // 40960 units, 40000 used and 100000 wanted, the size becomes max(81920, 140000) = 140000.
    if (used + n > units.size()) units.resize(std::max(units.size() * 2, used + n));
    XMLCh* at = units.data() + used;
    used += n;
    return at;
  }
};

// The worker stops: the caller's side ended the replay.
struct Stopped {};

// The filled blocks on their way from the worker to the caller, and the emptied ones back.
class Channel {
public:
  // The worker's: false when the caller stopped.
  bool Push(std::unique_ptr<Block>& b) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The stop flag is part of the condition because a worker waiting on a full queue would
    // otherwise sleep on after the replay has ended, and the join would hang.
    m_Room.wait(lock, [&] { return m_bStop || m_Full.size() < kAhead; });
    if (m_bStop) return false;
    m_Full.push_back(std::move(b));
    // On success `b` comes back as an empty block ready to fill, so the recorder is not left
    // without one. A recycled block keeps the size it grew to.
    if (!m_Free.empty()) {
      b = std::move(m_Free.back());
      m_Free.pop_back();
    } else {
      b = std::make_unique<Block>();
    }
    m_Filled.notify_one();
    return true;
  }
  std::unique_ptr<Block> Pop() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    // There is no stop condition here: the wait relies on the worker closing its stream with an
    // end mark, after which nothing more may be popped.
    m_Filled.wait(lock, [&] { return !m_Full.empty(); });
    std::unique_ptr<Block> b = std::move(m_Full.front());
    m_Full.pop_front();
    m_Room.notify_one();
    return b;
  }
  void Recycle(std::unique_ptr<Block> b) {
    b->used = 0;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Free.push_back(std::move(b));
  }
  void Stop() {
    // Two flags for two readers: the atomic is polled for each event without the lock and carries
    // no other data, so relaxed order is enough; m_bStop changes under the mutex so that a worker
    // about to wait can't miss the wake-up.
    m_bStopFlag.store(true, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bStop = true;
    m_Room.notify_all();
  }
  bool Stopping() const { return m_bStopFlag.load(std::memory_order_relaxed); }

private:
  std::mutex m_Mutex;
  std::condition_variable m_Room, m_Filled;
  std::deque<std::unique_ptr<Block>> m_Full;
  std::vector<std::unique_ptr<Block>> m_Free;
  bool m_bStop = false;
  std::atomic<bool> m_bStopFlag{false};
};

// The worker's handler: writes each event into the current block.
class Recorder : public DefaultHandler {
public:
  Recorder(Channel& ch, InputSource& src) : m_Channel(ch), m_Source(src), m_pBlock(std::make_unique<Block>()) {}

  // Kept apart from the caller's list, which is touched only on the calling thread; a refusal's
  // message crosses over inside the kRefused event.
  std::vector<std::wstring> m_aErrors;  // the guarded reader's own messages (refused entities)
  // Ends the parseNext loop in Produce, since fatalError records the problem and returns instead
  // of throwing.
  bool m_bFatal = false;

  void startElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const,
                    const Attributes& attrs) override {
    Begin(kStartElement);
    Str(localname);
    const XMLSize_t n = attrs.getLength();
    // The count comes first so that the replay knows how many name and value pairs follow. For <a
    // b="c"> the units are 1 for the event, then 1,0,a,0 for the name, 1,0 for the count, 1,0,b,0
    // and 1,0,c,0: 15 in all.
    Num(n);
    for (XMLSize_t i = 0; i < n; ++i) {
      Str(attrs.getQName(i));
      Str(attrs.getValue(i));
    }
    Done();
  }
  void endElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const) override {
    Begin(kEndElement);
    Str(localname);
    Done();
  }
  void characters(const XMLCh* const chars, const XMLSize_t length) override {
    Begin(kCharacters);
    Str(chars, length);
    Done();
  }
  void comment(const XMLCh* const chars, const XMLSize_t length) override {
    Begin(kComment);
    Str(chars, length);
    Done();
  }
  void startCDATA() override { Plain(kStartCDATA); }
  void endCDATA() override { Plain(kEndCDATA); }
  void endDocument() override { Plain(kEndDocument); }
  void startEntity(const XMLCh* const name) override { Named(kStartEntity, name); }
  void skippedEntity(const XMLCh* const name) override { Named(kSkippedEntity, name); }
  void startDTD(const XMLCh* const name, const XMLCh* const publicId, const XMLCh* const systemId) override {
    Begin(kStartDTD);
    Str(name);
    Str(publicId);
    Str(systemId);
    Done();
  }
  void elementDecl(const XMLCh* const name, const XMLCh* const model) override {
    Begin(kElementDecl);
    Str(name);
    Str(model);
    Done();
  }
  void attributeDecl(const XMLCh* const eName, const XMLCh* const aName, const XMLCh* const type,
                     const XMLCh* const mode, const XMLCh* const value) override {
    Begin(kAttributeDecl);
    Str(eName);
    Str(aName);
    Str(type);
    Str(mode);
    Str(value);
    Done();
  }
  void internalEntityDecl(const XMLCh* const name, const XMLCh* const value) override {
    Begin(kInternalEntityDecl);
    Str(name);
    Str(value);
    Done();
  }
  void warning(const SAXParseException& e) override { Exception(kWarning, e); }
  void error(const SAXParseException& e) override { Exception(kError, e); }
  void fatalError(const SAXParseException& e) override {
    m_bFatal = true;
    Exception(kFatalError, e);
  }

  // The events after the parse: how it ended.
  void Exception(Event kind, const SAXParseException& e) {
    // The exception is stored as its parts, because the object itself lives only during the
    // callback; ReadException rebuilds it on the other side.
    Begin(kind);
    Str(e.getMessage());
    Str(e.getPublicId());
    Str(e.getSystemId());
    Num64(e.getLineNumber());
    Num64(e.getColumnNumber());
    Done();
  }
  void Refused(const std::wstring& message, const std::wstring& systemId) {
    Begin(kRefused);
    Wide(message);
    Wide(systemId);
    Done();
  }
  void Failure(const std::wstring& message) {
    Begin(kFailure);
    Wide(message);
    Done();
  }
  // Hands over the last block with the end mark.
  void End() {
    Begin(kEnd);
    // The last block goes out however little it holds. The result of Push is ignored because
    // nothing is written afterwards.
    m_pBlock->bytes = zXMLSourceBytesRead(m_Source);
    m_Channel.Push(m_pBlock);
  }

private:
  void Begin(Event e) {
    // Checked before anything of the event is written. The exception unwinds through the parser to
    // Produce, which ends a long parse soon after the replay stops instead of at the next full
    // block.
    if (m_Channel.Stopping()) throw Stopped();
    *m_pBlock->Grow(1) = e;
  }
  void Done() {
    // Blocks change only between events, so an event is never split. Cursor depends on this: it
    // reads fields without checking for the end of the block.
    if (m_pBlock->used < kBlockUnits) return;
    m_pBlock->bytes = zXMLSourceBytesRead(m_Source);
    if (!m_Channel.Push(m_pBlock)) throw Stopped();
  }
  void Plain(Event e) {
    Begin(e);
    Done();
  }
  void Named(Event e, const XMLCh* name) {
    Begin(e);
    Str(name);
    Done();
  }
  static void Put(XMLCh* at, uint32_t n) {
    // Low half first: 70000 is 0x11170 and is stored as 0x1170, 0x0001.
    at[0] = (XMLCh)(n & 0xFFFF);
    at[1] = (XMLCh)(n >> 16);
  }
  void Num(uint32_t n) { Put(m_pBlock->Grow(2), n); }
  void Num64(uint64_t n) {
    Num((uint32_t)n);
    Num((uint32_t)(n >> 32));
  }
  // A string: its length, its units and a terminating zero (a null string: kNull alone).
  void Str(const XMLCh* s) { s ? Str(s, XMLString::stringLen(s)) : Num(kNull); }
  void Str(const XMLCh* s, XMLSize_t n) {
    // Two units for the length and one for the terminator, which lets the replay pass pointers
    // into the block straight to handlers that expect zero-terminated strings.
    XMLCh* at = m_pBlock->Grow(n + 3);
    Put(at, (uint32_t)n);
    std::memcpy(at + 2, s, n * sizeof(XMLCh));
    at[n + 2] = 0;
  }
  void Wide(const std::wstring& w) {
    // Named so that the converted text lives until Str has copied it.
    const std::u16string s = moWStringToUTF16(w);
    Str(reinterpret_cast<const XMLCh*>(s.c_str()), s.size());
  }

  Channel& m_Channel;
  InputSource& m_Source;
  std::unique_ptr<Block> m_pBlock;
};

// The attributes of a replayed start tag.
class ReplayedAttributes : public Attributes {
public:
  // These point into the block being replayed and are good only until it is recycled; a handler
  // that needs the text longer must copy it.
  std::vector<const XMLCh*> names, values;
  XMLSize_t getLength() const override { return names.size(); }
  // Namespace URIs and local names are not recorded, so these answer with empty strings and the
  // lookups by URI find nothing. Handlers must look attributes up by qualified name.
  const XMLCh* getURI(const XMLSize_t) const override { return u""; }
  const XMLCh* getLocalName(const XMLSize_t) const override { return u""; }
  const XMLCh* getQName(const XMLSize_t i) const override { return i < names.size() ? names[i] : nullptr; }
  const XMLCh* getType(const XMLSize_t i) const override { return i < names.size() ? u"CDATA" : nullptr; }
  const XMLCh* getValue(const XMLSize_t i) const override { return i < values.size() ? values[i] : nullptr; }
  bool getIndex(const XMLCh* const, const XMLCh* const, XMLSize_t&) const override { return false; }
  int getIndex(const XMLCh* const, const XMLCh* const) const override { return -1; }
  bool getIndex(const XMLCh* const qName, XMLSize_t& index) const override {
    for (XMLSize_t i = 0; i < names.size(); ++i)
      if (XMLString::equals(names[i], qName)) {
        index = i;
        return true;
      }
    return false;
  }
  int getIndex(const XMLCh* const qName) const override {
    XMLSize_t i = 0;
    return getIndex(qName, i) ? (int)i : -1;
  }
  const XMLCh* getType(const XMLCh* const, const XMLCh* const) const override { return nullptr; }
  const XMLCh* getType(const XMLCh* const qName) const override {
    XMLSize_t i = 0;
    return getIndex(qName, i) ? u"CDATA" : nullptr;
  }
  const XMLCh* getValue(const XMLCh* const, const XMLCh* const) const override { return nullptr; }
  const XMLCh* getValue(const XMLCh* const qName) const override {
    XMLSize_t i = 0;
    return getIndex(qName, i) ? values[i] : nullptr;
  }
};

// Reads the events of one block.
class Cursor {
public:
  explicit Cursor(const Block& b) : m_p(b.units.data()), m_pEnd(b.units.data() + b.used) {}
  bool AtEnd() const { return m_p >= m_pEnd; }
  XMLCh Unit() { return *m_p++; }
  uint32_t Num() {
    // Each declarator is finished before the next begins, so the low half is surely read first.
    // Within one expression the order of the two reads would not be fixed. Num64 relies on the
    // same rule.
    const uint32_t lo = *m_p++, hi = *m_p++;
    return lo | (hi << 16);
  }
  uint64_t Num64() {
    const uint64_t lo = Num(), hi = Num();
    return lo | (hi << 32);
  }
  const XMLCh* Str(XMLSize_t* length = nullptr) {
    const uint32_t n = Num();
    if (n == kNull) {
      if (length) *length = 0;
      return nullptr;
    }
    const XMLCh* s = m_p;
    // Steps over the terminator too: a string of 3 units moves the cursor on by 4 after its
    // length.
    m_p += n + 1;
    if (length) *length = n;
    return s;
  }
  std::wstring Wide() {
    XMLSize_t n = 0;
    const XMLCh* s = Str(&n);
    return s ? moUTF16ToWString(std::u16string_view(reinterpret_cast<const char16_t*>(s), n)) : std::wstring();
  }

private:
  const XMLCh* m_p;
  const XMLCh* m_pEnd;
};

SAXParseException ReadException(Cursor& c) {
  // Read into locals one by one because the evaluation order of function arguments is unspecified;
  // the order is that of Recorder::Exception.
  const XMLCh* message = c.Str();
  const XMLCh* publicId = c.Str();
  const XMLCh* systemId = c.Str();
  const uint64_t line = c.Num64();
  const uint64_t column = c.Num64();
  return SAXParseException(message, publicId, systemId, line, column);
}

// Replays one block's events; false after the end mark.
bool Replay(Cursor& c, DefaultHandler* h, std::vector<std::wstring>* errors, ReplayedAttributes& attrs) {
  // Passed for the namespace URI and the qualified name, which the recorder drops; the element's
  // local name is the one that counts.
  static const XMLCh kEmpty[] = {0};
  while (!c.AtEnd()) {
    switch (c.Unit()) {
      case kStartElement: {
        const XMLCh* name = c.Str();
        const uint32_t n = c.Num();
        // Resizing the shared vectors reuses their memory from tag to tag, and also drops the
        // attributes of the tag before.
        attrs.names.resize(n);
        attrs.values.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
          attrs.names[i] = c.Str();
          attrs.values[i] = c.Str();
        }
        h->startElement(kEmpty, name, kEmpty, attrs);
        break;
      }
      case kEndElement: h->endElement(kEmpty, c.Str(), kEmpty); break;
      case kCharacters: {
        XMLSize_t n = 0;
        const XMLCh* s = c.Str(&n);
        h->characters(s, n);
        break;
      }
      case kComment: {
        XMLSize_t n = 0;
        const XMLCh* s = c.Str(&n);
        h->comment(s, n);
        break;
      }
      case kStartCDATA: h->startCDATA(); break;
      case kEndCDATA: h->endCDATA(); break;
      case kEndDocument: h->endDocument(); break;
      case kStartEntity: h->startEntity(c.Str()); break;
      case kSkippedEntity: h->skippedEntity(c.Str()); break;
      case kStartDTD: {
        const XMLCh* name = c.Str();
        const XMLCh* publicId = c.Str();
        // One read may stay inside the call, as here; the earlier fields need locals to keep their
        // order.
        h->startDTD(name, publicId, c.Str());
        break;
      }
      case kElementDecl: {
        const XMLCh* name = c.Str();
        h->elementDecl(name, c.Str());
        break;
      }
      case kAttributeDecl: {
        const XMLCh* e = c.Str();
        const XMLCh* a = c.Str();
        const XMLCh* type = c.Str();
        const XMLCh* mode = c.Str();
        h->attributeDecl(e, a, type, mode, c.Str());
        break;
      }
      case kInternalEntityDecl: {
        const XMLCh* name = c.Str();
        h->internalEntityDecl(name, c.Str());
        break;
      }
      case kWarning: h->warning(ReadException(c)); break;
      case kError: h->error(ReadException(c)); break;
      case kFatalError: h->fatalError(ReadException(c)); break;
      // Leaves Replay at once, so the end mark behind it is not read; the joining guard in
      // zRunParseAhead then winds the worker up.
      case kThrownParseException: throw ReadException(c);
      case kRefused: {
        std::wstring message = c.Wide();
        std::wstring id = c.Wide();
        // The message is added before the throw, so it follows whatever the earlier events
        // reported.
        if (errors) errors->push_back(std::move(message));
        throw zsXMLExternalEntityRefused{std::move(id)};
      }
      case kFailure: {
        std::wstring message = c.Wide();
        // An empty message is a real case: the emergency block that Produce sends carries none and
        // gets this general text.
        throw zsParseAheadFailure{message.empty() ? L"Fatal error while reading the file" : message};
      }
      case kEnd: return false;
      default: throw zsParseAheadFailure{L"Fatal error while reading the file"};
    }
  }
  // The block is used up without an end mark, so another one follows.
  return true;
}

std::wstring WideOf(const XMLCh* s) {
  return s ? moUTF16ToWString(std::u16string_view(reinterpret_cast<const char16_t*>(s))) : std::wstring();
}

void Produce(Channel& ch, InputSource& src, bool doctype) {
  Recorder rec(ch, src);
  try {
    try {
      zcGuardedSAXReader guarded(&rec, &rec.m_aErrors, doctype);
      SAX2XMLReader* reader = guarded.Get();
      XMLPScanToken token;
      // The progressive scan returns to this loop between pieces of the document, which is what
      // allows it to stop after a fatal error.
      if (reader->parseFirst(src, token)) {
        while (!rec.m_bFatal && reader->parseNext(token)) {
        }
      }
      reader->parseReset(token);
    } catch (const Stopped&) {
      // No end mark is sent: the replay is already over and nobody pops any more.
      return;
    } catch (const zsXMLExternalEntityRefused& e) {
      rec.Refused(rec.m_aErrors.empty() ? std::wstring() : rec.m_aErrors.back(), e.systemId);
    } catch (const SAXParseException& e) {
      // Must stand before the SAXException handler, its base class, or the line and column would
      // be lost.
      rec.Exception(kThrownParseException, e);
    } catch (const XMLException& e) {
      rec.Failure(L"Fatal error while reading: " + WideOf(e.getMessage()));
    } catch (const SAXException& e) {
      rec.Failure(L"Fatal error while reading: " + WideOf(e.getMessage()));
    } catch (const std::exception& e) {
      rec.Failure(L"Fatal error while reading: " + zFromUTF8(e.what()));
    } catch (...) {
      rec.Failure(L"Fatal error while reading the file");
    }
    rec.End();
  } catch (...) {
    // Stopped while handing over how the parse ended, or out of memory: the caller is told.
    if (!ch.Stopping()) {
      auto b = std::make_unique<Block>();
      // Read back as kFailure, a length of 0 in two units, the terminator, then kEnd. A fresh
      // block is used because the recorder's own may end in a half-written event.
      const XMLCh failure[] = {kFailure, 0, 0, 0, kEnd};
      std::memcpy(b->Grow(5), failure, sizeof failure);
      ch.Push(b);
    }
  }
}

}  // namespace

// False means only that no thread could be started, before the source was read or the handler
// called. True means the end mark was reached, not that the XML was well formed: such errors went
// to the handler. Refusals, thrown parse errors and failures leave as exceptions.
bool zRunParseAhead(InputSource& src, DefaultHandler* handler, std::vector<std::wstring>* errors, bool doctype,
                    int64_t* sourceBytes) {
  Channel ch;
  std::thread worker;
  try {
    worker = std::thread([&] { Produce(ch, src, doctype); });
  } catch (const std::system_error&) {
    return false;
  }
  // Whatever ends the replay, the worker is stopped and waited for before the source goes.
  struct Join {
    Channel& ch;
    std::thread& t;
    ~Join() {
      // Stopping comes first, since a worker blocked on a full queue could not be joined. The
      // guard is declared after the channel and the thread, so it runs before either is destroyed,
      // on exceptions from the handler too.
      ch.Stop();
      t.join();
    }
  } join{ch, worker};
  ReplayedAttributes attrs;
  for (;;) {
    std::unique_ptr<Block> b = ch.Pop();
    // Set before the block's events are replayed, so a handler that reports progress sees the
    // position at the block's end, slightly ahead of the event it is given.
    if (sourceBytes) *sourceBytes = b->bytes;
    Cursor c(*b);
    if (!Replay(c, handler, errors, attrs)) return true;
    // Only now may the block be refilled, because the strings given to the handler pointed into
    // it.
    ch.Recycle(std::move(b));
  }
}

}  // namespace zdxml

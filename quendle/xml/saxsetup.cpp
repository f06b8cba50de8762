// The guarded SAX2 reader set-up and the chunked file source.
#include "quendle/xml/saxsetup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <cstdint>
#include <utility>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "quendle/text/utf.h"

using namespace xercesc;

namespace {

// Initialisation state for the whole process: the flag lets one caller run the set-up, and its
// outcome stays in the two globals below so that later callers get the same answer and, after a
// failure, the same message.
std::once_flag g_XercesInit;
bool g_bXercesOk = false;
std::wstring g_sXercesError;

// A null pointer gives an empty string; building a view from null would be undefined.
std::wstring WideText(const XMLCh* text) {
  return text ? moUTF16ToWString(std::u16string_view(text)) : std::wstring();
}

// An entity resolver that opens nothing: a document that needs an external entity is refused.
class RefusingResolver : public EntityResolver {
public:
  explicit RefusingResolver(std::vector<std::wstring>* errors) : m_pErrors(errors) {}
  InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override {
    // The message goes into the list before the throw, so whoever catches the exception finds it
    // there already. Throwing, rather than returning null, leaves the parser no source to go on
    // with.
    const std::wstring id = WideText(systemId);
    if (m_pErrors) m_pErrors->push_back(L"External entity or DTD refused (not read): " + id + L"; the file is refused");
    throw zsXMLExternalEntityRefused{id};
  }

private:
  std::vector<std::wstring>* m_pErrors;
};

// A source whose stream counts the bytes it hands the parser.
class CountedSource : public InputSource {
public:
  explicit CountedSource(const XMLCh* sysId) : InputSource(sysId) {}
  int64_t BytesRead() const { return m_nRead; }

protected:
  // Mutable because makeStream() is const yet gives the stream a pointer to this count. The stream
  // writes through that pointer, so the source must outlive its stream. It is a plain integer
  // without a lock: read it on the thread that parses.
  mutable int64_t m_nRead = 0;
};

// The bytes a source hands over first in place of the document's first ones (zXMLStandaloneHead).
struct Head {
  std::string text;
  // The offset in the source at which its own bytes go on after `text`, a leading byte order mark
  // included. It is not the length of `text`, which is usually longer.
  size_t replaced = 0;
};

// Hands over `head` first, then takes its bytes from `next`.
template <class Next>
XMLSize_t ReadWithHead(std::string& head, size_t& headPos, XMLByte* toFill, XMLSize_t maxToRead, Next next) {
  // One call serves either the head or the source, never both. With a 36-byte head and room for
  // 16384, the first call returns 36 and the next one goes to `next`. The short first read does no
  // harm, since only a return of 0 means the end of the input.
  if (headPos < head.size()) {
    const size_t n = std::min<size_t>(maxToRead, head.size() - headPos);
    std::memcpy(toFill, head.data() + headPos, n);
    headPos += n;
    return n;
  }
  return next();
}

class FileStream : public BinInputStream {
public:
  // Takes ownership of `fd`, which the destructor closes; `failed` and `read` are borrowed and
  // must stay valid as long as the stream.
  FileStream(int fd, bool* failed, int64_t* read, std::string head)
      : m_nFd(fd), m_pbFailed(failed), m_pnRead(read), m_sHead(std::move(head)) {}
  ~FileStream() override { ::close(m_nFd); }
  XMLFilePos curPos() const override { return (XMLFilePos)*m_pnRead; }
  XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
    const XMLSize_t n = ReadWithHead(m_sHead, m_nHeadPos, toFill, maxToRead, [&]() -> XMLSize_t {
      // A read interrupted by a signal is tried again; returning 0 for it would look like the end
      // of the file and cut the document short.
      for (;;) {
        ssize_t got = ::read(m_nFd, toFill, maxToRead);
        if (got >= 0) return (XMLSize_t)got;
        if (errno != EINTR) {
          // The flag is only ever set to true here, so its owner has to start it at false. It is
          // what tells a failed read from a file that really ends at this point.
          if (m_pbFailed) *m_pbFailed = true;  // the parser sees the end of the text and reports it
          return 0;
        }
      }
    });
    *m_pnRead += (int64_t)n;
    return n;
  }
  const XMLCh* getContentType() const override { return nullptr; }

private:
  int m_nFd;
  bool* m_pbFailed;
  int64_t* m_pnRead;  // the source's count, which is also this stream's place: one stream a source
  std::string m_sHead;
  size_t m_nHeadPos = 0;
};

class FileSource : public CountedSource {
public:
  FileSource(int fd, const XMLCh* sysId, bool* failed, Head head)
      : CountedSource(sysId), m_nFd(fd), m_pbFailed(failed), m_Head(std::move(head)) {}
  ~FileSource() override {
    // Closes the descriptor only if no stream took it over; after makeStream() succeeded it is -1
    // here, which prevents a second close.
    if (m_nFd >= 0) ::close(m_nFd);
  }
  // The parser asks once; the stream takes the descriptor.
  BinInputStream* makeStream() const override {
    if (m_nFd < 0) return nullptr;
    // The bytes that the head stands for are skipped in the file. If the seek fails, the
    // descriptor stays with the source, whose destructor closes it.
    if (m_Head.replaced && ::lseek(m_nFd, (off_t)m_Head.replaced, SEEK_SET) < 0) return nullptr;
    auto* stream = new FileStream(m_nFd, m_pbFailed, &m_nRead, m_Head.text);
    // Marks the descriptor as handed over: a second call returns null instead of a second stream
    // on the same file position.
    m_nFd = -1;
    return stream;
  }

private:
  mutable int m_nFd;
  bool* m_pbFailed;
  Head m_Head;
};

class TextStream : public BinInputStream {
public:
  TextStream(std::string_view bytes, int64_t* read, std::string head)
      : m_Bytes(bytes), m_pnRead(read), m_sHead(std::move(head)) {}
  XMLFilePos curPos() const override { return (XMLFilePos)*m_pnRead; }
  XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
    const XMLSize_t n = ReadWithHead(m_sHead, m_nHeadPos, toFill, maxToRead, [&]() -> XMLSize_t {
      // At the end of the text `got` is 0, which the parser takes as the end of the input. The
      // test before the copy also keeps memcpy away from the null data pointer an empty view may
      // have.
      const size_t got = std::min<size_t>(maxToRead, m_Bytes.size() - m_nPos);
      if (got) std::memcpy(toFill, m_Bytes.data() + m_nPos, got);
      m_nPos += got;
      return got;
    });
    *m_pnRead += (int64_t)n;
    return n;
  }
  const XMLCh* getContentType() const override { return nullptr; }

private:
  std::string_view m_Bytes;
  int64_t* m_pnRead;
  std::string m_sHead;
  size_t m_nHeadPos = 0;
  size_t m_nPos = 0;
};

class TextSource : public CountedSource {
public:
  // Drops the replaced bytes once, here, so the stream can start at position 0 of what is left.
  // The min keeps substr from throwing when `replaced` exceeds the length.
  TextSource(std::string_view bytes, const XMLCh* sysId, Head head)
      : CountedSource(sysId), m_Bytes(bytes.substr(std::min(head.replaced, bytes.size()))), m_Head(std::move(head)) {}
  BinInputStream* makeStream() const override { return new TextStream(m_Bytes, &m_nRead, m_Head.text); }

private:
  std::string_view m_Bytes;
  Head m_Head;
};

// The head a document with a document type declaration is handed over with; none for others.
Head StandaloneHead(std::string_view head, bool doctype) {
  Head h;
  // An empty Head has `replaced` 0 and no text, so the source is then handed over unchanged from
  // its first byte.
  if (doctype && !zXMLStandaloneHead(head, h.replaced, h.text)) h = Head{};
  return h;
}

}  // namespace

bool zEnsureXMLLibrary(std::vector<std::wstring>* errors) {
  // Both handlers catch inside the lambda, so call_once sees a normal return and marks the flag as
  // done even after a failure. Were an exception to escape, the next caller would run the
  // initialisation again.
  std::call_once(g_XercesInit, [] {
    try {
      XMLPlatformUtils::Initialize();
      g_bXercesOk = true;
    } catch (const XMLException& e) {
      g_sXercesError = WideText(e.getMessage());
    } catch (...) {
      g_sXercesError = L"unknown failure";
    }
  });
  // Runs on each call, not just the first: every caller that passes a list gets the stored failure
  // in its own list.
  if (!g_bXercesOk && errors)
    errors->push_back(L"Error during initialization! : Exception message is: " + g_sXercesError);
  return g_bXercesOk;
}

zcGuardedSAXReader::zcGuardedSAXReader(DefaultHandler* handler, std::vector<std::wstring>* errors, bool doctype)
    : m_pResolver(std::make_unique<RefusingResolver>(errors)), m_pSecurity(std::make_unique<SecurityManager>()) {
  // Set on the manager in either case, but it takes effect only where the manager is attached to
  // the reader below, for documents with a document type declaration.
  m_pSecurity->setEntityExpansionLimit(ZD_XML_ENTITY_EXPANSION_LIMIT);
  m_pReader.reset(XMLReaderFactory::createXMLReader());
  SAX2XMLReader* r = m_pReader.get();
  r->setEntityResolver(m_pResolver.get());
  r->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
  r->setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, true);
  r->setFeature(XMLUni::fgSAX2CoreValidation, false);
  r->setFeature(XMLUni::fgXercesSchema, false);
  r->setFeature(XMLUni::fgXercesSchemaFullChecking, false);
  r->setFeature(XMLUni::fgXercesIdentityConstraintChecking, false);
  r->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
  // Together with the resolver that throws, this keeps the parser from opening a system ID by
  // itself.
  r->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
  if (doctype) r->setProperty(XMLUni::fgXercesSecurityManager, m_pSecurity.get());
  // The well-formedness scanner would count the predefined entities against the expansion limit.
  else r->setProperty(XMLUni::fgXercesScannerName, (void*)XMLUni::fgWFXMLScanner);
  if (handler) {
    r->setContentHandler(handler);
    r->setErrorHandler(handler);
    r->setDTDHandler(handler);
    r->setLexicalHandler(handler);
    r->setDeclarationHandler(handler);
  }
}

zcGuardedSAXReader::~zcGuardedSAXReader() {
  // The reader refers to the resolver and the security manager: it goes first.
  m_pReader.reset();
}

bool zXMLHeadHasDoctype(std::string_view head) {
  std::string_view t = head;
  // substr clamps to the length, so heads shorter than three bytes simply do not match.
  if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
  auto skipPast = [&t](std::string_view end) {
    size_t at = t.find(end);
    if (at == std::string_view::npos) return false;
    t.remove_prefix(at + end.size());
    return true;
  };
  // Each round drops white space and one processing instruction or comment from the front of `t`.
  // For "<?xml version='1.0'?><!-- a --><r>" the first two rounds skip the declaration and the
  // comment, and the third sees 'r' and returns false. Wherever the bytes run out first, the
  // answer is true, the side that keeps the full DTD handling.
  for (;;) {
    size_t first = t.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return true;
    t.remove_prefix(first);
    if (t.size() < 2 || t[0] != '<') return true;
    if (t[1] == '?') {
      if (!skipPast("?>")) return true;
    } else if (t.substr(0, 4) == "<!--") {
      // The opening goes first so that its own dashes cannot count as part of the end: in "<!-->"
      // a search from the start would find "-->" at offset 2.
      t.remove_prefix(4);
      if (!skipPast("-->")) return true;
    } else {
      // The root element's start: a name begins with a letter, '_', ':' or a character beyond ASCII.
      const unsigned char c = (unsigned char)t[1];
      // "<!DOCTYPE" ends up here with '!' and gives true, as does anything else that cannot begin
      // a name.
      return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80);
    }
  }
}

bool zXMLStandaloneHead(std::string_view head, size_t& replaced, std::string& text) {
  replaced = 0;
  text.clear();
  const size_t bom = head.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  std::string_view t = head.substr(bom);
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // A zero second byte is how '<' looks in little-endian UTF-16; in big-endian the first byte is
  // zero and fails the test before it. ASCII text put in front of such a document would garble it.
  if (t.size() < 2 || !(t[0] == '<' || space(t[0])) || t[1] == 0) return false;  // UTF-16, EBCDIC or nothing
  // The white space after "<?xml" matters: "<?xml-stylesheet" begins the same way but is no XML
  // declaration.
  if (t.size() < 6 || t.substr(0, 5) != "<?xml" || !space(t[5])) {
    // No declaration: one says what the document would have been read as without it.
    replaced = bom;
    text = std::string(head.substr(0, bom)) + "<?xml version=\"1.0\" standalone=\"yes\"?>";
    return true;
  }
  // The closing "?>" is left out of `decl` and still comes from the source. For <?xml
  // version="1.0"?> `end` is 19, so 19 bytes are replaced by 36, the 17 of the added standalone
  // part included, and the source goes on with "?>".
  const size_t end = t.find("?>");
  if (end == std::string_view::npos) return false;
  std::string decl(t.substr(0, end));
  size_t at = decl.find("standalone");
  if (at == std::string::npos) {
    decl += " standalone=\"yes\"";
  } else {
    const size_t open = decl.find_first_of("\"'", at);
    // Looks for the same quote character that opened the value, so both quote styles work and the
    // original quotes stay in place when the value is replaced.
    const size_t close = open == std::string::npos ? std::string::npos : decl.find(decl[open], open + 1);
    if (close == std::string::npos) return false;  // the parser reports the broken declaration
    if (decl.compare(open + 1, close - open - 1, "yes") == 0) return false;
    decl.replace(open + 1, close - open - 1, "yes");
  }
  // `end` was counted after the byte order mark, so its length is added back to get an offset into
  // the whole document.
  replaced = bom + end;
  text = std::string(head.substr(0, bom)) + decl;
  return true;
}

std::wstring zXMLUndeclaredEntityNote(const std::wstring& parserMessage) {
  // The parser's words for it: "entity 'name' not found".
  const std::wstring start = L"entity '", finish = L"' not found";
  const size_t at = parserMessage.find(start);
  if (at == std::wstring::npos) return {};
  // The search for the end starts behind the opening quote. "entity 'foo' not found" gives `name`
  // 8 and `end` 11, hence "foo". The match depends on the parser's exact wording; other wording
  // gives an empty note.
  const size_t name = at + start.size(), end = parserMessage.find(finish, name);
  if (end == std::wstring::npos) return {};
  return L"The entity &" + parserMessage.substr(name, end - name) +
         L"; is declared nowhere in the file (an external DTD is never read); the file is refused";
}

std::unique_ptr<InputSource> zOpenXMLFileSource(const std::wstring& path, int64_t& size, bool* failed,
                                                std::vector<std::wstring>* errors, bool* doctype) {
  size = 0;
  int fd = ::open(zToUTF8(path).c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // The check is made on the open descriptor, not the path, so it describes the very file that
  // will be read. Directories and devices are refused here.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    if (errors) errors->push_back(L"Could not read the file " + path);
    return nullptr;
  }
  size = (int64_t)st.st_size;
  Head standalone;
  if (doctype) {
    char head[16384];
    // pread leaves the file position at 0, so the stream still starts at the first byte unless a
    // head makes it seek. When nothing could be read, `*doctype` becomes true and the head stays
    // empty.
    ssize_t n = ::pread(fd, head, sizeof head, 0);
    const std::string_view bytes(head, n > 0 ? (size_t)n : 0);
    *doctype = n <= 0 || zXMLHeadHasDoctype(bytes);
    standalone = StandaloneHead(bytes, *doctype);
  }
  // `id` lives only until the return; that is enough because InputSource keeps its own copy of the
  // system ID.
  std::u16string id = moWStringToUTF16(path);
  return std::make_unique<FileSource>(fd, reinterpret_cast<const XMLCh*>(id.c_str()), failed, std::move(standalone));
}

std::unique_ptr<InputSource> zOpenXMLTextSource(std::string_view utf8, const std::wstring& sysId) {
  std::u16string id = moWStringToUTF16(sysId);
  // The same 16384-byte window as for files: a prolog that runs beyond it counts as having a
  // document type declaration.
  return std::make_unique<TextSource>(utf8, reinterpret_cast<const XMLCh*>(id.c_str()),
                                      StandaloneHead(utf8.substr(0, 16384), zXMLHeadHasDoctype(utf8.substr(0, 16384))));
}

int64_t zXMLSourceBytesRead(const InputSource& src) {
  // The cast recognises sources by their shared base class; other InputSource types give null and
  // so -1, which cannot be mistaken for a count.
  const auto* counted = dynamic_cast<const CountedSource*>(&src);
  return counted ? counted->BytesRead() : -1;
}

uint32_t zNodeIDsForXMLBytes(int64_t bytes) {
  // 2400 bytes give 100 IDs; fewer than 24 bytes, zero or a negative size give 0. The cap is
  // applied in 64 bits before the cast, so a huge size ends at UINT32_MAX - 1 instead of wrapping
  // to a small number.
  return bytes > 0 ? (uint32_t)std::min<int64_t>(bytes / 24, UINT32_MAX - 1) : 0;
}

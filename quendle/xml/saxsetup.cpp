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

#include <cerrno>
#include <cstring>
#include <mutex>

#include "quendle/text/utf.h"

using namespace xercesc;

namespace {

std::once_flag g_XercesInit;
bool g_bXercesOk = false;
std::wstring g_sXercesError;

std::wstring WideText(const XMLCh* text) {
  return text ? moUTF16ToWString(std::u16string_view(text)) : std::wstring();
}

// An entity resolver that opens nothing: every external entity or DTD becomes empty text and a
// message.
class RefusingResolver : public EntityResolver {
public:
  explicit RefusingResolver(std::vector<std::wstring>* errors) : m_pErrors(errors) {}
  InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override {
    if (m_pErrors) m_pErrors->push_back(L"External entity or DTD refused (not read): " + WideText(systemId));
    static const XMLByte empty[1] = {0};
    return new MemBufInputSource(empty, 0, "refused", false);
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
  mutable int64_t m_nRead = 0;
};

class FileStream : public BinInputStream {
public:
  FileStream(int fd, bool* failed, int64_t* read) : m_nFd(fd), m_pbFailed(failed), m_pnRead(read) {}
  ~FileStream() override { ::close(m_nFd); }
  XMLFilePos curPos() const override { return (XMLFilePos)*m_pnRead; }
  XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
    for (;;) {
      ssize_t n = ::read(m_nFd, toFill, maxToRead);
      if (n >= 0) {
        *m_pnRead += n;
        return (XMLSize_t)n;
      }
      if (errno != EINTR) {
        if (m_pbFailed) *m_pbFailed = true;  // the parser sees the end of the text and reports it
        return 0;
      }
    }
  }
  const XMLCh* getContentType() const override { return nullptr; }

private:
  int m_nFd;
  bool* m_pbFailed;
  int64_t* m_pnRead;  // the source's count, which is also this stream's place: one stream a source
};

class FileSource : public CountedSource {
public:
  FileSource(int fd, const XMLCh* sysId, bool* failed) : CountedSource(sysId), m_nFd(fd), m_pbFailed(failed) {}
  ~FileSource() override {
    if (m_nFd >= 0) ::close(m_nFd);
  }
  // The parser asks once; the stream takes the descriptor.
  BinInputStream* makeStream() const override {
    if (m_nFd < 0) return nullptr;
    auto* stream = new FileStream(m_nFd, m_pbFailed, &m_nRead);
    m_nFd = -1;
    return stream;
  }

private:
  mutable int m_nFd;
  bool* m_pbFailed;
};

class TextStream : public BinInputStream {
public:
  TextStream(std::string_view bytes, int64_t* read) : m_Bytes(bytes), m_pnRead(read) {}
  XMLFilePos curPos() const override { return m_nPos; }
  XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
    const size_t n = std::min<size_t>(maxToRead, m_Bytes.size() - m_nPos);
    if (n) std::memcpy(toFill, m_Bytes.data() + m_nPos, n);
    m_nPos += n;
    *m_pnRead += (int64_t)n;
    return n;
  }
  const XMLCh* getContentType() const override { return nullptr; }

private:
  std::string_view m_Bytes;
  int64_t* m_pnRead;
  size_t m_nPos = 0;
};

class TextSource : public CountedSource {
public:
  TextSource(std::string_view bytes, const XMLCh* sysId) : CountedSource(sysId), m_Bytes(bytes) {}
  BinInputStream* makeStream() const override { return new TextStream(m_Bytes, &m_nRead); }

private:
  std::string_view m_Bytes;
};

}  // namespace

bool zEnsureXMLLibrary(std::vector<std::wstring>* errors) {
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
  if (!g_bXercesOk && errors)
    errors->push_back(L"Error during initialization! : Exception message is: " + g_sXercesError);
  return g_bXercesOk;
}

zcGuardedSAXReader::zcGuardedSAXReader(DefaultHandler* handler, std::vector<std::wstring>* errors, bool doctype)
    : m_pResolver(std::make_unique<RefusingResolver>(errors)), m_pSecurity(std::make_unique<SecurityManager>()) {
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
  if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
  auto skipPast = [&t](std::string_view end) {
    size_t at = t.find(end);
    if (at == std::string_view::npos) return false;
    t.remove_prefix(at + end.size());
    return true;
  };
  for (;;) {
    size_t first = t.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return true;
    t.remove_prefix(first);
    if (t.size() < 2 || t[0] != '<') return true;
    if (t[1] == '?') {
      if (!skipPast("?>")) return true;
    } else if (t.substr(0, 4) == "<!--") {
      t.remove_prefix(4);
      if (!skipPast("-->")) return true;
    } else {
      // The root element's start: a name begins with a letter, '_', ':' or a character beyond ASCII.
      const unsigned char c = (unsigned char)t[1];
      return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80);
    }
  }
}

std::unique_ptr<InputSource> zOpenXMLFileSource(const std::wstring& path, int64_t& size, bool* failed,
                                                std::vector<std::wstring>* errors, bool* doctype) {
  size = 0;
  int fd = ::open(zToUTF8(path).c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    if (errors) errors->push_back(L"Could not read the file " + path);
    return nullptr;
  }
  size = (int64_t)st.st_size;
  if (doctype) {
    char head[16384];
    ssize_t n = ::pread(fd, head, sizeof head, 0);
    *doctype = n <= 0 || zXMLHeadHasDoctype(std::string_view(head, (size_t)n));
  }
  std::u16string id = moWStringToUTF16(path);
  return std::make_unique<FileSource>(fd, reinterpret_cast<const XMLCh*>(id.c_str()), failed);
}

std::unique_ptr<InputSource> zOpenXMLTextSource(std::string_view utf8, const std::wstring& sysId) {
  std::u16string id = moWStringToUTF16(sysId);
  return std::make_unique<TextSource>(utf8, reinterpret_cast<const XMLCh*>(id.c_str()));
}

int64_t zXMLSourceBytesRead(const InputSource& src) {
  const auto* counted = dynamic_cast<const CountedSource*>(&src);
  return counted ? counted->BytesRead() : -1;
}

uint32_t zNodeIDsForXMLBytes(int64_t bytes) {
  return bytes > 0 ? (uint32_t)std::min<int64_t>(bytes / 24, UINT32_MAX - 1) : 0;
}

// Text files: byte-order marks, detection, character and line readers.
#include "quendle/text/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <vector>

#include "quendle/text/encoding_internal.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

using zd_text_detail::DecodeNext;
using zd_text_detail::EffectiveEncoding;

namespace {

// Both zOpenTextFile and zDecodeTextFileHead detect from at most this many bytes; the bound must
// stay shared, or they could settle on different forms for one file.
constexpr size_t kDetectHead = 65536;
// The most characters zReadTextFileHead gives.
constexpr size_t kMaxHeadChars = 1000000;

// The mark kind wins; encoding counts only when the kind maps to zENCODING_NONE.
int FormFor(int bomKind, int encoding) {
  int fromBOM = zBOMKindToEncoding(bomKind);
  return fromBOM != zENCODING_NONE ? fromBOM : EffectiveEncoding(encoding);
}

// Byte source over a FILE*; pushed-back bytes go back into the file (ungetc for one byte, a seek
// for two).
struct FileSource {
  FILE* f;
  int pushed = 0;
  int Get() { return getc_unlocked(f); }
  void Unget(int b) {
    // ungetc guarantees room for one byte only. With A and B read at offsets 0 and 1, putting back
    // B leaves offset 1; putting back A rereads B (offset 2) and seeks two back to 0.
    if (pushed++ == 0) {
      ungetc(b, f);
    } else {
      // A second byte: undo the first ungetc and step back over both.
      if (getc_unlocked(f) == EOF || fseeko(f, -2, SEEK_CUR) != 0) ungetc(b, f);
    }
  }
};

// Stores the character whole in one wchar_t; no surrogate pair is made here.
void PushUTF16(std::wstring& out, int32_t c) { out.push_back(static_cast<wchar_t>(c)); }

// Byte source over bytes in memory; a byte pushed back is the last one taken.
struct MemorySource {
  const unsigned char* data;
  size_t size;
  size_t at;
  // The end gives -1 without moving `at`, so Unget may only follow a Get that returned a byte.
  int Get() { return at < size ? data[at++] : -1; }
  void Unget(int) { --at; }
};

// The form a file's head shows (zeBOMKind): its byte-order mark, else what zDetectEncoding finds
// in it, else the kind of defaultEncoding (none for a single-byte encoding).
int HeadKind(const void* head, size_t n, int defaultEncoding) {
  int kind = zDetectBOM(head, n);
  if (kind == zBOM_NONE) kind = zEncodingToBOMKind(zDetectEncoding(head, n, zENCODING_NONE));
  if (kind == zBOM_NONE) kind = zEncodingToBOMKind(defaultEncoding);
  return kind;
}

}  // namespace

zTEXT_HANDLE zOpenTextFile(const std::wstring& path, int& bomKind, int defaultEncoding) {
  bomKind = zBOM_NONE;
  FILE* f = zOpenFile(path, "rb");
  if (!f) return nullptr;
  struct stat st;
  if (::fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(f);  // a folder opens as a stream but has no text
    return nullptr;
  }
  std::vector<char> head(kDetectHead);
  size_t n = std::fread(head.data(), 1, head.size(), f);
  const int kind = HeadKind(head.data(), n, defaultEncoding);
  // Skips bytes only when the kind comes from a real mark. A UTF-8 file recognised by its content
  // alone has zBOM_NONE here, which differs from kind, so reading starts at 0 and no text is lost.
  const off_t start = kind == zDetectBOM(head.data(), n) ? off_t(zBOMSize(kind)) : 0;
  // The detection read moved the position, so this seek is needed even when start is 0. A path
  // that cannot seek, such as a pipe, fails here.
  if (fseeko(f, start, SEEK_SET) != 0) {
    std::fclose(f);
    return nullptr;
  }
  bomKind = kind;
  return f;
}

std::wstring zReadTextFileHead(const std::wstring& path, int encoding, size_t n) {
  FILE* f = zOpenFile(path, "rb");
  if (!f) return L"";  // a folder opens but reads nothing
  // n characters take at most four bytes each after a mark of at most three; a malformed sequence
  // looks at most three bytes further before it gives U+FFFD.
  n = std::min(n, kMaxHeadChars);
  // Detection needs the full 65536 bytes even for a small n: n = 100 asks for 406 bytes but reads
  // 65536, while n = 1,000,000 reads 4,000,006.
  const size_t size = std::max(kDetectHead, 4 * n + 3 + 3);
  std::unique_ptr<unsigned char[]> head(new unsigned char[size]);
  // Must come before the first read; the single large fread then has no stream buffer to pass
  // through.
  std::setvbuf(f, nullptr, _IONBF, 0);
  const size_t got = std::fread(head.get(), 1, size, f);
  std::fclose(f);
  return zDecodeTextFileHead(head.get(), got, encoding, n);
}

std::wstring zDecodeTextFileHead(const void* data, size_t size, int encoding, size_t n) {
  const auto* head = static_cast<const unsigned char*>(data);
  n = std::min(n, kMaxHeadChars);
  // Extra bytes from the caller are kept out of detection, so the result matches zOpenTextFile.
  const size_t detected = std::min(size, kDetectHead);
  const int kind = HeadKind(head, detected, encoding);
  MemorySource src{head, size, kind == zDetectBOM(head, detected) ? zBOMSize(kind) : 0};
  const int form = FormFor(kind, encoding);
  std::wstring text;
  text.reserve(std::min(n, size));
  // zReadChars sends these encodings through DecodeNext instead, so the table loop must give the
  // same characters.
  if (form != zENCODING_UTF8 && form != zENCODING_UTF16LE && form != zENCODING_UTF16BE) {
    // A single-byte encoding: a character per byte, by one table.
    const char32_t* table = zd_text_detail::SingleByteTable(form);
    for (size_t i = src.at; i < size && text.size() < n; ++i) text.push_back(static_cast<wchar_t>(table[head[i]]));
    return text;
  }
  while (text.size() < n) {
    const int32_t c = DecodeNext(src, form);
    if (c < 0) break;
    text.push_back(static_cast<wchar_t>(c));
  }
  return text;
}

size_t zReadChars(int bomKind, zTEXT_HANDLE handle, int encoding, wchar_t* buf, size_t n) {
  if (!handle || !buf) return 0;
  int form = FormFor(bomKind, encoding);
  FileSource src{handle};
  size_t count = 0;
  while (count < n) {
    // Counted per character, so the first byte put back for the next one can use ungetc again
    // rather than a read and a seek.
    src.pushed = 0;
    int32_t c = DecodeNext(src, form);
    if (c < 0) break;
    buf[count++] = static_cast<wchar_t>(c);
  }
  return count;
}

bool zResetTextFilePointer(zTEXT_HANDLE handle, int bomKind) {
  if (!handle || fseeko(handle, 0, SEEK_SET) != 0) return false;
  unsigned char head[3];
  size_t n = std::fread(head, 1, sizeof head, handle);
  int found = zDetectBOM(head, n);
  // The mark is looked up again because bomKind alone does not prove one: zOpenTextFile also
  // reports zBOM_UTF8 for unmarked files, whose text starts at 0.
  off_t start = (found != zBOM_NONE && found == bomKind) ? off_t(zBOMSize(found)) : 0;
  // Reading a file shorter than three bytes sets the end flag; clearerr also drops an earlier read
  // error, which fseeko would leave set.
  clearerr(handle);
  return fseeko(handle, start, SEEK_SET) == 0;
}

void zCloseTextFile(zTEXT_HANDLE handle) {
  if (handle) std::fclose(handle);
}

FILE* zOpenFile(const std::wstring& path, const char* mode) {
  if (!mode || path.empty()) return nullptr;
  std::string m = mode;
  if (m.find('e') == std::string::npos) m.push_back('e');  // close-on-exec
  std::string p = zToUTF8(path);
  return std::fopen(p.c_str(), m.c_str());
}

FILE* zCreateTextFile(const std::wstring& path) { return zOpenFile(path, "wb"); }

FILE* zCreateUTF8TextFile(const std::wstring& path, bool bom) {
  FILE* f = zOpenFile(path, "wb");
  if (f && bom && std::fwrite("\xEF\xBB\xBF", 1, 3, f) != 3) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

bool zWriteUTF8(FILE* file, const std::wstring& text) {
  if (!file) return false;
  std::string bytes = zToUTF8(text);
  // Empty text succeeds: zero bytes written equals zero bytes asked.
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool zLoadFileIntoString(const std::wstring& path, std::wstring& text) {
  text.clear();
  int kind = zBOM_NONE;
  FILE* f = zOpenTextFile(path, kind, g_nEncoding);
  if (!f) return false;
  std::vector<wchar_t> buf(16384);
  size_t n;
  while ((n = zReadChars(kind, f, g_nEncoding, buf.data(), buf.size())) > 0) text.append(buf.data(), n);
  // zReadChars returns 0 both at the end and on a read error; only ferror tells them apart, and it
  // must be asked before fclose.
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) text.clear();
  return ok;
}

// ---- Line reader --------------------------------------------------------------------------------------

zcTextFileLineReader::zcTextFileLineReader(zTEXT_HANDLE handle, int bomKind, int encoding)
    : m_hFile(handle), m_nEncoding(FormFor(bomKind, encoding)) {}

int32_t zcTextFileLineReader::GetChar() {
  // The one-character slot is emptied before the file is read again, which keeps the text in
  // order.
  if (m_nPending >= 0) {
    int32_t c = m_nPending;
    m_nPending = -1;
    return c;
  }
  if (!m_hFile) return -1;
  FileSource src{m_hFile};
  return DecodeNext(src, m_nEncoding);
}

bool zcTextFileLineReader::ReadLineIntoStr(std::wstring& line) {
  line.clear();
  m_bCut = false;
  if (m_bEOF) return false;
  int32_t c = GetChar();
  if (c < 0) {
    m_bEOF = true;
    return false;
  }
  for (; c >= 0; c = GetChar()) {
    if (c == '\n') return true;
    if (c == '\r') {
      // A "\r" needs one character of lookahead. In "a\r\nb" the "\n" is dropped; in "a\rb" the
      // "b" waits in m_nPending and opens the next line; in "a\r\rb" the second "\r" waits and
      // yields an empty line.
      int32_t d = GetChar();
      if (d >= 0 && d != '\n') m_nPending = d;
      return true;
    }
    PushUTF16(line, c);
  }
  return true;  // a last line without a line end; the next call reports the end
}

bool zcTextFileLineReader::ReadLineIntoBuf(wchar_t* buf, size_t size) {
  m_nLastLength = 0;
  // One place goes to the terminator, so a size of 1 could never take a character and the caller
  // would get empty pieces forever.
  if (!buf || size < 2) return false;
  buf[0] = L'\0';
  m_bCut = false;
  if (m_bEOF) return false;
  int32_t c = GetChar();
  if (c < 0) {
    m_bEOF = true;
    return false;
  }
  size_t n = 0;
  for (; c >= 0; c = GetChar()) {
    if (c == '\n') break;
    if (c == '\r') {
      int32_t d = GetChar();
      if (d >= 0 && d != '\n') m_nPending = d;
      break;
    }
    // Tested after the line ends, so a line that fits exactly is not cut. With size 4, "abc\n"
    // comes whole, while "abcdef\n" gives "abc" with m_bCut set, then "def" with it clear.
    if (n == size - 1) {
      m_nPending = c;  // the rest of the line comes with the next call
      m_bCut = true;
      break;
    }
    buf[n++] = static_cast<wchar_t>(c);
  }
  buf[n] = L'\0';
  m_nLastLength = n;
  return true;
}

bool zcTextFileLineReader::ReadLineIntoBuf(zcStrBufManager& buf) {
  std::wstring line;
  if (!ReadLineIntoStr(line)) {
    buf.GetBuf()[0] = L'\0';
    return false;
  }
  buf.Grow(line.size() + 1);
  // Copies by length, terminator included, so NUL characters inside the line survive. GetBuf is
  // called after Grow because growing may move the storage.
  std::wmemcpy(buf.GetBuf(), line.c_str(), line.size() + 1);
  return true;
}

// ---- Line stream over a byte stream -------------------------------------------------------------------

struct zcTextFileInputStream::Source {
  // Keeps m_nBytes at bytes taken less bytes put back, so lookahead by the decoder is not charged
  // to a line.
  zcTextFileInputStream& self;
  int Get() {
    if (self.m_nBack > 0) {
      ++self.m_nBytes;
      return self.m_Back[--self.m_nBack];
    }
    int c = self.m_In.GetC();
    if (c >= 0) ++self.m_nBytes;
    return c;
  }
  void Unget(int b) {
    if (self.m_nBack < 4) {
      self.m_Back[self.m_nBack++] = static_cast<unsigned char>(b);
      --self.m_nBytes;
    }
  }
};

zcTextFileInputStream::zcTextFileInputStream(zcInStream& in, int encoding, int bomKind)
    : m_In(in), m_nEncoding(encoding), m_nBOMKind(bomKind) {}

int32_t zcTextFileInputStream::NextChar() {
  if (m_nPendingChar >= 0) {
    int32_t c = m_nPendingChar;
    m_nPendingChar = -1;
    // These bytes were taken off the previous line's count in GetLineW.
    m_nBytes += m_nPendingBytes;
    return c;
  }
  Source src{*this};
  // Runs at the first read, not in the constructor. A forced kind skips no bytes, so a mark in the
  // stream then reaches the decoder.
  if (!m_bStarted) {
    m_bStarted = true;
    if (m_nBOMKind < 0) {
      unsigned char head[3];
      int n = 0;
      for (; n < 3; ++n) {
        int b = src.Get();
        if (b < 0) break;
        head[n] = static_cast<unsigned char>(b);
      }
      m_nBOMKind = zDetectBOM(head, size_t(n));
      size_t keep = zBOMSize(m_nBOMKind);
      // m_Back is last in, first out, so the bytes go back in reverse: for "abc" without a mark,
      // c, b, a are pushed and a is read first.
      for (int i = n - 1; i >= int(keep); --i) src.Unget(head[i]);
    }
    m_nEncoding = FormFor(m_nBOMKind, m_nEncoding);
  }
  return DecodeNext(src, m_nEncoding);
}

std::wstring zcTextFileInputStream::GetLineW() {
  std::wstring line;
  m_nBytes = 0;
  int32_t c = NextChar();
  for (; c >= 0; c = NextChar()) {
    if (c == '\n') break;
    if (c == '\r') {
      size_t before = m_nBytes;
      // For "a\rbc" in UTF-8, before is 2 and reading "b" makes m_nBytes 3. The line reports 2,
      // and the remaining byte is added when "b" is delivered, so the next line also reports 2.
      int32_t d = NextChar();
      if (d >= 0 && d != '\n') {
        m_nPendingChar = d;
        m_nPendingBytes = m_nBytes - before;  // counted with the next line
        m_nBytes = before;
      }
      break;
    }
    PushUTF16(line, c);
  }
  m_nLastRead = m_nBytes;
  return line;
}

// LastRead still counts bytes of the source stream, not of the UTF-8 returned.
std::string zcTextFileInputStream::GetLine() { return zToUTF8(GetLineW()); }

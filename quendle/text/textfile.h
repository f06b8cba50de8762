#pragma once
// Text files: opening with byte-order-mark detection, reading wide characters and lines in any
// zeEncoding, and creating UTF-8 or locale-free text files.
//
// A text handle is a standard FILE* opened for binary reading, positioned after the byte-order
// mark; ftello/fseeko work on it. Decoding never fails: invalid bytes become U+FFFD.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "quendle/text/encoding.h"

class zcInStream;

using zTEXT_HANDLE = FILE*;

// Opens path for reading text. bomKind receives the form the content was found in (zeBOMKind): the
// byte-order mark when there is one; otherwise zBOM_UTF8 or a UTF-16 kind when the file's head
// reveals it (see zDetectEncoding); otherwise zBOM_NONE, and readers decode with the encoding they
// are given (defaultEncoding here is only used when it is a UTF-16 encoding or UTF-8, to report its
// kind). Null when the file cannot be opened.
zTEXT_HANDLE zOpenTextFile(const std::wstring& path, int& bomKind, int defaultEncoding = zENCODING_NONE);
// Reads up to n wide characters into buf (not terminated); returns the count, 0 at the end. The
// form is bomKind when it is not zBOM_NONE, else encoding (zENCODING_NONE: g_nEncoding).
size_t zReadChars(int bomKind, zTEXT_HANDLE handle, int encoding, wchar_t* buf, size_t n);
// The first n wide characters of a text file (n at most 1,000,000), as zOpenTextFile(path,
// bomKind, encoding) and then zReadChars(bomKind, handle, encoding, ..., n) give them, from one
// read of the file's head (for short reads of many files); "" when the file cannot be opened or
// is a folder.
std::wstring zReadTextFileHead(const std::wstring& path, int encoding, size_t n);
// As zReadTextFileHead, from a head already read: the file's first `size` bytes at `data`, which
// must be at least max(65536, 4n + 6) bytes or the whole file.
std::wstring zDecodeTextFileHead(const void* data, size_t size, int encoding, size_t n);
// Back to the first character (after the byte-order mark if the file has one).
bool zResetTextFilePointer(zTEXT_HANDLE handle, int bomKind);
void zCloseTextFile(zTEXT_HANDLE handle);
// Creates (truncates) a file for writing bytes; with bom a UTF-8 byte-order mark is written first.
// Null on failure.
FILE* zCreateTextFile(const std::wstring& path);
FILE* zCreateUTF8TextFile(const std::wstring& path, bool bom = false);
// fopen with a wide path and an fopen mode ("rb", "wb", "ab", ...); the file is close-on-exec.
FILE* zOpenFile(const std::wstring& path, const char* mode);
// Writes wide text to a file as UTF-8; false on a write error.
bool zWriteUTF8(FILE* file, const std::wstring& text);
// Reads a whole text file (byte-order mark or detection, else g_nEncoding) into text.
bool zLoadFileIntoString(const std::wstring& path, std::wstring& text);

// A growable wide buffer handed to line readers; never cuts silently.
class zcStrBufManager {
public:
  explicit zcStrBufManager(size_t size = 65536) : m_Buf(size ? size : 1, L'\0') {}
  wchar_t* GetBuf() { return m_Buf.data(); }
  size_t GetSize() const { return m_Buf.size(); }
  void Grow(size_t minSize) { if (minSize > m_Buf.size()) m_Buf.resize(minSize, L'\0'); }

private:
  std::wstring m_Buf;
};

// Reads a text handle line by line. A line ends at "\n", "\r\n" or "\r", which are not returned. A
// last line without a line end is returned like the others; the read after the last line returns
// false and only then IsEOF() is true. The reader does not own the handle.
class zcTextFileLineReader {
public:
  zcTextFileLineReader(zTEXT_HANDLE handle, int bomKind, int encoding);
  // The next line into line; false at the end of the file.
  bool ReadLineIntoStr(std::wstring& line);
  // The next line into buf of size wide characters, terminated. A line longer than size - 1 is
  // delivered in pieces: LastLineWasCut() is true for every piece but the last. False at the end.
  bool ReadLineIntoBuf(wchar_t* buf, size_t size);
  // The next line into a growable buffer (grown as needed, never cut).
  bool ReadLineIntoBuf(zcStrBufManager& buf);
  bool LastLineWasCut() const { return m_bCut; }
  // Characters the last ReadLineIntoBuf(buf, size) delivered (a piece holding a NUL character is
  // longer than its terminated text).
  size_t GetLastLength() const { return m_nLastLength; }
  bool IsEOF() const { return m_bEOF; }

private:
  int32_t GetChar();
  zTEXT_HANDLE m_hFile;
  int m_nEncoding;  // the decoding form: from the mark kind, else the given encoding
  int32_t m_nPending = -1;
  bool m_bEOF = false;
  bool m_bCut = false;
  size_t m_nLastLength = 0;
};

// Reads lines of text from a byte stream. bomKind −1 detects a byte-order mark at the stream's
// start (and otherwise uses encoding); 0..3 forces a zeBOMKind.
class zcTextFileInputStream {
public:
  zcTextFileInputStream(zcInStream& in, int encoding, int bomKind = -1);
  // The next line without its line end; "" and LastRead() == 0 at the end of the stream.
  std::wstring GetLineW();
  std::string GetLine();  // the same line in UTF-8
  // Bytes consumed by the last GetLine / GetLineW (0 at the end).
  size_t LastRead() const { return m_nLastRead; }

private:
  struct Source;
  int32_t NextChar();
  zcInStream& m_In;
  int m_nEncoding;
  int m_nBOMKind;
  bool m_bStarted = false;
  size_t m_nLastRead = 0;
  size_t m_nBytes = 0;          // bytes consumed while reading the current line
  unsigned char m_Back[4] = {};  // bytes pushed back by the decoder
  int m_nBack = 0;
  int32_t m_nPendingChar = -1;
  size_t m_nPendingBytes = 0;
};

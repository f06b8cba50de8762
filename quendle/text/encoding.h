#pragma once
// Text encodings known to the core, by id and by name, and conversions between bytes in those
// encodings and wide text. Every function is thread-safe and never throws.
#include <cstddef>
#include <string>

// Encoding ids. The numbers are stored in settings and passed between programs: never renumber.
enum zeEncoding {
  zENCODING_USASCII = 20,
  zENCODING_ISO8859_1 = 21,
  zENCODING_WINDOWS1252 = 22,
  zENCODING_WINDOWS1255 = 23,
  zENCODING_UTF16LE = 27,  // name "unicode", byte-order mark FF FE
  zENCODING_UTF16BE = 28,  // name "unicodeFFFE", byte-order mark FE FF
  zENCODING_UTF8 = 29,
  zENCODING_NONE = 30,     // no conversion chosen; readers use g_nEncoding
};

// Byte-order-mark kinds reported by the text-file readers.
enum zeBOMKind {
  zBOM_NONE = 0,
  zBOM_UTF16LE = 1,
  zBOM_UTF16BE = 2,
  zBOM_UTF8 = 3,
};

// The process's default text encoding (a zeEncoding), used when a file carries no byte-order mark
// and its content does not reveal the encoding. UTF-8 unless start-up chooses otherwise.
extern int g_nEncoding;
// Sets g_nEncoding to UTF-8.
void zSetupDefaultEncoding();

// The encoding a name stands for (case-insensitive; "unicode", "unicodeFFFE", "utf-8", "us-ascii",
// "iso-8859-1", "windows-1252", "windows-1255" and common aliases such as "utf8", "utf-16le",
// "latin1", "cp1252"); defaultEncoding for an empty or unknown name.
int zGetEncodingByName(const std::string& name, int defaultEncoding);
int zGetEncodingByNameW(const std::wstring& name, int defaultEncoding);
// The canonical name of an encoding id ("utf-8", "unicode", ...); "" for an unknown id.
std::string zGetEncodingName(int encoding);
// True for the ids of zeEncoding other than zENCODING_NONE.
bool zIsKnownEncoding(int encoding);

// Byte-order marks.
int zDetectBOM(const void* data, size_t size);     // zeBOMKind at the start of data
size_t zBOMSize(int bomKind);                        // 0, 2 or 3
std::string zGetBOM(int bomKind);                    // the mark's bytes ("" for none)
int zBOMKindToEncoding(int bomKind);                 // zENCODING_NONE for zBOM_NONE
int zEncodingToBOMKind(int encoding);                // zBOM_NONE for the single-byte encodings

// Detects the encoding of a text head: its byte-order mark, else UTF-16 by the pattern of zero
// bytes, else UTF-8 when the head holds non-ASCII bytes and no invalid UTF-8 sequence (a sequence
// cut by the end of the head is not counted as invalid); otherwise fallback. A pure ASCII head
// gives fallback.
int zDetectEncoding(const void* data, size_t size, int fallback);

// Bytes in an encoding to wide text. Invalid or unmappable input becomes U+FFFD; a byte-order mark
// is not stripped. zENCODING_NONE or an unknown id decodes as g_nEncoding.
std::wstring moMBToWC(const std::string& bytes, int encoding);
// Wide text to bytes in an encoding, without a byte-order mark. Characters the encoding cannot
// represent become "?" in the single-byte encodings; lone surrogates become U+FFFD in the Unicode
// encodings.
std::string moWCToMB(const std::wstring& text, int encoding);

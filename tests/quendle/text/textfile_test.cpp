/*
 * Checks reading and writing of text files on real files in a temporary directory, and line
 * reading over bytes in memory. The reading tests mostly write raw bytes, open them with
 * zOpenTextFile, which reports the mark kind, and hand both handle and kind to a line reader or to
 * zReadChars; whoever opened the handle closes it. Results are compared as wide text, so decoding,
 * mark handling and line splitting are checked together. A character above U+FFFF is expected to
 * fill one wchar_t, which needs a 32-bit wchar_t.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "quendle/text/stream.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"
#include "temp_dir.h"

namespace {

// ASSERT_TRUE needs a function returning void and leaves just this helper, so after a failed write
// the calling test runs on with the failure recorded.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
  ASSERT_TRUE(zWriteFileAtomic(path, bytes));
}

// The open call sets kind, which the reader then needs to decode the bytes. A null handle gives an
// empty list, the same result as a file without lines, so callers compare kind or the lines
// themselves.
std::vector<std::wstring> ReadLines(const std::wstring& path, int& kind, int encoding) {
  std::vector<std::wstring> lines;
  zTEXT_HANDLE h = zOpenTextFile(path, kind, encoding);
  if (!h) return lines;
  zcTextFileLineReader reader(h, kind, encoding);
  std::wstring line;
  while (reader.ReadLineIntoStr(line)) lines.push_back(line);
  EXPECT_TRUE(reader.IsEOF());
  zCloseTextFile(h);
  return lines;
}

// Files written in every supported form read back as the same lines, with the mark kind reported.
TEST(TextFile, EveryEncodingAndMarkRoundTripsThroughAFile) {
  TempDir dir;
  // Both lines hold a character above U+FFFF, so the UTF-16 cases have to join surrogate pairs and
  // the UTF-8 cases four-byte sequences.
  const std::wstring line1 = L"Lemma \u00E9\u05E9 \U0001F600", line2 = L"\U00020000 second";
  const std::wstring text = line1 + L"\r\n" + line2 + L"\n";
  struct Case {
    const char* label;
    int encoding;
    bool bom;
    int expectedKind;
  } cases[] = {
      {"utf-8 with mark", zENCODING_UTF8, true, zBOM_UTF8},
      {"utf-8 without mark (detected)", zENCODING_UTF8, false, zBOM_UTF8},
      {"utf-16le with mark", zENCODING_UTF16LE, true, zBOM_UTF16LE},
      {"utf-16be with mark", zENCODING_UTF16BE, true, zBOM_UTF16BE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::wstring path = dir.File(L"f.txt");
    WriteBytes(path, (c.bom ? zGetBOM(zEncodingToBOMKind(c.encoding)) : std::string()) + moWCToMB(text, c.encoding));
    int kind = -1;
    // The encoding passed here is wrong for all four cases: read as Windows-1252, the two bytes of
    // U+00E9 would become two characters. The lines match only if the mark or the detection
    // overrides it.
    std::vector<std::wstring> lines = ReadLines(path, kind, zENCODING_WINDOWS1252);
    EXPECT_EQ(kind, c.expectedKind);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], line1);
    EXPECT_EQ(lines[1], line2);
  }
}

TEST(TextFile, SingleByteFileWithoutMarkUsesTheCallersEncoding) {
  TempDir dir;
  std::wstring path = dir.File(L"latin.txt");
  // E9 opens a three-byte UTF-8 sequence but a line feed follows, so the bytes are not valid UTF-8
  // and the caller's encoding applies. In Windows-1252 the byte 80 is the euro sign.
  WriteBytes(path, "caf\xE9\n\x80uro");
  int kind = -1;
  std::vector<std::wstring> lines = ReadLines(path, kind, zENCODING_WINDOWS1252);
  EXPECT_EQ(kind, zBOM_NONE);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], L"caf\u00E9");
  EXPECT_EQ(lines[1], L"\u20ACuro");
}

// CR LF, a lone CR and a lone LF each end one line, and an end closes a line without opening
// another. So "\n" is one empty line, "a\nb\n" is two lines, and an empty file has none.
TEST(TextFile, LineEndsAndTheLastLine) {
  TempDir dir;
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"unterminated last line", "a\nb", {L"a", L"b"}},
      {"terminated last line", "a\nb\n", {L"a", L"b"}},
      {"mixed line ends", "a\r\nb\rc\n\nd", {L"a", L"b", L"c", L"", L"d"}},
      {"only a line end", "\n", {L""}},
      {"empty file", "", {}},
      {"cr at the very end", "x\r", {L"x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::wstring path = dir.File(L"lines.txt");
    WriteBytes(path, c.bytes);
    int kind = -1;
    EXPECT_EQ(ReadLines(path, kind, zENCODING_UTF8), c.lines);
  }
}

TEST(TextFile, EndIsReportedAfterTheUnterminatedLineNotWithIt) {
  TempDir dir;
  std::wstring path = dir.File(L"last.txt");
  WriteBytes(path, "only");
  int kind;
  zTEXT_HANDLE h = zOpenTextFile(path, kind, zENCODING_UTF8);
  ASSERT_NE(h, nullptr);
  zcTextFileLineReader reader(h, kind, zENCODING_UTF8);
  std::wstring line;
  EXPECT_TRUE(reader.ReadLineIntoStr(line));
  EXPECT_EQ(line, L"only");
  // The last line had no line end, yet the end shows only once a read has failed. A loop that
  // checks IsEOF after a successful read therefore still handles "only".
  EXPECT_FALSE(reader.IsEOF());
  EXPECT_FALSE(reader.ReadLineIntoStr(line));
  EXPECT_TRUE(reader.IsEOF());
  zCloseTextFile(h);
}

TEST(TextFile, LongLinesArriveInPiecesNeverCut) {
  TempDir dir;
  std::wstring path = dir.File(L"long.txt");
  WriteBytes(path, "abcdefgh\nxy\n");
  int kind;
  zTEXT_HANDLE h = zOpenTextFile(path, kind, zENCODING_UTF8);
  ASSERT_NE(h, nullptr);
  zcTextFileLineReader reader(h, kind, zENCODING_UTF8);
  // Room for three characters and the terminator: "abcdefgh" comes as "abc", "def" and "gh".
  // LastLineWasCut is true while more of the same line follows, so "gh" and "xy" report false, and
  // a caller can join the pieces.
  wchar_t buf[4];
  std::vector<std::pair<std::wstring, bool>> pieces;
  while (reader.ReadLineIntoBuf(buf, 4)) pieces.emplace_back(buf, reader.LastLineWasCut());
  std::vector<std::pair<std::wstring, bool>> expected = {
      {L"abc", true}, {L"def", true}, {L"gh", false}, {L"xy", false}};
  EXPECT_EQ(pieces, expected);
  zCloseTextFile(h);

  h = zOpenTextFile(path, kind, zENCODING_UTF8);
  zcTextFileLineReader grow(h, kind, zENCODING_UTF8);
  // A buffer manager takes the place of the fixed array: it starts at 2 and must grow, since the
  // eight characters are expected in one read.
  zcStrBufManager small(2);
  ASSERT_TRUE(grow.ReadLineIntoBuf(small));
  EXPECT_STREQ(small.GetBuf(), L"abcdefgh");
  zCloseTextFile(h);
}

TEST(TextFile, ReadCharsInSmallChunksAndResetSkipsTheMark) {
  TempDir dir;
  std::wstring path = dir.File(L"chunks.txt");
  const std::wstring text = L"\U0001F600a\u00E9\U00020000";
  WriteBytes(path, zGetBOM(zBOM_UTF16BE) + moWCToMB(text, zENCODING_UTF16BE));
  int kind;
  zTEXT_HANDLE h = zOpenTextFile(path, kind, zENCODING_UTF8);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(kind, zBOM_UTF16BE);
  // The second pass starts from the reset position. A reset to byte 0 would put the mark, U+FEFF,
  // in front of the text and fail the comparison.
  for (int pass = 0; pass < 2; ++pass) {
    std::wstring got;
    // One wide character per read: the first and last characters of the text take two UTF-16 units
    // each, so a single read has to consume a whole pair.
    wchar_t buf[1];
    while (size_t n = zReadChars(kind, h, zENCODING_UTF8, buf, 1)) got.append(buf, n);
    EXPECT_EQ(got, text);
    ASSERT_TRUE(zResetTextFilePointer(h, kind));
  }
  zCloseTextFile(h);
}

TEST(TextFile, BrokenUtf16PairsBecomeReplacementsWithoutLosingText) {
  TempDir dir;
  std::wstring path = dir.File(L"broken.txt");
  // LE: lone high surrogate followed by "A", then a lone low surrogate, then "B".
  WriteBytes(path, std::string("\xFF\xFE\x3D\xD8" "A\0" "\x00\xDE" "B\0", 10));
  std::wstring text;
  // After the mark the units are D83D, 0041, DE00 and 0042. Each lone half turns into one U+FFFD
  // and the unit after it is kept, so four units give four characters.
  ASSERT_TRUE(zLoadFileIntoString(path, text));
  EXPECT_EQ(text, L"\uFFFDA\uFFFDB");
}

TEST(TextFile, MissingFileFailsCleanly) {
  // Starts at a value other than the expected one, so the check below proves that a failed open
  // sets kind too.
  int kind = 7;
  EXPECT_EQ(zOpenTextFile(L"/nonexistent/zd/file.txt", kind, zENCODING_UTF8), nullptr);
  EXPECT_EQ(kind, zBOM_NONE);
  std::wstring text = L"old";
  EXPECT_FALSE(zLoadFileIntoString(L"/nonexistent/zd/file.txt", text));
  TempDir dir;
  // Linux lets a folder be opened for reading, so the refusal has to come from the open function
  // and not from a later read.
  EXPECT_EQ(zOpenTextFile(dir.Path(), kind, zENCODING_UTF8), nullptr) << "a folder is not a text file";
}

// The head reader equals opening the file and reading n characters, whatever the bytes, the
// caller's encoding and n.
TEST(TextFile, TheHeadReaderGivesWhatOpeningAndReadingGive) {
  TempDir dir;
  const std::wstring mixed = L"Lemma \u00E9\u05E9 \u20AC \U0001F600 \U00020000 end\n";
  std::wstring many;
  while (many.size() < 20000) many += mixed;
  const std::string utf8 = moWCToMB(many, zENCODING_UTF8);
  const struct {
    const char* label;
    std::string bytes;
  } contents[] = {
      {"utf-8 with mark", zGetBOM(zBOM_UTF8) + utf8},
      {"utf-8 without mark", utf8},
      {"utf-16le with mark", zGetBOM(zBOM_UTF16LE) + moWCToMB(many, zENCODING_UTF16LE)},
      {"utf-16be with mark", zGetBOM(zBOM_UTF16BE) + moWCToMB(many, zENCODING_UTF16BE)},
      {"utf-16le by its zeros", moWCToMB(L"plain latin words\n", zENCODING_UTF16LE)},
      {"single-byte", "caf\xE9 \x80uro na\xEFve"},
      {"malformed utf-8", "a\xC3(b\xE2\x82(c\xF0\x9F\x98(d\xC0\xAF e\xED\xA0\x80 f\x80 g\xE2\x82"},
      {"broken utf-16 pairs", std::string("\xFF\xFE\x3D\xD8" "A\0" "\x00\xDE" "B\0\x3D", 11)},
      {"plain past the detected head", std::string(70000, 'a') + utf8.substr(0, 3000)},
      {"empty", ""},
  };
  const int encodings[] = {zENCODING_UTF8, zENCODING_WINDOWS1252, zENCODING_USASCII, zENCODING_NONE};
  // 0 must give an empty text, and 100000 lies beyond the longest content, about 73000 characters,
  // so there the whole file is expected.
  const size_t counts[] = {0, 1, 7, 4096, 100000};
  const std::wstring path = dir.File(L"head.txt");
  for (const auto& c : contents) {
    WriteBytes(path, c.bytes);
    for (const int encoding : encodings)
      for (const size_t n : counts) {
        SCOPED_TRACE(std::string(c.label) + ", encoding " + std::to_string(encoding) + ", " + std::to_string(n));
        int kind = -1;
        zTEXT_HANDLE h = zOpenTextFile(path, kind, encoding);
        ASSERT_NE(h, nullptr);
        std::wstring expected(n, L'\0');
        size_t got = 0;
        // A read may return less than asked, so the loop runs until n characters are there or a
        // read gives 0. With full reads, n = 4096 takes twelve of 333 and one of 100. The test got
        // < n comes first, so no read is made once the buffer is full.
        for (size_t k; got < n && (k = zReadChars(kind, h, encoding, expected.data() + got, std::min<size_t>(n - got, 333))) > 0;)
          got += k;
        // The string was sized for n characters; without this cut a short file would leave
        // trailing NULs in the expected text.
        expected.resize(got);
        zCloseTextFile(h);
        EXPECT_EQ(zReadTextFileHead(path, encoding, n), expected);
      }
  }
  EXPECT_EQ(zReadTextFileHead(dir.File(L"missing.txt"), zENCODING_UTF8, 10), L"");
  EXPECT_EQ(zReadTextFileHead(dir.Path(), zENCODING_UTF8, 10), L"") << "a folder is not a text file";
}

TEST(TextFile, CreatedUtf8FileReadsBack) {
  TempDir dir;
  std::wstring path = dir.File(L"out.txt");
  FILE* f = zCreateUTF8TextFile(path, true);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(zWriteUTF8(f, L"\u00E9\U0001F600\n"));
  // Closing flushes what stdio still buffers; loading before that could miss the text.
  std::fclose(f);
  std::wstring text;
  ASSERT_TRUE(zLoadFileIntoString(path, text));
  EXPECT_EQ(text, L"\u00E9\U0001F600\n");
}

TEST(TextFile, LineStreamOverBytes) {
  // The two marked inputs are given a different encoding, which the mark must override. CR LF
  // counts as one end and the CR after it closes an empty line, so the three inputs give the same
  // three lines.
  struct Case {
    const char* label;
    std::string bytes;
    int encoding;
  } cases[] = {
      {"utf-8 mark", "\xEF\xBB\xBF" "a\xC3\xA9\r\n\rb", zENCODING_WINDOWS1252},
      {"utf-16le mark", std::string("\xFF\xFE" "a\0\xE9\0\r\0\n\0\r\0b\0", 14), zENCODING_UTF8},
      {"no mark, given encoding", "a\xE9\r\n\rb", zENCODING_WINDOWS1252},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    zcMemoryInStream in(c.bytes);
    zcTextFileInputStream lines(in, c.encoding);
    std::vector<std::wstring> got;
    for (;;) {
      std::wstring line = lines.GetLineW();
      // An empty line and the end both return an empty string. LastRead tells them apart: it is 0
      // at the end, but not for the empty second line, whose line end was consumed.
      if (lines.LastRead() == 0) break;
      got.push_back(line);
    }
    EXPECT_EQ(got, (std::vector<std::wstring>{L"a\u00E9", L"", L"b"}));
  }
}

}  // namespace

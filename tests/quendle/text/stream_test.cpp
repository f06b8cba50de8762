/*
 * Exercises the binary value format and the byte streams that carry it. Values go out through the
 * Str_Write functions into a memory or file stream and come back through the matching Str_Read
 * functions, which must be called in the order of the writes, since in the pinned layout values
 * carry no type tag. Failure is a state of the stream: a short read sets it, and later reads give
 * zero or empty values until it is cleared. File output is written aside and reaches its target
 * only through Commit, alone or as part of a zcFileSet.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"
#include "temp_dir.h"

namespace {

TEST(Serialise, ValuesRoundTripWithAFixedLayout) {
  zcMemoryOutStream out;
  Str_WriteInt32(out, -2);
  Str_WriteByte(out, 0xAB);
  Str_WriteBool(out, true);
  Str_WriteFloat(out, 1.5f);
  Str_WriteString(out, L"A\U0001F600");
  Str_WriteString(out, static_cast<const wchar_t*>(nullptr));
  Str_WriteDateTimeMs(out, 1);
  // The explicit length is needed because the bytes hold zeros, at which the one-argument string
  // constructor would stop. The terms of the sum follow the fields in order and come to 32.
  const std::string expected = std::string(
      "\xFE\xFF\xFF\xFF"            // Int32 -2, little-endian
      "\xAB"                        // Byte
      "\x01"                        // Bool
      "\x00\x00\xC0\x3F"            // Float 1.5
      "\x03\x00\x00\x00"            // three UTF-16 units
      "A\x00\x3D\xD8\x00\xDE"       // UTF-16LE with a surrogate pair
      "\x00\x00\x00\x00"            // null string
      "\x01\x00\x00\x00\x00\x00\x00\x00",  // milliseconds
      4 + 1 + 1 + 4 + 4 + 6 + 4 + 8);
  EXPECT_EQ(out.GetString(), expected);

  zcMemoryInStream in(out.GetString());
  EXPECT_EQ(Str_ReadInt32(in), -2);
  EXPECT_EQ(Str_ReadByte(in), 0xAB);
  EXPECT_TRUE(Str_ReadBool(in));
  EXPECT_EQ(Str_ReadFloat(in), 1.5f);
  EXPECT_EQ(Str_ReadString(in), L"A\U0001F600");
  // The null pointer was written as a count of 0, so it comes back as an empty string and cannot
  // be told from one.
  EXPECT_EQ(Str_ReadString(in), L"");
  int64_t ms = 0;
  EXPECT_TRUE(Str_ReadDateTimeMs(in, ms));
  EXPECT_EQ(ms, 1);
  EXPECT_TRUE(in.IsOk());
  // Nothing left over means that each reader took exactly as many bytes as its writer put out.
  EXPECT_EQ(in.Remaining(), 0);
}

TEST(Serialise, ExtremeValuesRoundTrip) {
  zcMemoryOutStream out;
  for (int32_t v : {INT32_MIN, INT32_MAX, 0}) Str_WriteInt32(out, v);
  Str_WriteInt64(out, INT64_MIN);
  Str_WriteDouble(out, -0.0);
  Str_WriteFloat(out, std::numeric_limits<float>::infinity());
  Str_WriteFloat(out, std::nanf(""));
  // A default zcDateTime is not valid. It is still written and read successfully, so the reader's
  // return value tells about the stream and IsValid() about the time.
  Str_WriteDateTime(out, zcDateTime());
  Str_WriteDateTime(out, zcDateTime::FromUnixMs(1700000000123));
  // 70000 units do not fit a 16-bit count, and they make 140000 bytes of text, so a narrowed
  // length would show here.
  std::wstring big(70000, L'\u00E9');
  Str_WriteString(out, big);

  zcMemoryInStream in(out.GetString());
  for (int32_t v : {INT32_MIN, INT32_MAX, 0}) EXPECT_EQ(Str_ReadInt32(in), v);
  EXPECT_EQ(Str_ReadInt64(in), INT64_MIN);
  double z = Str_ReadDouble(in);
  // -0.0 compares equal to 0.0, so only signbit shows that the sign survived.
  EXPECT_TRUE(z == 0.0 && std::signbit(z));
  EXPECT_TRUE(std::isinf(Str_ReadFloat(in)));
  // NaN is unequal to itself, so EXPECT_EQ could not check this value.
  EXPECT_TRUE(std::isnan(Str_ReadFloat(in)));
  zcDateTime t;
  EXPECT_TRUE(Str_ReadDateTime(in, t));
  EXPECT_FALSE(t.IsValid());
  EXPECT_TRUE(Str_ReadDateTime(in, t));
  EXPECT_EQ(t.GetUnixMs(), 1700000000123);
  EXPECT_EQ(Str_ReadString(in), big);
  EXPECT_TRUE(in.IsOk());
}

// Hostile or cut input: every reader fails cleanly, sets the fail state and yields empty values.
TEST(Serialise, TruncatedAndLyingInputFailsCleanly) {
  struct Case {
    const char* label;
    // Cases with zero bytes give their length explicitly. Literals such as "\x00" "A" are split
    // because a hex escape takes in every hex digit after it, and A is one.
    std::string bytes;
  } cases[] = {
      {"empty stream", ""},
      {"cut count", std::string("\x05\x00", 2)},
      {"count larger than the data", std::string("\x05\x00\x00\x00" "A\x00", 6)},
      {"negative count", std::string("\xFF\xFF\xFF\xFF", 4)},
      {"absurd count", std::string("\xFF\xFF\xFF\x7F" "A\x00", 6)},
      {"odd byte of a unit", std::string("\x01\x00\x00\x00" "A", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    zcMemoryInStream in(c.bytes);
    // Starts with text in it, to show that a failed read empties the target instead of leaving the
    // old value.
    std::wstring text = L"stale";
    EXPECT_FALSE(Str_ReadString(in, text));
    EXPECT_EQ(text, L"");
    EXPECT_TRUE(in.Fail());
    EXPECT_EQ(Str_ReadInt32(in), 0) << "a failed stream yields 0";
    EXPECT_EQ(Str_ReadString(in), L"");
  }
}

TEST(Serialise, CapLimitsStringsEvenWhenTheStreamHoldsThem) {
  zcMemoryOutStream out;
  Str_WriteString(out, L"abcdef");
  zcMemoryInStream in(out.GetString());
  std::wstring text;
  // The cap counts UTF-16 units and is inclusive: the six units of "abcdef" fail at 5 and pass at
  // 6, though the stream holds them all both times.
  EXPECT_FALSE(Str_ReadString(in, text, 5));
  EXPECT_TRUE(in.Fail());
  // The first stream is now in the fail state, so the second attempt needs a fresh one over the
  // same bytes.
  zcMemoryInStream again(out.GetString());
  EXPECT_TRUE(Str_ReadString(again, text, 6));
  EXPECT_EQ(text, L"abcdef");
}

TEST(Serialise, LoneSurrogateInStoredUtf16ReadsAsReplacement) {
  // The count is 2, then come the unit D800, a high surrogate with no partner, and B. The bad unit
  // becomes U+FFFD, B is kept, and the stream does not fail: bad text is not a bad stream.
  zcMemoryInStream in(std::string("\x02\x00\x00\x00\x00\xD8" "B\x00", 8));
  EXPECT_EQ(Str_ReadString(in), L"\uFFFDB");
  EXPECT_TRUE(in.IsOk());
}

TEST(Streams, MemoryStreamsReadSeekAndFlagShortReads) {
  // The owning stream, and the view over the same bytes inside a larger buffer (never read past).
  const std::string around = "xabcdefy";
  zcMemoryInStream owning(std::string("abcdef"));
  // The view starts after the x and stops before the y, so reading a y would show that it ran past
  // its six bytes.
  zcMemoryViewInStream view(around.data() + 1, 6);
  for (zcInStream* in : {static_cast<zcInStream*>(&owning), static_cast<zcInStream*>(&view)}) {
    SCOPED_TRACE(in == &owning ? "owning" : "view");
    char buf[4] = {};
    EXPECT_EQ(in->Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_EQ(in->LastRead(), 4u);
    EXPECT_EQ(in->TellI(), 4);
    EXPECT_EQ(in->Remaining(), 2);
    // Peek leaves the position alone: the next Read still starts at the e.
    EXPECT_EQ(in->Peek(), 'e');
    // Four bytes are asked for and two are left. The read hands over those two, and being short it
    // sets both Eof and Fail.
    EXPECT_EQ(in->Read(buf, 4), 2u);
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_TRUE(in->Eof());
    EXPECT_TRUE(in->Fail());
    EXPECT_EQ(in->Read(buf, 1), 0u) << "failed until cleared";
    // A successful seek also clears the fail state, so the stream can be read again without
    // ClearFail.
    EXPECT_TRUE(in->SeekI(1));
    EXPECT_TRUE(in->IsOk());
    EXPECT_EQ(in->GetC(), 'b');
    // Position 6, just past the last byte, is a valid place to seek to, but GetC finds nothing
    // there and gives -1. Position 7 and negative positions are refused.
    EXPECT_TRUE(in->SeekI(6));
    EXPECT_EQ(in->GetC(), -1);
    EXPECT_FALSE(in->SeekI(7));
    EXPECT_FALSE(in->SeekI(-1));
  }
}

TEST(Streams, AViewReadsEveryCutOfARecordAsAStreamReadingThroughItsSource) {
  // A record of each primitive, then a string whose count claims more than is there. Cut at every
  // length, it reads the same values, lengths and states from the view (bytes taken directly), the
  // owning stream and a window over it (every byte through the source's read).
  zcMemoryOutStream out;
  Str_WriteInt32(out, -7);
  Str_WriteByte(out, 0xE9);
  Str_WriteString(out, L"\u0416\u4E2D a");
  Str_WriteInt64(out, int64_t(1) << 40);
  Str_WriteDouble(out, 2.5);
  Str_WriteString(out, L"");
  Str_WriteInt32(out, 3);
  Str_WriteString(out, L"z");
  // A count of 9 units followed by a single byte. The length 5 is given because the count holds
  // zeros.
  out.Write("\x09\x00\x00\x00q", 5);
  const std::string record = out.GetString();
  for (size_t cut = 0; cut <= record.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const std::string around = "<" + record.substr(0, cut) + ">";
    zcMemoryViewInStream view(around.data() + 1, cut);
    zcMemoryInStream owning(record.substr(0, cut));
    // The window gets a base stream of its own, so its reads cannot move the position of the
    // owning stream that is compared with it.
    zcMemoryInStream base(record.substr(0, cut));
    zcSubInStream window(base, 0, int64_t(cut));
    const auto readAll = [](zcInStream& in) {
      std::vector<std::string> seen;
      // The argument is evaluated before the body runs, so the states noted are those after the
      // read named in the text.
      const auto note = [&](const std::string& what) {
        seen.push_back(what + " ok=" + std::to_string(in.IsOk()) + " eof=" + std::to_string(in.Eof()) +
                       " last=" + std::to_string(in.LastRead()) + " at=" + std::to_string(in.TellI()) +
                       " left=" + std::to_string(in.Remaining()));
      };
      note("int32 " + std::to_string(Str_ReadInt32(in)));
      note("byte " + std::to_string(Str_ReadByte(in)));
      std::u16string units;
      note("string16 " + std::to_string(Str_ReadString16(in, units)) + " " + std::to_string(units.size()));
      note("int64 " + std::to_string(Str_ReadInt64(in)));
      note("double " + std::to_string(Str_ReadDouble(in)));
      note("empty " + std::to_string(Str_ReadString(in).size()));
      const int32_t n = Str_ReadInt32(in);
      note("count " + std::to_string(n));
      // Takes one byte of the count of "z". With the whole record, the string read below therefore
      // starts a byte late and finds 00 00 00 7A, a count of 0x7A000000, far more than is left.
      note("c " + std::to_string(in.GetC()));
      // At a short cut the stream has failed long before this point. Clearing it lets the last
      // reads meet the data again instead of returning at once.
      in.ClearFail();
      note("string " + std::to_string(Str_ReadString(in).size()));
      char buf[8] = {};
      note("read " + std::to_string(in.Read(buf, 8)) + " " + std::string(buf, std::min<size_t>(in.LastRead(), 8)));
      note("after " + std::to_string(in.Read(buf, 1)));
      return seen;
    };
    // The window's results serve as the reference. The vectors hold texts, so a mismatch prints
    // the step and the state that differ.
    const std::vector<std::string> expected = readAll(window);
    EXPECT_EQ(readAll(view), expected);
    EXPECT_EQ(readAll(owning), expected);
  }
}

TEST(Streams, SubRangeNeverReadsPastItsWindow) {
  zcMemoryInStream base(std::string("0123456789"));
  // Offset 3 and length 4 select "3456". Positions in the window count from its own start, so
  // SeekI(2) below leads to the 5.
  zcSubInStream sub(base, 3, 4);
  char buf[8] = {};
  EXPECT_EQ(sub.Remaining(), 4);
  EXPECT_EQ(sub.Read(buf, 8), 4u);
  EXPECT_EQ(std::string(buf, 4), "3456");
  EXPECT_TRUE(sub.Eof());
  EXPECT_TRUE(sub.SeekI(2));
  EXPECT_EQ(sub.GetC(), '5');
  zcSubInStream beyond(base, 8, 100);
  EXPECT_EQ(beyond.Remaining(), 2) << "clamped to the base";
  // A lying string length inside a window is caught by the window's size.
  zcMemoryOutStream out;
  Str_WriteString(out, L"abc");
  std::string bytes = out.GetString() + "trailing";
  zcMemoryInStream all(bytes);
  // Six bytes hold the count 3 and only the first of the three units. The base has plenty of bytes
  // after them, so nothing but the window's own size can stop the read.
  zcSubInStream cut(all, 0, 6);
  EXPECT_FALSE(Str_ReadString(cut).size());
  EXPECT_TRUE(cut.Fail());
}

TEST(Streams, AtomicFileOutputReplacesOnlyOnCommit) {
  TempDir dir;
  std::wstring path = dir.File(L"side.bin");
  ASSERT_TRUE(zWriteFileAtomic(path, "original"));
  {
    // The stream goes out of scope without Commit, which must drop what was written and its
    // temporary file.
    zcFileOutStream out(path);
    ASSERT_TRUE(out.IsOpened());
    Str_WriteString(out, L"new");
    // No commit: the target stays as it was.
  }
  std::string bytes;
  ASSERT_TRUE(zReadFileBytes(path, bytes));
  EXPECT_EQ(bytes, "original");
  EXPECT_EQ(zFindAllFiles(dir.Path(), L"*", false).size(), 1u) << "no temporary file left behind";
  {
    zcFileOutStream out(path);
    Str_WriteString(out, L"new");
    // Four bytes of count and three units of two bytes each.
    EXPECT_EQ(out.TellO(), 10);
    EXPECT_TRUE(out.Commit());
  }
  zcFileInStream in(path);
  ASSERT_TRUE(in.IsOpened());
  EXPECT_EQ(in.GetSize(), 10);
  EXPECT_EQ(Str_ReadString(in), L"new");
  EXPECT_EQ(in.Remaining(), 0);
  zcFileOutStream nowhere(dir.File(L"missing/dir/x.bin"));
  EXPECT_FALSE(nowhere.IsOpened());
  // A stream that never opened takes no bytes, and its Commit reports failure, so a caller that
  // checks only Commit still learns of it.
  EXPECT_EQ(nowhere.Write("x", 1), 0u);
  EXPECT_FALSE(nowhere.Commit());
  zcFileInStream missing(dir.File(L"missing.bin"));
  EXPECT_FALSE(missing.IsOpened());
  EXPECT_TRUE(missing.Fail());
}

TEST(Streams, AFileSetPutsItsFilesIntoPlaceTogetherInOrder) {
  TempDir dir;
  ASSERT_TRUE(zWriteFileAtomic(dir.File(L"a"), "old a"));
  ASSERT_TRUE(zMkdir(dir.File(L"c")));  // c cannot be replaced by a file
  // Gives "(none)" for a file that cannot be read, to tell it from an empty one.
  auto read = [&](const wchar_t* name) {
    std::string bytes;
    return zReadFileBytes(dir.File(name), bytes) ? bytes : std::string("(none)");
  };
  // The stream ends with this call, while its file is still waiting. From CommitInto on, the set
  // is what decides whether the file reaches its target.
  auto add = [&](zcFileSet& set, const wchar_t* name, const char* text) {
    zcFileOutStream out(dir.File(name));
    out.Write(text, std::strlen(text));
    return out.CommitInto(set);
  };
  {
    zcFileSet set;
    ASSERT_TRUE(add(set, L"a", "new a"));
    ASSERT_TRUE(add(set, L"b", "new b"));
    EXPECT_EQ(set.Size(), 2u);
    EXPECT_EQ(read(L"a") + "|" + read(L"b"), "old a|(none)") << "nothing in place before Commit";
    EXPECT_TRUE(set.Commit());
    // A successful Commit empties the set.
    EXPECT_EQ(set.Size(), 0u);
  }
  EXPECT_EQ(read(L"a") + "|" + read(L"b"), "new a|new b");
  {
    zcFileSet set;  // not committed: every target stays
    ASSERT_TRUE(add(set, L"a", "lost"));
  }
  EXPECT_EQ(read(L"a"), "new a");
  {
    // The rename over c fails: a is in place, d after it is not.
    zcFileSet set;
    ASSERT_TRUE(add(set, L"a", "third a"));
    ASSERT_TRUE(add(set, L"c", "c"));
    ASSERT_TRUE(add(set, L"d", "d"));
    // Files go into place in the order they were added, and Commit stops at the first failure. It
    // does not undo earlier ones: a keeps its new text.
    EXPECT_FALSE(set.Commit());
    EXPECT_EQ(zToUTF8(dir.File(L"c")), set.FailedTarget());
  }
  EXPECT_EQ(read(L"a") + "|" + read(L"d"), "third a|(none)");
  // The two are a and b. The directory c is not counted, and the waiting files for c and d are
  // gone.
  EXPECT_EQ(zFindAllFiles(dir.Path(), L"*", false).size(), 2u) << "no temporary file left behind";
  zcFileOutStream inPlace(dir.File(L"e"), false);
  zcFileSet set;
  EXPECT_FALSE(inPlace.CommitInto(set)) << "only a file written aside joins a set";
}

TEST(Streams, AppendFormattedTextAndGrowableBuffer) {
  zcMemoryOutStream out;
  // The wide argument of %ls comes out as UTF-8: U+00E9 becomes the bytes C3 A9.
  EXPECT_TRUE(zStreamAppend(out, "<%s id=\"%d\">%ls", "row", 7, L"\u00E9"));
  EXPECT_EQ(out.GetString(), "<row id=\"7\">\xC3\xA9");
  zcMemBuffer buf(2, 1);
  // Each Append adds the two characters without a terminating zero, hence 2000 bytes and an
  // unbroken "abab".
  for (int i = 0; i < 1000; ++i) buf.Append("ab");
  EXPECT_EQ(buf.GetSize(), 2000u);
  EXPECT_EQ(std::string(buf.GetData(), 4), "abab");
}

}  // namespace

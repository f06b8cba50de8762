/*
 * Sets known times on one file, reads them through zFileGetTimes, puts them on a second file with
 * zFileSetTimes and asks stat for the result. Paths that are empty or name no file must be refused
 * by both functions.
 */
#include "platform/filetimes.h"

#include "envguard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include "quendle/text/utf.h"

namespace {

std::string Write(const std::filesystem::path& p, const char* text)
{
    // The stream is a temporary that closes at the end of this statement, so no late write can
    // disturb times set afterwards.
    std::ofstream(p) << text;
    return p.string();
}

// Times read from one file and set on another are those of the first, to the nanosecond, as
// stat sees them afterwards.
TEST(FileTimes, ARoundTripCarriesBothTimesToTheNanosecond)
{
    TempFolder tmp;
    const std::string src = Write(tmp.Path() / "s\u00e9 \"x\".png", "a");
    const std::string dst = Write(tmp.Path() / "d.png", "b");
    // utimensat takes the access time first, then the modification time. The two differ in seconds
    // and nanoseconds, so swapped or rounded values would show.
    const timespec old[2] = {{1000000000, 123456789}, {1200000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, src.c_str(), old, 0), 0);

    zsFileTimes t;
    ASSERT_TRUE(zFileGetTimes(zFromUTF8(src), t));
    EXPECT_EQ(t.tModify.tv_sec, 1200000000);
    EXPECT_EQ(t.tModify.tv_nsec, 987654321);
    ASSERT_TRUE(zFileSetTimes(zFromUTF8(dst), t));

    struct stat st;
    ASSERT_EQ(::stat(dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_atim.tv_nsec, 123456789);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
}

TEST(FileTimes, AMissingOrEmptyPathIsRefused)
{
    TempFolder tmp;
    zsFileTimes t;
    // A leftover value that the failed read must reset to zero.
    t.tModify.tv_sec = 5;
    EXPECT_FALSE(zFileGetTimes((tmp.Path() / "none").wstring(), t));
    EXPECT_EQ(t.tModify.tv_sec, 0);
    EXPECT_FALSE(zFileGetTimes(L"", t));
    EXPECT_FALSE(zFileSetTimes(L"", t));
    EXPECT_FALSE(zFileSetTimes((tmp.Path() / "none").wstring(), t));
    // Setting times on a missing file must not create it.
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "none"));
}

}  // namespace

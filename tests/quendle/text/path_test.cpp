/*
 * Checks path handling, from joining and splitting names as strings to creating, copying, finding
 * and deleting real entries on disk, along with MIME types and file URLs. String cases run from
 * tables of inputs and expected results; several disk cases work inside a TempDir and look at
 * contents, sizes or mode bits afterwards. The process's umask function is replaced by a counting
 * one, and the last test reads that counter to show that writing files leaves the mask alone. That
 * test sets the mask itself, so it restores the earlier value at its end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/syscall.h>

#include <atomic>

#include "quendle/text/mime.h"
#include "quendle/text/path.h"
#include "quendle/text/stream.h"
#include "quendle/text/unusedname.h"
#include "quendle/text/utf.h"
#include "temp_dir.h"

// Every change of the process's file mask in this program is counted: a change, even for a
// moment, applies to the files other threads create meanwhile.
namespace {
// Atomic because umask may be called from several threads at once.
std::atomic<int> g_nMaskChanges{0};
}
// Having the C library's name and signature, this definition takes the place of its umask for
// calls in the program. It goes straight to the system call, since calling umask here would only
// call itself again. Like the original function it returns the previous mask.
extern "C" mode_t umask(mode_t mask) noexcept {
  ++g_nMaskChanges;
  return mode_t(::syscall(SYS_umask, mask));
}

namespace {

TEST(Path, CombiningUsesExactlyOneSeparator) {
  struct Case {
    std::wstring a, b, expected;
  } cases[] = {{L"/a", L"b", L"/a/b"},  {L"/a/", L"b", L"/a/b"}, {L"/a", L"/b", L"/a/b"},
               {L"/a/", L"/b", L"/a/b"}, {L"", L"b", L"b"},       {L"/a", L"", L"/a"}};
  for (const Case& c : cases) {
    EXPECT_EQ(zPathCombine(c.a, c.b), c.expected);
    std::wstring p = c.a;
    zStrPathAppend(p, c.b);
    EXPECT_EQ(p, c.expected);
  }
  std::wstring folder = L"/data";
  zStrPathAddBackslash(folder);
  // The second call must change nothing, because the separator is already there.
  zStrPathAddBackslash(folder);
  EXPECT_EQ(folder, L"/data/");
}

TEST(Path, FileNameParts) {
  // A leading dot does not start an extension, so ".profile" is all stem. Only the last dot counts
  // otherwise, which leaves "archive.tar" as a stem. The folder of "/root" stays "/" rather than
  // becoming empty.
  struct Case {
    std::wstring path, ext, name, folder, stem;
  } cases[] = {
      {L"/x/archive.tar.gz", L"gz", L"archive.tar.gz", L"/x", L"archive.tar"},
      {L"/home/u/.profile", L"", L".profile", L"/home/u", L".profile"},
      {L"dict.zddict", L"zddict", L"dict.zddict", L"", L"dict"},
      {L"/dir.d/noext", L"", L"noext", L"/dir.d", L"noext"},
      {L"/root", L"", L"root", L"/", L"root"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zFilenameGetExt(c.path), c.ext);
    EXPECT_EQ(zFilenameGetNameWithoutPath(c.path), c.name);
    EXPECT_EQ(zFilenameGetPath(c.path), c.folder);
    EXPECT_EQ(zFilenameGetNameWithoutExt(c.path), c.stem);
  }
}

TEST(Path, MakeValidFilenameNeutralisesDangerousNames) {
  // Separators, wildcards and control characters each become one underscore, so "../x" turns into
  // ".._x" and can no longer climb a folder. Names made only of dots, and the empty name, become a
  // single "_". Windows device names such as CON or LPT9 get a leading underscore, even with an
  // extension, while COM10 and "console" are ordinary names. A trailing dot and a trailing space
  // are replaced one by one.
  struct Case {
    std::wstring in, out;
  } cases[] = {
      {L"../x", L".._x"},
      {L"a/b", L"a_b"},
      {L"..", L"_"},
      {L".", L"_"},
      {L"", L"_"},
      {L"....", L"_"},
      {L"CON", L"_CON"},
      {L"nul.txt", L"_nul.txt"},
      {L"Com1", L"_Com1"},
      {L"LPT9.log", L"_LPT9.log"},
      {L"COM10", L"COM10"},
      {L"console", L"console"},
      {L"a\\b:c*d?e\"f<g>h|i", L"a_b_c_d_e_f_g_h_i"},
      {std::wstring(L"nul\0byte", 8), L"nul_byte"},
      {L"tab\there\n", L"tab_here_"},
      {L"name. ", L"name__"},
      {L"W\u00F6rterbuch \U0001F600.zddict", L"W\u00F6rterbuch \U0001F600.zddict"},
  };
  for (const Case& c : cases) {
    std::wstring name = c.in;
    // The function changes its argument and also returns the result, so both are compared.
    EXPECT_EQ(zMakeValidFilename(name), c.out) << zToUTF8(c.in);
    EXPECT_EQ(name, c.out);
  }
}

TEST(Path, MakeValidFilenameCapsLengthAtCharacterBoundary) {
  // The limit is 240 bytes of UTF-8, not 240 characters; plain letters take one byte each, so here
  // the two agree.
  std::wstring longName(300, L'a');
  EXPECT_EQ(zMakeValidFilename(longName).size(), 240u);
  std::wstring wide(150, L'\u00E9');  // two bytes each: 120 fit
  zMakeValidFilename(wide);
  EXPECT_EQ(wide.size(), 120u);
  // A sixtieth emoji would bring the name to 241 bytes. It is dropped whole, since cutting inside
  // it would leave invalid UTF-8.
  std::wstring emoji = L"a" + std::wstring(70, L'\U0001F600');  // 1 + 4*59 = 237 bytes fit
  zMakeValidFilename(emoji);
  EXPECT_EQ(zToUTF8(emoji).size(), 237u);
}

TEST(Path, FoldersFilesCopyAndRemove) {
  TempDir dir;
  std::wstring deep = dir.File(L"a/b/c");
  EXPECT_FALSE(zFolderExists(deep));
  ASSERT_TRUE(zEnsureFolderTreeExists(deep));
  EXPECT_TRUE(zIsFolder(deep));
  EXPECT_TRUE(zMkdir(deep)) << "an existing folder is fine";
  std::wstring file = zPathCombine(deep, L"\u00E9.txt");
  ASSERT_TRUE(zWriteFileAtomic(file, "hello"));
  EXPECT_TRUE(zFileExists(file));
  EXPECT_FALSE(zFolderExists(file));
  EXPECT_FALSE(zEnsureFolderTreeExists(zPathCombine(file, L"sub"))) << "a file is in the way";
  EXPECT_EQ(zGetFileSize(file), 5);
  EXPECT_LT(zGetFileSize(dir.File(L"missing")), 0);
  std::wstring copy = dir.File(L"copy.txt");
  // The old content is longer than the new, so any bytes left over from it would show up in the
  // comparison.
  ASSERT_TRUE(zWriteFileAtomic(copy, "old content that is longer"));
  ASSERT_TRUE(zCopyFile(file, copy));
  std::string bytes;
  ASSERT_TRUE(zReadFileBytes(copy, bytes));
  EXPECT_EQ(bytes, "hello");
  EXPECT_FALSE(zCopyFile(dir.File(L"missing"), copy));
  ASSERT_TRUE(zReadFileBytes(copy, bytes));
  EXPECT_EQ(bytes, "hello") << "a failed copy leaves the destination as it was";
  EXPECT_FALSE(zRmDir(dir.File(L"a"))) << "not empty";
  EXPECT_TRUE(zRmDir(dir.File(L"a"), true));
  EXPECT_FALSE(zFolderExists(dir.File(L"a")));
  EXPECT_TRUE(zRmFile(copy));
  // Removing a file that is already gone reports failure.
  EXPECT_FALSE(zRmFile(copy));
}

TEST(Path, RecursiveRemovalDoesNotFollowLinks) {
  TempDir outside, dir;
  ASSERT_TRUE(zWriteFileAtomic(outside.File(L"keep.txt"), "keep"));
  ASSERT_TRUE(zMkdir(dir.File(L"tree")));
  // The link inside the tree points at a folder outside it. Recursive removal has to delete the
  // link itself; descending through it would delete keep.txt.
  ASSERT_EQ(symlink(zToUTF8(outside.Path()).c_str(), zToUTF8(dir.File(L"tree/link")).c_str()), 0);
  EXPECT_TRUE(zRmDir(dir.File(L"tree"), true));
  EXPECT_TRUE(zFileExists(outside.File(L"keep.txt")));
}

TEST(Path, FindingFiles) {
  TempDir dir;
  for (const wchar_t* f : {L"a.lang", L"b.lang", L"c.txt", L"sub/d.lang", L"sub/deeper/e.lang"}) {
    std::wstring p = dir.File(f);
    ASSERT_TRUE(zEnsureFolderTreeExists(zFilenameGetPath(p)));
    ASSERT_TRUE(zWriteFileAtomic(p, "x"));
  }
  // Strips the temporary folder and the separator after it, hence the + 1, so that results compare
  // as relative paths.
  auto names = [&](const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> out;
    for (const auto& p : paths) out.push_back(p.substr(dir.Path().size() + 1));
    return out;
  };
  // The comparison is order-sensitive: the results are expected sorted, not in whatever order the
  // directory yields them.
  EXPECT_EQ(names(zFindAllFiles(dir.Path(), L"*.lang", false)), (std::vector<std::wstring>{L"a.lang", L"b.lang"}));
  EXPECT_EQ(names(zFindAllFiles(dir.Path(), L"*.lang", true)),
            (std::vector<std::wstring>{L"a.lang", L"b.lang", L"sub/d.lang", L"sub/deeper/e.lang"}));
  // Three files match at the top level; the folder "sub" is not counted.
  EXPECT_EQ(zFindAllFiles(dir.Path(), L"*.*", false).size(), 3u);
  EXPECT_EQ(names(zFindAllFiles(dir.Path(), L"?.txt", false)), (std::vector<std::wstring>{L"c.txt"}));
  EXPECT_TRUE(zFindAllFiles(dir.File(L"missing"), L"*", true).empty());

  std::wstring path;
  // The first call already delivers a path, so it is stored before the loop asks for more. The
  // returned state has to be released with zFindClose.
  zsFindState* it = zFindFirstFile(dir.Path(), L"*.lang", path);
  ASSERT_NE(it, nullptr);
  std::vector<std::wstring> found = {path};
  while (zFindNextFile(it, path)) found.push_back(path);
  zFindClose(it);
  EXPECT_EQ(names(found), (std::vector<std::wstring>{L"a.lang", L"b.lang"}));
  // With no match the result is null, so there is no state to close.
  EXPECT_EQ(zFindFirstFile(dir.Path(), L"*.none", path), nullptr);
}

TEST(Path, WildcardMatching) {
  // An empty pattern accepts any name, while "?" needs exactly one character. "a*b*c" on "axxbyyc"
  // requires each star to stretch over several characters.
  struct Case {
    const wchar_t *pattern, *name;
    bool match;
  } cases[] = {{L"*.lang", L"English.lang", true}, {L"*.lang", L"English.lang.bak", false},
               {L"a*b*c", L"axxbyyc", true},      {L"a*b*c", L"axxbyy", false},
               {L"?", L"", false},                 {L"", L"anything", true},
               {L"*", L"", true},                  {L"**x", L"abx", true}};
  for (const Case& c : cases) EXPECT_EQ(zWildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Path, TemporaryFilesArePrivateAndDeleted) {
  std::wstring folder = zGetPrivateTempFolder();
  ASSERT_FALSE(folder.empty());
  struct stat st;
  ASSERT_EQ(stat(zToUTF8(folder).c_str(), &st), 0);
  // Only the owner may list, enter or change the folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::wstring path;
  {
    // The deleter lives only in this block; the path is copied out so that the file's absence can
    // be checked once the destructor has run.
    zcTempFileDeleter deleter(zCreateTempFile(L".txt"));
    path = deleter.GetPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.substr(path.size() - 4), L".txt");
    EXPECT_TRUE(zFileExists(path));
  }
  EXPECT_FALSE(zFileExists(path));
}

TEST(Path, FileUrls) {
  EXPECT_EQ(zGetURLFromFilename(L"/tmp/a b/\u00E9#.html"), "file:///tmp/a%20b/%C3%A9%23.html");
  EXPECT_EQ(zCreateLocalFileURL2(L"/x/y.txt"), L"file:///x/y.txt");
  EXPECT_EQ(zGetFilenameFromURL("file:///tmp/a%20b/%C3%A9%23.html"), L"/tmp/a b/\u00E9#.html");
  EXPECT_EQ(zGetFilenameFromURL("FILE://localhost/x"), L"/x");
  EXPECT_EQ(zGetFilenameFromURL("http://x/y"), L"");
  // A relative name has to be made absolute first, as a file URL has no current folder to start
  // from. The front part depends on where the test runs, so only both ends are compared.
  std::string rel = zGetURLFromFilename(L"rel.txt");
  EXPECT_EQ(rel.rfind("file:///", 0), 0u);
  EXPECT_EQ(rel.substr(rel.size() - 8), "/rel.txt");
}

TEST(Path, NetworkPathsComeFromTheMountTable) {
  EXPECT_FALSE(zIsNetworkPath(L"/proc/self"));
  EXPECT_FALSE(zIsNetworkPath(L"/tmp/definitely/not/there/file.zddict"));
  EXPECT_FALSE(zIsNetworkPath(L""));
}

TEST(Mime, TypesByExtension) {
  // Case is ignored, and a query or fragment after the name is cut off before the extension is
  // read.
  struct Case {
    const wchar_t *path, *type;
  } cases[] = {
      {L"/c/secret.zecrypt", L"application/x-zdcorpus-encrypted"},
      {L"book.EPUB", L"application/epub+zip"},
      {L"page.htm", L"text/html"},
      {L"x.docx", L"application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {L"movie.mp4", L"video/mp4"},
      {L"song.mp3", L"audio/mpeg"},
      {L"http://h/p/pic.png?size=2#top", L"image/png"},
      {L"noext", L"application/octet-stream"},
      {L"odd.qqq", L"application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(zGetMIMEType(c.path), c.type) << c.path;
  EXPECT_EQ(zGetMIMETypeFromExtension(L".PDF"), L"application/pdf");
  EXPECT_EQ(zGetMIMETypeFromExtension(L"txt"), L"text/plain");
  // The fallback differs by entry point: an unknown bare extension gives application/unknown,
  // whereas a path with one gives application/octet-stream.
  EXPECT_EQ(zGetMIMETypeFromExtension(L"qqq"), L"application/unknown");
}

// A file written to the name given replaces nothing that is already there.
TEST(Path, UnusedFileNameNeverNamesAnExistingFile) {
  TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::wstring pdf = dir.File(L"preview.pdf");
  // A free name comes back unchanged; numbering starts at 2 and goes before the extension.
  EXPECT_EQ(zUnusedFileName(pdf), pdf);
  ASSERT_TRUE(zWriteFileAtomic(pdf, "first"));
  EXPECT_EQ(zUnusedFileName(pdf), dir.File(L"preview (2).pdf"));
  ASSERT_TRUE(zWriteFileAtomic(dir.File(L"preview (2).pdf"), "second"));
  EXPECT_EQ(zUnusedFileName(pdf), dir.File(L"preview (3).pdf"));
  // A check that follows links would report this name as free, because the link's target does not
  // exist.
  ASSERT_EQ(symlink("/nonexistent/target", zToUTF8(dir.File(L"notes")).c_str()), 0);
  EXPECT_EQ(zUnusedFileName(dir.File(L"notes")), dir.File(L"notes (2)")) << "a dangling link counts as taken";
}

}  // namespace

TEST(FsPath, WidePathsGoThroughUTF8WithoutThrowing)
{
    std::wstring lone = L"/tmp/a";
    // A lone surrogate has no UTF-8 form, so it is written as U+FFFD, the bytes EF BF BD.
    lone += wchar_t(0xD800);
    EXPECT_EQ(zToFsPath(lone).native(), "/tmp/a\xEF\xBF\xBD");
    EXPECT_EQ(zToFsPath(L"/tmp/caf\u00e9").native(), "/tmp/caf\xC3\xA9");
    EXPECT_EQ(zFromFsPath(std::filesystem::path("/tmp/caf\xC3\xA9")), L"/tmp/caf\u00e9");
    // The byte E9 on its own is not valid UTF-8. Such a name cannot make the round trip, and
    // zIsTextPath tells it apart from one that can.
    EXPECT_EQ(zFromFsPath(std::filesystem::path("/tmp/caf\xE9")), L"/tmp/caf\uFFFD");
    EXPECT_TRUE(zIsTextPath(std::filesystem::path("/tmp/caf\xC3\xA9")));
    EXPECT_FALSE(zIsTextPath(std::filesystem::path("/tmp/caf\xE9")));
}

TEST(Path, AtomicWritesGiveTheMaskedModeOrTheOneAsked) {
  TempDir dir;
  // The mask can be read through umask only by setting it, so the old value is taken from this
  // first change.
  const mode_t before = ::umask(022);
  for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(027), mode_t(0)}) {
    ::umask(mask);
    SCOPED_TRACE(mask);
    // Taken after the test's own change of mask, so any later increase comes from the calls being
    // tested, zNewFileMode included.
    const int changes = g_nMaskChanges;
    EXPECT_EQ(zNewFileMode(), 0666u & ~unsigned(mask));
    struct stat st {};
    const std::wstring plain = dir.File(L"plain"), asked = dir.File(L"asked"), streamed = dir.File(L"streamed");
    ASSERT_TRUE(zWriteFileAtomic(plain, "x"));
    ASSERT_EQ(::stat(zToUTF8(plain).c_str(), &st), 0);
    // New files start from 0666 less the mask bits: mask 027 gives 0640, and mask 0 gives the full
    // 0666.
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~unsigned(mask));
    {
      // The inner block ends the stream's life before the file's mode is read.
      zcFileOutStream out(streamed, true);
      ASSERT_EQ(out.Write("w", 1), 1u);
      ASSERT_TRUE(out.Commit());
    }
    ASSERT_EQ(::stat(zToUTF8(streamed).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~unsigned(mask));
    // An explicit mode wins over the default: even with mask 0, where a plain write gives 0666,
    // this one must give 0600.
    ASSERT_TRUE(zWriteFileAtomic(asked, "y", 0600));
    EXPECT_EQ(g_nMaskChanges, changes) << "the mask was changed while writing";
    ASSERT_EQ(::stat(zToUTF8(asked).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Setting the same mask again returns the one in force. This must follow the counter check,
    // since the call itself is counted.
    EXPECT_EQ(::umask(mask), mask) << "the mask was left changed";
  }
  ::umask(before);
}

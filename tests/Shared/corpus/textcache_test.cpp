// The text cache: its private folder, the names of converted copies, "Cache.dat" read and written,
// and several processes sharing one folder.
#include "Shared/corpus/textcache.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"

namespace fs = std::filesystem;

namespace {

// Runs zcTextCache on temporary folders, from the creation of its private folder through the
// naming of copies to the lines of "Cache.dat" and their sharing between processes. An entry maps
// a source path to its converted copy and is read back only if that copy is found, so the tests
// create the copies with Touch before they save and load. The cache speaks wide strings while the
// file system side uses UTF-8 paths, and W and zToUTF8 carry names between the two.
std::wstring W(const fs::path& p)
{
    return zFromUTF8(p.string());
}

// The stream is a temporary, closed at the end of its statement, so the file is complete when this
// returns.
void Touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << "x";
}

std::string ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TextCache, TheFolderIsPrivate)
{
    TempFolder tmp;
    const fs::path base = tmp.Path() / "user" / "data";
    zcTextCache cache(W(base));
    const std::wstring folder = cache.GetFolder();
    ASSERT_EQ(folder, W(base / "__txtcache__"));
    // The base did not exist either, so its own mode is checked as well as that of the cache
    // folder inside it.
    for (const fs::path& p : {base, base / "__txtcache__"}) {
        struct stat st;
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        // The mask drops the file type bits, leaving the permissions: the owner has all, group and
        // others none.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }
    EXPECT_EQ(zcTextCache(L"").GetFolder(), L"");
}

// A copy's name: GUID, "_", the source's name; a long path is cut to 240 characters before ".txt".
TEST(TextCache, TargetNamesAreUniqueAndCutTo244)
{
    TempFolder tmp;
    zcTextCache cache(W(tmp.Path()));
    const std::wstring folder = cache.GetFolder();
    const std::wstring a = cache.MakeTargetPath(L"/docs/page.html");
    const std::wstring b = cache.MakeTargetPath(L"/docs/page.html");
    EXPECT_NE(a, b);
    const std::wstring name = a.substr(folder.size() + 1);
    // 32 digits and the 14 characters of "_page.html.txt" make 46. This must hold before the name
    // is split at 32, as substr throws when it starts beyond the end.
    ASSERT_EQ(name.size(), 32 + std::wstring(L"_page.html.txt").size()) << zToUTF8(name);
    EXPECT_EQ(name.substr(32), L"_page.html.txt");
    // The first character that is not an upper-case hex digit is the "_" at index 32, so the GUID
    // has no dashes or braces.
    EXPECT_EQ(name.find_first_not_of(L"0123456789ABCDEF"), 32u);

    const std::wstring longName(300, L'n');
    const std::wstring cut = cache.MakeTargetPath(L"/docs/" + longName + L".pdf");
    // Uncut, the name alone would have 32 + 1 + 300 + 8 = 341 characters. The cut falls on the
    // name and leaves the folder whole, and ".txt" follows the 240 characters kept: 244.
    EXPECT_EQ(cut.size(), 244u);
    EXPECT_EQ(cut.substr(240), L".txt");
    EXPECT_EQ(cut.substr(0, folder.size() + 1), folder + L"/");

    // Non-Latin names are cut to what a file name can hold in bytes, and the copy can be made.
    const std::wstring greek(200, L'\x3b1');
    // Each of these letters takes two bytes in UTF-8, so 200 of them are 400 bytes: a cut that
    // counts characters alone could still leave a name beyond 255 bytes.
    const std::wstring g = cache.MakeTargetPath(L"/docs/" + greek + L".html");
    const std::string gName = zToUTF8(g.substr(folder.size() + 1));
    EXPECT_LE(gName.size(), 255u);
    std::ofstream(zToUTF8(g), std::ios::binary) << "t";
    EXPECT_TRUE(fs::exists(zToUTF8(g)));
}

TEST(TextCache, ParsesItsLines)
{
    TempFolder tmp;
    const fs::path there = tmp.Path() / "there.txt";
    Touch(there);
    const std::string t = there.string();
    const auto exists = [](const std::wstring& p) { return fs::exists(zToUTF8(p)); };
    // Line ends may be "\n", "\r\n" or missing at the end of the file. Lines without a bar, with
    // an empty side or with a copy that is not there are skipped, and fields after the second are
    // ignored. A source whose first line names a missing copy still gets the later line's copy.
    const struct
    {
        std::string bytes;
        std::map<std::wstring, std::wstring> expected;
    } cases[] = {
        {"/a.html|" + t + "\n", {{L"/a.html", W(there)}}},
        {"\xEF\xBB\xBF/a.html|" + t + "\r\n/b.pdf|" + t, {{L"/a.html", W(there)}, {L"/b.pdf", W(there)}}},
        {"\n\nno bar here\n/a.html|" + t + "|extra|fields\n", {{L"/a.html", W(there)}}},
        {"/gone.html|" + (tmp.Path() / "gone.txt").string() + "\n", {}},
        {"|" + t + "\n/x|\n", {}},
        {"/a.html|/missing\n/a.html|" + t + "\n", {{L"/a.html", W(there)}}},
        {"/\xce\xb1\xce\xb2.html|" + t + "\n", {{L"/\x3b1\x3b2.html", W(there)}}},
        // One mark is the file's; a second one belongs to the first path.
        {"\xEF\xBB\xBF\xEF\xBB\xBFx|" + t + "\n", {{L"\xFEFFx", W(there)}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zcTextCache::Parse(c.bytes, exists), c.expected) << c.bytes;
}

TEST(TextCache, SavesAndLoadsAndNeverStoresABar)
{
    TempFolder tmp;
    zcTextCache cache(W(tmp.Path()));
    const fs::path copy = fs::path(zToUTF8(cache.GetFolder())) / "c.txt";
    Touch(copy);
    EXPECT_TRUE(cache.Set(L"/src/\x4e2d.html", W(copy)));
    // A bar or a line break in a source path would split its line wrongly when read back, so Set
    // refuses both, and the file saved below holds the first entry alone.
    EXPECT_FALSE(cache.Set(L"/src/a|b.html", W(copy)));
    EXPECT_FALSE(cache.Set(L"/src/a\nb.html", W(copy)));
    ASSERT_TRUE(cache.Save(false));
    const std::string bytes = ReadBytes(fs::path(zToUTF8(cache.GetFolder())) / "Cache.dat");
    EXPECT_EQ(bytes, "/src/\xe4\xb8\xad.html|" + copy.string() + "\n");

    zcTextCache again(W(tmp.Path()));
    again.Load(false);
    EXPECT_EQ(again.GetEntries(), (std::map<std::wstring, std::wstring>{{L"/src/\x4e2d.html", W(copy)}}));
    // A first path that starts with a byte-order mark reads back as it was.
    EXPECT_EQ(zcTextCache::Parse(zcTextCache::Serialize({{L"\xFEFF/a", W(copy)}}), [](const std::wstring&) { return true; }),
              (std::map<std::wstring, std::wstring>{{L"\xFEFF/a", W(copy)}}));
    // No temporary file is left beside it.
    size_t files = 0;
    // rfind from position 0 finds the text only at the start of the name, so "Cache.dat" itself is
    // not counted.
    for (const auto& e : fs::directory_iterator(zToUTF8(cache.GetFolder())))
        files += e.path().filename().string().rfind("Cache.dat.tmp", 0) == 0;
    EXPECT_EQ(files, 0u);
}

// Several instances closing at the same time: each one's Cache.dat keeps every other's entries.
TEST(TextCache, ProcessesSharingAFolderKeepEachOthersEntries)
{
    TempFolder tmp;
    const fs::path folder = fs::path(zToUTF8(zcTextCache(W(tmp.Path())).GetFolder()));
    // 6 processes with 40 entries each: all 240 copies are made before the first fork, so no child
    // meets an entry whose copy is still missing.
    constexpr int kProcesses = 6, kEntries = 40;
    for (int p = 0; p < kProcesses; ++p)
        for (int e = 0; e < kEntries; ++e)
            Touch(folder / ("p" + std::to_string(p) + "_" + std::to_string(e) + ".txt"));
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child ends with _exit, so it neither returns into the test runner nor runs the
        // destructors of objects it shares with the parent, such as tmp.
        if (pid == 0) {
            zcTextCache cache(W(tmp.Path()));
            cache.Load(false);
            bool ok = true;
            // Each instance saves several times, as a long session would.
            for (int e = 0; e < kEntries; ++e) {
                const std::string name = "p" + std::to_string(p) + "_" + std::to_string(e);
                cache.Set(zFromUTF8("/src/" + name + ".html"), W(folder / (name + ".txt")));
                // Saves after entries 7, 15, 23, 31 and 39. Save stands before "&& ok" so that it
                // still runs when an earlier one failed.
                if (e % 8 == 7)
                    ok = cache.Save(true) && ok;
            }
            ok = cache.Save(true) && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    // The parent waits for every child before it loads the file, so the count below is taken after
    // the last save.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    zcTextCache cache(W(tmp.Path()));
    cache.Load(false);
    // All source names differ, so a save that dropped another process's entries would leave fewer
    // than 240.
    EXPECT_EQ(cache.GetEntries().size(), static_cast<size_t>(kProcesses * kEntries));
}

}  // namespace

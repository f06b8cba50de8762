// The developer aids: the GUID's two notations (the example form, and 1,000 fresh GUIDs read back
// by Python's uuid module), the screenshot file names and what a failed save leaves.
#include "editor/tools/devaids.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "quendle/text/guid.h"
#include "quendle/text/utf.h"

namespace
{
// Checks the text forms of a GUID, then the naming and saving of screenshots. The GUID tests go
// from one fixed example to a list of fresh values, which a Python script written by the test
// rebuilds independently. The screenshot tests start from a fixed time or name and use real files,
// since the choice of a free name depends on what is on disk. Tests that write files work in a
// temporary folder with the process ID in its name, so that parallel runs do not share one, and
// remove it at the end.
TEST(GUIDNotations, TheInitializerFormIsBuiltFromTheRegistryForm)
{
    EXPECT_EQ(zGUIDInitializerForm(L"{AABBCCDD-EEFF-ABCD-DCBA-FEDCBAFEDCBA}"),
              L"{ 0xAABBCCDD, 0xEEFF, 0xABCD, { 0xDC, 0xBA, 0xFE, 0xDC, 0xBA, 0xFE, 0xDC, 0xBA } }");
    zGUID g;
    ASSERT_TRUE(zStringToGUID(g, L"{AABBCCDD-EEFF-ABCD-DCBA-FEDCBAFEDCBA}"));
    // Both forms go on one line, the initializer first, joined by " | ". The Python script in the
    // next test splits on exactly that separator.
    EXPECT_EQ(zGUIDClipboardText(g), L"{ 0xAABBCCDD, 0xEEFF, 0xABCD, { 0xDC, 0xBA, 0xFE, 0xDC, 0xBA, 0xFE, 0xDC, 0xBA } } | "
                                     L"{AABBCCDD-EEFF-ABCD-DCBA-FEDCBAFEDCBA}");
    // In order: empty, no braces, one digit short, an X in place of the first hyphen, and a G that
    // is no hex digit. Each gives an empty string rather than a partial form.
    for (const wchar_t* bad : {L"", L"AABBCCDD-EEFF-ABCD-DCBA-FEDCBAFEDCBA", L"{AABBCCDD-EEFF-ABCD-DCBA-FEDCBAFEDCB}",
                               L"{AABBCCDDXEEFF-ABCD-DCBA-FEDCBAFEDCBA}", L"{AABBCCDD-EEFF-ABCD-DCBA-FEDCBAFEDCBG}"})
        EXPECT_EQ(zGUIDInitializerForm(bad), L"") << zToUTF8(bad);
}

TEST(GUIDNotations, PythonReadsFreshGUIDsAndRebuildsOurInitializer)
{
    const auto dir = std::filesystem::temp_directory_path() / ("guids_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto list = dir / "guids.txt";
    {
        // The inner block closes the stream, so the whole list is on disk before Python opens it.
        std::ofstream out(list);
        for (int i = 0; i < 1000; ++i) {
            zGUID g;
            ASSERT_TRUE(zCreateGUID(g));
            out << zToUTF8(zGUIDClipboardText(g)) << "\n";
        }
    }
    const auto script = dir / "check.py";
    // The temporary stream closes at the end of this statement, before the script is run. The
    // script takes the first three fields as numbers and the last eight bytes one by one, pads
    // them with zeros and compares the result with our initializer. Python prints a UUID in lower
    // case, hence the upper() for the registry form.
    std::ofstream(script) << "import sys, uuid\n"
                             "bad = 0\n"
                             "for line in open(sys.argv[1]):\n"
                             "    init, reg = line.rstrip('\\n').split(' | ')\n"
                             "    u = uuid.UUID(reg)\n"
                             "    f = u.fields\n"
                             "    b = u.bytes[8:]\n"
                             "    mine = '{ 0x%08X, 0x%04X, 0x%04X, { %s } }' % (f[0], f[1], f[2], ', '.join('0x%02X' % x for x in b))\n"
                             "    if mine != init or '{%s}' % str(u).upper() != reg:\n"
                             "        bad += 1\n"
                             "        print(line)\n"
                             "print('bad', bad)\n";
    // Stays empty if Python cannot be started, which the comparison below then reports as a
    // failure.
    std::string output;
    if (FILE* p = popen(("python3 " + script.string() + " " + list.string()).c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            output.append(buf, n);
        pclose(p);
    }
    // The exact text also proves that the script reached its last line: an exception would leave
    // the count out, and a mismatch would print its line first.
    EXPECT_EQ(output, "bad 0\n");
    std::filesystem::remove_all(dir);
}

TEST(ScreenshotFiles, TheNameCarriesTheLocalTimeAndASecondShotKeepsTheFirst)
{
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so these values mean February 2024. The single
    // digits show that month, day, hour, minute and second are padded to two places.
    t.tm_year = 2024 - 1900;
    t.tm_mon = 1;
    t.tm_mday = 3;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    EXPECT_EQ(zScreenshotFileName(L"Zedra", t), L"Zedra_screenshot_2024-02-03 09h05-07.png");

    const auto dir = std::filesystem::temp_directory_path() / ("shots_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::wstring name = zScreenshotFileName(L"Zedra", t);
    const std::wstring first = zFreeScreenshotPath(dir.wstring(), name);
    EXPECT_EQ(first, (dir / "Zedra_screenshot_2024-02-03 09h05-07.png").wstring());
    // The file has to exist for the name to count as taken; asking for a path does not reserve it.
    // With this one present the next answer ends in (2), and with both present in (3).
    std::ofstream(zToUTF8(first)) << "x";
    const std::wstring second = zFreeScreenshotPath(dir.wstring(), name);
    EXPECT_EQ(second, (dir / "Zedra_screenshot_2024-02-03 09h05-07 (2).png").wstring());
    std::ofstream(zToUTF8(second)) << "x";
    EXPECT_EQ(zFreeScreenshotPath(dir.wstring(), name), (dir / "Zedra_screenshot_2024-02-03 09h05-07 (3).png").wstring());
    std::filesystem::remove_all(dir);
}
// A screenshot that cannot be saved leaves nothing and says so (an empty path); a saved one
// holds the bytes given, and a second of the same name keeps the first.
TEST(ScreenshotFiles, ASaveThatFailsLeavesNoFile)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("shotsave_" + std::to_string(getpid()));
    // The listing below expects one exact set of files, so anything left by an earlier process
    // with the same ID must go first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Serves twice: as the "folder" that is really a file, and as the only name that may remain
    // after the failed saves.
    std::ofstream(dir / "plainfile") << "x";
    const std::wstring name = L"Zedra_screenshot_2024-02-03 09h05-07.png";
    // The last two rows have bytes to write, so only the folder can make them fail.
    const struct
    {
        const char* what;
        fs::path folder;
        std::string png;
    } failures[] = {
        {"no bytes (the bitmap could not be encoded)", dir, ""},
        {"a folder that does not exist", dir / "missing", "\x89PNG"},
        {"a folder that is a file", dir / "plainfile", "\x89PNG"},
    };
    for (const auto& f : failures)
        EXPECT_EQ(zSaveScreenshot(f.folder.wstring(), name, f.png), L"") << f.what;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir))
        left.push_back(e.path().filename().string());
    // Because the listing is compared whole, it also shows that the "missing" folder was not
    // created on the way.
    EXPECT_EQ(left, std::vector<std::string>{"plainfile"});

    const std::wstring first = zSaveScreenshot(dir.wstring(), name, "first");
    const std::wstring second = zSaveScreenshot(dir.wstring(), name, "second");
    EXPECT_EQ(first, (dir / zToUTF8(name)).wstring());
    EXPECT_EQ(second, (dir / "Zedra_screenshot_2024-02-03 09h05-07 (2).png").wstring());
    std::string bytes;
    // Reading with >> stops at white space, which is enough as the content is one word. It is read
    // after the second save, so it shows that the first file was not overwritten.
    std::ifstream(zToUTF8(first)) >> bytes;
    EXPECT_EQ(bytes, "first");
    fs::remove_all(dir);
}
} // namespace

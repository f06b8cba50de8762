// Every test program works in a temporary folder of its own, which GoogleTest's TempDir() names
// (through TEST_TMPDIR): test processes side by side (CTest's parallel runs, the shards of one
// program, two checkouts on one machine) never write the same file. The folder is made inside
// what TEST_TMPDIR or TMPDIR named before, else /tmp, and goes when the program ends normally.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace
{
struct PrivateTempFolder
{
    std::string path;
    PrivateTempFolder()
    {
        const char* base = getenv("TEST_TMPDIR");
        if (!base || !*base)
            base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zdtest-XXXXXX";
        if (mkdtemp(pattern.data())) {
            path = pattern;
            setenv("TEST_TMPDIR", path.c_str(), 1);
        }
    }
    ~PrivateTempFolder()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

const PrivateTempFolder g_Folder;
}  // namespace

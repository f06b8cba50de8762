#pragma once
// The texts the corpus search benchmarks read, made once per run from the Debian fixture: its
// GCIDE text five times (five 40 MB texts) and the same text cut into 400 texts, each set with the
// Russian and Chinese fortunes, in a folder of the process's own, removed at its exit.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace zdbench
{
struct CorpusBenchTexts
{
    std::filesystem::path folder;
    std::vector<std::filesystem::path> whole, cut;  // the two sets of files
    bool ok = false;
};

/// The texts, made at the first call (false ok when the fixture could not be built).
inline const CorpusBenchTexts& CorpusBenchFiles()
{
    namespace fs = std::filesystem;
    using Fixture = CorpusBenchTexts;
    struct Remover
    {
        fs::path folder;
        ~Remover()
        {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    };
    static const Remover remover{fs::temp_directory_path() / ("zd_search_bench_" + std::to_string(::getpid()))};
    static Fixture f = [] {
        Fixture x;
        x.folder = remover.folder;
        fs::remove_all(x.folder);
        fs::create_directories(x.folder);
        const fs::path debian = x.folder / "debian";
        const std::string command = "python3 '" + std::string(ZD_DEBIAN_CORPUS_SCRIPT) + "' build '" +
                                    debian.string() + "' --text-only > /dev/null";
        if (std::system(command.c_str()) != 0)
            return x;
        const fs::path gcide = debian / "gcide" / "gcide.txt";
        for (int i = 0; i < 5; ++i) {
            x.whole.push_back(x.folder / ("gcide-" + std::to_string(i) + ".txt"));
            fs::copy_file(gcide, x.whole.back());
        }
        std::ifstream in(gcide, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        const size_t per = (lines.size() + 399) / 400;
        for (size_t p = 0; p < 400; ++p) {
            x.cut.push_back(x.folder / ("cut-" + std::to_string(p) + ".txt"));
            std::ofstream out(x.cut.back(), std::ios::binary);
            for (size_t i = p * per; i < std::min(lines.size(), (p + 1) * per); ++i)
                out << lines[i] << '\n';
        }
        for (const char* lang : {"ru", "zh"})
            for (const auto& e : fs::directory_iterator(debian / "fortunes" / lang)) {
                x.whole.push_back(e.path());
                x.cut.push_back(e.path());
            }
        x.ok = true;
        return x;
    }();
    return f;
}
} // namespace zdbench

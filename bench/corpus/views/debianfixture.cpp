/*
 * Lays out benchmark text and times shell commands. Build runs a Python script, then joins the
 * UTF-8 files its manifest lists into one in-memory pool. Take and Write cut pieces from that pool
 * through a shared cursor, so Build must come first and each piece depends on the calls before it.
 */
#include "bench/corpus/views/debianfixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace zdbench {

double Since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Seconds(const std::string& command)
{
    const auto t0 = Clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return Since(t0);
}

size_t MegabytesFrom(const char* variable, size_t fallback)
{
    const char* v = std::getenv(variable);
    // atol gives 0 for text that is no number, so "abc" ends up as 10, not as fallback.
    const long mb = v ? std::atol(v) : long(fallback);
    return size_t(mb > 10 ? mb : 10);
}

std::string RecountCommand(const std::string& args)
{
    return "python3 '" + std::string(ZD_RECOUNT_SCRIPT) + "' " + args;
}

std::string RecountCommandOverList(const std::string& args, const fs::path& list)
{
    static const char* const kRunner =
        "import runpy, sys\n"
        "script, listed = sys.argv[1], sys.argv[2]\n"
        "with open(listed, encoding='utf-8') as f:\n"
        "    lines = f.read().splitlines()\n"
        "sys.argv = [script] + sys.argv[3:] + lines\n"
        "runpy.run_path(script, run_name='__main__')\n";
    // The shell's double quotes hold the runner because its Python uses only single quotes.
    return "python3 -c \"" + std::string(kRunner) + "\" '" + std::string(ZD_RECOUNT_SCRIPT) + "' '" + list.string() +
           "' " + args;
}

bool DebianText::Build(const fs::path& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path debian = folder / "debian";
    if (std::system(("python3 '" + std::string(ZD_DEBIAN_CORPUS_SCRIPT) + "' build '" + debian.string() +
                     "' --text-only > /dev/null 2>&1")
                        .c_str()) != 0)
        return false;
    m_sPool.clear();
    m_nAt = 0;
    std::ifstream manifest(debian / "manifest.tsv");
    for (std::string line; std::getline(manifest, line);) {
        const size_t tab = line.find('\t');
        // Everything after the first tab must equal "utf-8"; a line with a further column is
        // skipped.
        if (tab == std::string::npos || line.substr(tab + 1) != "utf-8")
            continue;
        std::ifstream in(debian / line.substr(0, tab), std::ios::binary);
        m_sPool.append(std::istreambuf_iterator<char>(in), {});
        // Keeps one file's last line from running into the next file's first, and lets Take treat
        // the pool's end as a line end.
        if (!m_sPool.empty() && m_sPool.back() != '\n')
            m_sPool += '\n';
    }
    return m_sPool.size() >= 1000000;
}

std::string DebianText::Take(size_t bytes)
{
    std::string piece;
    if (m_sPool.empty())
        return piece;
    while (piece.size() < bytes) {
        const size_t n = std::min(bytes - piece.size(), m_sPool.size() - m_nAt);
        piece.append(m_sPool, m_nAt, n);
        m_nAt = (m_nAt + n) % m_sPool.size();
    }
    // With the pool "ab\ncd\n", Take(4) from 0 copies "ab\nc", then adds "d\n" here; the cursor
    // reaches 6 and wraps to 0.
    while (m_nAt != 0 && m_sPool[m_nAt - 1] != '\n' && m_nAt < m_sPool.size())
        piece += m_sPool[m_nAt++];
    m_nAt %= m_sPool.size();
    return piece;
}

fs::path DebianText::Write(const fs::path& path, size_t bytes)
{
    std::ofstream(path, std::ios::binary) << Take(bytes);
    return path;
}

}  // namespace zdbench

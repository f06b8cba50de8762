/*
 * Copies a file into a string through its stream buffer, in binary mode throughout.
 */
#include "tests/gui/common/files.h"

#include <fstream>
#include <sstream>

namespace zdgui
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace zdgui

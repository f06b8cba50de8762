#pragma once
// Files a window check reads back whole: what the program or the check's driver wrote.
#include <string>

namespace zdgui
{
/// The bytes of the file at `path`; empty when it is missing or cannot be read.
std::string ReadAll(const std::string& path);
} // namespace zdgui

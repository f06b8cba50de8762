#pragma once
// The entry indexes of a cache file as the HDF5 tools see them: h5dump prints an index's bytes,
// which are then decoded with the cache's own reader.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "editor/database/cacherecords.h"

namespace zdtest {

/// The index of the entry group ("Cached" or "Partial"); a failed dump or decode fails the test.
inline zcCacheIndex DumpedCacheIndex(const std::filesystem::path& file, const std::string& group) {
  std::string text;
  if (FILE* p = popen(("h5dump -d /" + group + "/Index '" + file.string() + "' 2>&1").c_str(), "r")) {
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) text.append(buf.data(), n);
    pclose(p);
  }
  const size_t data = text.find("DATA {");
  std::string bytes;
  if (data != std::string::npos) {
    const std::regex byte(R"(0x([0-9a-f]{2}))");
    for (auto it = std::sregex_iterator(text.begin() + long(data), text.end(), byte); it != std::sregex_iterator(); ++it)
      bytes += char(std::stoi((*it)[1], nullptr, 16));
  }
  zcCacheIndex index;
  EXPECT_TRUE(zCacheReadIndex(bytes, UINT64_MAX, index)) << group << ": " << text.substr(0, 500);
  return index;
}

}  // namespace zdtest

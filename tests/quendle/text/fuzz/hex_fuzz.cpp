// libFuzzer target: the hexadecimal decoder accepts exactly even-length hex text and re-encodes it.
#include <cctype>
#include <cstdlib>
#include <string>

#include "quendle/text/hex.h"

// The expected verdict is worked out independently with isxdigit and compared with the decoder's
// own. The cap counts decoded bytes, hence size / 2.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> out;
  bool ok = zHexToBin(text, out, 1 << 20);
  bool allHex = true;
  for (char c : text) allHex = allHex && std::isxdigit(static_cast<unsigned char>(c));
  bool expected = size % 2 == 0 && allHex && size / 2 <= (1 << 20);
  if (ok != expected) std::abort();
  if (!ok) {
    // A rejected input must leave no partly decoded bytes behind.
    if (!out.empty()) std::abort();
    return 0;
  }
  // The encoder writes upper case, so "aB" has to be raised to "AB" before comparing.
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (out.size() * 2 != size || zBinToHexU(out) != upper) std::abort();
  return 0;
}

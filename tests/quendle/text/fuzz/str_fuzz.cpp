// libFuzzer target: the Str_* readers on arbitrary bytes never crash, never over-read, and once the
// stream has failed every reader yields empty values.
#include <cstdlib>
#include <string>

#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zcMemoryInStream in(data, size);
  while (in.IsOk()) {
    std::wstring s;
    bool ok = Str_ReadString(in, s, 1 << 16);
    if (!ok && (!s.empty() || in.IsOk())) std::abort();
    (void)Str_ReadInt32(in);
    (void)Str_ReadBool(in);
    (void)Str_ReadFloat(in);
    zcDateTime when;
    (void)Str_ReadDateTime(in, when);
  }
  if (Str_ReadInt32(in) != 0 || !Str_ReadString(in).empty() || Str_ReadByte(in) != 0) std::abort();
  return 0;
}

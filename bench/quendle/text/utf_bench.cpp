// Conversion throughput between wide text, UTF-8 and UTF-16, in bytes of UTF-8 per second.
#include <benchmark/benchmark.h>

#include "quendle/text/utf.h"

namespace {

// Dictionary-like text: mostly ASCII with accented letters, some Hebrew, CJK and emoji.
std::wstring SampleText(size_t chars) {
  const std::wstring pattern =
      L"lemma caf\u00E9 na\u00EFve \u05E9\u05DC\u05D5\u05DD \u6F22\u5B57 sense definition \U0001F600 example. ";
  std::wstring text;
  while (text.size() < chars) text += pattern;
  // Cuts the last repetition so that the length is exact, even in the middle of a word. Where
  // wchar_t has 32 bits the emoji is one element and cannot be split.
  text.resize(chars);
  return text;
}

std::wstring AsciiText(size_t chars) { return std::wstring(chars, L'a'); }

void BM_ToUTF8(benchmark::State& state, std::wstring (*make)(size_t)) {
  std::wstring text = make(size_t(state.range(0)));
  // Declared outside the loop so that its storage can be reused between iterations; the opposite
  // direction creates a new string each time.
  std::string out;
  for (auto _ : state) {
    zToUTF8(text, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(zUTF8Length(text)));
}

void BM_FromUTF8(benchmark::State& state, std::wstring (*make)(size_t)) {
  // The argument counts characters, not bytes: 1 << 20 gives 1,048,576 bytes of ASCII but more of
  // the mixed text. The throughput therefore uses the encoded size.
  std::string bytes = zToUTF8(make(size_t(state.range(0))));
  for (auto _ : state) {
    std::wstring w = zFromUTF8(bytes);
    benchmark::DoNotOptimize(w.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_ToUTF16(benchmark::State& state) {
  std::wstring text = SampleText(size_t(state.range(0)));
  for (auto _ : state) {
    std::u16string u = moWStringToUTF16(text);
    benchmark::DoNotOptimize(u.data());
  }
  // Counted in UTF-16 bytes, two per code unit, so the emoji adds 4.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(zUTF16Length(text) * 2));
}

void BM_FromUTF16(benchmark::State& state) {
  std::u16string units = moWStringToUTF16(SampleText(size_t(state.range(0))));
  for (auto _ : state) {
    std::wstring w = moUTF16ToWString(units);
    benchmark::DoNotOptimize(w.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(units.size() * 2));
}

// The function named last is passed as `make`, so one body serves both kinds of text.
BENCHMARK_CAPTURE(BM_ToUTF8, mixed, SampleText)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_ToUTF8, ascii, AsciiText)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_FromUTF8, mixed, SampleText)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_FromUTF8, ascii, AsciiText)->Arg(1 << 20);
BENCHMARK(BM_ToUTF16)->Arg(1 << 20);
BENCHMARK(BM_FromUTF16)->Arg(1 << 20);

}  // namespace

#pragma once
// Locale-independent number text of the runtime library (not part of its public surface); the
// integer parsers are zParseInt64 and zStringToInt64 in quendle/text/strings.h.
#include <cstdint>
#include <string>

namespace zd_runtime {

/// The whole text (surrounding spaces allowed) as a finite decimal number; false otherwise.
bool ParseDoubleStrict(const std::wstring& text, double& value);
/// The leading number of the text after spaces (0 when none).
double ParseDoubleLeading(const std::wstring& text);
/// Shortest text that reads back as the same double.
std::wstring DoubleToText(double value);
/// Clamps to the int range.
int ClampToInt(int64_t value);

}  // namespace zd_runtime

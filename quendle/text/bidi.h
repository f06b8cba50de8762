#pragma once
// Direction marks around texts of right-to-left fields: what is shown reads right to left
// whatever the surrounding direction. The marks are for display only and never stored. And the
// scrubbers that take such marks (and Hebrew points) out of a term before it is looked up.
#include <string>

/// U+202E, `lead`, the text, U+202C.
std::wstring zRTLOverride(const std::wstring& text, const std::wstring& lead = L"");
/// The text inside zRTLOverride's marks (with the same `lead`); any other text as it is.
std::wstring zStripRTLOverride(const std::wstring& text, const std::wstring& lead = L"");

/// Removes every isolate, embedding, override and pop control (U+2066-U+2069, U+202A-U+202E).
void zStripBidiControls(std::wstring& text);
/// zStripBidiControls, then every Hebrew point and mark: U+05B0-U+05BD, U+05BF, U+05C1, U+05C2,
/// U+05C7 and U+FB1E.
void zStripHebrewPoints(std::wstring& text);

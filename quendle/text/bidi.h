#pragma once
// Direction marks around texts of right-to-left fields: what is shown reads right to left
// whatever the surrounding direction. The marks are for display only and never stored.
#include <string>

/// U+202E, `lead`, the text, U+202C.
std::wstring zRTLOverride(const std::wstring& text, const std::wstring& lead = L"");
/// The text inside zRTLOverride's marks (with the same `lead`); any other text as it is.
std::wstring zStripRTLOverride(const std::wstring& text, const std::wstring& lead = L"");

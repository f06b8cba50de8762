#pragma once
// The update check's start-up entry, which shows the new-version page in the popup.
#include <string>

/// Starts the update check (zCheckIfNewVersionStart) and, unless user interaction is suppressed,
/// shows the page of a stored newer version in the popup. Returns the start's result; false
/// without any check when the program runs from the maker's source tree. GUI thread only.
bool zCheckIfNewVersionHelper(const std::wstring& app, const std::wstring& version, const std::wstring& endpoint);

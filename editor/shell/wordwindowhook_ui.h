#pragma once
// How the frame and the controller reach the Word integration window, which lives above them
// (editor/wordlink): the window's area registers these when the program loads it. Without them
// Tools > Word integration says it is not available (the reader never loads it). GUI thread only.
#include <string>
#include <vector>

class wxWindow;

/// The preference that opens the window at start-up; the Tools toggle stores it.
inline constexpr const wchar_t* ZD_WORD_PREFERENCE_GROUP = L"/MSWordIntegration";
inline constexpr const wchar_t* ZD_WORD_PREFERENCE_KEY = L"EnableWordIntegration";

struct zsWordWindowHooks
{
    /// Builds and shows the window for the frame; null when it cannot.
    wxWindow* (*pfnCreate)(wxWindow* frame) = nullptr;
    /// Runs a "word/<sub>" command of the controller on the window; false for one it does not
    /// know.
    bool (*pfnCommand)(wxWindow* window, const std::string& sub, const std::vector<std::wstring>& args) = nullptr;
};

void zSetWordWindowHooks(const zsWordWindowHooks& hooks);
const zsWordWindowHooks& zGetWordWindowHooks();

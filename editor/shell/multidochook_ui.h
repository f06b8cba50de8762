#pragma once
// How the frame reaches the multi-document search window, which lives above it (editor/search):
// the window's area registers these when the program loads it. Without them the frame says the
// window is not available. GUI thread only.
#include <string>
#include <vector>

class wxWindow;

struct zsMultiDocHooks
{
    /// Builds the window (hidden) with the frame as parent; null when it cannot.
    wxWindow* (*pfnCreate)(wxWindow* parent) = nullptr;
    /// Runs one of the window's named commands ("load", "add_folder_recursive", "remove",
    /// "search", "show_all", "auto_add_all_from_selected_documents",
    /// "auto_add_all_from_all_documents"); false for a name it does not know.
    bool (*pfnDoCommand)(wxWindow* window, const std::wstring& command, const std::vector<std::wstring>& args) =
        nullptr;
};

void zSetMultiDocHooks(const zsMultiDocHooks& hooks);
const zsMultiDocHooks& zGetMultiDocHooks();

#pragma once
// The desktop's file dialogs as one call each. Nobody is asked without user interaction (the
// application context's switch): the answer is then empty, as for a cancelled dialog.
#include <string>
#include <vector>

class wxWindow;

/// Asks for a file to open. `filter` is the toolkit's "Text (*.txt)|*.txt|..." list (a bare
/// pattern such as "*.txt" also works); `folder` and `name` preselect; `title` may be empty.
/// With `mustExist` only existing files can be chosen. The chosen path, or empty.
std::wstring zDlgFileOpen(const std::wstring& filter, const std::wstring& folder = {}, const std::wstring& name = {},
                          const std::wstring& title = {}, bool mustExist = true, wxWindow* parent = nullptr);

/// Asks for one or more existing files to open, arguments as zDlgFileOpen. The chosen paths, or
/// none.
std::vector<std::wstring> zDlgFilesOpen(const std::wstring& filter, const std::wstring& folder = {},
                                        const std::wstring& title = {}, wxWindow* parent = nullptr);

/// Asks for a file to write, with the desktop's question before an existing file is replaced.
/// Arguments as zDlgFileOpen. The chosen path, or empty.
std::wstring zDlgFileSave(const std::wstring& filter, const std::wstring& folder = {}, const std::wstring& name = {},
                          const std::wstring& title = {}, wxWindow* parent = nullptr);

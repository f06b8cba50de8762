/*
 * Runs the toolkit's modal file dialog for opening one file, opening several or choosing a file to
 * write. The three public functions differ only in their style flags and result form: all go
 * through Ask, which returns a list of paths, and the single-file ones take its first entry
 * through First.
 */
#include "platform/filedialogs_ui.h"

#include "quendle/runtime/appcontext.h"

#include <wx/app.h>
#include <wx/filedlg.h>

#include <vector>

namespace
{
// An empty list stands for a dialog that was not confirmed as well as for a run without user
// interaction; that switch is checked before any window is touched.
std::vector<std::wstring> Ask(const std::wstring& filter, const std::wstring& folder, const std::wstring& name,
                              const std::wstring& title, long style, wxWindow* parent)
{
    if (zApp()->GetNoUserInteraction())
        return {};
    if (!parent && wxTheApp)
        parent = wxTheApp->GetTopWindow();
    // "*.txt" becomes "*.txt|*.txt", since the toolkit expects pairs of description and pattern.
    wxString wildcard(filter);
    // A bare pattern is shown as its own description.
    if (!wildcard.empty() && !wildcard.Contains("|"))
        wildcard = wildcard + "|" + wildcard;
    wxFileDialog dialog(parent, title, folder, name,
                        wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wildcard, style);
    if (dialog.ShowModal() != wxID_OK)
        return {};
    wxArrayString chosen;
    // With wxFD_MULTIPLE the selection has to be fetched with GetPaths; GetPath serves
    // single-choice dialogs.
    if (style & wxFD_MULTIPLE)
        dialog.GetPaths(chosen);
    else
        chosen.push_back(dialog.GetPath());
    std::vector<std::wstring> paths;
    for (const wxString& path : chosen)
        if (!path.empty())
            paths.push_back(path.ToStdWstring());
    return paths;
}

std::wstring First(const std::vector<std::wstring>& paths)
{
    return paths.empty() ? std::wstring() : paths.front();
}
} // namespace

std::wstring zDlgFileOpen(const std::wstring& filter, const std::wstring& folder, const std::wstring& name,
                          const std::wstring& title, bool mustExist, wxWindow* parent)
{
    return First(Ask(filter, folder, name, title, wxFD_OPEN | (mustExist ? wxFD_FILE_MUST_EXIST : 0), parent));
}

std::vector<std::wstring> zDlgFilesOpen(const std::wstring& filter, const std::wstring& folder,
                                        const std::wstring& title, wxWindow* parent)
{
    return Ask(filter, folder, {}, title, wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE, parent);
}

std::wstring zDlgFileSave(const std::wstring& filter, const std::wstring& folder, const std::wstring& name,
                          const std::wstring& title, wxWindow* parent)
{
    return First(Ask(filter, folder, name, title, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, parent));
}

/*
 * Supplies the windows behind the XML exporters' dialog table. zInstallXMLExportWindows fills a
 * fresh table with the functions here and the shared folder chooser, then installs it in place of
 * the earlier one. Both file choosers go through SaveChooser, which answers as cancelled without
 * user interaction.
 */
#include "editor/formats/xmlexportdialogs_ui.h"

#include <wx/filefn.h>
#include <wx/msgdlg.h>

#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/formats/exporttarget_ui.h"
#include "editor/formats/xmlexportdialogs.h"
#include "platform/progressdialog_ui.h"
#include "quendle/runtime/appcontext.h"
#include "platform/filedialogs_ui.h"

namespace {

/// A save chooser without parent; the working folder is the same afterwards.
bool SaveChooser(const wxString& title, const wxString& defaultName, const wxString& filter, std::wstring& path)
{
    if (zApp()->GetNoUserInteraction())
        return false;
    // A file dialog can change the working directory of the process, which would redirect later
    // relative paths. It is put back before the result is tested, so a cancelled dialog restores
    // it too.
    const wxString cwd = wxGetCwd();
    const std::wstring chosen = zDlgFileSave(wxString(filter).ToStdWstring(), {}, wxString(defaultName).ToStdWstring(),
                                             wxString(title).ToStdWstring());
    wxSetWorkingDirectory(cwd);
    if (chosen.empty())
        return false;
    path = chosen;
    return true;
}

bool ChooseSectionFile(const std::wstring& title, const std::wstring& defaultName, std::wstring& path)
{
    // A filter is a list of description and pattern pairs separated by bars; here there are three
    // pairs, with XML first.
    const std::wstring filter = zTranslate("FILETYPE_XML") + L" (*.xml)|*.xml|" + zTranslate("FILETYPE_TEXT") +
                                L" (*.txt)|*.txt|" + zTranslate("FILETYPE_ALL") + L" (*.*)|*.*";
    return SaveChooser(title, defaultName, filter, path);
}

bool ChooseOneFile(std::wstring& path)
{
    return SaveChooser(wxString(), wxString(), "*.xml|*.xml", path);
}

void Inform(const std::wstring& caption, const std::wstring& text)
{
    zMessageBox(text, caption.empty() ? zTranslate("MESSAGETITLE_INFO") : caption, wxOK | wxICON_INFORMATION);
}

zcProgress* NewProgress()
{
    if (zApp()->GetNoUserInteraction())
        return nullptr;
    // Ownership passes to the caller: zXMLExportProgress puts the pointer into a unique_ptr.
    return new zcProgressDialog(nullptr, L"", L"", 0);
}

}  // namespace

void zInstallXMLExportWindows()
{
    zsXMLExportDialogs dialogs;
    dialogs.pChooseSectionFile = &ChooseSectionFile;
    dialogs.pChooseOneFile = &ChooseOneFile;
    dialogs.pChooseFolder = &zChooseExportFolder;
    dialogs.pInform = &Inform;
    dialogs.pNewProgress = &NewProgress;
    zSetXMLExportDialogs(dialogs);
}

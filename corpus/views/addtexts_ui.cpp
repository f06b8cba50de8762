// The texts list's commands that add and remove texts and set their language and encoding.
#include <wx/busyinfo.h>
#include <wx/choice.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/progdlg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "Shared/controls/gridselection_ui.h"
#include "Shared/corpus/checkboxgrid_ui.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/text.h"
#include "Shared/dialogs/selectdir_ui.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "Shared/text/clipboard.h"
#include "Shared/text/textdetect.h"
#include "corpus/base/dateadded.h"
#include "corpus/base/corpushost.h"
#include "corpus/views/addtexts.h"
#include "corpus/views/corpusconfigure_ui.h"
#include "corpus/views/selectfileinfo_ui.h"
#include "platform/filedialogs_ui.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/log.h"
#include "quendle/intl/languagedb.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/work.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace {

// Asked before prompts that would wait for an answer. Without an application object it gives
// false, so prompts appear.
bool Unattended()
{
    return zApp() && zApp()->GetNoUserInteraction();
}

// An empty result covers an unattended run, a cancelled prompt and an empty entry alike; callers
// treat all three as no password given.
std::wstring AskPassword(wxWindow* parent)
{
    if (Unattended())
        return L"";
    return wxGetPasswordFromUser(zTranslate("CORPUS_ENCRYPT_PASSWORD"), zTranslate("CORPUS_ENCRYPT_PASSWORD_CAPTION"),
                                 wxEmptyString, parent, wxDefaultCoord, wxDefaultCoord, true)
        .ToStdWstring();
}

// Only labels marked as catalogue keys are translated; names such as PDF pass through as they are.
std::wstring Label(const zsCorpusFileType& type)
{
    return type.bCatalogueKey ? zTranslate(zToUTF8(type.sLabel)) : type.sLabel;
}

// A link to a folder counts as a folder, because is_directory follows links. A path that cannot be
// checked gives false instead of throwing.
bool IsFolder(const std::wstring& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(std::filesystem::path(path), ec);
}

// Hands dropped files and folders to the panel.
class CConfigureDropTarget : public wxFileDropTarget
{
public:
    explicit CConfigureDropTarget(std::function<void(const std::vector<std::wstring>&)> add) : m_Add(std::move(add)) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override
    {
        std::vector<std::wstring> paths;
        for (const wxString& n : names)
            paths.push_back(n.ToStdWstring());
        // Passed on in one call, so the receiver can treat the drop as a whole and ask its
        // questions once.
        m_Add(paths);
        return true;
    }

private:
    std::function<void(const std::vector<std::wstring>&)> m_Add;
};

} // namespace

// The window owns the drop target from here on, so whatever add captures has to stay valid for as
// long as the window keeps it.
void zInstallConfigureDropTarget(wxWindow* window, std::function<void(const std::vector<std::wstring>&)> add)
{
    window->SetDropTarget(new CConfigureDropTarget(std::move(add)));
}

// Adds one chosen file: picks it, checks the password of an encrypted one, detects encoding and
// language, and only then adds it under the corpus lock.
void CCorpusConfigure::DoAdd()
{
    std::wstring filter;
    // Shown entry and patterns alternate, separated by "|": the PDF type contributes "PDF
    // (*.pdf)|*.pdf".
    for (const auto& type : zAddFileFileTypes())
        filter += (filter.empty() ? L"" : L"|") + zFileTypeEntry(Label(type), type) + L"|" + type.sPatterns;
    const std::wstring path = zDlgFileOpen(filter, L"", L"", L"", true, this);
    if (path.empty())
        return;
    m_pCorpus->ClearSearches();
    std::wstring password;
    if (path.find(L".zecrypt") != std::wstring::npos) {
        password = AskPassword(this);
        if (password.empty())
            return;
        // Checked before anything is added, so a wrong password leaves the corpus as it was.
        if (!zEncryptedTextPasswordFits(path, password)) {
            zMessageBox(L"Invalid Password", zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
            return;
        }
    }
    // The encoding comes first because the language detection takes it as input. Both finish
    // before the lock is taken, so the corpus is not held while the file is examined.
    const std::wstring encoding = zDetectTextFileEncoding(path);
    const std::wstring language = zDetectTextFileLanguage(path, encoding);
    zcCorpusLocker lock(*m_pCorpus);
    CText* text = m_pCorpus->AddText(path, wxFileName(path).GetFullName().ToStdWstring(), L"",
                                     zIsRightToLeftLanguage(language), language, encoding);
    if (text && !password.empty())
        text->SetPassword(password);
}

// Imports a folder in two passes: AddTexts runs once per pattern and collects the new texts in
// added, then encoding, language and direction are detected for those still in the corpus. The
// statistics queue is paused across both passes.
void CCorpusConfigure::DoAddMulti()
{
    moLog("DoAddMulti");
    const auto& types = zFolderImportFileTypes();
    std::vector<std::wstring> entries;
    for (const auto& type : types)
        entries.push_back(zFileTypeEntry(Label(type), type));
    zcOptions* options = zGetOptions();
    std::wstring start = options->GetString(L"/CorpusConfigure", L"LastFolderAddMulti", L"");
    // Covers a remembered folder that is gone as well as the first run, when the option is empty.
    if (!IsFolder(start))
        start = GetDefaultAppDocumentsFolder();
    CDlgSelectDirectory chooser(this, entries, start);
    if (chooser.ShowModal() != wxID_OK)
        return;
    // The patterns of the chosen entry itself: a translated label may hold brackets of its own.
    const int chosen = chooser.m_pFileTypeChoice ? chooser.m_pFileTypeChoice->GetSelection() : -1;
    // The entries were built in the order of types, so the selection is an index into it. A
    // missing choice control and an empty selection both arrive as a negative number.
    if (chosen < 0 || size_t(chosen) >= types.size())
        return;
    wxBusyCursor busy;
    const std::wstring folder = chooser.GetPath().ToStdWstring();
    options->SetString(L"/CorpusConfigure", L"LastFolderAddMulti", folder);
    m_pCorpus->ClearSearches();
    // Paired with Resume on the last line. The early returns all lie above this point; one added
    // below it would leave the queue paused.
    m_pStatsQueue->Pause();
    moLog(L"AddMulti: %ls,%ls", folder.c_str(), types[size_t(chosen)].sPatterns.c_str());
    const auto started = wxGetLocalTimeMillis();
    // Lets the corpus ask for a password, and report a wrong one, in the middle of the import.
    // Both callbacks hold this and are taken back after the first pass.
    m_pCorpus->SetAddTextsCallbacks([this] { return AskPassword(this); },
                                    [this] {
                                        zMessageBox(L"The password you provided was not correct for one or more "
                                                    L"texts, these texts will not be added",
                                                    zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
                                    });
    std::vector<CText*> added;
    std::wstring password;
    {
        // Cancel stops the import before the next file; what was added stays.
        const int flags = wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_CAN_ABORT;
        zcProgressDialog adding(this, zTranslate("GENERIC_PLEASEWAIT"), std::wstring(77, L' '), flags);
        adding.Init(L"", L"", 100, flags);
        // Serves as progress display as well as cancel test. The bar stays at 50 of 100 while the
        // name of the latest text changes.
        m_pCorpus->SetAddTextsCancelCheck([&] {
            // A text removed while the dialog handled events is no longer ours to read.
            if (!added.empty() && adding.ShouldUpdate() && m_pCorpus->GetTextIndex(added.back()) >= 0)
                adding.Update(50, added.back()->GetFilename());
            return adding.WasCancelled();
        });
        // "*.html;*.htm" leads to two AddTexts calls that share the added list and the password
        // variable. After a cancel the remaining patterns are skipped.
        for (const std::wstring& pattern : zSplitFilePatterns(types[size_t(chosen)].sPatterns))
            if (!adding.WasCancelled())
                m_pCorpus->AddTexts(&added, folder, pattern, chooser.IsRecursive(), password, true);
        // The check refers to the dialog by reference, so it has to be gone before this block ends
        // and destroys the dialog.
        m_pCorpus->SetAddTextsCancelCheck(nullptr);
        if (adding.WasCancelled())
            moLogVisibleWarning("Adding cancelled: %d text(s) were added.", int(added.size()));
    }
    m_pCorpus->SetAddTextsCallbacks(nullptr, nullptr);
    {
        zcProgressDialog progress(this, zTranslate("GENERIC_PLEASEWAIT"), L"", wxPD_APP_MODAL | wxPD_AUTO_HIDE);
        // The range is at least 1, even when the first pass added nothing.
        progress.Init(L"", L"", int(std::max<size_t>(added.size(), 1)), wxPD_APP_MODAL | wxPD_AUTO_HIDE);
        std::vector<zHANDLE> handles;
        {
            // A pointer in added may belong to a text removed in the meantime, so HasText is asked
            // before the text is read, both under one lock. The detection then works on handles,
            // not pointers.
            zcCorpusLocker lock(*m_pCorpus);
            for (const CText* text : added)
                if (m_pCorpus->HasText(text))
                    handles.push_back(text->GetHandle());
        }
        m_pCorpus->DetectTextsEncodingLanguageAndDirection(handles, [&](size_t done, const CText& last) {
            if (progress.ShouldUpdate())
                progress.Update(int(done), last.GetFilename());
        });
    }
    moLog("AddMulti: [Took %d ms] DONE [%d texts in corpus]", int((wxGetLocalTimeMillis() - started).GetValue()),
          int(m_pCorpus->GetNumTexts()));
    m_pStatsQueue->Resume();
}

void CCorpusConfigure::DoRemoveAll()
{
    if (m_pCorpus->GetNumTexts() == 0)
        return;
    // An unattended run skips the question and goes on to remove everything; otherwise No is the
    // default button.
    if (!Unattended() &&
        zMessageBox("Are you sure?", "Confirm", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
        return;
    m_pCorpus->ClearSearches();
    // The count is read afresh on each pass and index 0 exists as long as it is above zero, so no
    // index goes stale as texts disappear.
    while (m_pCorpus->GetNumTexts() > 0)
        m_pCorpus->RemoveTextByIndex(0);
    // Called once after the loop, not once per text.
    EndRemovalBatch();
    // Handles pending events while user input to the windows is blocked.
    wxSafeYield();
}

// Gives the selected rows in ascending order. An empty result means no grid or no selection;
// outside unattended runs the user has then been told, so callers just return.
std::vector<int> CCorpusConfigure::SelectedRowsOrTell()
{
    std::vector<int> rows;
    if (m_pGrid)
        for (const size_t r : zGetSelectedGridRows(m_pGrid))
            rows.push_back(int(r));
    std::sort(rows.begin(), rows.end());
    if (rows.empty() && !Unattended())
        zMessageBox("No files selected", zTranslate("MESSAGE_NOTHING_TO_DO"), wxOK | wxICON_INFORMATION, this);
    return rows;
}

// withEncoding decides both what the dialog offers and whether an encoding is applied.
// RefreshStats runs for each text touched, changed or not, while zApplyLanguageChoice still holds
// the corpus lock.
void CCorpusConfigure::DoSelectInfo(bool withEncoding)
{
    const std::vector<int> rows = SelectedRowsOrTell();
    if (rows.empty())
        return;
    CSelectFileInfo dialog(this, withEncoding);
    if (dialog.ShowModal() != wxID_OK)
        return;
    zApplyLanguageChoice(*m_pCorpus, rows, dialog.GetLanguage(), dialog.GetEncoding(), withEncoding,
                         [this](int row) { RefreshStats(row); });
}

void CCorpusConfigure::DoAutoDetectInfo()
{
    const std::vector<int> rows = SelectedRowsOrTell();
    if (rows.empty())
        return;
    zcProgressDialog progress(this, zTranslate("GENERIC_PLEASEWAIT"), L"",
                              wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_CAN_ABORT);
    progress.Init(L"", L"", int(rows.size()), wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_CAN_ABORT);
    int count = 0;
    for (const int row : rows) {
        const CText* text = m_pCorpus->GetText(size_t(row));
        if (!text)
            continue;
        // Copied before the detection, so the progress line does not depend on the text pointer
        // afterwards.
        const std::wstring name = text->GetFilename();
        m_pCorpus->DetectTextEncodingLanguageAndDirection(row);
        RefreshStats(row);
        // Update gives false once Cancel is pressed; rows already handled keep their detected
        // values. Rows without a text are not counted.
        if (!progress.Update(++count, name))
            break;
    }
}

// Takes a drop through stages: folders are expanded into files, a very large drop is confirmed,
// one password is asked for all encrypted files, and the files are then added one by one through
// the corpus host.
void CCorpusConfigure::AddFiles(const std::vector<std::wstring>& paths)
{
    moLog("CCorpusConfigure::AddFiles");
    std::vector<std::wstring> files;
    {
        wxBusyCursor busy;
        for (const std::wstring& path : paths) {
            // A path that is neither a folder nor an existing file is passed over without a
            // message.
            if (IsFolder(path))
                zBuildFileList(path, files);
            else if (wxFileName::FileExists(path))
                files.push_back(path);
        }
    }
    zcCorpusHost* host = zGetCorpusHost();
    if (files.empty() || !host)
        return;
    constexpr size_t kAskAbove = 10000;
    // Exactly 10000 files raise no question, 10001 do. An unattended run logs the number and
    // carries on.
    if (files.size() > kAskAbove) {
        if (Unattended())
            moLog("AddFiles: %d files", int(files.size()));
        else if (zMessageBox(wxString::Format("Add %d files to the corpus?", int(files.size())), "Confirm",
                             wxYES_NO | wxICON_QUESTION, this) != wxYES)
            return;
    }
    // Encrypted texts need their password: asked once for the drop; without one they are skipped.
    const auto encrypted = [](const std::wstring& path) { return path.find(L".zecrypt") != std::wstring::npos; };
    const size_t numEncrypted = size_t(std::count_if(files.begin(), files.end(), encrypted));
    const std::wstring password = numEncrypted > 0 ? AskPassword(this) : L"";
    if (numEncrypted > 0 && password.empty()) {
        // Removed before the progress range is set, so the total counts only files that will be
        // tried.
        files.erase(std::remove_if(files.begin(), files.end(), encrypted), files.end());
        zMessageBox(wxString::Format("%d encrypted text(s) were not added: no password was given.", int(numEncrypted)),
                    wxString(), wxOK | wxICON_INFORMATION, this);
    }
    size_t wrongPassword = 0;
    zcProgressDialog progress(this, L"Adding file(s)", L"Adding file(s)",
                              wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_CAN_ABORT);
    progress.Init(L"", L"", int(files.size()), wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_CAN_ABORT);
    for (size_t i = 0; i < files.size(); ++i) {
        // The password is tested before the file is added, so a wrong one leaves no text behind.
        // Files it does not open are counted and reported together after the loop, and the rest of
        // the drop goes on.
        if (encrypted(files[i]) && !zEncryptedTextPasswordFits(files[i], password))
            ++wrongPassword;
        else if (CText* text = host->AddAFile(files[i], L""); text && encrypted(files[i]))
            text->SetPassword(password);
        // Shown a few times a second: a repaint per file would cost more than adding it.
        if (progress.ShouldUpdate() &&
            !progress.Update(int(i), std::to_wstring(i + 1) + L"/" + std::to_wstring(files.size())))
            break;
    }
    if (wrongPassword > 0)
        zMessageBox(wxString::Format("%d encrypted text(s) were not added: the password does not open them.",
                                     int(wrongPassword)),
                    zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
}

// Saves the clipboard text as a UTF-8 file and then adds that file to the corpus. Path, name and
// text can be edited first; cancelling the dialog leaves disk and corpus unchanged.
void CCorpusConfigure::DoAddTextFromClipboard()
{
    const std::wstring clip = zCopyTextFromClipboard();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, while zProposePasteFile takes the calendar year
    // and a month from 1 to 12.
    const zsPasteFile proposed = zProposePasteFile(GetDefaultAppDocumentsFolder(), local.tm_year + 1900,
                                                   local.tm_mon + 1, local.tm_mday);
    const std::wstring title = wxStripMenuCodes(zTranslate("CORPUS_ADD_TEXT_FROM_CLIPBOARD"), wxStrip_All).ToStdWstring();
    // The results are read back by position: 0 is the path, 1 the name, 2 the text.
    std::vector<zsTextInputField> fields = {
        zsTextInputField(L"Output filename", proposed.sPath),
        zsTextInputField(L"Name", proposed.sName),
        zsTextInputField(L"Text", clip, false, true, false, 200),
    };
    std::wstring path;
    for (;;) {
        if (!zGetTextInputValuesFromUser(nullptr, fields, title.c_str(), title.c_str()))
            return;
        path = fields[0].m_strResult;
        // A path typed over an existing file asks first; No brings the dialog back as it was.
        if (!wxFileName::Exists(path) || Unattended())
            break;
        if (zMessageBox(wxString::Format("%s already exists. Replace it?", wxString(path)), "Confirm",
                        wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) == wxYES)
            break;
        // Without this copy the next round would start from the proposed values and lose what was
        // typed.
        for (auto& f : fields)
            f.m_strValue = f.m_strResult;
    }
    // Tested from left to right, so an empty path or the path of a folder does not reach the
    // write.
    if (path.empty() || wxFileName::DirExists(path) || !zWriteFileAtomic(path, zToUTF8(fields[2].m_strResult))) {
        const int error = errno;
        moLogVisibleWarning(L"Could not create file %ls: %hs", path.c_str(), error ? std::strerror(error) : "");
        return;
    }
    const std::wstring encoding = zDetectTextFileEncoding(path);
    const std::wstring language = zDetectTextFileLanguage(path, encoding);
    zcCorpusLocker lock(*m_pCorpus);
    // The time was taken before the dialog opened, so the date added agrees with the date in the
    // proposed name even if the dialog stays open past midnight.
    if (!m_pCorpus->AddText(path, fields[1].m_strResult, L"", zIsRightToLeftLanguage(language), language, encoding,
                            L"", zCorpusDateAdded(local)))
        moLogVisibleWarning("Error adding text");
}

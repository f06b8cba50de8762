/*
 * Supplies the functions behind a set of tool menu rows and registers them as plug-ins. A row's
 * function takes no arguments, so each one looks up what it needs when it runs: the top window,
 * the Lua state or the current corpus. The largest part is the random sentence selector, which
 * settles the count, the source files and the output path in turn before it starts the run. During
 * the run a callback feeds the progress dialog, and afterwards the returned result record decides
 * what the user is told and whether the output file is opened.
 */
#include "corpus/shell/corpustools_ui.h"

#include <wx/app.h>
#include <wx/progdlg.h>

#include <chrono>
#include <cstdlib>

#include "Shared/corpus/corpus.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/extensions/extensions_ui.h"
#include "Shared/folders/appfolders.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/plugins/plugins.h"
#include "corpus/base/corpushost.h"
#include "corpus/shell/randomsentences.h"
#include "corpus/webmedia/batchtools_ui.h"
#include "platform/filedialogs_ui.h"
#include "platform/progressdialog_ui.h"
#include "platform/shellopen.h"
#include "quendle/base/log.h"
#include "quendle/lua/luastate.h"
#include "quendle/text/strings.h"

namespace {

// Looked up at each call and not stored, so a handler gets the window that is on top at that
// moment. The result can be null, for instance when there is no application object.
wxWindow* TopWindow()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// `text` carries the error after a failure and the script's own message after a success, so the
// return code has to be tested before the text is used.
void Tools_Lua()
{
    moLog("Tools_Lua");
    const std::wstring path =
        zDlgFileOpen(L"Lua Scripts (*.lua)|*.lua|Text files (*.txt)|*.txt|All files (*.*)|*.*", L"", L"", L"", true);
    if (path.empty())
        return;
    if (!g_pLua) {  // start-up could not start it (logged there)
        zMessageBox("The Lua script could not be run: the script engine did not start.",
                    zTranslate("MESSAGETITLE_WARNING"), wxOK | wxCENTRE | wxICON_WARNING, TopWindow());
        return;
    }
    // The brace opened here is closed by the LogStr call right after the run, so whatever the
    // script logs stands between the two. A return added in between would leave the block open in
    // the log.
    moLogN(L"LuaExec:%ls{", path.c_str());
    // The program's run sequence (its edit gate, what the script left open ended); the failure
    // is shown here, with the script's message on success.
    zsScriptRun run;
    run.sName = path;
    run.bReport = false;
    std::wstring text;
    const int rc = zRunScriptFile(run, path, text);
    zcLog::LogStr("}");
    if (rc != zLUA_OK) {
        // A failed script is said, with the error's line, never passed over as if it had run.
        moLog(L"Lua error: %ls", text.c_str());
        zMessageBox(L"The Lua script failed:\n\n" + (text.empty() ? std::wstring(L"(no error text)") : text),
                    zTranslate("MESSAGETITLE_WARNING"), wxOK | wxCENTRE | wxICON_WARNING, nullptr);
        return;
    }
    // A script that succeeds without a message ends silently.
    if (!text.empty())
        zMessageBox(text, zTranslate("MESSAGETITLE_INFO"), wxOK | wxCENTRE | wxICON_INFORMATION, nullptr);
}

void OpenDocumentsFolder()
{
    if (!zOpenDocumentsFolder())
        zMessageBox("The documents folder does not exist or could not be opened.", wxString(),
                    wxOK | wxICON_WARNING, TopWindow());
}

void OpenLogFolder()
{
    if (!zOpenLogFolder())
        zMessageBox("The log folder does not exist or could not be opened.", wxString(), wxOK | wxICON_WARNING,
                    TopWindow());
}

void ShowExtensions()
{
    Tools_ShowExtensions(nullptr, TopWindow());
}

void zToolRandomSentenceSelector()
{
    moLog("zToolRandomSentenceSelector");
    // Without a host or a current corpus the row does nothing and shows no message; an existing
    // corpus without texts is reported by the selector itself.
    if (zcCorpusHost* host = zGetCorpusHost())
        if (CCorpus* corpus = host->GetCurrentCorpus())
            zRandomSentenceSelector(corpus);
}

} // namespace

void zRegisterToolPlugins()
{
    moLog("zRegisterToolPlugins");
    zRegisterToolPlugin(Tools_Lua, zTranslate("MENU_LUA"), L"-");
    zRegisterToolPlugin(OpenDocumentsFolder, L"Open document folder", L"");
    zRegisterToolPlugin(OpenLogFolder, L"Open application log folder", L"");
    zRegisterToolPlugin(zToolRandomSentenceSelector, L"Select random sentences", L"");
    zRegisterToolPlugin(ShowExtensions, L"Show installed extensions", L"");
    zRegisterBatchTools();
}

void zUnregisterToolPlugins()
{
    moLog("zUnregisterToolPlugins");
    zUnregisterToolPluginsGeneric();
}

void zRandomSentenceSelector(CCorpus* corpus)
{
    if (!corpus)
        return;
    wxWindow* parent = TopWindow();
    const wxString warning = zTranslate("MESSAGETITLE_WARNING");
    // Asks only whether the corpus has texts at all. Whether one of them can be used is settled
    // further down by sources.aFiles: a corpus of three encrypted texts passes here, has all three
    // named as skipped, and stops there.
    if (corpus->GetNumTexts() == 0) {
        zMessageBox("No texts - nothing to do. Please add some texts to your corpus first in order to use this tool",
                    warning, wxOK | wxICON_WARNING, parent);
        return;
    }
    std::vector<zsTextInputField> fields = {
        zsTextInputField(L"How many sentences would you like to select?", L"1000")};
    if (!zGetTextInputValuesFromUser(parent, fields, L"Random sentence selector", L"Random sentence selector"))
        return;
    // The answer is typed text, so the parsed count decides: zero ends the tool, while a capped
    // count goes on with the reduced number once the user has been told.
    const zsSentenceCount count = zRandomSentenceCount(fields[0].m_strResult);
    if (count.nCount == 0) {
        zMessageBox("Nothing to do", warning, wxOK | wxICON_WARNING, parent);
        return;
    }
    if (count.bCapped)
        zMessageBox("Sorry, this tool currently supports a maximum of 10000000 - capping", warning,
                    wxOK | wxICON_WARNING, parent);

    const zsSentenceSources sources = zListSentenceSources(*corpus);
    if (!sources.aSkippedEncrypted.empty()) {
        std::wstring names;
        for (const std::wstring& n : sources.aSkippedEncrypted)
            names += L"\n" + n;
        zMessageBox(L"Skipping file (Sorry, this version of this tool does not yet handle encrypted files.)" + names,
                    warning, wxOK | wxICON_WARNING, parent);
    }
    if (sources.aFiles.empty()) {
        zMessageBox("No texts - nothing to do. If you are using formats that require conversion, waiting a little "
                    "while and trying again may help.",
                    warning, wxOK | wxICON_WARNING, parent);
        return;
    }
    // Asked for only when the count and the sources are known to be usable, so nobody picks a file
    // name for a run that cannot start.
    const std::wstring out = zDlgFileSave(zTranslate("FILETYPE_TEXT") + L" (*.txt)|*.txt", L"", L"",
                                          L"", parent);
    if (out.empty())
        return;
    moLog("%d files, %s bytes", static_cast<int>(sources.aFiles.size()), zCommafyIntC(sources.nTotal).c_str());
    for (size_t i = 0; i < sources.aFiles.size(); ++i)
        moLog(L"Using file:[%d][%d][%ls]", static_cast<int>(i + 1), sources.aFiles[i].nEncoding,
              sources.aFiles[i].sPath.c_str());

    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // rand starts with the same sequence in every process unless it is seeded, so the clock in
    // milliseconds is used. This must come before the run below, which draws its numbers from
    // rand.
    srand(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
    const int flags = wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_SMOOTH |
                      wxPD_REMAINING_TIME;
    zcProgressDialog progress(parent, L"Finding sentences", L"", flags);
    // The common tail of the progress texts: a count of 1000 gives "/1000]", so they read
    // "[0/1000]" at first and "[37/1000] (...)" later.
    const std::wstring counted = L"/" + std::to_wstring(count.nCount) + L"]";
    // The blanks make this first text the widest. Later ones add at most 66 characters after the
    // counter: 60 of the sentence, three dots, two brackets and a space.
    progress.Init(L"Finding sentences", L"[0" + counted + std::wstring(114, L' '), count.nCount, flags);
    // The dialog is updated when a sentence was added and otherwise at most every 50 ms, so a
    // long run stays cancellable without drawing for every attempt.
    size_t shown = 0;
    auto lastUpdate = std::chrono::steady_clock::now();
    // The run receives its random source and its progress report as functions. The second one
    // captures locals by reference, so it must not be called after this function has returned.
    const zsSentenceRunResult r = zRunRandomSentences(
        sources, count.nCount, out, [] { return rand(); },
        [&](size_t chosen, const std::wstring& last) {
            const auto t = std::chrono::steady_clock::now();
            // A dropped update still answers true, so that the run goes on. With 12 shown, another
            // 12 after 30 ms is dropped and one after 60 ms is drawn, while a 13 is drawn at once.
            // The time limit does not apply while the number chosen is 0.
            if (chosen == shown && chosen != 0 && t - lastUpdate < std::chrono::milliseconds(50))
                return true;
            shown = chosen;
            lastUpdate = t;
            std::wstring text = L"[" + std::to_wstring(chosen) + counted;
            // Cut short, so that the message never outgrows the dialog's first width and the
            // Cancel button stays where it is.
            if (!last.empty())
                text += L" (" + (last.size() > 60 ? last.substr(0, 60) + L"..." : last) + L")";
            // The dialog's answer goes back to the run, which is how a press on Cancel gets there.
            return progress.Update(static_cast<int>(chosen), text);
        });
    // Comes before the message boxes below, because the progress dialog was created
    // application-modal.
    progress.Done();

    wxString summary;
    // NoOutput returns here, before the call that opens the file. The other three ends go on to
    // the summary and then open the output, even when it holds only part of the sentences.
    switch (r.eEnd) {
    case zeSentenceRunEnd::NoOutput:
        zMessageBox("Sorry, there was an error saving the output file.", warning, wxOK | wxICON_WARNING, parent);
        return;
    case zeSentenceRunEnd::WriteFailed:
        summary = wxString::Format("Writing the output file failed after %d sentences; those are kept in\n%s",
                                   static_cast<int>(r.nChosen), wxString(out));
        break;
    case zeSentenceRunEnd::Cancelled:
        summary = wxString::Format("Cancelled: %d of %d sentences were written to\n%s", static_cast<int>(r.nChosen),
                                   count.nCount, wxString(out));
        break;
    case zeSentenceRunEnd::Done:
        // Done does not promise the full count: 640 found of 1000 gives the longer text with the
        // number of attempts, 1000 of 1000 the short one.
        summary = static_cast<int>(r.nChosen) < count.nCount
                      ? wxString::Format("Only %d distinct sentences of %d were found in %llu attempts; they were "
                                         "written to\n%s",
                                         static_cast<int>(r.nChosen), count.nCount,
                                         static_cast<unsigned long long>(r.nAttempts), wxString(out))
                      : wxString::Format("%d sentences were written to\n%s", static_cast<int>(r.nChosen),
                                         wxString(out));
        break;
    }
    // Added to whichever summary was chosen, so unreadable files are also mentioned after a
    // cancelled run.
    if (r.nFilesFailed > 0)
        summary += wxString::Format("\n\n%d files could not be read.", static_cast<int>(r.nFilesFailed));
    moLog(L"RandomSentences: %ls", summary.ToStdWstring().c_str());
    zMessageBox(summary, zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, parent);
    zShellExecuteW(out);
}

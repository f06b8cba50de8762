/*
 * Runs the menu commands that replace by rule file, re-parse text nodes, decode hex references and
 * tag shared headwords, leaving the work on the entries to textrepair.h. The changing tools go in
 * one order: edit permission, then the user's rule file or confirmation, then the load of the
 * whole document, then the run and its report. A stop at an earlier step therefore returns before
 * the run begins. The single-entry replace needs a selected entry and skips the load. Tagging
 * takes a shorter path of its own, since it marks entries in two section windows and asks for no
 * edit permission.
 */
#include "editor/tools/textrepair_ui.h"

#include <wx/app.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/tools/fieldtools.h"
#include "editor/tools/textrepair.h"
#include "platform/filedialogs_ui.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"

namespace
{
// Gives null when no application object exists yet; wxWidgets accepts a null parent for its
// dialogs.
wxWindow* Parent()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// Logs before it looks at the interaction setting, so an unattended run still leaves its messages
// in the log. The title follows the icon: wxICON_WARNING gives the warning title, any other value
// the information title.
void Tell(const std::wstring& text, long icon = wxICON_INFORMATION)
{
    // The text is passed as an argument and not as the format, so a percent sign in it, say from a
    // rule's pattern, is not read as a conversion.
    moLog(L"%ls", text.c_str());
    if (!zApp()->GetNoUserInteraction())
        zMessageBox(text, zTranslate(icon == wxICON_WARNING ? "MESSAGETITLE_WARNING" : "MESSAGETITLE_INFO"),
                    wxOK | icon, Parent());
}

// The dangerous-operation question; an unattended run goes on.
bool Confirmed(const std::wstring& text)
{
    if (zApp()->GetNoUserInteraction())
        return true;
    // Any answer but Yes counts as a refusal, and No is the default button, so a stray Enter
    // changes nothing.
    return zMessageBox(text, zTranslate("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, Parent()) ==
           wxYES;
}

// The checks every changing tool makes first: a document whose entries the user may edit.
zcDocument* EditableDocument(const wchar_t* tool)
{
    // Null means stop, and the caller returns without a word: a refused permission has been told
    // here, and a missing document ends the tool silently.
    zcDocument* doc = zApp()->GetCurrentDoc();
    if (!doc)
        return nullptr;
    if (!zUserCanEditEntries(doc)) {
        Tell(std::wstring(tool) + L": you may not edit the entries of this document; nothing was changed.");
        return nullptr;
    }
    return doc;
}

// Loads every entry first (a database document keeps most of them unloaded).
bool LoadedWhole(const wchar_t* tool)
{
    // A result below 1 must end the tool, because its report would otherwise speak for a document
    // that is only partly in memory.
    if (zRequestLoadAll(nullptr, false, nullptr, nullptr) >= 1)
        return true;
    Tell(std::wstring(tool) + L": the whole document could not be loaded; nothing was changed.", wxICON_WARNING);
    return false;
}

// Serves both menu rows: with `entryOnly` the work list is the selected entry, otherwise the whole
// document's.
void RunRegexReplace(bool entryOnly)
{
    moLog("Tools_XMLRegexReplace");
    const wchar_t* const tool = L"XML bulk regex replace";
    zcDocument* doc = zApp()->GetCurrentDoc();
    if (!doc)
        return;
    zcEntry* selected = nullptr;
    // The selection is checked before the file dialog opens, so the user is not asked for a rule
    // file that could not be used.
    if (entryOnly) {
        CFrameWindow* frame = zGetFrame();
        CSectionWindow* window = frame ? frame->GetSelectedSectionWindow() : nullptr;
        selected = window ? window->GetSelectedEntry() : nullptr;
        if (!selected) {
            Tell(L"XML bulk regex replace (entry): no entry is selected; select the entry to change first.");
            return;
        }
    }
    if (!EditableDocument(tool))
        return;
    const std::wstring path = zDlgFileOpen(L"Text files (*.txt)|*.txt|All files (*.*)|*.*");
    if (path.empty())
        return;
    // One invalid pattern rejects the whole file, so a run never starts with part of its rules.
    std::vector<zsRegexRule> rules;
    std::wstring error;
    if (!zReadRegexRuleFile(path, rules, &error)) {
        Tell(std::wstring(tool) + L": " + error + L" Nothing was changed.", wxICON_WARNING);
        return;
    }
    std::vector<zcEntry*> entries;
    if (entryOnly) {
        entries.push_back(selected);
    } else {
        if (!LoadedWhole(tool))
            return;
        // Built after the load, so that the list can take in entries the load has just brought
        // into memory.
        entries = zFieldToolWorkList(doc, nullptr, false);
        if (entries.empty())
            return;
    }
    zsTextRepairRun run;
    zcCheckoutRefusals refusals;  // named in the report, not a box per held entry
    {
        // The block ends the busy cursor and closes the progress window before the report opens
        // its own box.
        wxBusyCursor busy;
        zcProgressDialog progress(Parent(), L"Replace", L"", wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE);
        // A single entry gets no progress: Cancel is looked at between entries, so there would be
        // nothing for it to stop.
        run = zXMLRegexReplaceOverEntries(doc, entries, rules, entryOnly ? nullptr : &progress);
        progress.Done();
    }
    // The refusals serve twice: their number goes into the report as `named`, and AppendTo then
    // adds them to the finished text.
    Tell(refusals.AppendTo(zTextRepairReport(tool, run, refusals.Get().size())));
}
} // namespace

void Tools_XMLRegexReplaceAll() { RunRegexReplace(false); }
void Tools_XMLRegexReplaceEntry() { RunRegexReplace(true); }

// A text node holding "a <i>b</i>" becomes text and an element, while "a < b" fails the strict
// parse, stays text and is listed in the report.
void Tool_ReparseTextNodes()
{
    moLog("Tool_ReparseTextNodes");
    const wchar_t* const tool = L"Force re-parse of all 'text' nodes";
    zcDocument* doc = EditableDocument(tool);
    if (!doc)
        return;
    if (!Confirmed(zTranslate("GENERIC_CONFIRM_DANGEROUS") +
                   L"\r\n\r\nThis will force all 'text' type nodes in the entire document that hold tags to be "
                   L"re-parsed (so that any unparsed inline tags should become proper document tree). Text that is "
                   L"not well-formed XML is kept as it is. Make sure you have a backup first, and only use this if you "
                   L"know what you are doing. This is for advanced users only."))
        return;
    // Loading waits for the confirmation, so a declined question does not cost a full load.
    if (!LoadedWhole(tool))
        return;
    zsTextRepairRun run;
    zcCheckoutRefusals refusals;  // named in the report, not a box per held entry
    {
        wxBusyCursor busy;
        zcProgressDialog progress(Parent(), tool, L"", wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE);
        run = zParseTextNodesOverDocument(doc, &progress);
        progress.Done();
    }
    Tell(refusals.AppendTo(zTextRepairReport(tool, run, refusals.Get().size())));
}

// For example "&#x3B1;" becomes the Greek letter alpha, while "&#xD800;" names a surrogate and
// stays as written.
void zHexEntityCollapse()
{
    moLog("zHexEntityCollapse");
    const wchar_t* const tool = L"Substitute hex entities";
    zcDocument* doc = EditableDocument(tool);
    if (!doc)
        return;
    if (!Confirmed(zTranslate("GENERIC_CONFIRM_DANGEROUS") +
                   L"\r\n\r\nEvery hexadecimal character reference (such as &#x3B1;) in the text and free-text fields "
                   L"of the whole document will be replaced by its character.")) {
        moLog("zHexEntityCollapse: not confirmed");
        return;
    }
    if (!LoadedWhole(tool))
        return;
    zsTextRepairRun run;
    zcCheckoutRefusals refusals;  // named in the report, not a box per held entry
    {
        wxBusyCursor busy;
        zcProgressDialog progress(Parent(), tool, L"", wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE);
        // Each changed entry is completed by itself, so after a Cancel the entries already decoded
        // keep their change.
        run = zHexEntityCollapseOverDocument(doc, &progress);
        progress.Done();
    }
    Tell(refusals.AppendTo(zTextRepairReport(tool, run, refusals.Get().size())));
}

void Tools_TagSharedHeadwords()
{
    moLog("Tools_TagSharedHeadwords");
    zcDocument* doc = zApp()->GetCurrentDoc();
    CFrameWindow* frame = zGetFrame();
    if (!doc || !frame)
        return;
    zcDictionary* dict = doc->GetDictionary();
    // The null test must stand before the section count, and the count makes the indexes 0 and 1
    // below valid. Further sections are not compared.
    if (doc->GetDocumentType() != L"Zedra" || !dict || dict->GetNumSections() < 2) {
        Tell(L"Tag shared headwords needs a dictionary with two sections.");
        return;
    }
    // Comes after the checks, so a refused call leaves the view as it was.
    frame->EnsureNotInExpandedView();
    zcLanguage* first = dict->GetLanguage(0);
    zcLanguage* second = dict->GetLanguage(1);
    CSectionWindow* firstWindow = frame->FindSectionWindowForNode(first);
    CSectionWindow* secondWindow = frame->FindSectionWindowForNode(second);
    // Both windows are required before either is tagged, so the tags never show one half of the
    // result.
    if (!firstWindow || !secondWindow)
        return;
    zsSharedHeadwords shared;
    {
        wxBusyCursor busy;
        shared = zFindSharedHeadwords(first, second);
        firstWindow->TagEntries(shared.aFirst);
        secondWindow->TagEntries(shared.aSecond);
    }
    // The two numbers may differ: one headword in the first section can match two entries in the
    // second, giving 1 and 2. The casts are needed because %d reads an int, not a size_t.
    moLog("Tools_TagSharedHeadwords: %d and %d entries tagged", static_cast<int>(shared.aFirst.size()),
          static_cast<int>(shared.aSecond.size()));
    frame->SetStatusText(wxString::Format("Tag shared headwords: %d entries tagged in the first section, %d in the "
                                          "second.",
                                          static_cast<int>(shared.aFirst.size()), static_cast<int>(shared.aSecond.size())));
}

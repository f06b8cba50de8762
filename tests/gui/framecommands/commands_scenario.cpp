// Every command of the editor's menus (and the commands only toolbars, the start page and the
// preview post) posted to the real frame, in an attended run on the sample dictionary. Each
// command either does its job or says plainly that it is not available in this version; the
// table below says which, one row per command id (or id range).
//
// A modal-dialog hook of this program records every modal dialog (title and texts) and closes it
// before it is shown, with the safe answer (Cancel, No); the rows marked Click leave their dialog
// on screen and answer it with a simulated click of the display instead. File > Close and
// File > Exit run last.
//
// A row fails when its command crashes (the run does not reach its end), does nothing it can
// show, logs that it is "not available yet", or has another outcome than the row's.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../messages/dialogdriver.h"
#include "Shared/controls/textctrl_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "editor/control/controller.h"
#include "editor/control/doccontroller.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectiontagging.h"
#include "editor/server/serverstart.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "editor/shell/frameaccess_ui.h"
#include "quendle/io/io.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

// The data source of the sample, stored by RunSteps before the first row runs. EnsureDocument
// reopens the dictionary from it when a command has closed the document or its windows.
std::wstring g_sSample;

// Converts to UTF-8 bytes for stderr and for the check messages, which are built as std::string.
std::string U8(const wxString& s)
{
    return std::string(s.utf8_str());
}

// The index is that of the section, not of the window's place in the list, so it stays right while
// the windows are swapped. Gives null when no window shows the section; the rows that use the
// result directly depend on EnsureDocument having put the windows in place.
zcLanguage* Language(int i)
{
    CSection* s = SectionShowing(i);
    return s ? static_cast<zcLanguage*>(s->GetSectionNode()) : nullptr;
}

// ---- the modal-dialog hook ---------------------------------------------------------------------

/// Records each modal dialog and, unless a row asked to answer it by clicks, closes it at once.
class CRecordingHook : public wxModalDialogHook
{
public:
    std::vector<wxString> m_aDialogs;  ///< "title | texts" of every dialog since the last Clear
    bool m_bLetShow = false;           ///< the next dialog that is not a file dialog stays up

    void Clear() { m_aDialogs.clear(); }

protected:
    // wxWidgets calls this before a modal dialog is shown. Returning wxID_NONE lets the dialog
    // appear; any other value becomes the result of ShowModal and the dialog never reaches the
    // screen. The text is recorded in both cases, so Asks rows can compare it either way.
    int Enter(wxDialog* dialog) override
    {
        wxString text = dialog->GetTitle();
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            text += " | " + box->GetMessage() + " " + box->GetExtendedMessage();
        // Looks at the dialog's direct children only. A label inside a nested panel is not
        // recorded, so a row's text has to come from the title, the message or a label placed
        // straight on the dialog.
        for (wxWindow* child : dialog->GetChildren())
            if (wxDynamicCast(child, wxStaticText))
                text += " | " + child->GetLabel();
        // The prefix gives the rows a fixed text to look for, whatever title the chooser carries.
        if (dynamic_cast<wxFileDialog*>(dialog))
            text = "[file dialog] " + text;
        m_aDialogs.push_back(text);
        std::fprintf(stderr, "INFO:   dialog: %s\n", U8(text).c_str());
        // The permission is used up by the first dialog that is not a file dialog. For Load colour
        // scheme the Yes/No box stays up to be clicked, and the file chooser that follows is
        // recorded and cancelled. A file dialog neither stays up nor uses up the permission.
        if (m_bLetShow && !dynamic_cast<wxFileDialog*>(dialog))
        {
            m_bLetShow = false;
            return wxID_NONE;
        }
        // The safe answer: a question's No or Cancel, a notice's end.
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog); box && (box->GetMessageDialogStyle() & wxYES_NO))
            return (box->GetMessageDialogStyle() & wxCANCEL) ? wxID_CANCEL : wxID_NO;
        // Reached by file choosers, custom dialogs and message boxes without Yes and No. A box
        // with Yes, No and Cancel was answered Cancel above, and one with just Yes and No was
        // answered No.
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// Does not own the hook: the application object does. It is set before the base class starts up
// and cleared in OnExit, and RunRow uses it without a null test.
CRecordingHook* g_pHook = nullptr;

// ---- the table ---------------------------------------------------------------------------------

enum class zeOutcome
{
    Job,           ///< does its job: the row's check holds afterwards
    Asks,          ///< does its job by asking: a dialog whose texts hold the row's text
    NotAvailable,  ///< says "not available in this version" (a box or the status-bar notice)
    Disabled,      ///< its item is disabled in this state: a user cannot choose it
    Nothing,       ///< an id the table reserves: nothing happens, by design
};

using zCheck = std::function<bool()>;
/// Runs before the command; returns the check that runs after it.
using zPrepare = std::function<zCheck()>;

// One line of the table. The helpers below and a few rows of the table fill it by position, so the
// order of the fields is part of its use. The last two fields have defaults and may be left out.
struct zsRow
{
    int nFirst;
    int nLast;
    const char* szWhat;
    zeOutcome eOutcome;
    zPrepare fnPrepare;  ///< Job rows
    wxString sText;      ///< Asks rows: a text of the dialog
    int nClick = 0;      ///< when set: the dialog stays up and this button is clicked
    /// Items that call a named command interface have generated ids: such a row names its item
    /// by label instead (nFirst and nLast 0).
    const char* szLabel = nullptr;
};

/// Where the server's four tools start in the Tools menu (after the table's other rows).
constexpr int kServerTools = 35;

// The prepare function is kept, not called: RunRow calls it just before it posts the command.
zsRow Job(int id, const char* what, zPrepare prepare)
{
    return {id, id, what, zeOutcome::Job, std::move(prepare), {}};
}
// An empty text is contained in every string, so a row without one accepts any recorded dialog. A
// click id keeps the dialog on screen for the driver to answer.
zsRow Asks(int id, const char* what, const wxString& text = wxString(), int click = 0)
{
    return {id, id, what, zeOutcome::Asks, nullptr, text, click};
}
zsRow NotAvail(int id, const char* what, int click = 0)
{
    return {id, id, what, zeOutcome::NotAvailable, nullptr, {}, click};
}
// Needs neither a prepare function nor a text, since RunRow returns for such a row before anything
// is posted.
zsRow Disabled(int id, const char* what)
{
    return {id, id, what, zeOutcome::Disabled, nullptr, {}};
}
// Takes a finished row and ties it to a menu label. The ids are zeroed because the real one is
// found at run time from the item that carries the label; a set szLabel is what RunSteps and
// CheckCoverage test first.
zsRow Label(const char* label, zsRow row)
{
    row.szLabel = label;
    row.nFirst = row.nLast = 0;
    return row;
}
// Widens a single-id row to first..last, both included. RunSteps then posts each id in that span
// that has a menu item, with the same expectation for all of them.
zsRow Range(zsRow row, int last)
{
    row.nLast = last;
    return row;
}

/// A bool that must have flipped.
zPrepare Flips(std::function<bool()> read)
{
    // Works in two stages: the outer lambda runs right before the command and stores the value,
    // the inner one runs after it and compares. Reading when the table is built would be too
    // early, as the rows before this one may change the value. Zoom in, for example, reads "above
    // default" as false before and true after.
    return [read] {
        const bool before = read();
        return [read, before] { return read() != before; };
    };
}
zPrepare FlipsOption(bool COptions::*field)
{
    // The member pointer picks the option, and g_Options is read at each call, so one helper
    // serves all the bool options.
    return Flips([field] { return g_Options.*field; });
}
zPrepare FlipsStored(const wchar_t* path, const wchar_t* key)
{
    // A key that is not stored reads as false, so the command must leave true behind in that case.
    // The lambda keeps the bare pointers, which is fine for the string literals passed here but
    // not for temporary strings.
    return Flips([path, key] { return zGetOptions()->GetBool(path, key, false); });
}
/// A top-level window whose title holds `title` (any new one for empty) is shown afterwards.
zPrepare Opens(const wxString& title = wxString())
{
    // With an empty title, the windows shown before the command are remembered and a window
    // outside that set must appear. With a title, a window that was already open counts as well,
    // as when a second command reuses the window of the first.
    return [title] {
        // Shared because std::function copies the closure. The stored pointers are compared and
        // never dereferenced, so a window destroyed by the command does no harm here.
        auto shown = std::make_shared<std::set<wxWindow*>>();
        for (wxWindow* w : wxTopLevelWindows)
            if (w->IsShown())
                shown->insert(w);
        return [title, shown] {
            for (wxWindow* w : wxTopLevelWindows)
                if (w->IsShown() && (title.empty() ? !shown->count(w) : w->GetLabel().Contains(title)))
                    return true;
            return false;
        };
    };
}
// Keeps no earlier state and tests only how things stand after the command. It suits commands that
// set a state, such as showing the tree, where Flips would fail if the state already held.
zPrepare Always(std::function<bool()> check)
{
    return [check] { return check; };
}
// Gives an empty string when the clipboard cannot be opened or holds no text, so a Contains check
// for a real text then fails.
wxString Clipboard()
{
    wxString text;
    if (wxTheClipboard->Open())
    {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
            text = data.GetText();
        wxTheClipboard->Close();
    }
    return text;
}
/// The clipboard afterwards holds `text`.
zPrepare Copies(const wxString& text)
{
    // Overwrites the clipboard with "-" before the command. Several copy rows look for "bread",
    // and without the marker one of them could pass on the text an earlier row had left there.
    return [text] {
        if (wxTheClipboard->Open())
        {
            // The clipboard takes ownership of the data object, so it is not deleted here.
            wxTheClipboard->SetData(new wxTextDataObject("-"));
            wxTheClipboard->Close();
        }
        return [text] { return Clipboard().Contains(text); };
    };
}
zcEntry* Selected()
{
    return SectionShowing(0) ? SectionShowing(0)->GetSelectedEntry() : nullptr;
}
zPrepare SelectionMoves()
{
    // The earlier entry is kept as a pointer for comparison only. Losing the selection altogether
    // does not count as a move.
    return [] {
        zcEntry* before = Selected();
        return [before] { return Selected() && Selected() != before; };
    };
}
// Counts as 0 when no window shows the section, so callers need no null test.
size_t Tagged(int i = 0)
{
    return SectionShowing(i) ? SectionShowing(i)->GetTagging()->GetNumTagged() : 0;
}
zPrepare TaggedChanges()
{
    return [] {
        // Puts both counts into one number so that a change in either section is seen: 1 tag in
        // the first and 2 in the second give 2001. The two stay apart as long as the first section
        // has fewer than 1000 tags.
        const size_t before = Tagged() + 1000 * Tagged(1);
        return [before] { return Tagged() + 1000 * Tagged(1) != before; };
    };
}
/// A text field with the typing aids holds the keyboard focus and "abc" selected; afterwards
/// markup surrounds it. The field goes after the check.
zPrepare MarksUpSelection()
{
    // The formatting commands act on the focused text field, so a field of the check's own is used
    // and no entry is altered. It is a child of the first section's window, which must exist.
    return [] {
        auto* field = new CTextCtrl(SectionShowing(0), wxID_ANY, true, "abc");
        field->SetFocus();
        // In wxWidgets the pair -1, -1 selects the whole text.
        field->SetSelection(-1, -1);
        Settle(3);
        // The value is copied out before the field is destroyed. The cleanup happens in the check
        // itself, so the check has to be run exactly once for each prepared field.
        return [field] {
            const wxString value = field->GetValue();
            std::fprintf(stderr, "INFO:   field: %s\n", U8(value).c_str());
            field->Destroy();
            return value.Contains("abc") && value != "abc";
        };
    };
}

/// The desktop's opener (a stand-in the check puts first on PATH, which writes each address it
/// is given to the file named by ZD_OPENED_LOG) was asked afterwards for an address holding `part`.
std::string OpenedAddresses()
{
    // An unset variable or a file that does not exist yet gives an empty text. The first address
    // can then be recognised by the size growing from 0.
    const std::string file = Env("ZD_OPENED_LOG");
    std::string text;
    if (FILE* f = file.empty() ? nullptr : std::fopen(file.c_str(), "r"))
    {
        char buffer[4096];
        // The bytes read are appended with their count, so the buffer needs no terminating zero
        // and a log longer than 4096 bytes is collected in pieces.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}
zPrepare OpensAddress(const std::string& part)
{
    return [part] {
        // The log grows over the whole run, so its present length marks where this command's
        // output begins. If it holds 40 bytes now, the search starts at offset 40. Web search and
        // Image search both look for "bread" and would otherwise find each other's address.
        const size_t before = OpenedAddresses().size();
        return [part, before] {
            // The opener runs detached: give it a moment to write.
            SettleUntil([before] { return OpenedAddresses().size() != before; }, 100);
            return OpenedAddresses().find(part, before) != std::string::npos;
        };
    };
}

/// The selected entry has more nodes afterwards.
size_t NodesOfSelected()
{
    // Counts the nodes below the selected entry and gives 0 when nothing is selected, which lets
    // EntryGrows compare plain numbers.
    std::vector<zcNode*> nodes;
    if (Selected())
        Selected()->GetAllDescendants(nodes);
    return nodes.size();
}
zPrepare EntryGrows()
{
    return [] {
        const size_t before = NodesOfSelected();
        return [before] { return NodesOfSelected() > before; };
    };
}

zPrepare PreviewHolds(const std::string& text)
{
    // Nothing is recorded beforehand; the page is searched after the command, and a missing
    // section window counts as a failure.
    return [text] {
        return [text] { return SectionShowing(0) && SectionShowing(0)->GetPreviewPage().find(text) != std::string::npos; };
    };
}
zPrepare LogShows(const std::string& text)
{
    return [text] {
        // Writes a mark into the log so that the check can ignore the same text logged by earlier
        // rows.
        moLog("CHECK-MARK");
        return [text] {
            const std::string log = zcLog::GetRecentLines(400);
            // The last mark is the one of this row. If the command logged so much that the mark is
            // no longer among the 400 lines fetched, all of those lines are searched instead.
            const size_t mark = log.rfind("CHECK-MARK");
            return log.find(text, mark == std::string::npos ? 0 : mark) != std::string::npos;
        };
    };
}
zPrepare DocumentReopened()
{
    // A reopened document is a new object, so a different non-null pointer is taken as proof. The
    // old pointer is only compared, as its document may be gone.
    return [] {
        zcDocument* before = g_pDoc;
        return [before] { return g_pDoc && g_pDoc != before; };
    };
}

// Builds all the rows before the first one runs. The lambdas that take the frame keep its pointer,
// so the table must not be used once the frame is gone. Anything that depends on the state at the
// time of a command belongs in a prepare lambda, not directly in the row.
std::vector<zsRow> Table(CFrameWindow* frame)
{
    // Shared by the three rows for the web layout engine, which expect the same restart message.
    const wxString restart = wxString(zTranslate("OPTIONS_CHANGE_MUST_RESTART"));
    // The order of the rows matters. Pairs such as status bar and status bar (back) undo each
    // other, the Stop rows need the Start rows before them, and Restore expects the duplicate made
    // a few rows earlier. EnsureDocument resets the selection, the filter and the section between
    // rows, but not the options or the open tool windows.
    return {
        // File
        Asks(ID_FILE_NEW, "File > New: asks for the new dictionary's properties"),
        Job(ID_FILE_SAVE, "File > Save", LogShows("Save: saved")),
        Asks(ID_FILE_BACKUP, "File > Create backup: asks for the backup's label"),
        Asks(ID_FILE_COMPARE, "File > Compare/Merge: asks for the dictionary to compare with",
             "[file dialog]"),
        Asks(ID_FILE_COMPARE_TEXT, "File > Compare/Merge (text output): asks for the dictionary to compare with",
             "[file dialog]"),
        Job(ID_FILE_MULTIDOC_SEARCH, "File > Open for multi-document search (no chooser when unattended)",
            Opens("Multi-Document Smart-Search")),
        Range(Job(ID_FILE_MRU_FIRST, "File > Recent document: opens it again", DocumentReopened()), ID_FILE_MRU_LAST),
        Range(Asks(ID_IO_OPEN_FIRST, "File > Open (each source)"), ID_IO_OPEN_LAST),
        Range(Asks(ID_IO_SAVEAS_FIRST, "File > Save As (each source)"), ID_IO_SAVEAS_LAST),
        Range(Asks(ID_IO_IMPORT_FIRST, "File > Import (each source)"), ID_IO_IMPORT_LAST),
        Range(Asks(ID_IO_EXPORT_FIRST, "File > Export and Save a copy (each exporter)"), ID_IO_EXPORT_LAST),
        Range(Asks(ID_IO_EXPORTENTRY_FIRST, "File > Export entry (each exporter)"), ID_IO_EXPORTENTRY_LAST),
        // Edit
        Job(ID_EDIT_FIND, "Edit > Find opens the Find dialog", Opens("Find")),
        Job(ID_EDIT_REPLACE, "Edit > Search and replace turns it to Replace", Opens("Find and replace")),
        Job(ID_EDIT_NEXT_FILTER_MATCH, "Edit > Next filter match: with the tagged entries filtered, selects the tagged one",
            [] {
                // EnsureDocument has removed any filter, selected "bread" and seen to it that
                // something is tagged, so filtering by tags comes first here and leaves the tagged
                // entry as the match.
                SectionShowing(0)->FilterTagged();
                Settle(4);
                // The selection starts elsewhere, so that reaching the match is the command's doing.
                SectionShowing(0)->SetSelectedEntry(Language(0)->FindEntries(L"bread").at(0), true);
                Settle(4);
                // Remembered so that the row fails if filtering alone had already moved the
                // selection to "stone", or if nothing was selected.
                const bool elsewhere = Selected() && Selected()->GetLemmaSignL() != L"stone";
                return [elsewhere] { return elsewhere && Selected() && Selected()->GetLemmaSignL() == L"stone"; };
            }),
        Job(ID_EDIT_TAG, "Edit > Tag", TaggedChanges()),
        Job(ID_EDIT_TAG_ALL, "Edit > Tag all", TaggedChanges()),
        Job(ID_EDIT_TAGS_CLEAR, "Edit > Clear tags", TaggedChanges()),
        Job(ID_EDIT_TAG_RANGE, "Edit > Tag range", TaggedChanges()),
        Job(ID_EDIT_TAGS_INVERT, "Edit > Invert tags", TaggedChanges()),
        Job(ID_EDIT_TAGS_FILTER, "Edit > Filter tagged", Always([] { return SectionShowing(0)->GetCurrentFilter() != nullptr; })),
        Job(ID_EDIT_TAGS_CLEAR_CURRENT, "Edit > Clear tags (current section)", TaggedChanges()),
        Job(ID_EDIT_TAG_ALL_CURRENT, "Edit > Tag all (current section)", TaggedChanges()),
        Job(ID_EDIT_TAGS_INVERT_CURRENT, "Edit > Invert tags (current section)", TaggedChanges()),
        Job(ID_EDIT_TAG_RANGE_CURRENT, "Edit > Tag range (current section)", TaggedChanges()),
        Job(ID_EDIT_TAGS_FILTER_CURRENT, "Edit > Filter tagged (current section)",
            Always([] { return SectionShowing(0)->GetCurrentFilter() == SectionShowing(0)->GetTagging()->GetTaggedFilter(); })),
        {ID_EDIT_TAG_RESERVED, ID_EDIT_TAG_RESERVED, "reserved id of the tag range", zeOutcome::Nothing, nullptr, {}},
        Job(ID_EDIT_SHOW_TAGGED, "Edit > Show tagged", FlipsOption(&COptions::m_bShowTagged)),
        Job(ID_EDIT_NEXT_TAGGED, "Edit > Next tagged", SelectionMoves()),
        Job(ID_EDIT_VIEW_TAGGED, "Edit > View tagged entries", PreviewHolds("stone")),
        Job(ID_EDIT_BOLD, "toolbar Bold: markup around the selection of the focused field", MarksUpSelection()),
        Job(ID_EDIT_ITALICS, "toolbar Italics", MarksUpSelection()),
        Job(ID_EDIT_UNDERLINE, "toolbar Underline", MarksUpSelection()),
        Asks(ID_EDIT_PASTE_CORPUS_EXAMPLES, "Edit > Paste corpus examples: says the clipboard holds none",
             "Clipboard data not found"),
        Job(ID_EDIT_COPY_ENTRY_LIST, "Edit > Copy entry list: every row, one a line",
            [] {
                // Runs only the first stage of Copies, for its effect of putting "-" on the
                // clipboard; the check it returns is dropped in favour of the stricter one below.
                Copies("-")();
                return [] {
                    const wxString text = Clipboard();
                    // Line breaks stand between rows and not after the last one: a list of 5 rows
                    // must have 4 of them. With one row or none the check fails, since it could
                    // not show that the whole list was copied.
                    const size_t rows = SectionShowing(0)->GetEntryList()->GetItemCount();
                    return rows > 1 && text.Contains("bread") && text.Contains("stone") &&
                           static_cast<size_t>(text.Freq('\n')) == rows - 1 && !text.EndsWith("\n");
                };
            }),
        Job(ID_EDIT_COPY_MAINKEY, "Edit > Copy term", Copies("bread")),
        Job(ID_EDIT_COPY_ENTRY_TEXT, "Edit > Copy entry", Copies("bread")),
        Job(ID_EDIT_COPY_ENTRY_HTML, "Edit > Copy entry as HTML", Copies("<")),
        Job(ID_EDIT_COPY_ENTRY_XML, "Edit > Copy entry as XML", Copies("bread")),
        // View
        Job(ID_VIEW_LINKEDVIEW, "View > Linked view", Flips([frame] { return frame->GetMenuBar()->IsChecked(ID_VIEW_LINKEDVIEW); })),
        Job(ID_VIEW_LINKEDVIEW_TE, "View > Linked view by translation equivalents", Flips([] { return g_bLinkedViewTE; })),
        Job(ID_VIEW_XMLVIEW, "View > XML view", Flips([] { return g_bPreviewXML; })),
        Job(ID_VIEW_FANOUTS, "View > Fan-outs", FlipsOption(&COptions::m_bShowFanouts)),
        Job(ID_VIEW_STATUSBAR, "View > Status bar", Flips([frame] { return frame->IsStatusBarShown(); })),
        Job(ID_VIEW_STATUSBAR, "View > Status bar (back)", Flips([frame] { return frame->IsStatusBarShown(); })),
        {ID_VIEW_FULLSCREEN, ID_VIEW_FULLSCREEN, "View > Full screen: the notice answered OK by a click",
         zeOutcome::Asks, nullptr, wxString(zTranslate("FULLSCREEN_MESSAGE")).BeforeFirst('.'), wxID_OK},
        Job(ID_VIEW_FULLSCREEN, "View > Full screen (leaving it)", Flips([frame] { return frame->IsFullScreen(); })),
        Asks(ID_VIEW_HTMLPROVIDER_WX, "View > Web layout engine: simple", restart),
        Asks(ID_VIEW_HTMLPROVIDER_IE, "View > Web layout engine: IE kind", restart),
        Asks(ID_VIEW_HTMLPROVIDER_WEBVIEW, "View > Web layout engine: web view", restart),
        Job(ID_VIEW_ATTRIBUTECOLOURS, "View > Colours in the attributes window",
            FlipsOption(&COptions::m_bUseColoursInAttributesWindow)),
        Job(ID_VIEW_WIDETOOLSWINDOW, "View > Wide tools window", FlipsOption(&COptions::m_bWideToolsWindow)),
        Job(ID_VIEW_TREEVIEWDRAGANDDROP, "View > Drag and drop in the tree", FlipsOption(&COptions::m_bTreeViewDragAndDrop)),
        Job(ID_VIEW_TOGGLETREEVIEW, "View > Toggle tree view",
            Flips([] { return SectionShowing(0)->GetTree() && SectionShowing(0)->GetTree()->IsShown(); })),
        Job(ID_VIEW_TREEVIEW, "View > Tree view: shows and focuses the tree",
            Always([] { return SectionShowing(0)->GetTree() && SectionShowing(0)->GetTree()->IsShown(); })),
        Job(ID_VIEW_FOCUS_PREVIEW, "View > Focus preview", LogShows("CSection::DoCommand2")),
        Job(ID_VIEW_ZOOMIN, "View > Zoom in", Flips([] { return g_nZoom > g_nZoomDefault; })),
        Job(ID_VIEW_ZOOMDEFAULT, "View > Default zoom", Flips([] { return g_nZoom > g_nZoomDefault; })),
        Job(ID_VIEW_ZOOMOUT, "View > Zoom out", Flips([] { return g_nZoom < g_nZoomDefault; })),
        Job(ID_VIEW_ZOOMDEFAULT, "View > Default zoom (from below)", Flips([] { return g_nZoom < g_nZoomDefault; })),
        // Entry
        Asks(ID_ENTRY_NEW, "Entry > New entry: asks for the headword", "New entry"),
        Job(ID_ENTRY_DUPLICATE, "Entry > Duplicate", Flips([] { return Language(0)->FindEntries(L"bread").size() > 1; })),
        Asks(ID_ENTRY_DELETE, "Entry > Delete: asks first (answered No)", "Delete the entry"),
        Asks(ID_ENTRY_DELETE_TAGGED, "Entry > Delete tagged entries: asks first (answered No)"),
        Job(ID_ENTRY_NEW_TE, "Entry > New translation equivalent (the sample's sections name it)", EntryGrows()),
        Job(ID_ENTRY_NEW_DEFINITION, "Entry > New definition", EntryGrows()),
        Asks(ID_ENTRY_REVERSE, "Entry > Reverse: the reversal dialog", "Reverse entry"),
        Job(ID_ENTRY_TOGGLE_INCOMPLETE, "Entry > Toggle incomplete", Flips([] { return Selected() && Selected()->IsIncomplete(); })),
        // The selected entry is the duplicate made above, which the open file does not hold:
        // nothing to restore, so the item is disabled (the restore check covers the other cases).
        Disabled(ID_EDIT_RESTORE, "Edit > Restore (the selected entry is new)"),
        Job(ID_ENTRY_LAST, "Entry > Last", SelectionMoves()),
        Job(ID_ENTRY_PREVIOUS, "Entry > Previous", SelectionMoves()),
        Job(ID_ENTRY_FIRST, "Entry > First", SelectionMoves()),
        Job(ID_ENTRY_NEXT, "Entry > Next", SelectionMoves()),
        Job(ID_ENTRY_WEBSEARCH, "Entry > Web search", OpensAddress("bread")),
        Job(ID_ENTRY_IMAGESEARCH, "Entry > Image search", OpensAddress("bread")),
        // Dictionary
        Asks(ID_DICT_PROPERTIES, "Dictionary > Properties: the properties dialog (cancelled)",
             wxString(zTranslate("PROPERTIES_TITLE"))),
        Asks(ID_DICT_DTD, "Dictionary > Customise DTD: warns first (answered No)", "Make a backup"),
        Job(ID_DICT_REFTYPES, "Dictionary > Cross-reference types: its window",
            Opens(wxString(zTranslate("REFERENCETYPES_TITLE")))),
        Asks(ID_DICT_SAVEDTD, "Dictionary > Save DTD"),
        Disabled(ID_DICT_LOCK, "Dictionary > Lock (a native file has no lock)"),
        Asks(ID_DICT_USERMANAGEMENT, "Dictionary > User management: the accounts dialog",
             wxString(zTranslate("USERS_TITLE"))),
        Asks(ID_DICT_SORTING, "Dictionary > Sorting: the sorting dialog", wxString(zTranslate("SORTING_TITLE"))),
        Job(ID_DICT_FULLSTATISTICS, "Dictionary > Full statistics: the statistics page in the previews",
            LogShows("STATS: TOTAL: Took")),
        Job(ID_DICT_ELEMENTSTATISTICS, "Dictionary > Element statistics", LogShows("STATS: TOTAL: Took")),
        Job(ID_DICT_RULER, "Dictionary > Ruler tool: its window", Opens(wxString(zTranslate("RULER_TITLE")))),
        Asks(ID_DICT_RULERSAVE, "Dictionary > Save ruler data"),
        Asks(ID_DICT_USERSTATISTICS, "Dictionary > User statistics: the statistics dialog", "User Statistics"),
        Job(ID_DICT_ERRORCHECK, "Dictionary > Error check: the report in every section window", LogShows("ErrCheck:DONE")),
        Asks(ID_DICT_FULLREVERSAL, "Dictionary > Full reversal: asks first (answered No)"),
        // Format
        Asks(ID_FORMAT_STYLES, "Format > Styles: the styles dialog", wxString(zTranslate("STYLES_TITLE"))),
        Job(ID_FORMAT_SHOWWHITESPACE, "toolbar Show whitespace", FlipsStored(L"/Preview", L"ShowWhitespace")),
        Asks(ID_FORMAT_LOADCOLOURSCHEME, "Format > Load colour scheme: Yes clicked, then the file is asked for",
             "[file dialog]", wxID_YES),
        Asks(ID_FORMAT_SAVECOLOURSCHEME, "Format > Save colour scheme: the file is asked for", "[file dialog]"),
        Job(ID_FORMAT_HIGHLIGHT_UNDEFINED_TES, "Format > Highlight undefined TEs",
            FlipsOption(&COptions::m_bHighlightUndefinedTES)),
        Job(ID_FORMAT_HIGHLIGHT_UNDEFINED_EX, "Format > Highlight undefined examples",
            FlipsOption(&COptions::m_bHighlightUndefinedEX)),
        Job(ID_FORMAT_HIGHLIGHT_DUPLICATES, "Format > Highlight duplicates", FlipsOption(&COptions::m_bHighlightDuplicates)),
        Job(ID_FORMAT_HIGHLIGHTSELECTED, "Format > Highlight selected", FlipsOption(&COptions::m_bHighlightSelected)),
        Job(ID_FORMAT_CLICKTOSELECT, "Format > Click to select", FlipsOption(&COptions::m_bClickToSelect)),
        Job(ID_FORMAT_PREVIEWSELECTEDONLY, "Format > Preview selected only", FlipsOption(&COptions::m_bPreviewSelectedOnly)),
        Job(ID_FORMAT_PREVIEWSELECTEDSUBTREE, "Format > Preview selected subtree",
            FlipsOption(&COptions::m_bPreviewSelectedSubtree)),
        Job(ID_FORMAT_UNDERLINEHYPERLINKS, "Format > Underline hyperlinks", FlipsOption(&COptions::m_bUnderlineLinks)),
        Job(ID_FORMAT_SHOWALL, "Format > Show all", FlipsOption(&COptions::m_bShowAll)),
        Job(ID_FORMAT_PREVIEWALLSTYLESETS, "Format > Preview all style sets", FlipsOption(&COptions::m_bPreviewAllStyleSets)),
        Job(ID_FORMAT_STYLESET, "Format > Next style set", Flips([] { return g_pDoc->GetCurrentStyleSet() == 0; })),
        // Tools
        Asks(ID_TOOLS_OPTIONS, "Tools > Options: the options dialog (cancelled)", wxString(zTranslate("OPTIONS_TITLE"))),
        Job(ID_TOOLS_CHARACTER, "Tools > Character information", Opens()),
        Job(ID_TOOLS_GLYPH_LOOKUP, "Tools > Glyph lookup on the web", OpensAddress("https://shapecatcher.com")),
        Job(ID_TOOLS_WORDCOUNT, "Tools > Word count", Opens("Word count")),
        Job(ID_TOOLS_WORDCOUNT_TAGGED, "Tools > Word count of tagged entries", Opens("Word count")),
        Job(ID_TOOLS_RAYT, "Tools > Replace as you type", FlipsOption(&COptions::m_bEnableRAYT)),
        Job(ID_TOOLS_RAYTHELP, "Tools > Replace-as-you-type help", Opens()),
        Job(ID_TOOLS_ADMIN, "Tools > Administration", Opens(wxString(zTranslate("ADMIN_TITLE")))),
        // The built-in tools in the table's order. The corpus program is a stand-in that starts
        // and ends at once.
        Job(ID_TOOLS_PLUGIN_FIRST, "Tools > zdCorpus",
            [] {
                zGetOptions()->SetString(L"/Tools", L"CorpusProgramPath", L"/bin/true");
                // The second pair of brackets runs the prepare stage now, which writes the log
                // mark, and hands its check on as this row's check.
                return LogShows("zLaunch_zdCorpus")();
            }),
        Job(ID_TOOLS_PLUGIN_FIRST + 1, "Tools > Launch zdCorpus (linked)",
            [] {
                zSetCorpusInterfacePort(0);
                // Wraps the log check in a further condition: the launch must be logged and the
                // interface server must be running as well.
                const zCheck launched = LogShows("zLaunch_zdCorpus")();
                return [launched] { return launched() && zzdCorpusInterfaceServerRunning(); };
            }),
        Asks(ID_TOOLS_PLUGIN_FIRST + 2, "Tools > Install extensions/spellcheckers (none: says so)",
             "No extensions to install"),
        Job(ID_TOOLS_PLUGIN_FIRST + 3, "Tools > Get extensions/spellcheckers", LogShows("xtension")),
        Job(ID_TOOLS_PLUGIN_FIRST + 4, "Tools > Show installed extensions/spellcheckers", Opens("Extensions")),
        // The Lua tools ask for the script file.
        Asks(ID_TOOLS_PLUGIN_FIRST + 5, "Tools > Lua", "[file dialog]"),
        Asks(ID_TOOLS_PLUGIN_FIRST + 6, "Tools > Lua entry script", "[file dialog]"),
        Job(ID_TOOLS_PLUGIN_FIRST + 7, "Tools > Open ODBC configuration file", OpensAddress(".odbc.ini")),
        // The JSON entry tools: the selected entry copied, the imports ask for their files.
        Job(ID_TOOLS_PLUGIN_FIRST + 8, "Tools > Copy entry as JSON (structured)", Copies("\"element\"")),
        Asks(ID_TOOLS_PLUGIN_FIRST + 9, "Tools > Import JSON [beta]", "[file dialog]"),
        Asks(ID_TOOLS_PLUGIN_FIRST + 10, "Tools > Import JSON BATCH each file into new section [beta]", "[file dialog]"),
        // The node sort and the batch field tools ask for their settings.
        Job(ID_TOOLS_PLUGIN_FIRST + 11, "Tools > Generate a report of before/after/between styling (smart styles)",
            Opens("Smart Style Report")),
        Asks(ID_TOOLS_PLUGIN_FIRST + 12, "Tools > Auto-sort elements: its settings dialog (cancelled)", "Auto-sort elements"),
        Asks(ID_TOOLS_PLUGIN_FIRST + 13, "Tools > [Advanced] Convert attribute to PCDATA [beta]: its settings dialog (cancelled)",
             "Convert attribute to PCDATA"),
        Asks(ID_TOOLS_PLUGIN_FIRST + 14, "Tools > Split field: its settings dialog (cancelled)", "Split field"),
        Job(ID_TOOLS_PLUGIN_FIRST + 15, "Tools > List missing character glyphs", Opens("Missing glyph report")),
        Asks(ID_TOOLS_PLUGIN_FIRST + 16, "Tools > Auto-link sound/image/video files (answered No)",
             "This process may modify many entries"),
        Asks(ID_TOOLS_PLUGIN_FIRST + 17, "Tools > Copy field: its settings dialog (cancelled)", "Copy field"),
        Asks(ID_TOOLS_PLUGIN_FIRST + 18, "Tools > [Experimental] Cross-reference resolver: its dialog"),
        Asks(ID_TOOLS_PLUGIN_FIRST + 19, "Tools > [Advanced] Delete selected section", "for advanced users only"),
        Asks(ID_TOOLS_PLUGIN_FIRST + 20, "Tools > [Advanced] Edit section", "Edit section details"),
        Asks(ID_TOOLS_PLUGIN_FIRST + 21, "Tools > [Advanced] Add a new section", "for advanced users only"),
        Asks(ID_TOOLS_PLUGIN_FIRST + 22, "Tools > [Advanced] Section editor", "Section Editor [Advanced]"),
        Asks(ID_TOOLS_PLUGIN_FIRST + 23, "Tools > [Experimental] XML bulk regex replace (all): the rule file", "[file dialog]"),
        Asks(ID_TOOLS_PLUGIN_FIRST + 24, "Tools > [Experimental] XML bulk regex replace (entry): the rule file",
             "[file dialog]"),
        Asks(ID_TOOLS_PLUGIN_FIRST + 25, "Tools > Load styles", "[file dialog]"),
        Asks(ID_TOOLS_PLUGIN_FIRST + 26, "Tools > Save styles", "[file dialog]"),
        Asks(ID_TOOLS_PLUGIN_FIRST + 27, "Tools > Save current styleset", "[file dialog]"),
        Asks(ID_TOOLS_PLUGIN_FIRST + 28, "Tools > Reset cache(s) with a document open: asks to close it first",
             "close the document before proceeding"),
        Job(ID_TOOLS_PLUGIN_FIRST + 29, "Tools > Tag shared headwords", LogShows("entries tagged")),
        Asks(ID_TOOLS_PLUGIN_FIRST + 30, "Tools > WORD2HTML 2023 [beta] (no folder set)", "WordTestFolder"),
        Asks(ID_TOOLS_PLUGIN_FIRST + 31, "Tools > [Advanced] Create dynamic-ref-tree smartref elements (answered No)",
             "smart-reference output"),
        Job(ID_TOOLS_PLUGIN_FIRST + 32, "Tools > Open document folder", OpensAddress("/")),
        Job(ID_TOOLS_PLUGIN_FIRST + 33, "Tools > Open application log folder", OpensAddress("/")),
        Asks(ID_TOOLS_PLUGIN_FIRST + 34, "Tools > Take screenshot", "Saved to: "),
        // The server tools: the program's server on any free port (no settings dialog when
        // unattended), then the linked-mode server (also on a free port: checks run side by
        // side), each listening after its start and stopped again.
        Job(ID_TOOLS_PLUGIN_FIRST + kServerTools, "Tools > Start zdServer",
            [] {
                // The port is stored as 0 before the start command reads it. The check then asks
                // for a port above 0, which is the one the server really got.
                zGetOptions()->SetInt(L"/Server/Network", L"Port", 0);
                return [] { return zServerRunning() && zServerPort() > 0; };
            }),
        Job(ID_TOOLS_PLUGIN_FIRST + kServerTools + 1, "Tools > Stop zdServer",
            [] {
                // Remembering that the server was running keeps the row from passing when the
                // start before it had failed and there was nothing to stop.
                const bool was = zServerRunning();
                return [was] { return was && !zServerRunning() && zServerPort() == 0; };
            }),
        Job(ID_TOOLS_PLUGIN_FIRST + kServerTools + 2, "Tools > Start zdCorpus Linked-Mode server",
            [] {
                zSetCorpusInterfacePort(0);
                return [] { return zzdCorpusInterfaceServerRunning() && zCorpusInterfacePort() > 0; };
            }),
        Job(ID_TOOLS_PLUGIN_FIRST + kServerTools + 3, "Tools > Stop zdCorpus Linked-Mode server",
            [] {
                // As with the other server, a stop counts only if something was running before it,
                // and the port must read 0 afterwards.
                const bool was = zzdCorpusInterfaceServerRunning();
                return [was] { return was && !zzdCorpusInterfaceServerRunning() && zCorpusInterfacePort() == 0; };
            }),
        // After the server's: the hex tool asks first (answered No), the Toolbox analysis asks for its file.
        Asks(ID_TOOLS_PLUGIN_FIRST + kServerTools + 4, "Tools > Automatically substitute hex entities (answered No)",
             "hexadecimal character reference"),
        Asks(ID_TOOLS_PLUGIN_FIRST + kServerTools + 5, "Tools > Toolbox import [Tlingit]", "[file dialog]"),
        Job(ID_TOOLS_SPELLCHECK_TOGGLE, "preview menu: spell checking", Flips([] { return g_bSpellcheckOn; })),
        Job(ID_TOOLS_SPELLCHECK_TOGGLE, "preview menu: spell checking (off again)", Flips([] { return g_bSpellcheckOn; })),
        Asks(ID_TOOLS_INSTALL_EXTENSIONS, "start page: install extensions (none to install: says so)",
             "No extensions to install"),
        Job(ID_TOOLS_GET_EXTENSIONS, "start page: get extensions", LogShows("xtension")),
        Job(ID_TOOLS_SHOW_EXTENSIONS, "start page: show extensions", Opens("Extensions")),
        Job(ID_SECTIONS_CHANGED, "sections changed: the windows are built again",
            [] {
                // Tags live as long as their window: new windows have none.
                const bool tagged = Tagged() > 0;
                // The tag seen beforehand is needed for the proof: a count of 0 afterwards means
                // new windows only if it was above 0 before. EnsureDocument provides that tag.
                return [tagged] { return tagged && zGetNumWindows() == 2 && SectionShowing(0) && Tagged() == 0; };
            }),
        Job(ID_TOOLS_WORD_INTEGRATION, "Tools > Word integration: its window", Opens("Word integration")),
        Job(ID_TOOLS_WORD_INTEGRATION, "Tools > Word integration again: closes it",
            FlipsStored(L"/MSWordIntegration", L"EnableWordIntegration")),
        // Window
        Job(ID_WINDOW_NEXT, "Window > Next", Flips([] { return zZedraApp()->nSelectedSection == 0; })),
        Job(ID_WINDOW_PREVIOUS, "Window > Previous (from the second window)",
            [] {
                // EnsureDocument has just selected the first section, so the second is made
                // current here; otherwise Previous would not start from the second window.
                SectionShowing(1)->OnZDSetFocus();
                return [] { return zZedraApp()->nSelectedSection == 0; };
            }),
        Job(ID_WINDOW_TABBED, "Window > Tabbed view", Flips([frame] { return frame->IsTabbedMode(); })),
        Job(ID_WINDOW_TABBED, "Window > Tabbed view (back)", Flips([frame] { return frame->IsTabbedMode(); })),
        Job(ID_WINDOW_SWOP, "Window > Swap windows", Flips([] { return zGetWindow(0) == SectionShowing(0); })),
        Job(ID_EDIT_TAG, "Edit > Tag with the windows swapped: the selected section's entry, not the first window's",
            [] {
                // Both the keyboard focus and the selected section are put on section 0, whose
                // window stands second in the list at this point.
                SectionShowing(0)->SetFocus();
                SectionShowing(0)->OnZDSetFocus();
                const size_t first = Tagged(0), second = Tagged(1);
                return [first, second] {
                    // The swapped order is tested again after the command, so the result cannot
                    // come from windows that went back to their places. Only the count of section
                    // 0 may have changed; a command that went by window position would have
                    // altered the other one.
                    return zGetWindow(0) == SectionShowing(1) && zZedraApp()->nSelectedSection == 0 &&
                           Tagged(0) != first && Tagged(1) == second;
                };
            }),
        Job(ID_WINDOW_SWOP, "Window > Swap windows (back)", Flips([] { return zGetWindow(0) == SectionShowing(0); })),
        Job(ID_WINDOW_EXPANDED, "Window > Expanded view", Flips([] { return SectionShowing(1)->IsShown(); })),
        Job(ID_WINDOW_EXPANDED, "Window > Expanded view (back)", Flips([] { return SectionShowing(1)->IsShown(); })),
        Job(ID_WINDOW_ALWAYSONTOP, "Window > Always on top", Flips([frame] { return frame->HasFlag(wxSTAY_ON_TOP); })),
        Job(ID_WINDOW_ALWAYSONTOP, "Window > Always on top (off)", Flips([frame] { return frame->HasFlag(wxSTAY_ON_TOP); })),
        // Help
        Job(ID_HELP_ABOUT, "Help > About", Opens()),
        Asks(ID_HELP_USERGUIDE, "Help > User guide (not installed with a build)", "The user guide could not be opened"),
        Job(ID_HELP_FAQ, "Help > FAQ", OpensAddress("/faq.html")),
        Job(ID_HELP_VIDEOS, "Help > Videos", OpensAddress("/videos/")),
        Job(ID_HELP_WEBSITE, "Help > Web site", OpensAddress("https://")),
        Job(ID_HELP_SUPPORT, "Help > Support", OpensAddress("/support/")),
        Job(ID_HELP_UPDATES, "Help > Check for updates", OpensAddress("checkver")),
        Job(ID_HELP_AUTOUPDATE, "Help > Automatic updates: its check mark",
            Flips([frame] { return frame->GetMenuBar()->IsChecked(ID_HELP_AUTOUPDATE); })),
        // Items that call named command interfaces
        Label("Multi-Document Smart-Search",
              Job(0, "File > Multi-document smart search", Opens("Multi-Document Smart-Search"))),
        Label("Copy section names", Job(0, "Edit > Copy section names", Copies("English"))),
        Label("Edit sections", Asks(0, "Dictionary > Edit sections", "Section Editor [Advanced]")),
        Label("First window", Job(0, "Window > First window", Always([] { return zZedraApp()->nSelectedSection == 0; }))),
        Label("Last window", Job(0, "Window > Last window", Always([] { return zZedraApp()->nSelectedSection == 1; }))),
        // Commands no menu shows
        Disabled(ID_REFRESH_FROM_SOURCE, "toolbar: refresh from the data source (a native file has no updates)"),
        Job(ID_QUICK_SETTINGS_MENU, "toolbar: quick-settings menu (closed with Escape)", LogShows("HAMBURGERMENU")),
    };
}

// ---- running a row -----------------------------------------------------------------------------

/// Whether a user could choose the command now: its menu item or toolbar tool is enabled; ids
/// that neither carries (posted by the start page, the preview, the program) always can be.
bool Choosable(CFrameWindow* frame, int id)
{
    // Tells an id that is shown but disabled from one that is not shown at all. The two are
    // treated differently at the end.
    bool present = false;
    if (wxMenuItem* item = frame->GetMenuBar()->FindItem(id))
    {
        present = true;
        // One enabled place is enough: a command whose menu item is disabled can still be chosen
        // through an enabled toolbar tool.
        if (item->IsEnabled())
            return true;
    }
    if (wxToolBar* toolbar = frame->GetToolBar())
        if (const wxToolBarToolBase* tool = toolbar->FindById(id))
        {
            present = true;
            if (tool->IsEnabled())
                return true;
        }
    // Ids posted by the start page, the preview's menu, the toolbar's menu button (which has an
    // id of its own) and the program itself.
    static const std::set<int> unshown = {ID_TOOLS_SPELLCHECK_TOGGLE, ID_TOOLS_INSTALL_EXTENSIONS,
                                          ID_TOOLS_GET_EXTENSIONS,    ID_TOOLS_SHOW_EXTENSIONS,
                                          ID_SECTIONS_CHANGED,        ID_EDIT_TAG_RESERVED,
                                          ID_QUICK_SETTINGS_MENU};
    if (!present && !unshown.count(id))
        std::fprintf(stderr, "INFO:   %d is neither in the menus nor on the toolbar\n", id);
    // An id that is present but disabled gives false. An absent one gives true only if it is in
    // the list above, so a command that has dropped out of the menus makes its Job or Asks row
    // fail instead of being posted unseen.
    return !present && unshown.count(id);
}

/// The sample open, section 0 selected with "bread" selected and "stone" tagged, nothing filtered.
void EnsureDocument(CFrameWindow* frame)
{
    // Runs at the start of each row. The document is opened again only if it is closed or fewer
    // than two windows are left, so most state carries over from row to row.
    if (!g_pDoc || zGetNumWindows() < 2)
    {
        frame->OpenDocument(g_sSample, true, false);
        Settle(20);
    }
    CSection* s = SectionShowing(0);
    if (!s)
        return;
    // Makes section 0 the selected one, since many commands act on the selected section and the
    // checks look at section 0.
    s->OnZDSetFocus();
    // The filter goes before the selection is made, because a filter left by an earlier row could
    // hide "bread" from the list.
    if (s->GetCurrentFilter())
        s->RemoveCurrentFilter();
    zcLanguage* english = Language(0);
    if (english->FindEntries(L"bread").empty() || english->FindEntries(L"stone").empty())
        return;
    // Compares the headword, not the entry itself. After Duplicate the copy also reads "bread" and
    // therefore stays selected, which the Restore row relies on.
    if (!s->GetSelectedEntry() || s->GetSelectedEntry()->GetLemmaSignL() != L"bread")
        s->SetSelectedEntry(english->FindEntries(L"bread").at(0), true);
    // Tags "stone" only when the section has no tags at all. After Clear tags the next row starts
    // with one tag again, while a larger set left by Tag all is kept.
    if (Tagged() == 0)
        s->Tag(english->FindEntries(L"stone").at(0));
    Settle(4);
}

/// Posts the command as a click of its item would: a check item is checked first.
void Post(CFrameWindow* frame, int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(frame);
    if (wxMenuItem* item = frame->GetMenuBar()->FindItem(id); item && item->IsCheckable())
    {
        // wxWidgets turns a check item over before it sends the event for a real click. A
        // hand-made event skips that step, so it is done here, and the new state is passed on as
        // the event's integer value.
        item->Check(!item->IsChecked());
        command.SetInt(item->IsChecked() ? 1 : 0);
    }
    // The handler runs inside this call. A modal dialog or popup menu opened by the command keeps
    // it from returning, so whatever is to answer it must be set up before Post is called.
    frame->ProcessWindowEvent(command);
    Settle(8);
}

/// Presses Escape a little later: closes the popup menu a command opens.
class CEscapeLater : public wxTimer
{
public:
    // Fires once, 400 milliseconds after construction. The delay gives the command time to open
    // its menu, as the key must not arrive earlier.
    CEscapeLater() { StartOnce(400); }
    void Notify() override
    {
        wxUIActionSimulator sim;
        sim.Char(WXK_ESCAPE);
    }
};

// Carries out one command in a fixed order: restore the starting state, see whether it can be
// chosen, record the state before, post it, gather dialogs, log and status text, and judge these
// by the row's outcome.
void RunRow(CFrameWindow* frame, const zsRow& row, int id)
{
    EnsureDocument(frame);
    const std::string what = std::string(row.szWhat) + " (" + std::to_string(id) + ")";
    std::fprintf(stderr, "INFO: posting %s\n", what.c_str());
    // Being disabled is a result of its own: it is right for a Disabled row and a failure for any
    // other. Nothing is posted in either case, just as a user could not choose the item.
    if (!Choosable(frame, id))
    {
        Check(row.eOutcome == zeOutcome::Disabled, what + ": disabled, so not chosen; the table expects that");
        return;
    }
    if (row.eOutcome == zeOutcome::Disabled)
    {
        Check(false, what + ": the table expects it disabled, but it can be chosen");
        return;
    }
    // The state before is taken after EnsureDocument, so the changes that call makes are not
    // credited to the command.
    zCheck check = row.fnPrepare ? row.fnPrepare() : zCheck();
    // Cleared after the preparation, so the list holds just the dialogs that appear from the
    // posting onwards.
    g_pHook->Clear();
    // Marks where this row begins in the log, for the search for "not available yet" further down.
    moLog("ROW-MARK %d", id);
    // Empties the notice so that a "not available" text from an earlier row is not read as this
    // row's answer.
    frame->SetStatusNotice(wxString(), -1);
    std::unique_ptr<DialogDriver> driver;
    if (row.nClick)
    {
        g_pHook->m_bLetShow = true;
        const int button = row.nClick;
        // The driver has to exist before the command is posted, because the modal dialog blocks
        // Post until the click has answered it. The button id is captured by value and so does not
        // depend on the row.
        driver = std::make_unique<DialogDriver>([button](wxDialog* dialog) { ClickWindow(ButtonOf(dialog, button)); });
    }
    std::unique_ptr<CEscapeLater> escape;
    // This command opens a popup menu, which the modal-dialog hook does not see. The timer closes
    // it; it lives to the end of this function.
    if (id == ID_QUICK_SETTINGS_MENU)
        escape = std::make_unique<CEscapeLater>();
    Post(frame, id);
    Settle(4);
    // Taken before the driver is destroyed on the next line, as the list of dialogs it has seen
    // goes with it.
    const size_t clicked = driver ? driver->m_aSeen.size() : 0;
    driver.reset();
    // Withdraws the permission if no dialog used it. Otherwise the first dialog of a later row
    // would stay on screen with no one to answer it.
    g_pHook->m_bLetShow = false;

    const std::string log = zcLog::GetRecentLines(600);
    const size_t mark = log.rfind("ROW-MARK " + std::to_string(id));
    // Falls back to all the lines fetched when the mark has already been pushed out of the last
    // 600.
    std::string since = mark == std::string::npos ? log : log.substr(mark);
    wxString dialogs;
    // Joined into one text, so a row's text may be in any of the dialogs the command opened, not
    // just the first.
    for (const wxString& d : g_pHook->m_aDialogs)
        dialogs += d + "\n";
    // The title and the first status field are read together as the places for a notice. The
    // status bar is null after the row that hides it.
    const wxString notice = frame->GetTitle() + " " +
                            (frame->GetStatusBar() ? frame->GetStatusBar()->GetStatusText(0) : wxString());
    // Job and Asks rows fail when this is set, even if their own condition holds.
    const bool saysNotAvailable = dialogs.Contains("not available in this version") ||
                                  notice.Contains("not available in this version");
    // Applies to any outcome and adds a failure on top of the row's own check. The message quotes
    // the whole log line: from behind the line break before the match, or from the start of the
    // text if there is none, up to the next line break.
    if (const size_t yet = since.find("not available yet"); yet != std::string::npos)
    {
        const size_t begin = since.rfind('\n', yet);
        Check(false, what + ": logs \"" + since.substr(begin == std::string::npos ? 0 : begin + 1,
                                                       since.find('\n', yet) - (begin == std::string::npos ? 0 : begin + 1)) +
                         "\"");
    }
    if (!dialogs.empty() || notice.Contains("not available"))
        std::fprintf(stderr, "INFO:   notice: %s\n", U8(notice).c_str());
    switch (row.eOutcome)
    {
    case zeOutcome::Job:
        // The check is called once and only if there is one, so a Job row without a prepare
        // function fails.
        Check(check && check() && !saysNotAvailable, what + ": does its job");
        break;
    case zeOutcome::Asks:
        Check(!g_pHook->m_aDialogs.empty() && dialogs.Contains(row.sText) && !saysNotAvailable,
              what + ": asks (" + U8(row.sText) + ")");
        break;
    case zeOutcome::NotAvailable:
        Check(saysNotAvailable, what + ": says it is not available in this version");
        break;
    case zeOutcome::Nothing:
        // What is tested is that no dialog was recorded; other effects are not looked at here.
        Check(g_pHook->m_aDialogs.empty(), what + ": nothing happens");
        break;
    // Both cases of a Disabled row returned before the command was posted. The label keeps the
    // switch complete.
    case zeOutcome::Disabled:
        break;
    }
    // A separate check, because the recorded text alone does not show that the dialog was on
    // screen: the hook also records dialogs it closes unseen.
    if (row.nClick)
        Check(clicked > 0, what + ": the dialog stayed on screen until a click answered it");
}

/// The command items of the menu bar (not submenus, separators or submenu titles).
std::vector<wxMenuItem*> MenuItems(CFrameWindow* frame)
{
    std::vector<wxMenuItem*> items;
    // Calls itself for submenus, which is why it is a named std::function captured by reference. A
    // submenu's title is entered and not returned as an item.
    std::function<void(wxMenu*)> walk = [&](wxMenu* menu) {
        for (wxMenuItem* item : menu->GetMenuItems())
        {
            if (item->IsSubMenu())
                walk(item->GetSubMenu());
            else if (!item->IsSeparator() && item->GetId() != wxID_NONE)
                items.push_back(item);
        }
    };
    wxMenuBar* bar = frame->GetMenuBar();
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        walk(bar->GetMenu(i));
    // The items belong to their menus. The list is a view of the menu bar at this moment and is
    // fetched anew for each use.
    return items;
}

/// Every item of the menu bar has a row, so that a new command cannot go unchecked.
void CheckCoverage(CFrameWindow* frame, const std::vector<zsRow>& table)
{
    // The two commands run by CloseAndExit are left out of both numbers, so the count in the
    // message covers only items that need a row in the table.
    int missing = 0, count = 0;
    for (wxMenuItem* item : MenuItems(frame))
    {
        const int id = item->GetId();
        if (id == ID_FILE_EXIT || id == ID_FILE_CLOSE)
            continue;  // run last, outside the table
        ++count;
        bool found = false;
        // Rows with a label are compared by the item's text without its mnemonics and shortcut, as
        // their ids are generated. The others match by id range, where a single-id row is a range
        // of one.
        for (const zsRow& row : table)
            found |= row.szLabel ? item->GetItemLabelText() == row.szLabel : id >= row.nFirst && id <= row.nLast;
        if (!found)
        {
            ++missing;
            std::fprintf(stderr, "INFO: no row for menu item %d \"%s\"\n", id, U8(item->GetItemLabelText()).c_str());
        }
    }
    Check(missing == 0, "every one of the " + std::to_string(count) + " menu items has a row in the table");
}

// Installs the dialog hook around the whole run, starts the steps once the main loop is running,
// and ends the program through the command under test instead of closing the frame itself.
class CCommandsScenarioApp : public CScenarioApp
{
public:
    bool OnInit() override
    {
        // The hook is registered before the base class starts, so a dialog during startup is
        // recorded and closed too and cannot block the run.
        m_pHook = std::make_unique<CRecordingHook>();
        m_pHook->Register();
        g_pHook = m_pHook.get();
        return CScenarioApp::OnInit();
    }
    int OnExit() override
    {
        // The global pointer is cleared and the hook unregistered while the object still exists;
        // the unique_ptr frees it later with the application.
        g_pHook = nullptr;
        m_pHook->Unregister();
        return CScenarioApp::OnExit();
    }

protected:
    /// The scenario ends the program itself with File > Exit: no close after it.
    void Started() override
    {
        // Deferred to the event loop, so the steps start after startup has returned. The frame is
        // fetched when the lambda runs, not when it is queued.
        CallAfter([this] { RunSteps(GetFrame()); });
    }
    int ExitStatus(int loopStatus) override
    {
        // Judged after the loop has ended. The flag tells the exit asked for by File > Exit from a
        // loop that ended early, and the null frame shows that the window was really destroyed.
        Check(m_bExitPosted && !zGetFrame(), "File > Exit closed the main window and the program ended");
        return CScenarioApp::ExitStatus(loopStatus);
    }
    void RunSteps(CFrameWindow* frame) override
    {
        // The rows use both sections without further tests, so the run stops here if they are not
        // there. The frame is then closed, because otherwise the program would go on waiting in
        // its main loop.
        if (!Check(frame && g_pDoc && zGetNumWindows() == 2 && SectionShowing(0), "the sample is open in two section windows"))
        {
            CloseFrame();
            return;
        }
        // Read while the document is still open, because the commands that reopen or close it may
        // replace the IO object.
        g_sSample = zApp()->GetCurrentIO()->GetDatasource();
        // Simulated clicks and keys go to whatever is on top of the display, so the frame is
        // brought to the front first.
        frame->Raise();
        Settle(20);
        const std::vector<zsRow> table = Table(frame);
        // Done before any row runs, while the menus are as the program built them; commands such
        // as opening a recent file may change them.
        CheckCoverage(frame, table);
        for (const zsRow& row : table)
        {
            if (row.szLabel)
            {
                // Items with generated ids are looked up by their label, and each item that
                // carries it is run. None at all is a failure, as the row would otherwise be
                // skipped in silence.
                int posted = 0;
                for (wxMenuItem* item : MenuItems(frame))
                    if (item->GetItemLabelText() == row.szLabel)
                    {
                        RunRow(frame, row, item->GetId());
                        ++posted;
                    }
                Check(posted > 0, std::string(row.szWhat) + ": the menus carry its item");
                continue;
            }
            if (row.nFirst == row.nLast)
            {
                RunRow(frame, row, row.nFirst);
                continue;
            }
            // A range: each id that has an item in the menus.
            int posted = 0;
            // Ids without a menu item are passed over, because a range reserves more room than is
            // filled. An empty range is reported and does not fail, unlike a label that is not
            // found.
            for (int id = row.nFirst; id <= row.nLast; ++id)
                if (frame->GetMenuBar()->FindItem(id))
                {
                    RunRow(frame, row, id);
                    ++posted;
                }
            std::fprintf(stderr, "INFO: %s: %d item(s) of the range in the menus\n", row.szWhat, posted);
        }
        CloseAndExit(frame);
    }

private:
    /// File > Close with unsaved changes: the question answered No by a click drops them; then
    /// File > Exit ends the program.
    void CloseAndExit(CFrameWindow* frame)
    {
        EnsureDocument(frame);
        // Marks the document as changed so that closing it has to ask, whatever the rows before
        // have left.
        g_pDoc->SetDirty();
        const std::wstring file = g_sSample;
        // Kept out of the table because it leaves no document for a following row. The click on No
        // drops the changes, and the sample file stays as it was last saved.
        zsRow close = Asks(ID_FILE_CLOSE, "File > Close with unsaved changes: No clicked",
                           wxString(zTranslate("DOC_UNSAVED_CHANGES")), wxID_NO);
        RunRow(frame, close, ID_FILE_CLOSE);
        Check(g_pDoc == nullptr && zGetNumWindows() == 0, "File > Close closed the document");
        std::fprintf(stderr, "INFO: posting File > Exit (%d)\n", ID_FILE_EXIT);
        // Set before the command is sent, since the exit may already be under way when the call
        // returns and ExitStatus reads the flag.
        m_bExitPosted = true;
        MenuCommand(frame, ID_FILE_EXIT);
    }

    // Owns the hook for the whole run; wxWidgets and g_pHook hold plain pointers to it.
    std::unique_ptr<CRecordingHook> m_pHook;
    bool m_bExitPosted = false;
};

}  // namespace

ZD_SCENARIO_PROGRAM(CCommandsScenarioApp);

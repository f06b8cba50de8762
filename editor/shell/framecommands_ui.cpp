// The main frame's static command table: every command id of the menus, toolbars, start page and
// scripts routed to the handler that carries it out. Commands whose target this version does not
// have go to OnCommandNotAvailable, which tells the user so and changes nothing.
#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "Shared/extensions/extensions.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/control/controller.h"
#include "editor/control/programevents.h"
#include "editor/control/subentries.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/extensioncommands_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/shell/toolbarlayout.h"
#include "editor/shell/zdwindow_ui.h"
#include "platform/progressdialog_ui.h"
#include "platform/shellopen.h"
#include "quendle/runtime/appcontext.h"
#include <algorithm>
#include "quendle/base/log.h"

// clang-format off
wxBEGIN_EVENT_TABLE(CFrameWindow, wxFrame)
    // File
    EVT_MENU(ID_FILE_NEW, CFrameWindow::OnFileNew)
    EVT_MENU(ID_FILE_CLOSE, CFrameWindow::OnFileClose)
    EVT_MENU(ID_FILE_SAVE, CFrameWindow::OnFileSave)
    EVT_MENU(ID_FILE_BACKUP, CFrameWindow::OnFileBackup)
    EVT_MENU(ID_FILE_COMPARE, CFrameWindow::OnFileCompare)
    EVT_MENU(ID_FILE_COMPARE_TEXT, CFrameWindow::OnFileCompare)
    EVT_MENU(ID_FILE_MULTIDOC_SEARCH, CFrameWindow::OnGenericCommand)
    EVT_MENU_RANGE(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, CFrameWindow::OnFileMRU)
    EVT_MENU_RANGE(ID_IO_OPEN_FIRST, ID_IO_OPEN_LAST, CFrameWindow::OnFileIO_Open)
    EVT_MENU_RANGE(ID_IO_SAVEAS_FIRST, ID_IO_SAVEAS_LAST, CFrameWindow::OnFileIO_SaveAs)
    EVT_MENU_RANGE(ID_IO_IMPORT_FIRST, ID_IO_IMPORT_LAST, CFrameWindow::OnFileIO_Import)
    EVT_MENU_RANGE(ID_IO_EXPORT_FIRST, ID_IO_EXPORT_LAST, CFrameWindow::OnFileIO_Export)
    EVT_MENU_RANGE(ID_IO_EXPORTENTRY_FIRST, ID_IO_EXPORTENTRY_LAST, CFrameWindow::OnFileIO_ExportEntry)
    EVT_MENU(ID_FILE_EXIT, CFrameWindow::OnQuit)
    EVT_CLOSE(CFrameWindow::OnCloseWindow)
    // Edit
    EVT_MENU(ID_EDIT_FIND, CFrameWindow::OnEditFind)
    EVT_MENU(ID_EDIT_RESTORE, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_EDIT_REPLACE, CFrameWindow::OnEditReplace)
    EVT_MENU(ID_EDIT_NEXT_FILTER_MATCH, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_EDIT_TAG, CFrameWindow::OnGenericCommand)
    EVT_MENU_RANGE(ID_EDIT_TAG_ALL, ID_EDIT_TAG_RESERVED, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_EDIT_SHOW_TAGGED, CFrameWindow::OnSettingToggle)
    EVT_MENU(ID_EDIT_NEXT_TAGGED, CFrameWindow::OnNextTagged)
    EVT_MENU(ID_EDIT_VIEW_TAGGED, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_EDIT_BOLD, CFrameWindow::OnEditStyling)
    EVT_MENU(ID_EDIT_ITALICS, CFrameWindow::OnEditStyling)
    EVT_MENU(ID_EDIT_UNDERLINE, CFrameWindow::OnEditStyling)
    EVT_MENU_RANGE(ID_PREVIEW_BOLD, ID_PREVIEW_SUBSCRIPT, CFrameWindow::OnPreviewStyling)
    EVT_MENU(ID_EDIT_PASTE_CORPUS_EXAMPLES, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_EDIT_COPY_ENTRY_LIST, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_EDIT_COPY_MAINKEY, CFrameWindow::OnEditCopyLemmaSign)
    EVT_MENU(ID_EDIT_COPY_ENTRY_TEXT, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_EDIT_COPY_ENTRY_HTML, CFrameWindow::OnEditCopyArticleHTML)
    EVT_MENU(ID_EDIT_COPY_ENTRY_XML, CFrameWindow::OnGenericCommand)
    // View
    EVT_MENU(ID_VIEW_LINKEDVIEW, CFrameWindow::OnViewToggleLinkedView)
    EVT_MENU(ID_VIEW_LINKEDVIEW_TE, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_VIEW_XMLVIEW, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_VIEW_FANOUTS, CFrameWindow::OnSettingToggle)
    EVT_MENU(ID_VIEW_STATUSBAR, CFrameWindow::OnViewStatusBar)
    EVT_MENU(ID_VIEW_FULLSCREEN, CFrameWindow::OnViewToggleFullscreen)
    EVT_MENU(ID_VIEW_HTMLPROVIDER_WX, CFrameWindow::OnViewHtmlProvider)
    EVT_MENU(ID_VIEW_HTMLPROVIDER_WEBVIEW, CFrameWindow::OnViewHtmlProvider)
    EVT_MENU(ID_VIEW_HTMLPROVIDER_IE, CFrameWindow::OnViewHtmlProvider)
    EVT_MENU(ID_VIEW_ATTRIBUTECOLOURS, CFrameWindow::OnSettingToggle)
    EVT_MENU(ID_VIEW_WIDETOOLSWINDOW, CFrameWindow::OnViewWideToolsWindow)
    EVT_MENU(ID_VIEW_TREEVIEWDRAGANDDROP, CFrameWindow::OnViewTreeViewDragAndDrop)
    EVT_MENU(ID_VIEW_TOGGLETREEVIEW, CFrameWindow::OnViewToggleTree)
    EVT_MENU(ID_VIEW_TREEVIEW, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_VIEW_FOCUS_PREVIEW, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_VIEW_ZOOMDEFAULT, CFrameWindow::OnViewZoom)
    EVT_MENU(ID_VIEW_ZOOMIN, CFrameWindow::OnViewZoom)
    EVT_MENU(ID_VIEW_ZOOMOUT, CFrameWindow::OnViewZoom)
    // Entry
    EVT_MENU(ID_ENTRY_NEW, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_ENTRY_DUPLICATE, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_ENTRY_DELETE, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_ENTRY_DELETE_TAGGED, CFrameWindow::OnDeleteTaggedEntries)
    EVT_MENU(ID_ENTRY_NEW_TE, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_ENTRY_NEW_DEFINITION, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_ENTRY_REVERSE, CFrameWindow::OnEntryReverse)
    EVT_MENU(ID_ENTRY_TOGGLE_INCOMPLETE, CFrameWindow::OnGenericCommand)
    EVT_MENU_RANGE(ID_ENTRY_FIRST, ID_ENTRY_LAST, CFrameWindow::OnEntryMove)
    EVT_MENU(ID_ENTRY_WEBSEARCH, CFrameWindow::OnEntryWebSearch)
    EVT_MENU(ID_ENTRY_IMAGESEARCH, CFrameWindow::OnEntryImageSearch)
    // Dictionary
    EVT_MENU(ID_DICT_PROPERTIES, CFrameWindow::OnDictionaryProperties)
    EVT_MENU(ID_DICT_DTD, CFrameWindow::OnDictionaryCustomiseDTD)
    EVT_MENU(ID_DICT_REFTYPES, CFrameWindow::OnDictionaryRefTypes)
    EVT_MENU(ID_DICT_SAVEDTD, CFrameWindow::OnDictionarySaveDTD)
    EVT_MENU(ID_DICT_LOCK, CFrameWindow::OnDictionaryLock)
    EVT_MENU(ID_DICT_USERMANAGEMENT, CFrameWindow::OnDictionaryDialogCommand)
    EVT_MENU(ID_DICT_SORTING, CFrameWindow::OnDictionaryDialogCommand)
    EVT_MENU(ID_DICT_FULLSTATISTICS, CFrameWindow::OnDictionaryStatistics)
    EVT_MENU(ID_DICT_ELEMENTSTATISTICS, CFrameWindow::OnDictionaryStatistics)
    EVT_MENU(ID_DICT_RULER, CFrameWindow::OnDictionaryRulerTool)
    EVT_MENU(ID_DICT_RULERSAVE, CFrameWindow::OnDictionarySaveRulerData)
    EVT_MENU(ID_DICT_USERSTATISTICS, CFrameWindow::OnDictionaryDialogCommand)
    EVT_MENU(ID_DICT_ERRORCHECK, CFrameWindow::OnDictionaryErrorCheck)
    EVT_MENU(ID_DICT_FULLREVERSAL, CFrameWindow::OnDictionaryFullReversal)
    // Format
    EVT_MENU(ID_FORMAT_STYLES, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_FORMAT_SHOWWHITESPACE, CFrameWindow::OnFormatShowWhitespace)
    EVT_MENU(ID_FORMAT_LOADCOLOURSCHEME, CFrameWindow::OnFormatLoadColourScheme)
    EVT_MENU(ID_FORMAT_SAVECOLOURSCHEME, CFrameWindow::OnFormatSaveColourScheme)
    EVT_MENU(ID_FORMAT_HIGHLIGHT_UNDEFINED_TES, CFrameWindow::OnSettingToggle)
    EVT_MENU(ID_FORMAT_HIGHLIGHT_UNDEFINED_EX, CFrameWindow::OnSettingToggle)
    EVT_MENU(ID_FORMAT_HIGHLIGHT_DUPLICATES, CFrameWindow::OnSettingToggle)
    EVT_MENU(ID_FORMAT_HIGHLIGHTSELECTED, CFrameWindow::OnSettingToggle)
    EVT_MENU(ID_FORMAT_CLICKTOSELECT, CFrameWindow::OnSettingToggle)
    EVT_MENU(ID_FORMAT_PREVIEWSELECTEDONLY, CFrameWindow::OnFormatPreviewSelectedOnly)
    EVT_MENU(ID_FORMAT_PREVIEWSELECTEDSUBTREE, CFrameWindow::OnSettingToggle)
    EVT_MENU(ID_FORMAT_UNDERLINEHYPERLINKS, CFrameWindow::OnSettingToggle)
    EVT_MENU(ID_FORMAT_SHOWALL, CFrameWindow::OnFormatShowAll)
    EVT_MENU(ID_FORMAT_PREVIEWALLSTYLESETS, CFrameWindow::OnFormatPreviewAllStyleSets)
    EVT_MENU(ID_FORMAT_STYLESET, CFrameWindow::OnFormatToggleStyleSet)
    // Tools
    EVT_MENU(ID_TOOLS_OPTIONS, CFrameWindow::OnToolsOptions)
    EVT_MENU(ID_TOOLS_CHARACTER, CFrameWindow::OnToolsCharacterInformation)
    EVT_MENU(ID_TOOLS_GLYPH_LOOKUP, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_TOOLS_WORDCOUNT, CFrameWindow::OnToolsWordCount)
    EVT_MENU(ID_TOOLS_WORDCOUNT_TAGGED, CFrameWindow::OnGenericCommand)
    EVT_MENU_RANGE(ID_TOOLS_PLUGIN_FIRST, ID_TOOLS_PLUGIN_LAST, CFrameWindow::OnToolsPlugin)
    EVT_MENU(ID_TOOLS_RAYT, CFrameWindow::OnToolsToggleRAYT)
    EVT_MENU(ID_TOOLS_RAYTHELP, CFrameWindow::OnToolsShowRAYTHelp)
    EVT_MENU(ID_TOOLS_ADMIN, CFrameWindow::OnToolsAdministration)
    EVT_MENU(ID_TOOLS_SPELLCHECK_TOGGLE, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_TOOLS_INSTALL_EXTENSIONS, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_TOOLS_GET_EXTENSIONS, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_TOOLS_SHOW_EXTENSIONS, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_SECTIONS_CHANGED, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_TOOLS_WORD_INTEGRATION, CFrameWindow::OnToolsMSWordIntegration)
    // Window
    EVT_MENU(ID_WINDOW_NEXT, CFrameWindow::OnWindowNext)
    EVT_MENU(ID_WINDOW_PREVIOUS, CFrameWindow::OnWindowPrevious)
    EVT_MENU(ID_WINDOW_TABBED, CFrameWindow::OnWindowTabbedView)
    EVT_MENU(ID_WINDOW_SWOP, CFrameWindow::OnWindowSwop)
    EVT_MENU(ID_WINDOW_EXPANDED, CFrameWindow::ExpView)
    EVT_MENU(ID_WINDOW_ALWAYSONTOP, CFrameWindow::OnGenericCommand)
    EVT_MENU_RANGE(ID_LANGUAGE_FIRST, ID_LANGUAGE_LAST, CFrameWindow::OnInterfaceLanguage)
    // Help
    EVT_MENU(ID_HELP_ABOUT, CFrameWindow::OnHelpAbout)
    EVT_MENU(ID_HELP_USERGUIDE, CFrameWindow::OnHelpUserGuide)
    EVT_MENU(ID_HELP_FAQ, CFrameWindow::OnHelpFAQ)
    EVT_MENU(ID_HELP_VIDEOS, CFrameWindow::OnHelpVideos)
    EVT_MENU(ID_HELP_WEBSITE, CFrameWindow::OnHelpWeb)
    EVT_MENU(ID_HELP_SUPPORT, CFrameWindow::OnHelpSupport)
    EVT_MENU(ID_HELP_UPDATES, CFrameWindow::OnHelpCheckForUpdates)
    EVT_MENU(ID_HELP_AUTOUPDATE, CFrameWindow::OnHelpAutoUpdate)
    // Commands no menu shows
    EVT_MENU(ID_REFRESH_FROM_SOURCE, CFrameWindow::OnGenericCommand)
    EVT_MENU(ID_QUICK_SETTINGS_MENU, CFrameWindow::OnGenericCommand)
#ifndef ZD_READER
    // Promote, demote and paste as sub-entries, on the selected node of the selected section.
    EVT_MENU_RANGE(SUBENTRYCMD_DEMOTE, SUBENTRYCMD_PROMOTE_MOVE, CFrameWindow::OnSubentryCommand)
#endif
    // Window and timer events
wxEND_EVENT_TABLE()
// clang-format on

namespace
{
/// A readable name of a command for the log: its menu label, else its number.
wxString CommandName(wxFrame* frame, int id)
{
    // The menu is asked first, and its label comes without mnemonic and shortcut: "&Find\tCtrl+F"
    // gives "Find". A command found in no menu may still have a toolbar label.
    if (wxMenuBar* bar = frame->GetMenuBar())
        if (wxMenuItem* item = bar->FindItem(id))
            return item->GetItemLabelText();
    if (wxToolBarBase* toolbar = frame->GetToolBar())
        if (const wxToolBarToolBase* tool = toolbar->FindById(id))
            return tool->GetLabel();
    // Empty tells the caller that there is no label; OnCommandNotAvailable then builds the text
    // from the number, such as "Command 123".
    return wxString();
}
}  // namespace

void CFrameWindow::OnEditStyling(wxCommandEvent& event)
{
    // Styling acts on the selected section window only; without one the command is ignored and no
    // message is shown.
    CSectionWindow* section = GetSelectedSectionWindow();
    if (!section)
        return;
    // The event table routes exactly three ids here, and underline is simply what remains after
    // bold and italics. A further id routed to this handler would underline too, unless it gets a
    // branch of its own.
    if (event.GetId() == ID_EDIT_BOLD)
        section->DoBold();
    else if (event.GetId() == ID_EDIT_ITALICS)
        section->DoItalics();
    else
        section->DoUnderline();
}

// Receives the whole id range from ID_ENTRY_FIRST to ID_ENTRY_LAST. An id inside the range that
// matches none of the four moves does nothing.
void CFrameWindow::OnEntryMove(wxCommandEvent& event)
{
    const int id = event.GetId();
    // Only the jumps to either end are logged, not the single steps. Logging comes before the
    // window test, so a jump is recorded even when there is no section to move in.
    if (id == ID_ENTRY_FIRST)
        zLogUsage("ui,CFrameWindow::OnEntryFirst");
    else if (id == ID_ENTRY_LAST)
        zLogUsage("ui,CFrameWindow::OnEntryLast");
    CSectionWindow* window = GetSelectedSectionWindow();
    if (!window)
        return;
    if (id == ID_ENTRY_FIRST)
        window->EntryFirst();
    else if (id == ID_ENTRY_PREVIOUS)
        window->EntryPrevious();
    else if (id == ID_ENTRY_NEXT)
        window->EntryNext();
    else if (id == ID_ENTRY_LAST)
        window->EntryLast();
}

void CFrameWindow::OnEditCopyLemmaSign(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnEditCopyLemmaSign");
    CSectionWindow* window = GetSelectedSectionWindow();
    // The clipboard is opened last, after the tests that can fail. In any other order, leaving
    // early for want of an entry would keep the clipboard open.
    if (!window || !window->GetSelectedEntry() || !wxTheClipboard->Open())
        return;
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(wxString(window->GetSelectedEntryTerm())));
    // Every successful Open needs this Close; until then other programs cannot use the clipboard.
    wxTheClipboard->Close();
}

void CFrameWindow::OnDeleteTaggedEntries(wxCommandEvent& event)
{
    zLogUsage("ui,CFrameWindow::OnDeleteTaggedEntries");
    CController* controller = zGetController();
    // Tested before the progress window is made, so a frame without a controller shows the message
    // alone and no window flashes up.
    if (!controller) {
        OnCommandNotAvailable(event);
        return;
    }
    // Lives on the stack because the deletion is finished when the call returns;
    // NewProgressDisplay makes the same dialog for callers that must keep it longer.
    zcProgressDialog progress(this, zTranslate("GENERIC_PLEASEWAIT"), std::wstring(), 0);
    controller->DeleteTaggedEntries(g_pDoc, &progress);
    // Reached only after the deletion has returned, so the controller can report to the display
    // right up to its last step.
    progress.Done();
}

// The caller owns the display and ends it by letting the pointer go. It is handed out as the base
// type, so callers need to know nothing of the dialog; destroying it that way requires a virtual
// destructor in zcProgress.
std::unique_ptr<zcProgress> CFrameWindow::NewProgressDisplay()
{
    return std::make_unique<zcProgressDialog>(this, zTranslate("GENERIC_PLEASEWAIT"), std::wstring(), 0);
}

void CFrameWindow::OnCommandNotAvailable(wxCommandEvent& event)
{
    const int id = event.GetId();
    // The toolkit has already flipped a check item or check tool; nothing happens, so the mark
    // goes back.
    if (wxMenuBar* bar = GetMenuBar())
        if (wxMenuItem* item = bar->FindItem(id); item && item->IsCheckable())
            item->Check(!item->IsChecked());
    if (wxToolBarBase* toolbar = GetToolBar())
        if (wxToolBarToolBase* tool = toolbar->FindById(id); tool && tool->CanBeToggled())
            toolbar->ToggleTool(id, !tool->IsToggled());
    // Menu label first, then toolbar label; the bare number is the last resort, so the user always
    // gets some name for the command.
    const wxString name = CommandName(this, id);
    SayNotAvailable(name.empty() ? wxString::Format("Command %d", id) : name);
}

namespace
{
/// A preview setting toggle of the Format menu: flips the setting, checks the item, stores the
/// options when asked and tells the previews.
void TogglePreviewSetting(CFrameWindow* frame, int id, const char* usage, bool& setting, bool store)
{
    zLogUsage(usage);
    // The reference points straight into the live options, so the new value is in force from here
    // on, before anything is stored or announced.
    setting = !setting;
    // The mark is set from the setting and not flipped, so it cannot drift from it, whether the
    // command came from the menu, a toolbar or a posted event. A missing or plain item is passed
    // over and the setting changes all the same.
    if (wxMenuBar* bar = frame->GetMenuBar())
        if (wxMenuItem* item = bar->FindItem(id); item && item->IsCheckable())
            item->Check(setting);
    // Comes after the flip, since storing earlier would save the old value.
    if (store)
        SaveOptions();
    // Triggered last, so that handlers which read the option or look at the menu find both already
    // changed.
    Evt_PreviewOptionChanged.Trigger(frame, nullptr);
}
}  // namespace

void CFrameWindow::OnFormatPreviewSelectedOnly(wxCommandEvent&)
{
    // Stored at once, so the choice is written out together with the other options.
    TogglePreviewSetting(this, ID_FORMAT_PREVIEWSELECTEDONLY, "ui,OnFormatPreviewSelectedOnly",
                         g_Options.m_bPreviewSelectedOnly, true);
}

void CFrameWindow::OnFormatShowAll(wxCommandEvent&)
{
    // Passes false, unlike its two neighbours: the flag changes in memory and the previews are
    // told, but this command does not save the options.
    TogglePreviewSetting(this, ID_FORMAT_SHOWALL, "ui,OnFormatShowAll", g_Options.m_bShowAll, false);
}

void CFrameWindow::OnFormatPreviewAllStyleSets(wxCommandEvent&)
{
    TogglePreviewSetting(this, ID_FORMAT_PREVIEWALLSTYLESETS, "ui,OnFormatPreviewAllStyleSets",
                         g_Options.m_bPreviewAllStyleSets, true);
}

// Shared handler for commands that need little work in the frame itself. The switch passes each id
// to the controller, to the selected section window or to a frame method, and every case returns
// on its own. An id that the event table routes here without a case ends in the default, which
// tells the user that the command is not available.
void CFrameWindow::OnGenericCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    switch (id)
    {
    // Closes the range of tag ids that the event table routes here. It is swallowed silently;
    // without this case it would reach the default and show a message.
    case ID_EDIT_TAG_RESERVED:
        return;
    case ID_EDIT_TAG_ALL:
    case ID_EDIT_TAG_RANGE:
    case ID_EDIT_TAGS_CLEAR:
    case ID_EDIT_TAGS_INVERT:
    case ID_EDIT_TAGS_FILTER:
    case ID_EDIT_TAG_ALL_CURRENT:
    case ID_EDIT_TAG_RANGE_CURRENT:
    case ID_EDIT_TAGS_CLEAR_CURRENT:
    case ID_EDIT_TAGS_INVERT_CURRENT:
    case ID_EDIT_TAGS_FILTER_CURRENT:
        // The controller gets the distance from ID_EDIT_TAG_ALL: that id itself gives 0, and an id
        // three above it gives 3. The ids must therefore keep their order and spacing in step with
        // the numbers DoTagCommand expects.
        if (CController* controller = zGetController())
            controller->DoTagCommand(id - ID_EDIT_TAG_ALL);
        else
            OnCommandNotAvailable(event);
        return;
    case ID_VIEW_LINKEDVIEW_TE:
    case ID_VIEW_XMLVIEW:
    {
        CController* controller = zGetController();
        // The linked view is the controller's command 2 and the XML view its command 4. A
        // controller that returns false is treated like a missing one: the user is told, and the
        // mark below is not touched.
        if (!controller || !controller->DoCommand(id == ID_VIEW_LINKEDVIEW_TE ? 2 : 4))
        {
            OnCommandNotAvailable(event);
            return;
        }
        // Read from the flags only after the command has run, so the mark shows the state that was
        // reached and not merely that the item was clicked.
        if (wxMenuBar* bar = GetMenuBar())
            if (wxMenuItem* item = bar->FindItem(id); item && item->IsCheckable())
                item->Check(id == ID_VIEW_LINKEDVIEW_TE ? g_bLinkedViewTE : g_bPreviewXML);
        return;
    }
    case ID_QUICK_SETTINGS_MENU:
    case ID_REFRESH_FROM_SOURCE:
    case ID_FORMAT_STYLES:
    {
        // These three need the controller but no section window, so they also work while no
        // section is selected.
        CController* controller = zGetController();
        if (!controller)
            OnCommandNotAvailable(event);  // a frame run without the controller
        else if (id == ID_QUICK_SETTINGS_MENU)
            controller->PopupHamburgerMenu();
        else if (id == ID_REFRESH_FROM_SOURCE)
            controller->DoUICommand(id);
        else
            controller->DocSignal(g_pDoc, id, nullptr);
        return;
    }
    case ID_VIEW_TREEVIEW:
    {
        // The document's controller finds the window that holds the current section's node,
        // which shows and focuses its tree.
        CSectionWindow* window = GetSelectedSectionWindow();
        if (!window)
            return;
        CController* controller = zGetController();
        // With nothing selected in the tree, the section's own node stands in. It can still be
        // null, which the next test catches.
        zcNode* node = window->GetSelectedNode() ? window->GetSelectedNode() : window->GetSectionNode();
        // The signal is sent only when this window's document has a controller of its own to
        // receive it. In every other case the window carries out the command itself, so the tree
        // can still be reached.
        if (controller && node && controller->GetDocController(window->GetDocument()))
            controller->DocSignal(window->GetDocument(), id, node);
        else
            window->DoCommand2(static_cast<unsigned>(id));
        // The window's own document is used throughout this case, not g_pDoc, so the command
        // follows the selected section.
        return;
    }
    case ID_TOOLS_WORDCOUNT_TAGGED:
        DoWordCountToolTagged();
        return;
    case ID_FILE_MULTIDOC_SEARCH:
        OpenMultiDocumentManager(false);
        MultiDocumentCommand(L"load", {});
        return;
    case ID_TOOLS_GLYPH_LOOKUP:
    {
        zLogUsage("cmd,Shapecatcher");
        const std::wstring site = L"https://shapecatcher.com";
        // Logged before the attempt, so the log shows what was to be opened even when no browser
        // starts.
        moLog(L"Opening %ls", site.c_str());
        // Success is silent; only a failed start brings up the warning.
        if (!zShellExecuteW(site))
            zMessageBox(wxString::Format("%s could not be opened: no web browser could be started.", site),
                        zTranslate("MESSAGETITLE_WARNING"), wxOK | wxICON_WARNING, this);
        return;
    }
    case ID_SECTIONS_CHANGED:
        OnSectionsChanged();
        return;
    case ID_TOOLS_GET_EXTENSIONS:
        Tools_GetExtensions();
        return;
    case ID_TOOLS_SPELLCHECK_TOGGLE:
        zToggleSpellchecking();
        return;
    case ID_TOOLS_INSTALL_EXTENSIONS:
        zInstallExtensionsCommand(this);
        return;
    case ID_TOOLS_SHOW_EXTENSIONS:
        zShowExtensionsCommand(this);
        return;
    case ID_EDIT_NEXT_FILTER_MATCH:
    case ID_EDIT_COPY_ENTRY_LIST:
    case ID_EDIT_COPY_ENTRY_XML:
    case ID_EDIT_PASTE_CORPUS_EXAMPLES:
    case ID_VIEW_FOCUS_PREVIEW:
    case ID_EDIT_TAG:
    case ID_EDIT_VIEW_TAGGED:
    case ID_ENTRY_NEW:
    case ID_ENTRY_DELETE:
    case ID_EDIT_RESTORE:
    case ID_ENTRY_DUPLICATE:
    case ID_ENTRY_NEW_TE:
    case ID_ENTRY_NEW_DEFINITION:
    case ID_ENTRY_TOGGLE_INCOMPLETE:
    case ID_EDIT_COPY_ENTRY_TEXT:
    {
        // Commands of the current section window.
        CSectionWindow* window = GetSelectedSectionWindow();
        // Without a section window these commands are dropped quietly, not reported as
        // unavailable: they exist, but have nothing to act on.
        if (!window)
            return;
        // Two numberings meet here. Four commands go to DoCommand1 under small codes, so copying
        // the entry's XML arrives as 3; the others go to DoCommand2 under their own id. A further
        // DoCommand1 command must be added both to this test and to the chain below, because the
        // chain gives 5 to whatever it does not recognise.
        if (id != ID_EDIT_NEXT_FILTER_MATCH && id != ID_EDIT_COPY_ENTRY_LIST && id != ID_EDIT_COPY_ENTRY_XML &&
            id != ID_EDIT_PASTE_CORPUS_EXAMPLES)
            window->DoCommand2(static_cast<unsigned>(id));
        else
            window->DoCommand1(id == ID_EDIT_NEXT_FILTER_MATCH ? 0
                               : id == ID_EDIT_COPY_ENTRY_LIST ? 1
                               : id == ID_EDIT_COPY_ENTRY_XML  ? 3
                                                               : 5);
        return;
    }
    case ID_WINDOW_ALWAYSONTOP:
    {
        moLog("AlwaysOnTop");
        // Exclusive or flips this one bit and leaves all other style bits as they are: set becomes
        // clear, clear becomes set.
        SetWindowStyleFlag(GetWindowStyleFlag() ^ wxSTAY_ON_TOP);
        // The mark is read back from the window's style, so it shows what is in force even when
        // the command did not come from the menu. The menu may not exist, hence the test.
        if (m_pWindowMenu)
            m_pWindowMenu->Check(ID_WINDOW_ALWAYSONTOP, HasFlag(wxSTAY_ON_TOP));
        return;
    }
    default:
        // Also puts back the mark of a check item, which the toolkit flips before the handler
        // runs.
        OnCommandNotAvailable(event);
        return;
    }
}

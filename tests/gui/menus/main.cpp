// Window checks of the main frame's menus and toolbars on a (virtual) display: the menu bar built
// from the layout with the catalogue's titles, per-source items, images, enable states with and
// without a document, the main toolbar and the images of menus and tools (with screenshots of the
// toolbar at 16 and 32 pixels), commands without an action, and a rebuild after the
// catalogue changed.
#include "editor/shell/commandids.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/mainmenu_ui.h"
#include "editor/shell/menulayout.h"
#include "editor/shell/toolbars_ui.h"
#include "Shared/htmlview/browserkind.h"
#include <wx/confbase.h>
#include "Shared/menus/menuimage.h"
#include "Shared/menus/menuimage_ui.h"

#include "platform/configstore.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/thread.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "Shared/options/options.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/guid.h"
#include "quendle/text/path.h"
#include "tests/gui/common/check.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/srchctrl.h>
#include <wx/toolbar.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace
{
using namespace zdgui;

// Filled by main before the toolkit starts, because OnInit derives the data path, the settings
// folder and the catalogue's path from it.
std::wstring g_sData;
// Stays empty when no second argument is given, and Screenshot then does nothing.
wxString g_sShotFolder;
int g_nShotIconSize = 16;  ///< icon size of the main toolbar's screenshot: 16 or 32

// Several rounds rather than one, because an event handled in one round may post another: a tool's
// click, for instance, posts a command to the frame, which then writes to the log.
void Settle()
{
    for (int i = 0; i < 5; ++i)
    {
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
}

// Finds the text anywhere in the recent lines, so an earlier identical message satisfies it too.
// Where a message is expected several times, CheckCommands counts occurrences instead.
bool Logged(const std::string& text)
{
    return zcLog::GetRecentLines(200).find(text) != std::string::npos;
}

// Stands in as the factory of each registered source. The checks look only at names, tags and
// flags in the menus and never open a source.
zcIO* NoDriver()
{
    return nullptr;
}

// The order of the table matters: a source's position is its offset from ID_IO_OPEN_FIRST and
// ID_IO_EXPORT_FIRST. "Tom & Jerry" is therefore Open item 1, and "Raw XML", at position 2, has an
// export item but no Open item. Inserting a source before these shifts the offsets the checks use.
void RegisterSources()
{
    zIORegistriesInit();
    const struct
    {
        const wchar_t* name;
        const wchar_t* tag;
        int flags;
    } sources[] = {
        {L"Native file", L"NATIVE", IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_SAVE},
        {L"Tom & Jerry", L"TJ", IOFLAG_OPEN | IOFLAG_IMPORT | IOFLAG_MERGEONLY},
        {L"Raw XML", L"XML", IOFLAG_EXPORT | IOFLAG_EXPORTENTRY},
    };
    for (const auto& s : sources)
    {
        // Each source is registered under a new identifier of its own, so the three entries stay
        // distinct.
        zGUID guid;
        zCreateGUID(guid);
        g_pIORegistry->RegisterIO(guid, s.flags, s.tag, s.name, &NoDriver);
    }
}

// Gives the document a default structure and sorting, then a dictionary between English and
// Lorvan. The two languages make the two sections on which the current-section, reversal and
// Reverse entry checks depend.
void FillTwoSections(zcDocument* doc)
{
    doc->CreateDefaultZedraDTD();
    doc->SetupDefaultSorting();
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->Create(L"Check", L"English", 0, L"Lorvan", 0, L"", L"");
}

// An item that does not exist counts as disabled. A true result therefore proves that the item is
// there, while a false one does not tell a missing item from a greyed one.
bool Enabled(wxMenuBar* bar, int id)
{
    wxMenuItem* item = bar->FindItem(id);
    return item && item->IsEnabled();
}

// Needs the sources registered before the frame was built, and the catalogue still unchanged:
// CheckRebuild later replaces two of the titles compared here.
void CheckMenuBar(CFrameWindow* frame)
{
    wxMenuBar* bar = frame->GetMenuBar();
    Check(bar != nullptr, "the frame has a menu bar");
    if (!bar)
        return;
    // Catalogue keys in the order the menus must have on the bar; the index in this list is the
    // menu's position.
    const char* titles[] = {"MENU_FILE",   "MENU_EDIT",  "MENU_VIEW",   "MENU_ENTRY", "MENU_DATABASE",
                            "MENU_FORMAT", "MENU_TOOLS", "MENU_WINDOW", "MENU_HELP"};
    Check(bar->GetMenuCount() == 9, "the menu bar has nine menus");
    std::string shown;
    // The second bound keeps the index inside the list of nine titles when the bar has more menus;
    // the count check above has then already failed, and the remaining checks still run.
    for (size_t i = 0; i < bar->GetMenuCount() && i < 9; ++i)
    {
        const wxString title = bar->GetMenuLabelText(i);
        shown += std::string(title.utf8_str()) + " ";
        // The mnemonic marks are stripped from the catalogue's text because GetMenuLabelText
        // returns the title without them.
        Check(title == wxStripMenuCodes(g_LocEngine.FindTranslation(titles[i])),
              std::string("menu ") + std::to_string(i) + " is titled " + titles[i]);
    }
    std::fprintf(stderr, "menus: %s\n", shown.c_str());

    // The layout is computed again from the frame's current inputs and compared by identifier with
    // the bar that was really built, so a command the builder leaves out is reported by its
    // number.
    const zsMenuLayout layout = zBuildMenuLayout(zReadMenuLayoutInputs(frame));
    int missing = 0;
    for (int id : zLayoutCommandIDs(layout))
        if (!bar->FindItem(id))
        {
            ++missing;
            std::fprintf(stderr, "  no item %d\n", id);
        }
    Check(missing == 0, "every identifier of the layout has its item in the menu bar");

    // In a menu label a lone ampersand marks the mnemonic and disappears from the plain text. The
    // source's name comes back whole only if its ampersand was doubled when the item was made.
    wxMenuItem* open = bar->FindItem(ID_IO_OPEN_FIRST + 1);
    Check(open && open->GetItemLabelText() == "Open Tom & Jerry...",
          "a source's ampersand shows in its Open item");
    Check(bar->FindItem(ID_IO_OPEN_FIRST + 0) && !bar->FindItem(ID_IO_OPEN_FIRST + 2),
          "Open items only for sources that open");
    // Both sources can be opened, but only TJ carries IOFLAG_IMPORT together with
    // IOFLAG_MERGEONLY, so it alone may be in the map.
    Check(frame->IsMergeOnlyImport(L"TJ") && !frame->IsMergeOnlyImport(L"NATIVE"),
          "the merge-only map holds the import sources");
    wxMenuItem* save = bar->FindItem(ID_FILE_SAVE);
    Check(save && save->GetBitmap().IsOk(), "the Save item shows its image");
    Check(!Enabled(bar, ID_FILE_SAVEACOPY_MENU), "Save a copy is disabled without a source for it");
    Check(Enabled(bar, ID_FILE_IMPORT_MENU), "Import is enabled with an import source");
}

// Goes through the states in order: no document, a document with two sections, then closed again.
// UpdateMenuStates is called by hand after each change, and its argument says whether a document
// is open.
void CheckStates(CFrameWindow* frame)
{
    wxMenuBar* bar = frame->GetMenuBar();
    frame->UpdateMenuStates(false);
    Check(!Enabled(bar, ID_FILE_SAVE) && !Enabled(bar, ID_FILE_CLOSE),
          "no document: Save and Close are disabled");
    Check(!Enabled(bar, ID_DICT_DTD) && !Enabled(bar, ID_FORMAT_STYLES),
          "no document: structure and styles are disabled");
    Check(!Enabled(bar, ID_FILE_EXPORT_MENU), "no document: the Export submenu is disabled");
    Check(Enabled(bar, ID_FILE_EXIT) && Enabled(bar, ID_HELP_ABOUT), "Exit and About stay enabled");

    // The document is owned through the frame: it is made by Create_Doc and must be given back to
    // Delete_Doc at the end, after which the pointer is dead.
    zcDocument* doc = frame->Create_Doc(L"Zedra");
    FillTwoSections(doc);
    frame->UpdateMenuStates(true);
    Check(Enabled(bar, ID_FILE_SAVE) && Enabled(bar, ID_FILE_CLOSE), "document: Save and Close");
    Check(Enabled(bar, ID_EDIT_TAG_ALL_CURRENT), "two sections: current-section tags are enabled");
    Check(Enabled(bar, ID_DICT_FULLREVERSAL), "two sections with every right: full reversal");
    Check(Enabled(bar, ID_FILE_EXPORT_MENU), "document: the Export submenu is enabled");
    // Offset 2 is "Raw XML", the one source registered with the export flags.
    Check(Enabled(bar, ID_IO_EXPORT_FIRST + 2), "document: the export items are enabled");
    Check(!Enabled(bar, ID_DICT_LOCK), "a source without the document lock keeps Lock disabled");

    // Built only now that the document has its two sections, since the checks below expect the
    // Reverse entry tool and an enabled Save tool.
    frame->TBCreate();
    Settle();
    CZDMainToolbar* toolbar = frame->GetMainToolbar();
    Check(toolbar && frame->GetToolBar() == toolbar, "the main toolbar is the frame's toolbar");
    if (toolbar)
    {
        Check(toolbar->GetToolEnabled(ID_FILE_SAVE), "the Save tool is enabled with a document");
        Check(toolbar->FindById(ID_ENTRY_REVERSE) != nullptr, "two sections: Reverse entry tool");
        const wxToolBarToolBase* whitespace = toolbar->FindById(ID_FORMAT_SHOWWHITESPACE);
        Check(whitespace && whitespace->CanBeToggled(), "show whitespace is a check tool");
        Check(whitespace && whitespace->GetNormalBitmap().IsOk(), "tools show their images");
        std::fprintf(stderr, "toolbar: %d tools\n", int(toolbar->GetToolsCount()));

        // The quick-settings button has a generated id; its dispatcher posts the frame command.
        int quick = 0;
        // With no fixed identifier to look for, the button is recognised by its label "Menu". If
        // none matches, quick stays 0 and the check below fails.
        for (size_t i = 0; i < toolbar->GetToolsCount(); ++i)
            if (const wxToolBarToolBase* tool = toolbar->GetToolByPos(int(i));
                tool && tool->GetLabel() == "Menu")
                quick = tool->GetId();
        Check(quick != 0, "the quick-settings button exists");
        // ProcessEvent runs the toolbar's handler at once, but that handler only posts the frame's
        // command. The Settle afterwards delivers it; without that the log would be read too
        // early.
        wxCommandEvent click(wxEVT_TOOL, quick);
        click.SetEventObject(toolbar);
        toolbar->GetEventHandler()->ProcessEvent(click);
        Settle();
        // Without the controller the frame says that the menu is not available.
        Check(Logged("Command " + std::to_string(ID_QUICK_SETTINGS_MENU) + ": not available in this version"),
              "the quick-settings button posts its command to the frame");
    }

    // Each rebuild replaces the toolbar with one that subscribes to its events exactly once.
    const unsigned handlers = Evt_UserLogon.GetNumHandlers();
    // The count was taken while a toolbar existed, so it includes that toolbar's subscription.
    // With 1 handler before, two rebuilds must leave 1 and not 3, and TBDestroy must bring it to
    // 0. The events are settled before counting so that work the rebuilds have put off is done.
    frame->TBCreate();
    frame->TBCreate();
    Settle();
    Check(Evt_UserLogon.GetNumHandlers() == handlers, "rebuilding the toolbar keeps one subscription");
    frame->TBDestroy();
    Check(Evt_UserLogon.GetNumHandlers() == handlers - 1 && !frame->GetToolBar(),
          "removing the toolbar ends its subscription");
    // A toolbar is needed again so that its Save tool can be checked once the document is closed.
    frame->TBCreate();

    frame->Delete_Doc(doc);
    frame->UpdateMenuStates(false);
    if (CZDMainToolbar* tb = frame->GetMainToolbar())
    {
        // The tools have an update of their own, called here separately from the menu's
        // UpdateMenuStates.
        tb->UpdateEnabledStates();
        Check(!tb->GetToolEnabled(ID_FILE_SAVE), "after closing, the Save tool is disabled");
    }
    Check(!Enabled(bar, ID_FILE_SAVE), "after closing, Save is disabled");
}

/// Whether a bitmap draws anything: a bitmap with an alpha channel has an opaque pixel.
bool Drawn(const wxBitmap& bitmap)
{
    if (!bitmap.IsOk())
        return false;
    const wxImage image = bitmap.ConvertToImage();
    // Without an alpha channel there is no transparency to judge by, so a valid bitmap simply
    // counts as drawn.
    if (!image.HasAlpha())
        return true;
    // A single pixel with alpha above 0 is enough, even a faint one; the result is false only for
    // a wholly transparent image, such as an empty placeholder of the right size.
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetAlpha(x, y) > 0)
                return true;
    return false;
}

/// Saves what the screen shows of a window (toolbars are native widgets: read from the screen).
void Screenshot(wxWindow* window, const wxString& name)
{
    if (g_sShotFolder.empty() || !window)
        return;
    // The toolkit paints on its frame clock: give it a moment so the screen shows the new tools.
    for (int i = 0; i < 20; ++i)
    {
        // Twenty rounds of at least 25 ms each give the toolkit half a second or more to paint.
        window->Refresh();
        window->Update();
        Settle();
        wxMilliSleep(25);  // sound sleep: the shot is for a person to look at; nothing is checked on it
    }
    // The rectangle is in screen coordinates, as the copy reads from the whole screen and not from
    // the window. Anything lying over the window would be in the picture too.
    const wxRect rect = window->GetScreenRect();
    wxBitmap shot(rect.GetSize());
    wxMemoryDC memory(shot);
    wxScreenDC screen;
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    // The bitmap has to be released from the drawing context before it is saved, because it must
    // not be used elsewhere while selected there.
    memory.SelectObject(wxNullBitmap);
    // Creates missing parent folders as well and accepts a folder that already exists.
    wxFileName::Mkdir(g_sShotFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    shot.SaveFile(g_sShotFolder + "/" + name, wxBITMAP_TYPE_PNG);
    std::fprintf(stderr, "screenshot: %s/%s\n", g_sShotFolder.utf8_str().data(),
                 name.utf8_str().data());
}

void CheckImages(CFrameWindow* frame)
{
    int artMissing = 0;
    int wrongSize = 0;
    for (const auto& [name, source] : zImageTable())
    {
        // An entry with an empty art id is passed over here, yet it must still load as a drawn
        // image at all three sizes below.
        if (!source.sArtID.empty() &&
            !wxArtProvider::GetBitmap(wxString(source.sArtID), wxART_MENU, wxSize(16, 16)).IsOk())
        {
            ++artMissing;
            std::fprintf(stderr, "  no art for %s\n", source.sArtID.c_str());
        }
        for (int size : {16, 24, 32})
        {
            const wxBitmap bitmap = zLoadNamedImage(name, size, wxART_TOOLBAR);
            // Both halves are needed: the size alone would accept a transparent bitmap, and the
            // drawing alone would accept an image of another size that was never scaled.
            if (!Drawn(bitmap) || bitmap.GetSize() != wxSize(size, size))
            {
                ++wrongSize;
                std::fprintf(stderr, "  %s at %d: no image of that size\n",
                             wxString(name).utf8_str().data(), size);
            }
        }
    }
    Check(artMissing == 0, "the desktop theme or the toolkit has every art id of the image table");
    Check(wrongSize == 0, "every image name loads a drawn image at 16, 24 and 32 pixels");

    wxMenuItem* save = frame->GetMenuBar()->FindItem(ID_FILE_SAVE);
    Check(save && Drawn(save->GetBitmap()) && save->GetBitmap().GetSize() == wxSize(16, 16),
          "menu images are 16 pixels");

    // CheckStates has deleted its document, so this check makes its own for the toolbar to be
    // built with.
    zcDocument* doc = frame->Create_Doc(L"Zedra");
    FillTwoSections(doc);
    frame->UpdateMenuStates(true);
    // The screenshot's size always comes first and the other one second: 16 gives 16, 32 and 32
    // gives 32, 16. Both sizes are checked in either case.
    for (int size : {g_nShotIconSize, g_nShotIconSize == 16 ? 32 : 16})
    {
        // The option must be written before TBCreate, as the size is given to the new toolbar only
        // through the options.
        zGetOptions()->SetInt(L"/UserInterface", L"MainToolbarIconSize", size);
        frame->TBCreate();
        Settle();
        CZDMainToolbar* toolbar = frame->GetMainToolbar();
        if (!toolbar)
        {
            Check(false, "the main toolbar exists");
            continue;
        }
        int blank = 0;
        for (size_t i = 0; i < toolbar->GetToolsCount(); ++i)
        {
            const wxToolBarToolBase* tool = toolbar->GetToolByPos(int(i));
            // Separators and embedded controls have no image of their own and would be counted as
            // blank.
            if (!tool || tool->IsSeparator() || tool->IsControl())
                continue;
            const wxBitmap bitmap = tool->GetNormalBitmap();
            if (!Drawn(bitmap) || bitmap.GetSize() != wxSize(size, size))
            {
                ++blank;
                std::fprintf(stderr, "  tool \"%s\" has no %d-pixel image\n",
                             tool->GetLabel().utf8_str().data(), size);
            }
        }
        Check(blank == 0, "every main-toolbar tool shows a " + std::to_string(size) + "-pixel image");
        // On the virtual display the toolkit repaints a replaced toolbar only once per process,
        // so one run takes the screenshot of one size, the first it builds.
        if (size == g_nShotIconSize)
            Screenshot(toolbar, wxString::Format("toolbar-%d.png", size));
    }
    // Takes the loop's last size out of the options and rebuilds the toolbar, so the later checks
    // do not run with it.
    zGetOptions()->SetInt(L"/UserInterface", L"MainToolbarIconSize", 0);
    frame->TBCreate();
    frame->Delete_Doc(doc);
    frame->UpdateMenuStates(false);
    Settle();
}

void CheckCommands(CFrameWindow* frame)
{
    wxMenuBar* bar = frame->GetMenuBar();
    // The toolkit checks a check item before its command arrives.
    // This frame runs without the controller: its XML view is not available here.
    wxMenuItem* tagged = bar->FindItem(ID_VIEW_XMLVIEW);
    // Sets the mark by hand, as a real click would have done before the event. The handler must
    // take it off again when it cannot carry out the command.
    tagged->Check(true);
    wxCommandEvent show(wxEVT_MENU, ID_VIEW_XMLVIEW);
    show.SetInt(1);
    frame->GetEventHandler()->ProcessEvent(show);
    Check(!tagged->IsChecked(), "a check item whose command is not available keeps its old mark");
    Check(Logged(std::string(wxStripMenuCodes(tagged->GetItemLabel()).utf8_str()) + ": not available in this version."),
          "a command that is not available says so plainly");

    wxMenuItem* top = bar->FindItem(ID_WINDOW_ALWAYSONTOP);
    // The mark is changed before each event here as well. The frame's style flag and the item's
    // mark are checked together, so a handler that changes only one of them is noticed.
    top->Check(true);
    wxCommandEvent onTop(wxEVT_MENU, ID_WINDOW_ALWAYSONTOP);
    frame->GetEventHandler()->ProcessEvent(onTop);
    Check(frame->HasFlag(wxSTAY_ON_TOP) && top->IsChecked(), "always on top is switched on");
    top->Check(false);
    frame->GetEventHandler()->ProcessEvent(onTop);
    Check(!frame->HasFlag(wxSTAY_ON_TOP) && !top->IsChecked(), "and off again");

    // The web layout engine items store their kind for the next start and say so; the running
    // program keeps its views' kind.
    const int running = zSelectedBrowserComponent;
    const wxString restart = g_LocEngine.FindTranslation("OPTIONS_CHANGE_MUST_RESTART");
    // Each item with the number expected in the settings after it is chosen.
    const struct
    {
        int id;
        long stored;
    } engines[] = {{ID_VIEW_HTMLPROVIDER_WX, 0}, {ID_VIEW_HTMLPROVIDER_IE, 1}, {ID_VIEW_HTMLPROVIDER_WEBVIEW, 2}};
    // Counts the restart messages instead of just looking for one, because every engine item logs
    // the same text. After the first item the text is there already; the second must raise the
    // count from 1 to 2.
    auto restartLines = [&restart] {
        const std::string recent = zcLog::GetRecentLines(200), text = restart.utf8_string();
        size_t count = 0;
        for (size_t at = recent.find(text); at != std::string::npos; at = recent.find(text, at + 1))
            ++count;
        return count;
    };
    for (const auto& e : engines)
    {
        const size_t before = restartLines();
        wxCommandEvent choose(wxEVT_MENU, e.id);
        frame->GetEventHandler()->ProcessEvent(choose);
        // Starts at a value no item stores, so a setting that was never written is not mistaken
        // for the stored 0.
        long stored = -1;
        g_pConfig->Read("/WebLayoutEngine/SelectedBrowserComponent", &stored);
        Check(stored == e.stored, "engine item " + std::to_string(e.id) + " stores " + std::to_string(e.stored));
        // Compares each item's mark with whether it is the chosen one. After choosing the item
        // that stores 1, the marks must read off, on, off; two marks or none make this false.
        bool marks = true;
        for (const auto& other : engines)
            marks = marks && bar->FindItem(other.id)->IsChecked() == (other.id == e.id);
        Check(marks, "  its item alone is checked");
        Check(restartLines() == before + 1, "  and the user is told that a restart is needed");
    }
    Check(zSelectedBrowserComponent == running, "the running program keeps its view kind");
}

// Replaces two texts in the loaded catalogue and does not put them back, so checks that compare
// menu titles with the original English have to run earlier.
void CheckRebuild(CFrameWindow* frame)
{
    g_LocEngine.SetLocString("MENU_FILE", L"Fichier");
    g_LocEngine.SetLocString("MENU_FILE_SAVE", L"Enregistrer");
    frame->RebuildMenusAndToolbars();
    Settle();
    // Fetched only after the rebuild, since a pointer taken before could refer to the menu bar
    // that was replaced.
    wxMenuBar* bar = frame->GetMenuBar();
    Check(bar && bar->GetMenuLabelText(0) == "Fichier", "a rebuilt menu bar has the new title");
    Check(bar && bar->FindItem(ID_FILE_SAVE) &&
              bar->FindItem(ID_FILE_SAVE)->GetItemLabelText() == "Enregistrer",
          "and the new item labels");
    // New menu items start out enabled, and no document is open at this point. A disabled Save
    // therefore shows that the rebuild applied the states again.
    Check(bar && !Enabled(bar, ID_FILE_SAVE), "and the enable states of the current document");
}

// Drives a toolbar through its tool events and watches the callbacks and options. The two global
// preview modes decide what is enabled: first only editing is on, then both, then editing is off
// again.
void CheckPreviewToolbar(CFrameWindow* frame)
{
    auto* panel = new wxPanel(frame);
    auto* preview = new wxPanel(panel);
    g_bEditInPreview = true;
    g_bSmartPreview = false;
    auto* toolbar = new CZDHTMLToolbar(panel, preview);
    std::vector<std::pair<std::wstring, bool>> searches;
    int bold = 0;
    int tags = 0;
    // The callbacks capture this function's local variables by reference, so the toolbar must be
    // gone before the function returns; destroying the panel at the end sees to that.
    toolbar->m_aSearch.push_back(std::make_shared<std::function<void(const std::wstring&, bool)>>(
        [&](const std::wstring& text, bool forward) { searches.emplace_back(text, forward); }));
    toolbar->m_aBold.push_back(std::make_shared<std::function<void()>>([&] { ++bold; }));
    toolbar->m_aShowTags.push_back(std::make_shared<std::function<void()>>([&] { ++tags; }));
    toolbar->InitToolbar(1100, 760, "PreviewToolbarIconSize");
    const size_t tools = toolbar->GetToolsCount();
    // The second call, with the same arguments, must replace the tools and not add to them: the
    // count stays 12 and does not become 24.
    toolbar->InitToolbar(1100, 760, "PreviewToolbarIconSize");
    Check(toolbar->GetToolsCount() == tools && tools == 12,
          "the preview toolbar has its twelve tools once, however often it is initialised");

    Check(!toolbar->GetToolEnabled(ID_PREVIEW_BOLD) && toolbar->GetToolEnabled(ID_PREVIEW_FIND_NEXT),
          "without smart preview the formatting tools are disabled, the search is not");
    // Sends the event straight to the toolbar, past the greyed state of the tool. The handler
    // itself therefore has to refuse a command that is not allowed, which is what the bold check
    // below relies on.
    auto send = [&](int id) {
        wxCommandEvent event(wxEVT_TOOL, id);
        event.SetEventObject(toolbar);
        toolbar->GetEventHandler()->ProcessEvent(event);
    };
    send(ID_PREVIEW_BOLD);
    Check(bold == 0, "and a formatting command does nothing");

    wxSearchCtrl* search = nullptr;
    // The search field is found by its type among the toolbar's child windows.
    for (wxWindow* child : toolbar->GetChildren())
        if (auto* s = dynamic_cast<wxSearchCtrl*>(child))
            search = s;
    Check(search != nullptr, "the preview toolbar has its search field");
    if (search)
        search->ChangeValue("word");
    // Drops whatever was recorded so far, so exactly the two searches below are counted: previous
    // arrives with forward false, next with true.
    searches.clear();
    send(ID_PREVIEW_FIND_PREVIOUS);
    send(ID_PREVIEW_FIND_NEXT);
    Check(searches.size() == 2 && searches[0] == std::make_pair(std::wstring(L"word"), false) &&
              searches[1] == std::make_pair(std::wstring(L"word"), true),
          "find previous and next run the search callbacks with the field's text");

    g_bSmartPreview = true;
    // Changing the global mode does not touch the tools by itself; this call brings their enabled
    // states up to date.
    toolbar->UpdateEnabledStates();
    Check(toolbar->GetToolEnabled(ID_PREVIEW_BOLD), "with both preview modes on, bold is enabled");
    send(ID_PREVIEW_BOLD);
    Check(bold == 1, "and runs its callback");

    // Each command flips the setting once, so two return it to its first value, for example true,
    // false, true. The callback count of 2 shows that both commands were really handled.
    const bool before = zGetOptions()->GetBool(L"/Preview", L"EditInPreviewShowEditTags", true);
    send(ID_PREVIEW_SHOW_TAGS);
    send(ID_PREVIEW_SHOW_TAGS);
    Check(zGetOptions()->GetBool(L"/Preview", L"EditInPreviewShowEditTags", true) == before &&
              tags == 2,
          "showing the edit tags twice flips the setting back and runs the callbacks each time");
    // A third flip leaves the setting opposite to its first value, while the count must stay at 2
    // because the callbacks run only in edit-in-preview mode.
    g_bEditInPreview = false;
    send(ID_PREVIEW_SHOW_TAGS);
    Check(tags == 2 && zGetOptions()->GetBool(L"/Preview", L"EditInPreviewShowEditTags", true) != before,
          "without edit-in-preview only the setting changes");
    g_bSmartPreview = false;
    panel->Destroy();
}

// All the work is done in OnInit. As it returns false, the toolkit neither enters a main loop nor
// calls OnExit, so the cleanup has to be in OnInit too.
class CheckApp : public wxApp
{
public:
    bool OnInit() override
    {
        zcThreads::SetMainThread();
        g_sAppName = L"Zedra";
        g_sDataPath = g_sData;
        g_sAppDataPath = zPathCombine(g_sData, L"Zedra");
        // The settings are kept under a name of this check's own, and they must be open before any
        // check reads or stores an option.
        zConfigInit(L"Brenlow", L"ZedraMenusCheck");
        zApp()->SetNoUserInteraction(true);
        Check(g_LocEngine.LoadLocStrings(zPathCombine(g_sData, L"Catalogs/English.lang"), true, true),
              "the English catalogue loads");
        // Must come before the frame is made, because the Open, Import and Export items are built
        // from the registered sources.
        RegisterSources();

        auto* frame = new CFrameWindow("Zedra", wxPoint(20, 20), wxSize(1100, 760));
        frame->Show();
        Settle();

        CheckMenuBar(frame);
        CheckStates(frame);
        CheckImages(frame);
        CheckCommands(frame);
        CheckRebuild(frame);
        CheckPreviewToolbar(frame);

        // A top-level window is only marked for deletion here and is really deleted while events
        // and idle work are processed. That has to happen before the registries and the settings
        // are closed beneath it.
        frame->Destroy();
        Settle();
        wxTheApp->ProcessIdle();
        zIORegistriesDone();
        zConfigDone();
        return false;  // done: no main loop
    }
    int OnExit() override { return 0; }
};
}  // namespace

wxIMPLEMENT_APP_NO_MAIN(CheckApp);

// Exit code 2 means wrong usage; otherwise the result comes from the recorded checks.
int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <Data folder> [screenshot folder [16|32]]\n", argv[0]);
        return 2;
    }
    g_sData = std::wstring(wxString(argv[1]).ToStdWstring());
    if (argc > 2)
        g_sShotFolder = argv[2];
    // Only the exact text "32" changes the size; any other third argument leaves it at 16.
    if (argc > 3 && std::string(argv[3]) == "32")
        g_nShotIconSize = 32;
    // As in the programs: toolkit assertions are not shown as dialogs.
    wxSetAssertHandler(nullptr);
    // The toolkit is given the program's name alone, so it does not try to interpret the folder
    // arguments.
    int one = 1;
    char* self[] = {argv[0], nullptr};
    // The return value is ignored on purpose: with OnInit returning false it signals a failed
    // start even when all checks passed.
    wxEntry(one, self);
    return zdgui::ReportFailures();
}

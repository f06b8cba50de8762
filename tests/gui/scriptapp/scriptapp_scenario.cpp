// The scripts' application functions in the real editor, each called from a script run as the
// program runs scripts:
//   - zHTMLPopup without a parent opens 400 x 300; after zHTMLPopupClose, with a parent of
//     800 x 600 at (100, 50) it opens 400 x 300 at (110, 60) (both read back with xwininfo); a
//     second call only replaces title and page; zHTMLPopupClose closes it;
//   - zMessageBox("text", nil) shows the application's name as its title, answered by a click;
//   - zLoadBitmap of a PNG returns n + 1 and zGetBitmap(n + 1) is that bitmap; a ".png" that does
//     not decode adds nothing; zGetBitmap(0) and beyond the list give the null bitmap;
//   - AppendMenuItem and AppendCheckItem refuse nil; on a menu the program hands over they append
//     items of the right kind, label and help text and return label and help text (the bitmap
//     form the label alone);
//   - zStressTests_AddProgrammedAction with an unknown action logs "Unknown action specified";
//   - zFakeIdleProcessMessageLoop and zExecJavascript are refused in a read-only run;
//   - every window function the generator lists is refused to a trusted document's script;
//   - with the sample open, zExecJavascript runs in the selected section window's preview and
//     returns the page's answer and the script; g_pDoc is the current document, and assigning it
//     (even to the document it is) or g_pIORegistry is refused;
//   - zDoCommand("export_entry.treexml") writes the selected entry's raw XML (read by xmllint);
//   - zStressTestsStart twice starts one run of the enabled stress tester; zStressTestsStop ends
//     it and puts the section layout a run scrambles back to its defaults, in the settings and in
//     the section window.
// ZD_SCRIPTAPP_PNG, ZD_SCRIPTAPP_FAKEPNG, ZD_SCRIPTAPP_DOCSCRIPTS and ZD_SCRIPTAPP_DOC name the files.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "Shared/editing/scriptruns.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/messages/messagebox.h"
#include "Shared/messages/popup_ui.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "Shared/stresstest/stresstests.h"
#include "dialogdriver.h"
#include "editor/section/section_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/log.h"
#include "quendle/io/ioregistry.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "scripting/runtime/binding.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/waits_ui.h"

namespace {
using namespace zdgui;

// The script's results joined by "|", or "error: <text>".
std::string Run(const std::string& body, zeScriptRunKind kind = zeScriptRunKind::Action)
{
    zsScriptRun run;
    run.eKind = kind;
    run.sName = L"scriptapp.lua";
    run.sOperation = "a sort";
    run.bInteractive = false;
    run.bReport = false;
    const std::wstring script = L"function main() local r = table.pack((function() " + zFromUTF8(body) +
                                L" end)()) local t = {} for i = 1, r.n do t[i] = tostring(r[i]) end "
                                L"return table.concat(t, '|') end";
    std::wstring out;
    const int rc = zRunScriptText(run, script, out);
    return rc == zLUA_OK ? zToUTF8(out) : "error: " + zToUTF8(out);
}

struct Geometry
{
    int x = -1, y = -1, width = -1, height = -1;
};

// The window of that title as xwininfo reads it from the display.
Geometry Measured(const std::string& title)
{
    Geometry g;
    std::string text;
    if (FILE* p = popen(("xwininfo -name '" + title + "' 2>&1").c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, p))
            text += buffer;
        pclose(p);
    }
    std::smatch m;
    auto field = [&](const char* name) {
        return std::regex_search(text, m, std::regex(std::string(name) + ":\\s+(-?\\d+)")) ? std::stoi(m[1]) : -1;
    };
    g.x = field("Absolute upper-left X");
    g.y = field("Absolute upper-left Y");
    g.width = field("Width");
    g.height = field("Height");
    return g;
}

bool MeasuredAs(const std::string& title, int width, int height, int x = -1, int y = -1)
{
    Geometry g;
    const bool ok = WaitUntil(
        [&] {
            g = Measured(title);
            return g.width == width && g.height == height && (x < 0 || (g.x == x && g.y == y));
        },
        "the popup \"" + title + "\" on the display", 300);
    std::printf("INFO: \"%s\" measured %dx%d at (%d, %d)\n", title.c_str(), g.width, g.height, g.x, g.y);
    return ok;
}

bool TrustEverything(zcDocument*)
{
    return true;
}

void Popup()
{
    Check(Run("zHTMLPopup(nil, 'ZdPopupA', '<p>first</p>')") == "", "zHTMLPopup without a parent runs");
    Check(g_pPopup != nullptr, "the popup exists");
    Check(MeasuredAs("ZdPopupA", 400, 300), "without a parent it is 400 x 300");
    zcPopup* first = g_pPopup;
    Run("zHTMLPopup(nil, 'ZdPopupB', '<p>second</p>', 5, 5, 900, 900)");
    Check(g_pPopup == first && g_pPopup->GetTitle() == "ZdPopupB",
          "a second call keeps the window and replaces the title");
    Check(MeasuredAs("ZdPopupB", 400, 300), "  and ignores the new geometry");
    Run("zHTMLPopupClose()");
    Check(WaitUntil(
              [] {
                  wxTheApp->ProcessPendingEvents();
                  return g_pPopup == nullptr;
              },
              "the popup gone"),
          "zHTMLPopupClose closes it");

    auto* parent = new wxFrame(nullptr, wxID_ANY, "ZdPopupParent", wxPoint(100, 50), wxSize(800, 600));
    parent->Show();
    Check(MeasuredAs("ZdPopupParent", 800, 600, 100, 50), "the parent is 800 x 600 at (100, 50)");
    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, static_cast<wxWindow*>(parent), "wxWindow");
        lua_setglobal(g_pLua, "parent");
    }
    Check(Run("zHTMLPopup(parent, 'ZdPopupC', '<p>third</p>')") == "", "zHTMLPopup with the parent runs");
    Check(MeasuredAs("ZdPopupC", 400, 300, 110, 60), "with the parent it is 400 x 300 at (110, 60)");
    Run("zHTMLPopupClose()");
    WaitUntil(
        [] {
            wxTheApp->ProcessPendingEvents();
            return g_pPopup == nullptr;
        },
        "the popup gone");
    {
        zcLuaLock lock;
        lua_pushnil(g_pLua);
        lua_setglobal(g_pLua, "parent");
    }
    parent->Destroy();
}

void MessageBox()
{
    DialogDriver driver([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_OK)); });
    Check(Run("zMessageBox('text from a script', nil)") == "", "zMessageBox runs and returns nothing");
    Check(driver.m_aSeen.size() == 1, "one box was shown and answered with a click");
    if (!driver.m_aTexts.empty())
        Check(driver.m_aTexts[0].StartsWith(zMessageBoxDefaultCaption()) &&
                  driver.m_aTexts[0].Contains("text from a script"),
              "  its title is the application's name: " + driver.m_aTexts[0].ToStdString());
}

void Bitmaps()
{
    const std::string png = std::getenv("ZD_SCRIPTAPP_PNG"), fake = std::getenv("ZD_SCRIPTAPP_FAKEPNG");
    const size_t n = g_aBitmaps.size();
    Check(Run("return zLoadBitmap([[" + png + "]])") == std::to_string(n + 1) + "|" + png,
          "zLoadBitmap returns n + 1 and the file");
    Check(g_aBitmaps.size() == n + 1 && g_aBitmaps[n].IsOk() && g_aBitmaps[n].GetWidth() == 4,
          "  the bitmap is in the list");
    Check(Run("return zLoadBitmap([[" + fake + "]])") == std::to_string(n + 2) + "|" + fake &&
              g_aBitmaps.size() == n + 1,
          "a .png that does not decode adds nothing");
    Check(Run("return zLoadBitmap('/tmp/x.bmp')") == std::to_string(n + 2) + "|/tmp/x.bmp" &&
              g_aBitmaps.size() == n + 1,
          "a name not ending in .png adds nothing");
    // 0 and a number beyond the list give the null bitmap; n + 1 gives the loaded one
    for (const std::string& number : {std::string("0"), std::string("100000"), std::to_string(n + 1)}) {
        Run("picked = zGetBitmap(" + number + ")");
        zcLuaLock lock;
        lua_getglobal(g_pLua, "picked");
        const auto* bitmap = static_cast<const wxBitmap*>(zLuaToObject(g_pLua, -1));
        lua_pop(g_pLua, 1);
        const bool loaded = number == std::to_string(n + 1);
        Check(bitmap && bitmap->IsOk() == loaded && (!loaded || bitmap->GetWidth() == 4),
              "zGetBitmap(" + number + ") gives " + (loaded ? "the loaded bitmap" : "the null bitmap"));
    }
}

// A menu the program hands a script takes its items; nil and calls that fit no variant are refused.
void MenuItems()
{
    for (const char* call : {"AppendMenuItem(nil, 7001, 'a', 'b')", "AppendMenuItem(nil, 7001, 'a', 'b', 'img', true)",
                             "AppendCheckItem(nil, 7001, 'a', 'b')", "AppendCheckItem(nil, 7001, 'a', 'b', 'i', 'j')"}) {
        const std::string got = Run(call);
        const std::string name = std::string(call).substr(0, std::string(call).find('('));
        Check(got.find("error in function '" + name + "'") != std::string::npos &&
                  got.find("argument #1 is 'nil'; 'wxMenu' expected") != std::string::npos,
              std::string(call) + " is refused: " + got);
    }
    const std::string png = std::getenv("ZD_SCRIPTAPP_PNG");
    const int bitmap = std::stoi(Run("return zLoadBitmap([[" + png + "]])"));
    auto* menu = new wxMenu;
    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, menu, "wxMenu");
        lua_setglobal(g_pLua, "menu");
    }
    struct Row
    {
        const char* call;
        const char* results;
        int id;
        wxItemKind kind;
        const char* label;
        const char* help;
    };
    const Row rows[] = {
        {"AppendMenuItem(menu, 7001, 'Plain/mac/Other', 'help one')", "Plain/mac/Other|help one", 7001, wxITEM_NORMAL, "Plain", "help one"},
        {"AppendMenuItem(menu, 7002, 'Image', 'h2', 'no-such-image')", "Image|h2", 7002, wxITEM_NORMAL, "Image", "h2"},
        {"AppendMenuItem(menu, 7003, 'Checkable', 'h3', '', true)", "Checkable|h3", 7003, wxITEM_CHECK, "Checkable", "h3"},
        {"AppendMenuItem(menu, 7004, 'Both', 'h4', 'no-such-image', true, 'no-such-checked')", "Both|h4", 7004, wxITEM_CHECK, "Both", "h4"},
        {"AppendCheckItem(menu, 7006, 'C1', 'hc1')", "C1|hc1", 7006, wxITEM_CHECK, "C1", "hc1"},
        {"AppendCheckItem(menu, 7007, 'C2', 'hc2', 'no-such-image')", "C2|hc2", 7007, wxITEM_CHECK, "C2", "hc2"},
        {"AppendCheckItem(menu, 7008, 'C3', 'hc3', 'no-such-image', 'no-such-checked')", "C3|hc3", 7008, wxITEM_CHECK, "C3", "hc3"},
    };
    for (const Row& r : rows) {
        const std::string got = Run(std::string("return ") + r.call);
        wxMenuItem* item = menu->FindItem(r.id);
        Check(got == r.results && item && item->GetKind() == r.kind && item->GetItemLabel() == r.label &&
                  item->GetHelp() == r.help,
              std::string(r.call) + " appends its item and returns " + r.results + ": " + got);
    }
    // The bitmap form returns the label alone; the label is used as given.
    const std::string got =
        Run("return AppendMenuItem(menu, 7005, 'Bitmap/mac/x', zGetBitmap(" + std::to_string(bitmap) + "))");
    wxMenuItem* item = menu->FindItem(7005);
    Check(got == "Bitmap/mac/x" && item && item->GetItemLabel() == "Bitmap/mac/x" && item->GetBitmap().IsOk() &&
              item->GetBitmap().GetWidth() == 4,
          "AppendMenuItem with a bitmap appends an item with that bitmap: " + got);
    Check(Run("return AppendMenuItem(menu, 'x')").find("error in function 'AppendMenuItem'") != std::string::npos &&
              menu->GetMenuItemCount() == 8,
          "a call that fits no variant is refused and appends nothing");
    {
        zcLuaLock lock;
        lua_pushnil(g_pLua);
        lua_setglobal(g_pLua, "menu");
    }
    delete menu;
}

void EventsAndQueue()
{
    Run("zStressTests_AddProgrammedAction(1, 'NoSuchAction', 'x')");
    Check(zcLog::GetRecentLines(50).find("Unknown action specified (NoSuchAction)") != std::string::npos,
          "an unknown stress action is logged as such");
    const std::string refused = Run("zFakeIdleProcessMessageLoop(25)", zeScriptRunKind::ReadOnly);
    Check(refused.find("events cannot be processed while a sort runs") != std::string::npos,
          "zFakeIdleProcessMessageLoop is refused in a read-only run: " + refused);
    Check(Run("return zExecJavascript('1 + 1')", zeScriptRunKind::ReadOnly).find("events cannot be processed") !=
              std::string::npos,
          "zExecJavascript is refused in a read-only run");
    Check(Run("zFakeIdleProcessMessageLoop(0) zFakeIdleProcessMessageLoop(25) return 'done'") == "done",
          "zFakeIdleProcessMessageLoop runs in a user's script");
    Check(Run("return zDoCommand('EXPORT_ENTRY.TREEXML'), zDoCommand('nothing')") == "false|false",
          "zDoCommand knows one command, in small letters");
    Check(Run("return zExecJavascript('1 + 1')") == "|1 + 1", "zExecJavascript without a section window gives \"\"");
}

void DocumentScripts()
{
    zSetDocumentTrustCallback(TrustEverything);
    zcDocument doc;
    std::ifstream in(std::getenv("ZD_SCRIPTAPP_DOCSCRIPTS"));
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line.find('.') != std::string::npos)
            continue;
        std::wstring result;
        const int rc =
            zLuaRunDocumentScript(&doc, zFromUTF8("function main() return " + line + "() end"), result, "main", {});
        Check(rc != zLUA_OK &&
                  zToUTF8(result).find(line + " is not available to scripts stored in documents") != std::string::npos,
              line + " is refused to a document's script");
        ++checked;
    }
    Check(checked > 10, "the list names the functions");
    zSetDocumentTrustCallback(nullptr);
}

void PreviewScript(CFrameWindow* frame)
{
    const char* path = std::getenv("ZD_SCRIPTAPP_DOC");
    if (!Check(frame && path && frame->OpenDocument(zFromUTF8(path), false, false) && g_pDoc, "the sample opens"))
        return;
    CHtmlProvider* preview = nullptr;
    if (auto* section = dynamic_cast<CSection*>(frame->GetSelectedSectionWindow()))
        preview = section->GetPreviewView();
    if (!preview || !preview->SupportsScripts()) {
        std::printf("NOTE: the preview runs no scripts here; zExecJavascript is not measured\n");
        return;
    }
    std::string got;
    const bool answered = WaitUntil(
        [&] {
            got = Run("return zExecJavascript('String(6 * 7)')");
            return got == "42|String(6 * 7)";
        },
        "the preview's answer", 100);
    Check(answered, "zExecJavascript returns the page's answer and the script: " + got);
}

// With the sample open, a script reads the current document as g_pDoc and cannot replace it: a
// null or a dangling one would be what the next command works on.
void CurrentDocumentVariable()
{
    zcDocument* open = g_pDoc;
    if (!Check(open != nullptr, "a document is open for g_pDoc"))
        return;
    Check(Run("return g_pDoc == zApp():GetCurrentDoc(), tolua.type(g_pDoc)") == "true|zcDocument",
          "g_pDoc is the current document");
    for (const char* script : {"g_pDoc = nil", "g_pDoc = zApp():GetCurrentDoc()", "g_pIORegistry = nil"}) {
        const std::string got = Run(script);
        Check(got.rfind("error: ", 0) == 0 && got.find("read-only") != std::string::npos,
              std::string(script) + " is refused: " + got);
    }
    Check(g_pDoc == open && zApp()->GetCurrentDoc() == open && g_pIORegistry != nullptr,
          "the current document and the registry stay the program's");
}

// With the sample open, the one command the script function knows runs the current entry's raw
// XML export; unattended, it writes below the documents folder without asking.
void DoCommandExport(CFrameWindow* frame)
{
    auto* section = frame ? dynamic_cast<CSection*>(frame->GetSelectedSectionWindow()) : nullptr;
    if (!Check(g_pDoc != nullptr && section != nullptr, "a document is open for zDoCommand"))
        return;
    // The export writes the entry the user selected.
    section->EntryNext();
    if (!WaitUntil([&] { return section->GetSelectedEntry() != nullptr; }, "an entry selected"))
        return;
    namespace fs = std::filesystem;
    const fs::path docs = zToUTF8(GetDefaultAppDocumentsFolder());
    auto files = [&] {
        std::vector<fs::path> found;
        std::error_code ec;
        if (fs::exists(docs, ec))
            for (auto it = fs::recursive_directory_iterator(docs, ec); it != fs::recursive_directory_iterator(); ++it)
                if (it->is_regular_file())
                    found.push_back(it->path());
        return found;
    };
    const size_t before = files().size();
    const bool unattended = zApp()->GetNoUserInteraction();
    zApp()->SetNoUserInteraction(true);
    const std::string got = Run("return zDoCommand('export_entry.treexml')");
    zApp()->SetNoUserInteraction(unattended);
    Check(got == "true", "zDoCommand('export_entry.treexml') runs the export and says so: " + got);
    const std::vector<fs::path> after = files();
    std::string written;
    for (const fs::path& f : after)
        if (f.extension() == ".xml" && fs::file_size(f) > 0)
            written = f.string();
    Check(after.size() > before && !written.empty(), "and the entry's XML file is written: " + written);
    if (!written.empty())
        Check(std::system(("xmllint --noout '" + written + "'").c_str()) == 0, "xmllint reads the written file");
}

void StressTester(CFrameWindow* frame)
{
    // Enabled as the start switch does; started twice from a script, one run starts.
    InitStressTestSystem(L"", true);
    auto* section = frame ? dynamic_cast<CSection*>(frame->GetSelectedSectionWindow()) : nullptr;
    // The sizes a run's random layout setting leaves behind.
    const wchar_t* layout = L"/UserInterface/Section";
    zGetOptions()->SetInt(layout, L"SidePanelWidth", 300);
    zGetOptions()->SetDouble(layout, L"PreviewWidth", 0.3);
    zGetOptions()->SetDouble(layout, L"EditPanelsHeight", 0.8);
    Check(section && section->GetSidePanelWidth() == 300, "the section window takes a changed side panel width");
    const int before = zStressTestStartCount();
    Run("zStressTestsStart() zStressTestsStart()");
    Check(zStressTestsRunning() && zStressTestStartCount() == before + 1, "zStressTestsStart twice starts one run");
    Run("zStressTestsStop()");
    Check(!zStressTestsRunning(), "zStressTestsStop stops it");
    const int side = zGetOptions()->GetInt(layout, L"SidePanelWidth", 0);
    const double preview = zGetOptions()->GetDouble(layout, L"PreviewWidth", 0);
    const double panels = zGetOptions()->GetDouble(layout, L"EditPanelsHeight", 0);
    std::printf("after the stop: SidePanelWidth %d, PreviewWidth %.3f, EditPanelsHeight %.3f\n", side, preview, panels);
    Check(side == 140 && std::abs(preview - 0.55) < 1e-9 && std::abs(panels - 0.6) < 1e-9,
          "zStressTestsStop puts the section layout settings back to their defaults");
    Check(section && section->GetSidePanelWidth() == 140 && std::abs(section->GetPreviewWidthFraction() - 0.55) < 0.02,
          "and the section window is laid out with them");
}

class CScriptAppApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        Popup();
        MessageBox();
        Bitmaps();
        MenuItems();
        EventsAndQueue();
        DocumentScripts();
        PreviewScript(frame);
        CurrentDocumentVariable();
        DoCommandExport(frame);
        StressTester(frame);
        Check(true, "the scenario ran to its end");
    }
};
}  // namespace

ZD_SCENARIO_PROGRAM(CScriptAppApp)

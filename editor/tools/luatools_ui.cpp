#include "editor/tools/luatools_ui.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectiontagging.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/tools/luatools.h"
#include "platform/filedialogs_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"

namespace
{
const wchar_t* const kScriptFilter = L"Lua Scripts (*.lua)|*.lua|Text files (*.txt)|*.txt|All files (*.*)|*.*";

void Show(const zsLuaToolRun& run)
{
    const std::wstring text = zLuaToolMessage(run);
    if (text.empty())
        return;
    if (run.nFailed)
        moLog(L"%ls", text.c_str());
    zMessageBox(text, zTranslate(run.nFailed ? "MESSAGETITLE_WARNING" : "MESSAGETITLE_INFO"),
                wxOK | wxCENTRE | (run.nFailed ? wxICON_WARNING : wxICON_INFORMATION),
                wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
}
} // namespace

void Tools_Lua()
{
    zLogUsage("func,Tools_Lua");
    const std::wstring path = zDlgFileOpen(kScriptFilter);
    if (path.empty())
        return;
    Show(zLuaRunScriptFile(path));
}

void Tools_LuaEntry()
{
    zLogUsage("func,Tools_LuaEntry");
    moLog("Tools_LuaEntry");
    const std::wstring path = zDlgFileOpen(kScriptFilter);
    zcDocument* doc = zApp()->GetCurrentDoc();
    CFrameWindow* frame = zGetFrame();
    if (path.empty() || !doc || !frame)
        return;
    const auto shown = [frame](zcLanguage* section, const zcEntry* entry) {
        auto* window = dynamic_cast<CSection*>(frame->FindSectionWindowForNode(section));
        return window && window->GetTagging() && window->GetTagging()->IsEntryVisible(entry);
    };
    Show(zLuaRunScriptOverEntries(doc->GetDictionary(), shown, path));
}

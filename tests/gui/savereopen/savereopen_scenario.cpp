// The editor started for real with a scenario that takes a CEDICT file through the File menu and
// back, with user interaction on so that the real dialogs show: File > Import (CEDICT) of
// "<work>/cedict.u8", File > Save As a native file, the document closed, File > Open of that file.
// The entry count and three sampled entries (headword, homonym number, traditional form, pinyin,
// glosses) are equal before and after, and none of the three commands shows a message. The file
// choosers are answered from outside by savereopen.sh (it types the path into the toolkit's
// chooser); before each command the scenario writes the path to choose into "<work>/answer".
// Message boxes are answered with a click on OK (or Yes); their titles and texts are printed as
// INFO lines. Each step prints one line; the exit status is 0 when every step held.
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/menu.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/formats/cedictimporter.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/registration.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/guid.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;

/// Answers message boxes with OK (or Yes) and counts them; file choosers are left to the script.
struct Answers
{
    int nBoxes = 0;

    void Act(wxDialog* dialog)
    {
        wxWindow* button = ButtonOf(dialog, wxID_OK);
        if (!button)
            button = ButtonOf(dialog, wxID_YES);
        if (!button)
            return;
        wxString texts = dialog->GetTitle();
        for (wxWindow* child : dialog->GetChildren())
            if (!child->GetLabel().empty())
                texts += " | " + child->GetLabel();
        texts.Replace("\n", " ");
        std::fprintf(stderr, "INFO: message box: %s\n", texts.utf8_str().data());
        ++nBoxes;
        ClickWindow(button);
    }
};

bool CloseQuietly(CFrameWindow* frame)
{
    zApp()->SetNoUserInteraction(true);
    const bool closed = frame->TryCloseCurrentDocument() && !g_pDoc;
    zApp()->SetNoUserInteraction(false);
    return closed;
}

/// The text of every text node under `node`, in document order.
std::wstring TextUnder(zcNode* node)
{
    if (node->IsKindOfClass(NODE_TEXTNODE))
        return static_cast<zcText*>(node)->GetText();
    std::wstring out;
    for (int i = 0; i < node->GetNumChildren(); ++i)
        out += TextUnder(node->GetChild(i));
    return out;
}

std::wstring Attribute(zcEntry* entry, const wchar_t* name)
{
    const wchar_t* value = entry->GetAttributeSByName(name);
    return value ? value : L"";
}

/// An entry as the user reads it: "headword #homonym (traditional) [pinyin] /gloss/gloss/".
std::wstring EntryText(zcEntry* entry)
{
    std::wstring out = entry->GetLemmaSign() ? entry->GetLemmaSign() : L"<no headword>";
    out += L" #" + std::to_wstring(entry->GetHomNum()) + L" (" + Attribute(entry, L"Traditional") + L") [" +
           Attribute(entry, L"Pinyin") + L"] /";
    std::vector<zcNode*> glosses;
    entry->FindDescendantsOfElementType(ELEMID_TE, glosses);
    for (zcNode* gloss : glosses)
        out += TextUnder(gloss) + L"/";
    return out;
}

zcLanguage* FirstSection(zcDocument* doc)
{
    zcDictionary* d = doc ? doc->GetDictionary() : nullptr;
    return d && d->GetNumLanguages() > 0 ? d->GetLanguage(0) : nullptr;
}

/// The position in the first section of the entry whose "PinyinNum" is `numbered` and whose
/// traditional form is `traditional`; -1 when there is none.
int FindEntry(zcDocument* doc, const wchar_t* traditional, const wchar_t* numbered)
{
    zcLanguage* s = FirstSection(doc);
    for (int i = 0; s && i < s->GetNumEntries(); ++i)
        if (Attribute(s->GetEntry(i), L"Traditional") == traditional &&
            Attribute(s->GetEntry(i), L"PinyinNum") == numbered)
            return i;
    return -1;
}

bool SaveAndReopen(CFrameWindow* frame, const fs::path& work, Answers& answers, const std::function<void(const std::string&)>& answer)
{
    const int fixtureEntries = std::atoi(Env("ZD_CEDICT_ENTRIES").c_str());
    bool ok = Check(fixtureEntries > 0, "the CEDICT fixture's entry count is given");
    const fs::path saved = work / "saved" / "cedict.zddict";

    int boxes = answers.nBoxes;
    answer((work / "cedict.u8").string());
    ok &= Check(MenuBarCommand(frame, SourceCommand(ID_IO_IMPORT_FIRST, zStringToGUID(CEDICTIMPORTER_GUID))),
                "File > Import (CEDICT) is a command of the menu bar");
    wxTheApp->ProcessPendingEvents();
    ok &= Check(answers.nBoxes == boxes, "the import shows no message (the file's header block is no error)");
    zcLanguage* section = FirstSection(g_pDoc);
    const int imported = section ? section->GetNumEntries() : -1;
    std::fprintf(stderr, "INFO: %d entries imported\n", imported);
    if (!Check(imported == fixtureEntries, "every entry line of the CEDICT file becomes an entry"))
        return false;

    // The entries sampled: a headword outside the BMP, one of three lines sharing the headword 了,
    // and the line with the most glosses.
    const wchar_t* samples[][2] = {{L"\U00028B4E", L"xi3"}, {L"\u77AD", L"liao3"}, {L"\u884C", L"xing2"}};
    std::vector<int> positions;
    std::vector<std::wstring> before;
    for (const auto& sample : samples) {
        positions.push_back(FindEntry(g_pDoc, sample[0], sample[1]));
        before.push_back(positions.back() >= 0 ? EntryText(section->GetEntry(positions.back())) : L"<absent>");
        std::fprintf(stderr, "INFO: imported: %s\n", zToUTF8(before.back()).c_str());
    }
    ok &= Check(before[0].rfind(L"\U00028B4E #", 0) == 0 && before[0].find(L"/seaborgium (chemistry)/") != std::wstring::npos,
                "the headword outside the BMP arrives whole with its gloss");
    ok &= Check(before[1].rfind(L"\u4E86 #", 0) == 0 && before[1].find(L"[li\u01CEo]") != std::wstring::npos,
                "the same-headword line arrives with its traditional form and pinyin");
    ok &= Check(std::count(before[2].begin(), before[2].end(), L'/') == 17, "the line of sixteen glosses keeps all of them");

    fs::create_directories(saved.parent_path());
    answer(saved.string() + "\n\nctrl+a");
    int nativeSaveAs = -1;
    for (int id = ID_IO_SAVEAS_FIRST; id <= ID_IO_SAVEAS_LAST && nativeSaveAs < 0; ++id)
        if (frame->GetMenuBar()->FindItem(id) &&
            g_pIORegistry->GetIOType(id - ID_IO_SAVEAS_FIRST) == zStringToGUID(ZEDRAFILE_GUID_TEXT))
            nativeSaveAs = id;
    boxes = answers.nBoxes;
    ok &= Check(MenuBarCommand(frame, nativeSaveAs), "File > Save As lists the native file");
    wxTheApp->ProcessPendingEvents();
    ok &= Check(answers.nBoxes == boxes, "File > Save As shows no message");
    ok &= Check(fs::is_regular_file(saved) && frame->GetDatasourceName() == saved.wstring(),
                "File > Save As writes the dictionary file named in the chooser");
    ok &= Check(g_pDoc && !g_pDoc->IsDirty(), "the document is marked saved");
    ok &= Check(CloseQuietly(frame), "close the saved document");

    boxes = answers.nBoxes;
    answer(saved.string());
    ok &= Check(MenuBarCommand(frame, SourceCommand(ID_IO_OPEN_FIRST, zStringToGUID(ZEDRAFILE_GUID_TEXT))),
                "File > Open (native file) is a command of the menu bar");
    ok &= Check(g_pDoc && frame->GetDatasourceName() == saved.wstring(), "File > Open opens the saved file");
    // Warnings raised while opening come in a box once the command's event is done.
    wxTheApp->ProcessPendingEvents();
    ok &= Check(answers.nBoxes == boxes, "the saved file opens without a message");
    section = FirstSection(g_pDoc);
    const int reopened = section ? section->GetNumEntries() : -1;
    ok &= Check(reopened == imported, "the reopened file holds as many entries as were imported (" +
                                          std::to_string(reopened) + " of " + std::to_string(imported) + ")");
    for (size_t i = 0; i < before.size(); ++i) {
        const int at = positions[i];
        const std::wstring after = section && at >= 0 && at < section->GetNumEntries() ? EntryText(section->GetEntry(at))
                                                                                        : L"<absent>";
        if (after != before[i])
            std::fprintf(stderr, "DIFF: entry %d: imported '%s', reopened '%s'\n", at, zToUTF8(before[i]).c_str(),
                         zToUTF8(after).c_str());
        ok &= Check(after == before[i], "sampled entry " + std::to_string(i + 1) + " is the same after the reopen");
    }
    ok &= Check(CloseQuietly(frame), "close the reopened document");
    return ok;
}

bool RunScenario(CFrameWindow* frame, Answers& answers)
{
    const std::string workEnv = Env("ZD_SCENARIO_WORK");
    if (!Check(!workEnv.empty(), "ZD_SCENARIO_WORK names the work folder"))
        return false;
    const fs::path work = workEnv;
    // The chooser's answer: the path, then optionally its title and the key pressed before typing.
    auto answer = [&](const std::string& lines) {
        std::ofstream(work / "answer.new") << lines;
        fs::rename(work / "answer.new", work / "answer");
    };
    zApp()->SetNoUserInteraction(false);
    const bool ok = SaveAndReopen(frame, work, answers, answer);
    std::fprintf(stderr, "DONE\n");
    return ok;
}

class CSaveReopenScenarioApp : public CScenarioApp
{
    void Started() override
    {
        m_pDriver = std::make_unique<DialogDriver>([this](wxDialog* d) { m_Answers.Act(d); });
        m_nStatus = GetFrame() && RunScenario(GetFrame(), m_Answers) ? 0 : 1;
        CallAfter([this] { CloseFrame(); });
    }
    int ExitStatus(int) override { return m_nStatus; }

    Answers m_Answers;
    // Lives as long as the program: a box queued for after the scenario is answered too.
    std::unique_ptr<DialogDriver> m_pDriver;
    int m_nStatus = 1;
};
} // namespace

ZD_SCENARIO_PROGRAM(CSaveReopenScenarioApp)

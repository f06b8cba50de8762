// The Word integration window's poll in the real editor under the virtual display: the sample
// dictionary open, a TMX memory written by the toolkit's po2tmx loaded as a side document, the
// window opened from the menu. Each check prints one "PASS:" or "FAIL:" line; screenshots go to
// ZD_SHOTS.
//
// Scripted run (a scripted word processor and spreadsheet stand in for the office): without any
// office reading (WordOn off) the page has its header and empty boxes and a click on "Use filters"
// rebuilds it. Then WordOn is clicked on and the word processor puts the cursor on "house": the
// page, read from the window's web view, lists the entries Python finds for "house" and its
// combinations in the sample and the memory's unit; a headword link clicked with the real pointer
// selects that entry in its section window; "Use filters" clicked with a filter applied lists only
// the entries that pass it; a word without matches shows "NO RESULTS", and "Add New" makes the
// entry; ExcelOn clicked on shows the cell text and its matches.
//
// Live run (ZD_WORD_RUN=live): a headless LibreOffice of the check's own; no Writer document yet,
// so a click on "Use filters" with WordOn on still rebuilds the page without a message; the Python
// UNO driver then makes a Writer document with the cursor in "house": the next polls' page lists
// what Python finds (how soon is printed); a Writer document with the cursor in a word the dictionary lacks shows
// "NO RESULTS" and "Add New" makes its entry; a hidden Calc document whose active cell holds "bird", with ExcelOn
// clicked on, gives the cell box and its matches.
#include <wx/app.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/search/multidocmanager.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "editor/wordlink/wordwindow_ui.h"
#include "platform/officebridge.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/filter.h"
#include "quendle/model/node.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/liveoffice_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/webpage_ui.h"

namespace {
using namespace zdgui;
namespace fs = std::filesystem;

CDlgWord* Word()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* word = dynamic_cast<CDlgWord*>(w); word && !word->IsBeingDeleted())
            return word;
    return nullptr;
}

std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

std::set<std::string> Split(const std::string& text)
{
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string item; in >> item;)
        out.insert(item);
    return out;
}

std::string Join(const std::set<std::string>& items)
{
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : " ") + item;
    return out;
}

/// A word processor and a spreadsheet that answer what the check sets.
class CScriptedOffice : public zcWordSource
{
public:
    zsWordReading reading;
    std::wstring sCell;

    void Cursor(const std::wstring& sentence, const std::wstring& word)
    {
        reading = zsWordReading();
        reading.sWord = word;
        reading.sSentence = sentence;
        reading.nStart = 0;
        reading.nEnd = static_cast<int>(sentence.size());
        reading.nRelPos = static_cast<int>(sentence.find(word)) + 1;
    }
    bool WordReady() override { return true; }
    bool ReadWord(zsWordReading& out) override
    {
        out = reading;
        return !reading.sWord.empty();
    }
    bool ReadCell(std::wstring& text) override
    {
        text = sCell;
        return !sCell.empty();
    }
};

/// Passes the entries it names.
class CIdFilter : public zcFilter
{
public:
    std::set<moID> ids;
    const zGUID& GetGUID() const override
    {
        static const zGUID guid{};
        return guid;
    }
    bool Pass(zcNode* node, std::vector<zsHighlight>*) override { return node && ids.count(node->GetID()); }
    std::wstring GetFilterString() override { return L"the check's entries"; }
};

/// The text the window's web view shows, and the hrefs of its links.
std::string PageText(CDlgWord* word)
{
    return Script(word->GetHtmlView(), "document.body ? document.body.innerText : ''").ToStdString(wxConvUTF8);
}

/// The entry links of the page as "<section>:<id>", read from the web view.
std::set<std::string> EntryLinks(CDlgWord* word)
{
    const wxString hrefs = Script(word->GetHtmlView(),
                                  "Array.from(document.querySelectorAll('a')).map(a => a.getAttribute('href'))"
                                  ".filter(h => /^zedra:\\/\\/\\[\\d+\\]L:\\d+\\/$/.test(h))"
                                  ".map(h => h.replace(/^zedra:\\/\\/\\[(\\d+)\\]L:(\\d+)\\/$/, '$1:$2')).join(' ')");
    return Split(hrefs.ToStdString());
}

/// Waits for the window to show a page built after `shown` pages whose text holds `part`.
bool WaitForPage(CDlgWord* word, int shown, const std::string& part, const std::string& what)
{
    return WaitUntil([&] { return word->GetPagesShown() > shown && PageText(word).find(part) != std::string::npos; },
                     what, 2000);
}

/// The entries of the sample Python finds for the word at the cursor of `sentence` and its
/// combinations (up to ten words on each side): lemma sign or an equivalent containing one of
/// the texts, case-insensitively, incomplete entries left out; as "<section>:<id>", or those
/// passing `only` ("<section>:<id>" or "<section>:*") when given.
std::set<std::string> PythonFinds(const std::string& sample, const std::string& sentence, const std::string& word)
{
    const std::string script =
        "import re,sys,xml.etree.ElementTree as ET\n"
        "sentence, word = sys.argv[2], sys.argv[3]\n"
        "w = re.findall(r'\\w+', sentence); c = w.index(word)\n"
        "phrases = {word}\n"
        "for j in range(0, min(c, 10) + 1):\n"
        "  for k in range(0, min(len(w) - c - 1, 10) + 1):\n"
        "    phrases.add(' '.join(w[c - j:c + k + 1]))\n"
        "root = ET.parse(sys.argv[1]).getroot()\n"
        "out = []\n"
        "for s, sec in enumerate(root.iter('Section')):\n"
        "  for e in sec.findall('Lemma'):\n"
        "    if e.get('Incomplete') == '1': continue\n"
        "    texts = [e.get('LemmaSign') or ''] + [''.join(t.itertext()) for t in e.iter('TE')]\n"
        "    if any(p.lower() in t.lower() for p in phrases for t in texts): out.append('%d:%s' % (s, e.get('id')))\n"
        "print(' '.join(out))\n";
    const fs::path file = fs::path(Env("ZD_WORD_WORK")) / "finds.py";
    FILE* f = fopen(file.c_str(), "w");
    if (!f)
        return {};
    fputs(script.c_str(), f);
    fclose(f);
    return Split(Output("/usr/bin/python3 '" + file.string() + "' '" + sample + "' '" + sentence + "' '" + word + "'"));
}

/// A real click on the page's link; the window is raised first, as a click on the frame (a
/// headword link) brings the frame over it.
bool ClickLink(CDlgWord* word, const std::string& href)
{
    word->Raise();
    Settle(5);
    return ClickPagePoint(word->GetHtmlView(), PointOf("a[href=\"" + href + "\"]"));
}

CSectionWindow* SectionWindow(int n)
{
    return dynamic_cast<CSectionWindow*>(zGetWindowOfKind(static_cast<unsigned>(n), 0));
}

/// Opens a copy of the sample, loads the toolkit's memory beside it and opens the window; the
/// memory's path in `tmx`. Null when a step failed.
CDlgWord* Prepare(CFrameWindow* frame, fs::path& tmx)
{
    const fs::path work = Env("ZD_WORD_WORK");
    const fs::path dict = work / "sample.zddict";
    fs::copy_file(Env("ZD_WORD_SAMPLE"), dict, fs::copy_options::overwrite_existing);
    frame->OpenDocument(dict.wstring(), true, false);
    if (!Check(WaitUntil([&] { return g_pDoc && SectionWindow(0) && SectionWindow(1); }, "the sample open", 4000),
               "the sample is open with its two section windows"))
        return nullptr;

    // The memory, written by the toolkit from a PO file.
    const fs::path po = work / "memory.po";
    tmx = work / "memory.tmx";
    if (FILE* f = fopen(po.c_str(), "w")) {
        fputs("msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
              "msgid \"the house\"\nmsgstr \"das Haus\"\n\nmsgid \"a cat\"\nmsgstr \"eine Katze\"\n",
              f);
        fclose(f);
    }
    Output("po2tmx -l de '" + po.string() + "' '" + tmx.string() + "' 2>&1");
    Check(CMultiDocumentController::LoadDocument(tmx.wstring()), "the toolkit's TMX is a side document");

    Check(MenuBarCommand(frame, ID_TOOLS_WORD_INTEGRATION), "Tools > Word integration is chosen");
    CDlgWord* word = nullptr;
    if (!Check(WaitUntil([&] { return (word = Word()) && word->IsShownOnScreen(); }, "the Word window"),
               "the Word window opens"))
        return nullptr;
    word->SetSize(600, 700);
    word->Move(600, 100);
    return word;
}

void ScriptedRun(CFrameWindow* frame)
{
    const std::string sampleXML = Env("ZD_WORD_SAMPLE_XML");
    fs::path tmx;
    CDlgWord* word = Prepare(frame, tmx);
    if (!word)
        return;

    // No office reading: the header and two empty boxes, and no message.
    if (!Check(WaitForPage(word, 0, "Use filters: OFF", "the first page"), "the first page comes"))
        return;
    std::string text = PageText(word);
    Check(text.find("NO RESULTS") != std::string::npos && text.find("F6 Search") != std::string::npos,
          "it has the header, the empty boxes and NO RESULTS: " + text);
    Check(TopModalDialog() == nullptr, "no message appears");
    int shown = word->GetPagesShown();
    Check(ClickLink(word, "zedra://OPTION/UseFilters/ON"), "'Use filters: OFF' is clicked");
    Check(WaitForPage(word, shown, "Use filters: ON", "the filters on"), "the page is rebuilt with the filters on");
    shown = word->GetPagesShown();
    Check(ClickLink(word, "zedra://OPTION/UseFilters/OFF"), "'Use filters: ON' is clicked");
    Check(WaitForPage(word, shown, "Use filters: OFF", "the filters off"), "and off again");
    ShotOfDisplay(word, Env("ZD_SHOTS"), "wordpoll-nooffice.png");

    // The scripted word processor; WordOn clicked on.
    CScriptedOffice office;
    word->SetWordSource(&office);
    const std::string sentence = "We talked about the house for a long time.";
    office.Cursor(zFromUTF8(sentence), L"house");
    shown = word->GetPagesShown();
    Check(ClickLink(word, "zedra://OPTION/WordOn/ON"), "WordOn is clicked on");
    if (!Check(WaitForPage(word, shown, "das Haus", "the matches of house"), "the page lists the matches of 'house'"))
        return;
    const std::set<std::string> python = PythonFinds(sampleXML, sentence, "house");
    std::set<std::string> links = EntryLinks(word);
    Check(!python.empty() && links == python,
          "the entry links are the entries Python finds: " + Join(links) + " / " + Join(python));
    text = PageText(word);
    Check(text.find("the house") != std::string::npos && text.find(tmx.string()) != std::string::npos,
          "the memory's unit is listed with its path");
    ShotOfDisplay(word, Env("ZD_SHOTS"), "wordpoll-house.png");

    // A headword link selects that entry in its section window.
    const std::string target = python.count("1:57") ? "1:57" : *python.begin();
    const int section = std::stoi(target.substr(0, target.find(':')));
    const moID id = static_cast<moID>(std::stoul(target.substr(target.find(':') + 1)));
    Check(ClickLink(word, "zedra://[" + std::to_string(section) + "]L:" + std::to_string(id) + "/"),
          "the headword link " + target + " is clicked");
    Check(WaitUntil([&] {
              CSectionWindow* w = SectionWindow(section);
              return w && w->GetSelectedEntry() && w->GetSelectedEntry()->GetID() == id;
          }, "the entry selected"),
          "the entry is selected in section window " + std::to_string(section));

    // A filter on the second section: with Use filters only the entry it passes is listed there.
    CIdFilter filter;
    filter.ids = {id};
    const unsigned filtered = static_cast<unsigned>(section);
    g_pDoc->SetFilter(filtered, &filter);
    shown = word->GetPagesShown();
    Check(ClickLink(word, "zedra://OPTION/UseFilters/ON"), "'Use filters: OFF' is clicked with a filter applied");
    Check(WaitForPage(word, shown, "Use filters: ON", "the filtered page"), "the page is rebuilt");
    std::set<std::string> expected;
    for (const std::string& e : python)
        if (e.rfind(std::to_string(section) + ":", 0) != 0 || e == target)
            expected.insert(e);
    links = EntryLinks(word);
    Check(links == expected, "only entries passing the filter are listed: " + Join(links) + " / " + Join(expected));
    shown = word->GetPagesShown();
    ClickLink(word, "zedra://OPTION/UseFilters/OFF");
    WaitForPage(word, shown, "Use filters: OFF", "the filters off");
    g_pDoc->SetFilter(filtered, nullptr);

    // A word without matches, and Add New.
    CSectionWindow* first = SectionWindow(0);
    frame->SetSelectedTabBySectionWindow(first);
    WaitUntil([&] { return frame->GetSelectedSectionWindow() == first; }, "the first section selected");
    zcLanguage* language = g_pDoc->GetSection(0);
    const int entries = language->GetNumEntries();
    office.Cursor(L"a qwzxv here", L"qwzxv");
    shown = word->GetPagesShown();
    Check(WaitForPage(word, shown, "NO RESULTS", "no results"), "a word without matches shows NO RESULTS");
    text = PageText(word);
    Check(text.find("qwzxv: NO RESULTS") != std::string::npos && text.find("Last matches:") != std::string::npos,
          "with the word and the last matches: " + text.substr(0, 400));
    ShotOfDisplay(word, Env("ZD_SHOTS"), "wordpoll-noresults.png");
    Check(ClickLink(word, "zedra://ADD/"), "'Add New' is clicked");
    Check(WaitUntil([&] { return language->GetNumEntries() == entries + 1; }, "the new entry"),
          "Add New makes one entry: " + std::to_string(language->GetNumEntries() - entries));
    bool made = false;
    for (int i = 0; i < language->GetNumEntries(); ++i)
        made = made || language->GetEntry(i)->GetLemmaSignL() == L"qwzxv";
    Check(made, "the new entry's headword is the word");

    // The spreadsheet: ExcelOn clicked on, the active cell holds "bird".
    office.sCell = L"bird";
    shown = word->GetPagesShown();
    Check(ClickLink(word, "zedra://OPTION/ExcelOn/ON"), "ExcelOn is clicked on");
    Check(WaitUntil([&] { return word->GetPagesShown() > shown && word->GetState().m_sExcelValue == L"bird"; },
                    "the cell read", 2000),
          "the cell text is read");
    // The page before the cell's (the last word's NO RESULTS with its last matches) has entry
    // links too: the wait is for the page that shows the cell's word and its matches.
    const std::set<std::string> birds = PythonFinds(sampleXML, "bird", "bird");
    WaitUntil([&] {
        links = EntryLinks(word);
        return PageText(word).find("bird") != std::string::npos &&
               std::includes(links.begin(), links.end(), birds.begin(), birds.end());
    }, "the page of the cell's word and its matches", 2000);
    text = PageText(word);
    Check(text.find("bird") != std::string::npos, "the cell box shows it");
    links = EntryLinks(word);
    Check(!birds.empty() && std::includes(links.begin(), links.end(), birds.begin(), birds.end()),
          "its matches are listed: " + Join(links) + " / " + Join(birds));
    ShotOfDisplay(word, Env("ZD_SHOTS"), "wordpoll-cell.png");
    word->SetWordSource(nullptr);
    g_pDoc->ClearDirty();
}

void LiveRun(CFrameWindow* frame)
{
    zdtest::CLiveOffice office;
    if (!StartOfficeForEditor(office))
        return;
    fs::path tmx;
    CDlgWord* word = Prepare(frame, tmx);
    if (!word) {
        office.Stop();
        return;
    }
    if (!Check(WaitForPage(word, 0, "Use filters: OFF", "the first page"), "the first page comes")) {
        office.Stop();
        return;
    }
    int shown = word->GetPagesShown();
    Check(ClickLink(word, "zedra://OPTION/WordOn/ON"), "WordOn is clicked on");
    Check(WaitForPage(word, shown, "Use filters: OFF", "the page with WordOn") &&
              word->GetState().m_SearchOptions.bWordOn,
          "the page is rebuilt with WordOn");
    // LibreOffice without a Writer document: nothing read, no message, the switches still work.
    shown = word->GetPagesShown();
    Check(ClickLink(word, "zedra://OPTION/UseFilters/ON"), "'Use filters: OFF' is clicked with no Writer document");
    Check(WaitForPage(word, shown, "Use filters: ON", "the filters on"), "the page is rebuilt with the filters on");
    Check(TopModalDialog() == nullptr && PageText(word).find("NO RESULTS") != std::string::npos,
          "no message appears and the boxes are empty");
    shown = word->GetPagesShown();
    ClickLink(word, "zedra://OPTION/UseFilters/OFF");
    WaitForPage(word, shown, "Use filters: OFF", "the filters off");

    const std::string sentence = "We talked about the house for a long time.";
    const std::wstring wide = zFromUTF8(sentence);
    shown = word->GetPagesShown();
    Check(office.Writer(wide, static_cast<int>(wide.find(L"house")) + 2),
          "the driver makes a Writer document with the cursor in \"house\"");
    const auto start = std::chrono::steady_clock::now();
    if (!Check(WaitForPage(word, shown, "das Haus", "the matches of house"), "the page lists the matches of 'house'")) {
        office.Stop();
        return;
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // How soon the poll showed it is a figure of the machine's load, not a check.
    std::printf("NOTE: the page listed the matches %lld ms after the document was made\n", static_cast<long long>(ms));
    // The memory's unit "the house" is found through the sentence around the cursor, which a busy
    // office may answer a poll after the word (each reading has its time limit): the page that
    // lists it may be a later one.
    Check(WaitForPage(word, shown, tmx.string(), "the memory's unit"), "the memory's unit is listed with its path");
    const std::set<std::string> python = PythonFinds(Env("ZD_WORD_SAMPLE_XML"), sentence, "house");
    const std::set<std::string> links = EntryLinks(word);
    Check(!python.empty() && links == python,
          "the entry links are the entries Python finds: " + Join(links) + " / " + Join(python));
    ShotOfDisplay(word, Env("ZD_SHOTS"), "wordpoll-writer.png");

    // A word of the Writer document without matches: NO RESULTS, and Add New makes its entry.
    CSectionWindow* first = SectionWindow(0);
    frame->SetSelectedTabBySectionWindow(first);
    WaitUntil([&] { return frame->GetSelectedSectionWindow() == first; }, "the first section selected");
    zcLanguage* language = g_pDoc->GetSection(0);
    const int entries = language->GetNumEntries();
    const std::wstring missing = L"Then a qwzxv came by.";
    shown = word->GetPagesShown();
    Check(office.Writer(missing, static_cast<int>(missing.find(L"qwzxv")) + 2),
          "the driver makes a Writer document with the cursor in \"qwzxv\"");
    Check(WaitForPage(word, shown, "qwzxv: NO RESULTS", "no results"), "the word read from Writer shows NO RESULTS");
    Check(ClickLink(word, "zedra://ADD/"), "'Add New' is clicked");
    Check(WaitUntil([&] { return language->GetNumEntries() == entries + 1; }, "the new entry"),
          "Add New makes one entry: " + std::to_string(language->GetNumEntries() - entries));
    bool made = false;
    for (int i = 0; i < language->GetNumEntries(); ++i)
        made = made || language->GetEntry(i)->GetLemmaSignL() == L"qwzxv";
    Check(made, "the new entry's headword is the word read from Writer");
    g_pDoc->ClearDirty();

    // A hidden Calc document whose active cell holds "bird".
    Check(office.Calc({{"B2", L"bird"}}, "B2"), "the driver makes a Calc document, B2 active with \"bird\"");
    shown = word->GetPagesShown();
    Check(ClickLink(word, "zedra://OPTION/ExcelOn/ON"), "ExcelOn is clicked on");
    Check(WaitUntil([&] { return word->GetState().m_sExcelValue == L"bird"; }, "the cell read", 2000),
          "the cell text is read from Calc");
    const std::set<std::string> birds = PythonFinds(Env("ZD_WORD_SAMPLE_XML"), "bird", "bird");
    std::set<std::string> got;
    WaitUntil([&] {
        got = EntryLinks(word);
        return std::includes(got.begin(), got.end(), birds.begin(), birds.end());
    }, "the cell's matches", 2000);
    Check(!birds.empty() && std::includes(got.begin(), got.end(), birds.begin(), birds.end()) &&
              PageText(word).find("bird") != std::string::npos,
          "the cell box shows it and its matches are listed: " + Join(got) + " / " + Join(birds));
    ShotOfDisplay(word, Env("ZD_SHOTS"), "wordpoll-calc.png");
    office.Stop();
}

class CWordPollApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame != nullptr, "the editor started"))
            return;
        if (Env("ZD_WORD_RUN") == "live")
            LiveRun(frame);
        else
            ScriptedRun(frame);
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CWordPollApp)

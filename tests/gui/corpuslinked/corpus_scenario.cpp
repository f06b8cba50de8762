// The corpus program's half of the linked-mode check: the real program started by the editor
// with "--linked" and the token, plus these steps (flags in linkedflags.h):
// - the text ZD_LINKED_TEXT is added at start-up; once the title shows the link, "c-ready";
// - the editor's "Search in zdCorpus" opens a results tab for ZD_LINKED_TERM (the time since the
//   editor's "queued" time is printed);
// - the lines of that real search are copied with commands 0, 1 and 5 and read back with xclip;
// - two lines go to the editor through the results grid's line menu ("c-sent2"); after "e-got2", 250 more ("c-sent250");
// - after "e-gone" (the editor has closed) one warning is logged and the title loses the mark
//   ("c-lost"); after "e-done" (pair.sh saw no more polls) the window closes.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/grid.h>
#include <wx/utils.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/search.h"
#include "Shared/corpus/searchresult.h"
#include "corpus/base/corpushost.h"
#include "corpus/shell/corpusframe_ui.h"
#include "corpus/shell/searchresults_ui.h"
#include "quendle/base/log.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/clipboard_ui.h"
#include "tests/gui/common/corpusscenario_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/corpuslinked/linkedflags.h"

namespace
{
using namespace zdgui;

const char* const kMark = " [Linked-Mode Enabled]";
const char* const kLost = "Failed to poll linked-mode server, server offline? Disconnecting.";

bool TitleMarked()
{
    CCorpusFrame* frame = zGetFrame();
    return frame && frame->GetTitle().ToStdString().find(kMark) != std::string::npos;
}

CSearchResults* ResultsTab()
{
    CCorpusFrame* frame = zGetFrame();
    for (size_t i = 0; frame && i < frame->GetNumPanels(); ++i)
        if (auto* tab = dynamic_cast<CSearchResults*>(frame->GetPanel(i)))
            return tab;
    return nullptr;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}


class CCorpusLinkedScenarioApp : public CCorpusScenarioApp
{
private:
    void Started() override
    {
        zcCorpusHost* host = zGetCorpusHost();
        m_pText = host ? host->AddAFile(zFromUTF8(Env("ZD_LINKED_TEXT")), L"") : nullptr;
    }
    void Run()
    {
        Steps();
        Check(true, "the corpus scenario ran to its end");
        if (CCorpusFrame* frame = zGetFrame())
            frame->Close(true);
    }

    void Steps()
    {
        zcCorpusHost* host = zGetCorpusHost();
        if (!Check(host && m_pText, "the corpus holds the check's text"))
            return;
        if (!Check(TitleMarked(), "the title shows the link with the editor"))
            return;
        RaiseLinkedFlag("c-ready");

        const std::wstring term = zFromUTF8(Env("ZD_LINKED_TERM"));
        if (!Check(SettleUntil([] { return ResultsTab() != nullptr; }, 6000), "the editor's search opens a results tab"))
            return;
        const long long opened = MonotonicMs();
        const long long queued = std::stoll("0" + LinkedFlagValue("queued"));
        Check(queued > 0 && opened >= queued, "the tab opened after the editor's command");
        std::printf("NOTE: the results tab opened %lld ms after the editor's command\n", opened - queued);
        CSearchResults* tab = ResultsTab();
        CCorpus* corpus = host->GetCurrentCorpus();
        Check(SettleUntil([&] { return tab->GetSearchState() == CSearchResults::StateFinished; }, 3000),
              "the search ends");
        const CCorpusSearch* search = corpus->GetSearchByID(tab->GetSearchId());
        if (!Check(search && search->GetQuery() == term, "the tab shows the search for the editor's headword"))
            return;
        std::vector<zsConcordanceLine> lines;
        for (size_t row = 0; row < search->GetNumberRows(); ++row) {
            zsCorpusResult r;
            if (search->GetResult(row, r))
                lines.push_back({r.GetLeft(), r.GetMatch(), r.GetRight(), r.GetSource()});
        }
        if (!Check(lines.size() >= 252, "the search found the text's lines (" + std::to_string(lines.size()) + ")"))
            return;

        const std::string clipboard = Env("ZD_LINKED_DIR") + "/clipboard.txt";
        const std::vector<zsConcordanceLine> two(lines.begin(), lines.begin() + 2);
        host->DoSearchResultCommand(0, two);
        Check(ClipboardByXclip(clipboard) == zToUTF8(two[0].sLeft + two[0].sMatch + two[0].sRight + L"\r\n" + two[1].sLeft +
                                                     two[1].sMatch + two[1].sRight),
              "Copy line puts the two lines on the clipboard, one CR LF between them");
        host->DoSearchResultCommand(1, two);
        std::wstring tabs;
        for (const zsConcordanceLine& l : two)
            tabs += l.sLeft + L"\t" + l.sMatch + L"\t" + l.sRight + L"\r\n";
        Check(ClipboardByXclip(clipboard) == zToUTF8(tabs), "Copy With Tabs ends each line with CR LF");
        host->DoSearchResultCommand(5, lines);
        Check(ClipboardByXclip(clipboard) == zToUTF8(term), "Copy Matching Word(s) gives the one word");

        // The two go through the results grid's menu: both rows selected, a real right-click.
        wxGrid* grid = tab->GetGrid();
        grid->ClearSelection();
        grid->SelectRow(0);
        grid->SelectRow(1, true);
        Check(ChooseFromCellMenu(grid, 1, 1, "[Linked-Mode] Auto-Add Example Sentence", grid),
              "the line menu offers to add the two lines in the editor");
        Check(Count(zcLog::GetRecentLines(400), "DoSearchResultCommand(4,2)") == 1 &&
                  Count(zcLog::GetRecentLines(400), "did not take the examples") == 0,
              "the editor took the two lines");
        RaiseLinkedFlag("c-sent2");
        if (!Check(WaitForLinkedFlag("e-got2"), "the editor has the two examples"))
            return;
        host->DoSearchResultCommand(4, std::vector<zsConcordanceLine>(lines.begin() + 2, lines.begin() + 252));
        Check(Count(zcLog::GetRecentLines(400), "did not take the examples") == 0, "the editor took the 250 lines");
        RaiseLinkedFlag("c-sent250");

        // The editor still saves and checks its file twice before it closes.
        if (!Check(WaitForLinkedFlag("e-gone", 24000), "the editor closed"))
            return;
        Check(SettleUntil([] { return Count(zcLog::GetRecentLines(400), kLost) > 0; }, 500),
              "the lost link is warned");
        Check(SettleUntil([] { return !TitleMarked(); }, 200), "the title loses the mark");
        RaiseLinkedFlag("c-lost");
        WaitForLinkedFlag("e-done");
        Check(Count(zcLog::GetRecentLines(1000), kLost) == 1, "the warning came once");
    }

    CText* m_pText = nullptr;
};

}  // namespace

ZD_CORPUS_SCENARIO_PROGRAM(CCorpusLinkedScenarioApp)

// The editor's save of one changed entry, timed as File > Save runs it: the frame's save command
// through the document's driver and everything the frame does after the write (the saved state
// of the section windows, the reports). The editor opens the native file named on the command line;
// then ZD_SAVEBENCH_SAVES times (default 20) one entry's translation changes, at a different place
// each time, and File > Save runs. Prints "SAVE-MS: <median> <best> <entries>". save-bench.sh runs
// it on 1,000 and 117,000 short entries and prints the ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"

namespace
{
using namespace zdgui;
using Clock = std::chrono::steady_clock;

class CSaveBenchApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc, "the dictionary is open"))
            return;
        const char* count = std::getenv("ZD_SAVEBENCH_SAVES");
        const int saves = count ? std::max(1, std::atoi(count)) : 20;
        zcLanguage* section = g_pDoc->GetDictionary()->GetLanguage(0);
        const int n = section->GetNumEntries();
        std::vector<double> ms;
        for (int i = 0; i < saves; ++i) {
            zcEntry* e = section->GetEntry(static_cast<int>(static_cast<long long>(i + 1) * 7919 % n));
            {
                zcDocumentWriteLock lock(g_pDoc);
                zcNode* te = e->GetChild(0)->GetChild(0);
                te->DeleteAllChildren();
                te->AddChildLast(g_pDoc->AllocateTextNodeWithValue(L"changed " + std::to_wstring(i)));
                e->SetChanged(true, false);
                g_pDoc->SetDirty();
            }
            const Clock::time_point t0 = Clock::now();
            MenuCommand(frame, ID_FILE_SAVE);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (!Check(!g_pDoc->IsDirty(), "File > Save saved the document"))
                return;
        }
        std::sort(ms.begin(), ms.end());
        int total = 0;
        for (int l = 0; l < g_pDoc->GetDictionary()->GetNumLanguages(); ++l)
            total += g_pDoc->GetDictionary()->GetLanguage(l)->GetNumEntries();
        std::printf("SAVE-MS: %.2f %.2f %d\n", ms[ms.size() / 2], ms.front(), total);
        std::fflush(stdout);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CSaveBenchApp)

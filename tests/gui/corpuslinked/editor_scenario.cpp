// The editor's half of the linked-mode check (the corpus program's half is corpus_scenario.cpp;
// flags in linkedflags.h). Started without a document:
// - its start page's "Launch Linked" link is clicked for real: the linked-mode server starts on a
//   free port and the corpus program (ZD_LINKED_CORPUS, a wrapper) is started with its address and
//   token; the sample (ZD_LINKED_SAMPLE) is then opened and a node of the entry ZD_LINKED_TERM that
//   may hold a usage example is selected;
// - once the corpus program is linked ("c-ready"), the text command "Search in zdCorpus [linked
//   mode]" of the headword is called as the text-command menu calls it ("queued" holds the time);
// - the two examples the corpus program sends land in the entry with their source, and after File >
//   Save they are in the file ("e-got2"); the 250 that follow come in two calls ("e-got250");
// - a call without the token is refused (the server's log says so); "e-port" names the port, and
//   the editor closes (pair.sh then watches the corpus program give the link up).
#include <wx/app.h>

#include <filesystem>
#include <string>

#include "Shared/editing/structure.h"
#include "Shared/http/http.h"
#include "Shared/menus/commandnode.h"
#include "Shared/options/options.h"
#include "Shared/corpuslaunch/corpuslaunch.h"
#include "Shared/textcommands/textcommands.h"
#include "editor/preview/startpage_ui.h"
#include "editor/server/serverlog.h"
#include "editor/server/serverstart.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/section/section_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/utf.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/freshread.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/corpuslinked/linkedflags.h"

namespace {
using namespace zdgui;

/// The usage examples at or below `node`, with the given source.
int Examples(zcNode* node, const std::wstring& source)
{
    int n = 0;
    if (node->GetElement() && node->GetElement()->GetID() == ELEMID_EXAMPLE)
        if (zcAttribute* from = node->GetElement()->FindAttributeByID(3)) {
            const wchar_t* value = node->GetAttributeS(from);
            n += value && source == value ? 1 : 0;
        }
    for (int i = 0; i < node->GetNumChildren(); ++i)
        n += Examples(node->GetChild(i), source);
    return n;
}

zcNode* ExampleHolder(zcNode* node, zcElement* example)
{
    if (zMayAddChildElement(node, example))
        return node;
    for (int i = 0; i < node->GetNumChildren(); ++i)
        if (zcNode* found = ExampleHolder(node->GetChild(i), example))
            return found;
    return nullptr;
}

zcEntry* EntryOf(zcDocument* doc, const std::wstring& lemma)
{
    for (int s = 0; doc && s < doc->GetNumSections(); ++s)
        for (int i = 0; i < doc->GetSection(s)->GetNumEntries(); ++i)
            if (zcEntry* entry = doc->GetSection(s)->GetEntry(i); entry->GetLemmaSignL() == lemma)
                return entry;
    return nullptr;
}

/// A copy of the saved document (the editor keeps its file open), read fresh.
std::wstring SavedCopy(const std::wstring& path)
{
    const std::wstring copy = path + L".saved-copy.zddict";
    std::error_code error;
    std::filesystem::copy_file(zToUTF8(path), zToUTF8(copy), std::filesystem::copy_options::overwrite_existing, error);
    return copy;
}

/// The entry of that id in a file read fresh.
zcNode* SavedEntry(zsReadFile& file, moID id)
{
    zcDictionary* dictionary = file.ok ? file.doc->GetDictionary() : nullptr;
    for (int s = 0; dictionary && s < dictionary->GetNumLanguages(); ++s)
        if (zcEntry* entry = dictionary->GetLanguage(s)->FindEntryByID(id))
            return entry;
    return nullptr;
}

size_t ServerLogCount(const std::string& what)
{
    size_t n = 0;
    for (const std::string& line : zServerLogRecent())
        n += line.find(what) != std::string::npos ? 1 : 0;
    return n;
}

class CLinkedPairApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        Steps(frame);
        Check(true, "the editor scenario ran to its end");
    }

    void Steps(CFrameWindow* frame)
    {
        if (!Check(frame != nullptr, "the editor started"))
            return;
        zSetCorpusInterfacePort(0);
        zGetOptions()->SetString(zCORPUS_PATH_GROUP, zCORPUS_PATH_KEY, zFromUTF8(Env("ZD_LINKED_CORPUS")));
        auto* page = dynamic_cast<CStartPage*>(frame->GetStartPage());
        if (!Check(page && page->IsShown() && page->GetHTMLView(), "the start page is shown"))
            return;
        CHtmlProvider* view = page->GetHTMLView();
        const wxString link = "a[href$=\"Launch/zdCorpusLinked\"]";
        Check(WaitFor([&] { return Script(view, "String(document.querySelector('" + link + "')!=null)") == "true"; }),
              "it offers Launch Linked");
        Check(ClickPagePoint(view, PointOf(link)), "Launch Linked is clicked");
        if (!Check(SettleUntil([] { return zzdCorpusInterfaceServerRunning() && zCorpusInterfacePort() > 0; }, 1000),
                   "the linked-mode server listens on a free port"))
            return;
        const int port = zCorpusInterfacePort();

        const std::wstring sample = zFromUTF8(Env("ZD_LINKED_SAMPLE"));
        if (!Check(frame->OpenDocument(sample, false, false) && g_pDoc, "the sample opens"))
            return;
        const std::wstring term = zFromUTF8(Env("ZD_LINKED_TERM"));
        zcEntry* entry = EntryOf(g_pDoc, term);
        zcElement* example = g_pDoc->GetDTD() ? g_pDoc->GetDTD()->GetElementByID(ELEMID_EXAMPLE) : nullptr;
        zcNode* holder = entry && example ? ExampleHolder(entry, example) : nullptr;
        auto* section = entry ? dynamic_cast<CSection*>(frame->FindSectionWindowForNode(entry)) : nullptr;
        if (!Check(holder && section, "the headword's entry may hold a usage example"))
            return;
        zZedraApp()->SetSelectedSection(section->GetSectionIndex());
        section->SetSelectedEntry(entry, true);
        Settle();
        section->TreeHostSetSelectedNode(holder);
        Settle();
        const moID entryId = entry->GetID();
        const std::wstring source = zFromUTF8(Env("ZD_LINKED_SOURCE"));

        if (!Check(WaitForLinkedFlag("c-ready"), "the corpus program is linked"))
            return;
        std::vector<zsCommandNode> commands;
        zGenerateTextCommandsFor(zHTMLPROGRAM_EDITOR, commands, term, L"", {}, {});
        const zsCommandNode* search = nullptr;
        for (const zsCommandNode& c : commands)
            if (c.m_sLabel.rfind(L"Search in zdCorpus [linked mode]", 0) == 0)
                search = &c;
        if (!Check(search != nullptr, "the text commands offer the linked search"))
            return;
        zcInterface* target = search->m_pInterface ? search->m_pInterface : zcInterfaceRegistry::FindNamedInterface("TmpWasFrm");
        RaiseLinkedFlag("queued", std::to_string(MonotonicMs()));
        Check(target && target->ICallMethod(search->m_sMethod.c_str(), search->m_asArgs), "the linked search is queued");

        auto examples = [&] {
            zcNode* node = g_pDoc ? g_pDoc->FindNodeByID(entryId) : nullptr;
            return node ? Examples(node, source) : -1;
        };
        const size_t callsBefore = ServerLogCount("METHOD:AddExampleFromXML");
        Check(WaitForLinkedFlag("c-sent2"), "the corpus program sent two lines");
        Check(SettleUntil([&] { return examples() == 2; }, 1000), "two usage examples with their source in the entry");
        Check(frame->Save() && !g_pDoc->IsDirty(), "File > Save");
        {
            zsReadFile file(SavedCopy(sample));
            zcNode* saved = SavedEntry(file, entryId);
            Check(saved && Examples(saved, source) == 2, "the file holds the two examples");
        }
        RaiseLinkedFlag("e-got2");

        Check(WaitForLinkedFlag("c-sent250"), "the corpus program sent 250 lines");
        Check(SettleUntil([&] { return examples() == 252; }, 3000), "250 more usage examples in the entry");
        Check(ServerLogCount("METHOD:AddExampleFromXML") - callsBefore == 3, "in one call and then two");
        Check(frame->Save(), "File > Save");
        {
            zsReadFile file(SavedCopy(sample));
            zcNode* saved = SavedEntry(file, entryId);
            Check(saved && Examples(saved, source) == 252, "the file holds the 252 examples");
        }

        // A call without the launch's token is refused, whoever makes it.
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/jsonrpc/AddExampleFromXML/%7B%7D";
        const std::string reply = zPostURL(url, "{\"CorpusLineXML\":\"<zdCorpus><sentence>x</sentence></zdCorpus>\"}",
                                           {"Content-Type: application/json"}, 65536, 2);
        Check(reply.find("Invalid token") != std::string::npos, "a call without the token is refused");
        Check(ServerLogCount("Invalid token") >= 1, "the editor's server log tells the refusal");
        Check(examples() == 252, "and it added nothing");

        Check(ServerLogCount("METHOD:FetchClientCommand") > 0, "the corpus program polled while linked");
        RaiseLinkedFlag("e-port", std::to_string(port));
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CLinkedPairApp)

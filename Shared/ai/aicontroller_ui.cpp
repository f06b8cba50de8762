/*
 * Answers the named interface "OpenAI": it opens the settings, or runs an AI query and shows, logs
 * and optionally copies the replies. ICallMethod reads the arguments and hands the query to
 * RunQuery, which takes its terms one after another through Send, with Wait between them. The HTTP
 * work runs on a worker thread while the GUI thread loops and dispatches events, so other GUI code
 * can run before a query returns. The registry is given a raw pointer to the controller, which
 * g_pAIController owns.
 */
#include "Shared/ai/aicontroller_ui.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include "Shared/ai/aiquery.h"
#include "Shared/ai/aisettings.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/utf.h"

namespace
{

class zcAIController : public zcInterface
{
public:
    explicit zcAIController(std::wstring logPath) : m_sLogPath(std::move(logPath)) {}

    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override
    {
        const std::string name = method ? method : "";
        if (name == "Settings") {
            ShowSettings();
            return true;
        }
        // Only the prefix is tested; the model comes from the eighth argument, not from the text
        // after the dot. True means the command was accepted, even if the query itself then fails.
        if (name.rfind("DoQuery.", 0) != 0)
            return false;
        zsAIQuery query;
        if (!zReadAIQuery(args, query)) {
            moLog("OpenAI: %s refused: needs eight arguments", name.c_str());
            return false;
        }
        zApplyOllamaModel(query, zGetOllamaModel());
        RunQuery(query);
        return true;
    }

private:
    void ShowSettings()
    {
        if (zApp() && zApp()->GetNoUserInteraction())
            return;
        for (const wchar_t* group : {L"/OpenAI", L"/AI"}) {
            auto* dialog = new CDlgProperties(wxTheApp->GetTopWindow(), zGetOptions(), L"OpenAI Integration Settings",
                                              group, L"", L"");
            // Modal, so the "/AI" dialog opens after the "/OpenAI" one closes.
            dialog->ShowModal();
            dialog->Destroy();
        }
    }

    void RunQuery(const zsAIQuery& query)
    {
        zcProperties* options = zGetOptions();
        const bool batch = options && options->GetBool(L"/OpenAI", L"BatchMultiLineQueries", true);
        const long pauseMs = options ? options->GetInt(L"/OpenAI", L"SleepMillisecondsBetweenBatchQueries", 5000) : 0;
        const bool quiet = options && options->GetBool(L"/OpenAI", L"NoMessageBoxes", false);
        const bool copy = options && options->GetBool(L"/OpenAI", L"CopyToClipboard", false);
        // With batching on, "cat\ndog" gives two terms and so two requests with one pause between
        // them. Without options, batching is off and the whole text is one term.
        const std::vector<std::wstring> terms = zAIQueryTerms(query.sTerm, batch);
        std::wstring replies;
        for (size_t i = 0; i < terms.size(); ++i) {
            if (i > 0)
                Wait(pauseMs);
            std::wstring reply, error;
            const std::wstring prompt = zAIPromptText(query, terms[i]);
            zsAIRequest request;
            bool ok = zMakeAIRequest(query, prompt, zGetOpenAIAPIKey(), request, error);
            bool cancelled = false;
            if (ok)
                ok = Send(request, query.sServer, reply, error, cancelled);
            // Tested before ok, so a cancelled request ends the batch without an error message.
            if (cancelled)
                break;
            // The first failure ends the batch, but the replies gathered so far still reach the
            // clipboard step below.
            if (!ok) {
                moLog(L"OpenAI: %ls", error.c_str());
                zMessageBox(error, L"OpenAI");
                break;
            }
            AppendToLog(query, prompt, reply);
            replies += (replies.empty() ? L"" : L"\n\n") + reply;
            if (!quiet)
                zMessageBox(reply, query.sServer + L" " + query.sModel + L": " + query.sName);
        }
        if (copy && !replies.empty())
            if (zcInterface* clipboard = zcInterfaceRegistry::FindNamedInterface("Clipboard"))
                clipboard->ICallMethodNew("Copy", {zcVariant(replies)});
    }

    /// Runs the request on a worker while the GUI thread keeps handling events behind a progress
    /// display with Cancel.
    static bool Send(const zsAIRequest& request, const std::wstring& server, std::wstring& reply, std::wstring& error,
                     bool& cancelled)
    {
        struct zsShared
        {
            std::atomic<bool> bDone{false}, bCancel{false};
            bool bOk = false;
            std::wstring sReply, sError;
        };
        // Shared ownership and a copied request keep the worker independent of this stack frame.
        // The worker sets bDone last, and the plain fields are read only after join, so they need
        // no lock.
        auto shared = std::make_shared<zsShared>();
        std::thread worker([request, shared] {
            shared->bOk = zRunAIRequest(request, [shared] { return shared->bCancel.load(); }, shared->sReply,
                                        shared->sError);
            shared->bDone = true;
        });
        zcProgressDialog progress(wxTheApp->GetTopWindow(), L"OpenAI", L"Asking " + server + L"...",
                                  zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL | zPROGRESS_ELAPSED_TIME);
        progress.Init(L"", L"", 100, zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL | zPROGRESS_ELAPSED_TIME);
        for (int tick = 0; !shared->bDone; ++tick) {
            // A cancel only raises the flag; the loop runs on until zRunAIRequest returns. The
            // remainder makes the bar start again every hundred rounds, as the length of the wait
            // is unknown.
            if (!progress.Update(tick % 100, L""))
                shared->bCancel = true;
            wxYield();
            wxMilliSleep(10);
        }
        worker.join();
        progress.Done();
        cancelled = shared->bCancel;
        reply = shared->sReply;
        error = shared->sError;
        return shared->bOk;
    }

    /// Waits between batch queries while the GUI thread keeps handling events.
    static void Wait(long ms)
    {
        // Counts 10 per round, so 5000 takes 500 rounds, and more than five seconds when events
        // need time. Zero or less returns at once.
        for (long waited = 0; waited < ms; waited += 10) {
            wxYield();
            wxMilliSleep(10);
        }
    }

    void AppendToLog(const zsAIQuery& query, const std::wstring& prompt, const std::wstring& reply) const
    {
        // Opened for each reply, so an entry is flushed and closed before the next query starts.
        // Binary mode keeps the line ends as "\n" on every platform.
        std::ofstream log(zToUTF8(m_sLogPath), std::ios::app | std::ios::binary);
        log << "=== " << zToUTF8(query.sServer) << " " << zToUTF8(query.sModel) << "\n"
            << zToUTF8(prompt) << "\n---\n"
            << zToUTF8(reply) << "\n\n";
    }

    std::wstring m_sLogPath;
};

std::unique_ptr<zcAIController> g_pAIController;

} // namespace

void zOpenAIController_Init(const std::wstring& logPath)
{
    zOpenAIController_Done();
    g_pAIController = std::make_unique<zcAIController>(logPath);
    zcInterfaceRegistry::RegisterNamedInterface("OpenAI", g_pAIController.get());
    moLog(L"zOpenAIController_Init(%ls)", logPath.c_str());
}

void zOpenAIController_Done()
{
    if (!g_pAIController)
        return;
    // Must come before the reset: the registry must not keep a pointer to a destroyed controller.
    zcInterfaceRegistry::UnregisterNamedInterface("OpenAI");
    g_pAIController.reset();
}

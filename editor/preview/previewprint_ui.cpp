/*
 * Prints web view pages through toolkit functions that are looked up by name at run time.
 * zConnectWebViewPrinting attaches OnPrint to the native view; at each request OnPrint either
 * leaves the work to the engine or sets up a PDF job and starts it. The outcome arrives later in
 * OnFailed or OnFinished, which hand it to Report and so to one process-wide hook. The connection
 * and job objects belong to the signal connections, whose destroy callbacks delete them.
 */
#include "editor/preview/previewprint_ui.h"

#include <dlfcn.h>

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/webview.h>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/htmlview/webview/htmlwebkit_ui.h"
#include "quendle/base/log.h"
#include "quendle/text/unusedname.h"
#include "quendle/text/utf.h"

// The toolkit's print objects are reached through the web engine and toolkit libraries the web
// view has already loaded; only opaque pointers cross this boundary.
namespace
{
using fnSettingsNew = void* (*)();
using fnSettingsSet = void (*)(void* settings, const char* key, const char* value);
using fnSetPrinter = void (*)(void* settings, const char* printer);
using fnOpSetSettings = void (*)(void* op, void* settings);
using fnOpPrint = void (*)(void* op);
using fnConnect = unsigned long (*)(void* instance, const char* signal, void (*handler)(), void* data,
                                    void (*destroy)(void*, void*), int flags);
using fnUnref = void (*)(void* object);
using fnFileToURI = char* (*)(const char* file, void* error);
using fnFree = void (*)(void* p);

struct zsPrintAPI
{
    fnSettingsNew settingsNew = nullptr;
    fnSettingsSet settingsSet = nullptr;
    fnSetPrinter setPrinter = nullptr;
    fnOpSetSettings opSetSettings = nullptr;
    fnOpPrint opPrint = nullptr;
    fnConnect connect = nullptr;
    fnUnref unref = nullptr;
    fnFileToURI fileToURI = nullptr;
    fnFree free = nullptr;
    bool bOK = false;
};

// The lookup runs once, on the first call, and its result is kept for the process, a failed one
// included. The first call must therefore come after the web view has loaded its libraries.
const zsPrintAPI& API()
{
    static zsPrintAPI api = [] {
        zsPrintAPI a;
        auto sym = [](const char* name) { return dlsym(RTLD_DEFAULT, name); };
        a.settingsNew = reinterpret_cast<fnSettingsNew>(sym("gtk_print_settings_new"));
        a.settingsSet = reinterpret_cast<fnSettingsSet>(sym("gtk_print_settings_set"));
        a.setPrinter = reinterpret_cast<fnSetPrinter>(sym("gtk_print_settings_set_printer"));
        a.opSetSettings = reinterpret_cast<fnOpSetSettings>(sym("webkit_print_operation_set_print_settings"));
        a.opPrint = reinterpret_cast<fnOpPrint>(sym("webkit_print_operation_print"));
        a.connect = reinterpret_cast<fnConnect>(sym("g_signal_connect_data"));
        a.unref = reinterpret_cast<fnUnref>(sym("g_object_unref"));
        a.fileToURI = reinterpret_cast<fnFileToURI>(sym("g_filename_to_uri"));
        a.free = reinterpret_cast<fnFree>(sym("g_free"));
        // One missing function rules out printing altogether, so callers test bOK alone and not
        // each pointer.
        a.bOK = a.settingsNew && a.settingsSet && a.setPrinter && a.opSetSettings && a.opPrint && a.connect &&
                a.unref && a.fileToURI && a.free;
        if (!a.bOK)
            moLogError("Printing: the toolkit's print functions were not found");
        return a;
    }();
    return api;
}

// Shared by every connected view; an empty function means nobody is told and Report only logs.
std::function<void(bool, const std::wstring&)> g_fnPrintDone;

/// What one view's print request needs; lives as long as the view.
struct zsPrintConnection
{
    std::function<bool()> fnUnattended;
    std::function<std::wstring()> fnPath;
};

/// One print operation sent to a file: the file, until the operation reports.
struct zsPrintJob
{
    std::wstring sFile;
    bool bFailed = false;
};

void Report(bool ok, const std::wstring& file)
{
    moLog("Preview print %s: %s", ok ? "finished" : "failed", zToUTF8(file).c_str());
    if (g_fnPrintDone)
        g_fnPrintDone(ok, file);
}

// Success has no signal of its own: it is a "finished" with no "failed" before it, which is what
// bFailed records.
void OnFinished(void*, void* data)
{
    auto* job = static_cast<zsPrintJob*>(data);
    if (!job->bFailed)
        Report(true, job->sFile);
}

void OnFailed(void*, void*, void* data)
{
    auto* job = static_cast<zsPrintJob*>(data);
    job->bFailed = true;  // "finished" follows "failed"; only the failure is reported
    Report(false, job->sFile);
}

// The order of parameters is that of a closure's destroy callback, data first, unlike the signal
// handlers above, which get their data last.
void FreeJob(void* data, void*)
{
    delete static_cast<zsPrintJob*>(data);
}

// Returning 1 tells the engine that the request has been handled, so no dialog opens; 0 lets its
// default handling go on. An empty fnUnattended counts as interactive.
int OnPrint(void*, void* op, void* data)
{
    auto* conn = static_cast<zsPrintConnection*>(data);
    if (!conn->fnUnattended || !conn->fnUnattended())
        return 0;  // the engine's own handling: the toolkit's print dialog
    const zsPrintAPI& api = API();
    if (!api.bOK)
        return 1;
    // Unattended, nobody can be asked: an existing file is kept and the PDF gets a free name.
    const std::wstring wanted = conn->fnPath ? conn->fnPath() : zDefaultUnattendedPrintFile();
    const std::wstring path = zUnusedFileName(wanted);
    if (path != wanted)
        moLog(L"Printing: %ls exists and is kept; the page goes to %ls", wanted.c_str(), path.c_str());
    // The print settings want a URI, not a path. The conversion gives null for a path that is not
    // absolute, and that is reported as a failed print.
    char* uri = api.fileToURI(zToUTF8(path).c_str(), nullptr);
    if (!uri) {
        Report(false, path);
        return 1;
    }
    void* settings = api.settingsNew();
    api.setPrinter(settings, "Print to File");
    api.settingsSet(settings, "output-uri", uri);
    api.settingsSet(settings, "output-file-format", "pdf");
    api.free(uri);
    api.opSetSettings(op, settings);
    // The operation holds its own reference to the settings by now, so this drops only the one
    // from settingsNew.
    api.unref(settings);
    auto* job = new zsPrintJob{path, false};
    // "finished" comes after "failed" too; the job goes with the operation.
    api.connect(op, "failed", reinterpret_cast<void (*)()>(&OnFailed), job, nullptr, 0);
    // Both signals share one job, but only this connection gets FreeJob; giving it to both would
    // delete the job twice. Both are connected before the print starts, so that no outcome is
    // missed.
    api.connect(op, "finished", reinterpret_cast<void (*)()>(&OnFinished), job, &FreeJob, 0);
    api.opPrint(op);
    return 1;
}

void FreeConnection(void* data, void*)
{
    delete static_cast<zsPrintConnection*>(data);
}
} // namespace

bool zConnectWebViewPrinting(CHtmlProvider* provider, std::function<bool()> unattended,
                             std::function<std::wstring()> pdfPath)
{
    auto* web = dynamic_cast<CHtmlProviderWXWebkit*>(provider);
    CHtmlWXWebkit* window = web ? web->GetViewWindow() : nullptr;
    wxWebView* view = window ? window->GetWebView() : nullptr;
    // The view is tested first, so API() does not run its one-time lookup before a web view
    // exists.
    if (!view || !API().bOK)
        return false;
    void* native = view->GetNativeBackend();
    if (!native)
        return false;
    // Allocated only after the last early return; from the connect call on, FreeConnection owns
    // the deletion.
    auto* conn = new zsPrintConnection{std::move(unattended), std::move(pdfPath)};
    API().connect(native, "print", reinterpret_cast<void (*)()>(&OnPrint), conn, &FreeConnection, 0);
    return true;
}

void zSetWebViewPrintDoneHook(std::function<void(bool ok, const std::wstring& file)> hook)
{
    g_fnPrintDone = std::move(hook);
}

std::wstring zDefaultUnattendedPrintFile()
{
    wxFileName file(wxStandardPaths::Get().GetDocumentsDir(), "preview.pdf");
    return file.GetFullPath().ToStdWstring();
}

/*
 * Ties document events to per-document objects and passes application commands on to the main
 * frame. Construction registers the "controller" interface, ControllerInit adds the other
 * interfaces and the event handlers, and SetFrame must come after that but before the first
 * document is created. From then on each create event builds a check-out controller and a document
 * controller, and the delete event frees them. Free functions find the controller through a global
 * pointer that zSetController sets, not the constructor.
 */
#include "editor/control/controller.h"

#include <algorithm>

#include "Shared/options/appoptions.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/control/controllerframe.h"
#include "editor/control/doccontroller.h"
#include "editor/control/documentmanager.h"
#include "editor/control/namedinterfaces.h"
#include "editor/control/programevents.h"
#include "editor/control/settingsdialogs.h"
#include "editor/control/userprefs.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/checkout.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

// Plain process-wide flags. DoCommand flips g_bLinkedViewTE and g_bPreviewXML and triggers an
// event after each; writing a flag directly notifies nobody.
bool g_bLinkedViewTE = false;
bool g_bLinkedView = false;
bool g_bPreviewXML = false;
bool g_bEditInPreview = false;
bool g_bSmartPreview = false;

namespace {

// Neither pointer owns its object. The first changes only through zSetController; the second is
// set by ControllerInit and cleared by ControllerDone.
CController* g_pController = nullptr;
zcInterface* g_pApplicationInterface = nullptr;

}  // namespace

CController* zGetController()
{
    return g_pController;
}

void zSetController(CController* controller)
{
    g_pController = controller;
}

zcInterface* zGetApplicationInterface()
{
    return g_pApplicationInterface;
}

// ---- life cycle --------------------------------------------------------------------------------

CController::CController() : m_pInterface(std::make_unique<zcInterfaceController>(this))
{
    // The registry gets a raw pointer while m_pInterface keeps ownership. The name resolves from
    // construction on, but zGetApplicationInterface stays null until ControllerInit.
    zcInterfaceRegistry::RegisterNamedInterface("controller", m_pInterface.get());
}

CController::~CController()
{
    // Covers a controller destroyed without an explicit shutdown: the event handlers must go
    // before the object they point to.
    if (m_bSubscribed)
        ControllerDone();
    // The comparison leaves the global alone if it points to another controller's interface.
    if (g_pApplicationInterface == m_pInterface.get())
        g_pApplicationInterface = nullptr;
    // The name goes before the object, so a lookup cannot return a destroyed interface.
    zcInterfaceRegistry::UnregisterNamedInterface("controller");
    m_pInterface.reset();
    // The per-document controllers go with their documents' delete events; any left are freed.
    for (auto& entry : m_mDocControllers) {
        entry.second->Cleanup();
        delete entry.second;
    }
    m_mDocControllers.clear();
}

// The flag passed on is true in the reader build and false in the full editor.
void CController::InitUserPreferenceProperties(zcProperties* options)
{
    if (!options)
        return;
#ifdef ZD_READER
    zInitUserPreferenceProperties(options, true);
#else
    zInitUserPreferenceProperties(options, false);
#endif
}

void CController::ControllerInit(bool /*flag*/)
{
    // The assertion yields true on failure, so initialising after SetFrame is refused.
    if (ZASSERT(m_pFrame == nullptr))
        return;
    // A second call does nothing; otherwise the interfaces and handlers would be registered twice.
    if (m_bSubscribed)
        return;
    m_pDocumentManager = std::make_unique<CDocumentManager>();
    g_pApplicationInterface = m_pInterface.get();
    // The vector owns the interfaces and the registry sees raw pointers. Its order is the
    // registration order, which ControllerDone walks backwards.
    m_aNamedInterfaces = CreateNamedInterfaces();
    for (auto& named : m_aNamedInterfaces)
        zcInterfaceRegistry::RegisterNamedInterface(named.first, named.second.get());
    // `this` comes back as `owner` in the static OnEvent and is also what RemoveHandler uses to
    // find the entry.
    Evt_CreateDoc.AddHandler(this, &CController::OnEvent);
    Evt_DeleteDoc.AddHandler(this, &CController::OnEvent);
    m_bSubscribed = true;
}

void CController::ControllerDone()
{
    // Makes a repeated call harmless, for example an explicit shutdown followed by the destructor.
    if (!m_bSubscribed)
        return;
    moLog("CController::ControllerDone");
    // Events stop first, so none arrives while the rest is taken down. Documents deleted later no
    // longer reach OnDeleteDoc; their document controllers stay in the map until the destructor
    // frees them.
    Evt_DeleteDoc.RemoveHandler(this);
    Evt_CreateDoc.RemoveHandler(this);
    // All names are removed before any interface is destroyed, so no lookup by name can reach one
    // that is going away.
    for (auto it = m_aNamedInterfaces.rbegin(); it != m_aNamedInterfaces.rend(); ++it)
        zcInterfaceRegistry::UnregisterNamedInterface(it->first);
    // Destroying an interface also takes it out of the handle map: bound commands find nothing.
    while (!m_aNamedInterfaces.empty())
        m_aNamedInterfaces.pop_back();
    g_pApplicationInterface = nullptr;
    m_pDocumentManager.reset();
    m_bSubscribed = false;
}

std::vector<std::string> CController::GetRegisteredInterfaceNames() const
{
    std::vector<std::string> names;
    for (const auto& named : m_aNamedInterfaces)
        names.push_back(named.first);
    return names;
}

std::vector<std::pair<std::string, std::unique_ptr<zcInterface>>> CController::CreateNamedInterfaces()
{
    return zCreateEditorNamedInterfaces(this);
}

// ---- documents ---------------------------------------------------------------------------------

void CController::OnEvent(zcEvent* evt, void* owner, void* /*sender*/, void* data)
{
    auto* self = static_cast<CController*>(owner);
    auto* doc = static_cast<zcDocument*>(data);
    if (!self || !doc)
        return;
    // One handler serves both events and tells them apart by the event object's address.
    if (evt == &Evt_CreateDoc)
        self->OnCreateDoc(doc);
    else if (evt == &Evt_DeleteDoc)
        self->OnDeleteDoc(doc);
}

void CController::OnCreateDoc(zcDocument* doc)
{
    moLog("CController: Evt_CreateDoc");
    auto* checkout = new zcCheckoutControllerIO(doc, nullptr);
    // The option is copied when the document is created; a later change to g_Options does not
    // reach this controller from here.
    checkout->SetAutoCheckout(g_Options.m_bAutoCheckout);
    // A second create event for the same document replaces its check-out controller instead of
    // leaking the old one.
    if (zcCheckoutController* old = g_CheckoutControllers.Remove(doc))
        delete old;
    g_CheckoutControllers.Set(doc, checkout);

    auto* controller = new CDocController();
    // Init needs the frame. Without one the document controller is still stored, but
    // uninitialised, and the error is logged.
    if (m_pFrame)
        controller->Init(m_pFrame, doc);
    else
        moLogError("CController: a document was created before the frame; its controller has no frame");
    // The same replacement rule for document controllers: the old one is cleaned up and deleted
    // before its map slot is overwritten.
    const auto it = m_mDocControllers.find(doc);
    if (it != m_mDocControllers.end()) {
        it->second->Cleanup();
        delete it->second;
    }
    m_mDocControllers[doc] = controller;
}

// Undoes OnCreateDoc. Cleanup runs before delete, as everywhere in this class, and a document with
// no entries passes through unchanged.
void CController::OnDeleteDoc(zcDocument* doc)
{
    moLog("CController: Evt_DeleteDoc");
    const auto it = m_mDocControllers.find(doc);
    if (it != m_mDocControllers.end()) {
        it->second->Cleanup();
        delete it->second;
        m_mDocControllers.erase(it);
    }
    if (zcCheckoutController* checkout = g_CheckoutControllers.Remove(doc))
        delete checkout;
}

CDocController* CController::GetDocController(zcDocument* doc) const
{
    // Uses find because operator[] would add a null entry for an unknown document.
    const auto it = m_mDocControllers.find(doc);
    return it == m_mDocControllers.end() ? nullptr : it->second;
}

void CController::DocSignal(zcDocument* doc, int signal, zcNode* node)
{
    if (CDocController* controller = doc ? GetDocController(doc) : nullptr)
        controller->OnSignal(signal, node);
}

// ---- windows -----------------------------------------------------------------------------------

void CController::GetAllSectionWindows(std::vector<CSectionWindow*>& out) const
{
    if (!m_pFrame)
        return;
    for (CSectionWindow* window : m_pFrame->GetSectionWindowList())
        out.push_back(window);
}

void zGetSectionWindowsForCommand(std::vector<CSectionWindow*>& out, CSectionWindow* current)
{
    // In this mode `current` is ignored: with three section windows open, all three are appended
    // even if `current` is null. Without a controller nothing is appended.
    if (zcSettings::bAllSections) {
        if (CController* controller = zGetController()) {
            std::vector<CSectionWindow*> all;
            controller->GetAllSectionWindows(all);
            for (CSectionWindow* window : all)
                if (window)
                    out.push_back(window);
        }
        return;
    }
    if (current)
        out.push_back(current);
}

bool zIsTwoSectionWindowView()
{
    CController* controller = zGetController();
    zcControllerFrame* frame = controller ? controller->GetFrame() : nullptr;
    return frame && frame->GetWindowListCount() == 2 && !frame->HasTabs();
}

void CController::RefreshAllPreviewWindows()
{
    // The preview group's reaction is the deferred preview refresh of each window.
    zApplySettingsToSections(m_pFrame, zSETTINGS_PREVIEW);
}

void CController::ApplyTreeViewSettings()
{
    zApplySettingsToSections(m_pFrame, zSETTINGS_TREE_VIEW);
}

// ---- application commands ----------------------------------------------------------------------

bool CController::DoCommand(int kind)
{
    switch (kind) {
    case 2: {
        zLogUsage("cmd,zCMD_TOGGLE_LINKED_VIEW_TE");
        zcDebugInfo scope("Linked2");
        // The flag flips before the event is triggered, so handlers that read it see the new mode.
        g_bLinkedViewTE = !g_bLinkedViewTE;
        Evt_LinkedViewModeChanged.Trigger(this, nullptr);
        return true;
    }
#ifndef ZD_READER
    // In the reader build this case is left out, so kind 4 falls to the default and returns false.
    case 4: {
        zLogUsage("cmd,zCMD_TOGGLE_PREVIEW_XML");
        zcDebugInfo scope("TogglePreviewXML");
        g_bPreviewXML = !g_bPreviewXML;
        Evt_PreviewOptionChanged.Trigger(this, nullptr);
        return true;
    }
#endif
    default:
        return false;
    }
}

void CController::DoUICommand(int id)
{
    if (id != 26992)
        return;
    // Needs a current data source that supports updating; otherwise the command ends without a
    // message.
    zcIO* io = zApp()->GetCurrentIO();
    if (!io || !io->SupportsIOUpdate())
        return;
    moLog("IOUpdate");
    if (!io->IOUpdate())
        moLogVisibleWarning("Failed to update the document status");
    std::vector<CSectionWindow*> windows;
    GetAllSectionWindows(windows);
    // Reselecting each window's entry belongs to the section windows' selection.
    if (!windows.empty())
        moLog("DoUICommand(26992): reselecting entries is not available yet");
}

// ---- searches and tools -------------------------------------------------------

void CController::DoF3Search(const std::wstring& text)
{
    zcDebugInfo scope("CController::DoF3Search");
    moLog("CController::DoF3Search");
    // Both searches need a frame with a selected section window and otherwise do nothing beyond
    // logging the call.
    if (!m_pFrame || !m_pFrame->GetSelectedSectionWindow())
        return;
    moLog(L"Controller::DoF3Search(%ls)", text.c_str());
    m_pFrame->SearchInSelectedSection(text);
}

void CController::DoF6Search(const std::wstring& text)
{
    zcDebugInfo scope("CController::DoF6Search");
    moLog("CController::DoF6Search");
    if (!m_pFrame || !m_pFrame->GetSelectedSectionWindow())
        return;
    moLog(L"Controller::DoF6Search(%ls)", text.c_str());
    // The frame reports whether the corpus search could run, and a refusal becomes a visible
    // warning.
    if (!m_pFrame->CorpusSearchInSelectedSection(text))
        moLogVisibleWarning("The corpus search is not available in this window");
}

void CController::GetCharacterToolSize(int frameWidth, int& width, int& height)
{
    // Integer arithmetic with bounds applied before the fixed margins. A frame 1000 wide gives w =
    // 700, so 760 by 545. At 200 wide, w = 140 and both lower bounds apply: 260 by 220. At 2000, w
    // = 1400 and both upper bounds apply: 1260 by 920. The height follows the unbounded w, so the
    // 4:3 shape is lost at the limits.
    const int w = frameWidth * 7 / 10;
    width = std::clamp(w, 200, 1200) + 60;
    height = std::clamp(w * 3 / 4, 200, 900) + 20;
}

void CController::OpenCharacterTool(const std::wstring& text)
{
    moLog("CController::OpenCharacterTool");
    if (ZSOFTASSERT(m_pFrame != nullptr, "m_pFrame!=NULL"))
        return;
    zLogUsage("ui,CController::OpenCharacterTool");
    int fw = 0, fh = 0, width = 0, height = 0;
    // Only the width matters below; the tool's height is derived from it and not from the frame's
    // height.
    m_pFrame->GetControllerFrameSize(fw, fh);
    GetCharacterToolSize(fw, width, height);
    moLog(L"CController::OpenCharacterTool(%dx%d, %ls)", width, height, text.c_str());
    m_pFrame->OpenCharacterTool(text, width, height);
}

void CController::OpenMultiDocumentManager(int flag)
{
    moLog("CController::OpenMultiDocumentManager");
    if (m_pFrame)
        m_pFrame->OpenMultiDocumentManager(flag != 0);
    else
        moLogVisibleWarning("The multi-document manager is not available in this version");
}

bool zOpenBrowser(const std::string& url)
{
    moLog("zOpenBrowser");
    const std::wstring address = zFromUTF8(url);
    // The address is checked before the frame is looked up, so a refusal is logged even when no
    // window could open.
    if (!zIsWebAddress(address)) {
        moLog("zOpenBrowser: refused, not an http or https address");
        return false;
    }
    CController* controller = zGetController();
    zcControllerFrame* frame = controller ? controller->GetFrame() : nullptr;
    if (!frame)
        return false;
    frame->OpenBrowserWindow(address);
    // True means the address was handed to the frame, not that the page loaded.
    return true;
}

#pragma once
// The editor's application command controller: one per process, created by start-up before the
// main frame and destroyed at shutdown. It owns the named interface "controller" and the editor's
// other named command interfaces, the document manager, and one per-document controller and
// check-out controller for every document that exists (made and dropped on the document events).
// It carries the application commands not tied to one window. The rest of the program reaches it
// through zGetController.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/control/tagcommands.h"
#include "quendle/runtime/interface.h"

class CController;
class CDocController;
class CDocumentManager;
class CSectionWindow;
class zcControllerFrame;
class zcDocument;
class zcEvent;
class zcNode;
class zcProperties;

/// Process-wide view flags the controller toggles: the translation-equivalent linked view and the
/// XML preview of the selected entry.
extern bool g_bLinkedViewTE;
/// The linked-view mode: the other section's preview shows the entries the selected entry's
/// equivalents name (View > Linked view).
extern bool g_bLinkedView;
extern bool g_bPreviewXML;
/// Edit-in-preview and smart preview (both on: the preview formatting toolbar shows).
extern bool g_bEditInPreview;
extern bool g_bSmartPreview;

/// The named interface "controller": the controller's command entry for menus, links, hex
/// command lists, help requests and scripts. Every method checks its arguments and refuses a
/// mismatch (false); settings and menu commands reachable from here are on allow-lists, and the
/// superuser switches need the right to edit the structure.
class zcInterfaceController : public zcInterface
{
public:
    explicit zcInterfaceController(CController* controller) : m_pController(controller) {}
    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override;
    zcVariant ICallMethodNew(const char* method, const std::vector<zcVariant>& args) override;

    /// Whether links and scripts may toggle or set the user setting (group, key).
    static bool IsSettingAllowed(const std::wstring& group, const std::wstring& key);
    /// Whether links and scripts may post the menu command.
    static bool IsMenuCommandAllowed(int id);

private:
    CController* m_pController;
};

class CController
{
public:
    CController();
    virtual ~CController();
    CController(const CController&) = delete;
    CController& operator=(const CController&) = delete;

    /// Declares the user-preference table in the options store.
    virtual void InitUserPreferenceProperties(zcProperties* options);

    /// Start-up: the document manager, the application interface, the named interfaces and the
    /// document-event subscriptions. Refused (after an assertion) once a frame is bound.
    void ControllerInit(bool flag);
    /// Shutdown: the reverse of ControllerInit.
    void ControllerDone();
    void SetFrame(zcControllerFrame* frame) { m_pFrame = frame; }
    zcControllerFrame* GetFrame() const { return m_pFrame; }

    CDocumentManager* GetDocumentManager() const { return m_pDocumentManager.get(); }
    /// The per-document controller of `doc`, or null.
    CDocController* GetDocController(zcDocument* doc) const;
    /// Forwards a node signal to the document's per-document controller; nothing without one.
    void DocSignal(zcDocument* doc, int signal, zcNode* node);

    /// Appends the frame's section windows in window-list order; nothing without a frame.
    void GetAllSectionWindows(std::vector<CSectionWindow*>& out) const;

    /// Kind 2 toggles the linked view, kind 4 the XML preview (the reader knows only kind 2);
    /// other kinds do nothing. True when a kind ran.
    bool DoCommand(int kind);
    /// Menu command 26992 refreshes the document status from its data source; other IDs do nothing.
    void DoUICommand(int id);
    /// Requests a deferred preview refresh of every section window.
    void RefreshAllPreviewWindows();
    /// Applies the tree-view settings to every section window.
    void ApplyTreeViewSettings();

    /// The F3 search for the text in the selected section window.
    void DoF3Search(const std::wstring& text);
    /// The F6 corpus search for the text in the selected section window.
    void DoF6Search(const std::wstring& text);
    /// Opens the character tool on the text.
    void OpenCharacterTool(const std::wstring& text);
    /// The character tool's size for a frame of that width (7/10 of it, bounded, plus the frame).
    static void GetCharacterToolSize(int frameWidth, int& width, int& height);
    void OpenMultiDocumentManager(int flag);
    /// Pops up the quick-settings (hamburger) menu over the frame.
    void PopupHamburgerMenu();

    // ---- tag commands (controllertags.cpp; see tagcommands.h)
    /// Section command 0..4 on one section window (null: nothing).
    void DoSectionCommand(zcTagCommandTarget* section, int kind);
    /// Tag command 0..9: kinds 0-4 on every section window, 5-9 (kind - 5) on the selected one.
    /// Nothing without a frame or a current document; the usage log records the command.
    void DoTagCommand(int kind);
    /// Deletes the tagged entries the document's section windows show (zDeleteTaggedEntries),
    /// with `progress` (may be null) as the progress display.
    zsTaggedDeletion DeleteTaggedEntries(zcDocument* doc, zcProgress* progress);

    /// The names of the named interfaces ControllerInit registered, in registration order.
    std::vector<std::string> GetRegisteredInterfaceNames() const;

private:
    static void OnEvent(zcEvent* evt, void* owner, void* sender, void* data);
    void OnCreateDoc(zcDocument* doc);
    void OnDeleteDoc(zcDocument* doc);
    /// Creates the editor's named command interfaces, in registration order.
    std::vector<std::pair<std::string, std::unique_ptr<zcInterface>>> CreateNamedInterfaces();

    std::unique_ptr<zcInterfaceController> m_pInterface;
    zcControllerFrame* m_pFrame = nullptr;
    std::unique_ptr<CDocumentManager> m_pDocumentManager;
    std::map<zcDocument*, CDocController*> m_mDocControllers;
    std::vector<std::pair<std::string, std::unique_ptr<zcInterface>>> m_aNamedInterfaces;
    bool m_bSubscribed = false;
};

CController* zGetController();
void zSetController(CController* controller);
/// The controller's "controller" interface while the controller is initialised, else null.
zcInterface* zGetApplicationInterface();

/// The section windows a command acts on: every one when "all sections" mode is on, else `current`
/// alone (nothing when it is null).
void zGetSectionWindowsForCommand(std::vector<CSectionWindow*>& out, CSectionWindow* current);
/// True when the frame shows exactly two windows side by side (no section tab bar).
bool zIsTwoSectionWindowView();

/// Opens an application browser window on an http or https address (UTF-8); anything else is
/// refused and logged. False when nothing was opened.
bool zOpenBrowser(const std::string& url);

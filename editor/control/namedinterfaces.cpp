#include "editor/control/namedinterfaces.h"
#include "editor/control/nodeactions.h"
#include "editor/control/nodestats.h"

#include <algorithm>
#include <map>

#include "Shared/corpuslaunch/corpuslaunch.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/ruginsert.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/dontshowagain.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "Shared/textcommands/websearch.h"
#include "editor/control/callargs.h"
#include "Shared/text/clipboard.h"
#include "editor/control/controller.h"
#include "editor/control/controllerframe.h"
#include "editor/control/entrydelete.h"
#include "editor/control/nodecommands.h"
#include "editor/control/sectionlinkhook.h"
#include "editor/control/subentries.h"
#include "editor/server/serverstart.h"
#include "platform/shellopen.h"
#include "platform/spreadsheet.h"
#include "quendle/base/log.h"
#include "quendle/filter/nodeaction.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

/// Tells the user that a method's target is not part of this version.
void NotInThisVersion(const char* what)
{
    moLogVisibleWarning("%s is not available in this version", what);
}

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

}  // namespace

// ---- linked-mode queue ---------------------------------------------------------------------------

void zcLinkedModeQueue::Push(const std::wstring& command, const std::wstring& argument)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_aQueue.emplace_back(command, argument);
}

bool zcLinkedModeQueue::Fetch(std::wstring& command, std::wstring& argument)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_aQueue.empty())
        return false;
    command = m_aQueue.front().first;
    argument = m_aQueue.front().second;
    m_aQueue.erase(m_aQueue.begin());
    return true;
}

size_t zcLinkedModeQueue::Size() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_aQueue.size();
}

zcLinkedModeQueue& zGetLinkedModeQueue()
{
    static zcLinkedModeQueue queue;
    return queue;
}

namespace {
void (*g_fnSectionEditor)() = nullptr;
}

void zSetSectionEditorCommand(void (*fn)())
{
    g_fnSectionEditor = fn;
}

// ---- "Launch" ------------------------------------------------------------------------------------

bool zcInterfaceLaunch::ICallMethod(const char* method, const std::vector<std::wstring>& /*args*/)
{
    const std::string name = method ? method : "";
    if (name == "zdCorpus") {
        zLaunch_zdCorpus();
        return true;
    }
    if (name == "zdCorpusLinked") {
#ifdef ZD_READER
        NotInThisVersion("Linked mode with zdCorpus");
#else
        // The linked-mode server first (it reports its own failure); the corpus program gets its
        // address and the launch's token.
        if (zServerStart_zdCorpusInterface())
            zLaunch_zdCorpus({"--linked", "127.0.0.1:" + std::to_string(zCorpusInterfacePort()), "--token",
                              zToUTF8(zGetCorpusInterfaceToken())});
#endif
        return true;
    }
    return false;
}

// ---- "TmpWasFrm" ---------------------------------------------------------------------------------

bool zcInterfaceControllerTmpWasFrm::ICallMethod(const char* method, const std::vector<std::wstring>& args)
{
    const std::string name = method ? method : "";
    const char* const iface = "TmpWasFrm";
#ifndef ZD_READER
    if (name == "mdm/open" || name == "mdm/search") {
        if (m_pController) {
            m_pController->OpenMultiDocumentManager(0);
            if (name == "mdm/search" && m_pController->GetFrame())
                m_pController->GetFrame()->MultiDocumentCommand(L"search", args);
        }
        return true;
    }
    if (name == "documenttools.edit_sections") {
        if (g_fnSectionEditor)
            g_fnSectionEditor();
        else
            NotInThisVersion("The section editor");
        return true;
    }
    if (StartsWith(name, "word/")) {
        if (zcControllerFrame* frame = m_pController ? m_pController->GetFrame() : nullptr)
            return frame->WordCommand(name.substr(5), args);
        return false;
    }
    if (name == "excel/inserttext") {
        if (args.empty()) {
            zLogRefusedCall(iface, method, "no text");
            return false;
        }
        // The running spreadsheet's active cell; a command the user chose says why nothing happened.
        const std::wstring pipe = zGetOptions()->GetString(ZD_OFFICE_CONNECTION_GROUP, ZD_OFFICE_CONNECTION_KEY,
                                                           ZD_OFFICE_CONNECTION_DEFAULT);
        zcControlExcel excel(pipe);
        excel.Init(zcOfficeBridge::kInsertLimitMs);
        bool inserted = false;
        if (excel.IsReady()) {
            inserted = excel.InsertText(args[0]);
            excel.Done();
        }
        if (!inserted)
            moLogVisibleWarning(L"Inserting into a spreadsheet is not available: %ls",
                                zOfficeOutcomeReason(excel.GetLastOutcome(), true).c_str());
        return true;
    }
#endif
    if (StartsWith(name, "section/")) {
        const std::string sub = name.substr(8);
#ifndef ZD_READER
        if (sub == "new_entry") {
            if (args.empty()) {
                zLogRefusedCall(iface, method, "no entry text");
                return false;
            }
            if (zcControllerFrame* frame = m_pController ? m_pController->GetFrame() : nullptr)
                frame->NewEntryInSelectedSection(args[0]);
            return true;
        }
#endif
        if (sub == "LoadTagged") {
            moLog("LoadTagged");
            zcControllerFrame* frame = m_pController ? m_pController->GetFrame() : nullptr;
            CSectionWindow* window = frame ? frame->GetSelectedSectionWindow() : nullptr;
            const zcTaggedEntriesSource* tagged = window ? frame->GetTaggedEntriesSource(window) : nullptr;
            if (!tagged) {
                zLogRefusedCall(iface, method, "no section window with tags");
                return false;
            }
            // Each entry loaded in place (the driver may not replace it under the window's tags).
            int loaded = 0, failed = 0;
            for (zcEntry* entry : tagged->GetTaggedEntries())
                ++(zRequestLoadSafe(entry) ? loaded : failed);
            const std::wstring text = failed ? zStrFormat(L"Tagged entries loaded: %d; %d could not be loaded", loaded, failed)
                                             : zStrFormat(L"Tagged entries loaded: %d", loaded);
            moLog(L"%ls", text.c_str());
            zcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {text});
            return failed == 0;
        }
        return true;
    }
#ifdef ZD_READER
    // The reader's list: the character tool and the section commands above.
    if (name == "character_info") {
#else
    if (name == "search_f6" || name == "search_f3" || name == "character_info") {
#endif
        if (args.empty()) {
            zLogRefusedCall(iface, method, "no text");
            return false;
        }
        if (m_pController) {
            if (name == "search_f6")
                m_pController->DoF6Search(args[0]);
            else if (name == "search_f3")
                m_pController->DoF3Search(args[0]);
            else
                m_pController->OpenCharacterTool(args[0]);
        }
        return true;
    }
#ifndef ZD_READER
    if (StartsWith(name, "linkedmode_corpus/")) {
        if (args.empty()) {
            zLogRefusedCall(iface, method, "no argument");
            return false;
        }
        zGetLinkedModeQueue().Push(zFromUTF8(name.substr(name.find('/') + 1)), args[0]);
        return true;
    }
#endif
    return false;
}

// ---- "multidoc" ----------------------------------------------------------------------------------

bool zcInterfaceMultiDoc::ICallMethod(const char* method, const std::vector<std::wstring>& args)
{
    const std::string name = method ? method : "";
    moLog("multidoc:%s", name.c_str());
    if (name != "show_all" && name != "auto_add_all_from_all_documents" &&
        name != "auto_add_all_from_selected_documents")
        return false;
    if (name == "auto_add_all_from_selected_documents" && args.empty()) {
        zLogRefusedCall("multidoc", method, "no documents named");
        return false;
    }
    zcControllerFrame* frame = m_pController ? m_pController->GetFrame() : nullptr;
    // The window runs these; without it (never opened) there is nothing to show or convert.
    if (!frame || !frame->MultiDocumentCommand(std::wstring(name.begin(), name.end()), args))
        moLog("multidoc:%s: the multi-document search window is not open", name.c_str());
    return true;
}

// ---- node actions under the edit gate ------------------------------------------------------------

bool zApplyNodeActionChecked(zcNodeAction& action, zcNode* node,
                             const std::function<void(const zsNodeActionReach&)>& beforeChange)
{
    zcDocument* doc = node ? zGetNodeDoc(node) : nullptr;
    if (!doc || !action.CanApply(doc, zGetNodeEntry(node), node))
        return false;
    const zsNodeActionReach reach = zNodeActionReach(action, node);
    zcNode* deleted = reach.pDeleted;
    const bool deletesEntry = deleted && deleted->IsKindOfClass(NODE_ENTRY) && !deleted->IsKindOfClass(NODE_SUBENTRY);
    if (deletesEntry && !zUserCanDeleteEntries(doc)) {
        moLog("NodeAction: refused, the action deletes an entry and the user may not delete entries");
        return false;
    }
    std::vector<zcNode*> touchedNodes = {node, reach.pKept, deleted};
    touchedNodes.insert(touchedNodes.end(), reach.aReferring.begin(), reach.aReferring.end());
    for (zcNode* touched : touchedNodes) {
        if (!touched)
            continue;
        zeChangedStatus status = CHANGEDSTATUS_NONE;
        if (!zGetNodeEntry(touched)) {
            if (!zUserCanEditDTD(doc)) {
                moLog("NodeAction: refused, a node outside entries needs the right to edit the structure");
                return false;
            }
        } else if (!zRequestModify(touched, status, false)) {
            moLog("NodeAction: the entry may not be changed now");
            return false;
        }
    }
    if (deletesEntry &&
        zCheckOutForEntryDeletion(zPlanEntryDeletion(static_cast<zcEntry*>(deleted))) != zeEntryDeletionCheckout::Granted) {
        moLogVisibleWarning("Could not check out or modify all required entries.");
        return false;
    }
    if (beforeChange)
        beforeChange(reach);
    std::vector<zcEntry*> touched;
    bool changed = false;
    {
        zcDocumentWriteLock lock(doc);
        const zcVariant result = action.Apply(doc, node);
        changed = result.IsBool() && result.GetBool();
        // The kept node outlives the action; the deleted one (and a sub-entry it was) is gone.
        if (changed && reach.pKept)
            for (zcEntry* entry : {zGetNodeEntry(reach.pKept), zGetNodeEntry(reach.pKept, true)})
                if (entry)
                    touched.push_back(entry);
        if (changed)
            for (zcEntry* referring : reach.aReferring)
                for (zcEntry* entry : {referring, zGetNodeEntry(referring, true)})
                    touched.push_back(entry);
        for (zcEntry* entry : touched)
            entry->SetChanged(true, true);
    }
    // The windows showing a changed entry follow it (its attribute panel is built again: a
    // merged-away node must not stay on show).
    std::vector<zcEntry*> announced;
    for (zcEntry* entry : touched)
        if (std::find(announced.begin(), announced.end(), entry) == announced.end()) {
            announced.push_back(entry);
            Evt_EntryChanged.Trigger(nullptr, entry);
        }
    return changed;
}

namespace
{
/// The section window that shows the node's section; null in a program without section windows.
CSectionWindow* WindowOf(zcNode* node)
{
    CController* controller = zGetController();
    zcControllerFrame* frame = controller ? controller->GetFrame() : nullptr;
    return frame && node ? frame->FindSectionWindowForNode(node) : nullptr;
}

/// Applies the action with the node's section window following: before the change it lets go of
/// the node that goes (a deleted top-level entry is let go of by the entry deletion itself), after
/// a change its tree is built again with `made` (the action's new node) or the kept node selected.
bool ApplyNodeActionShown(zcNodeAction& action, zcNode* node, const std::function<zcNode*()>& made = {})
{
    CSectionWindow* window = WindowOf(node);
    zcNodeCommandRunner* runner = zGetNodeCommandRunner();
    zcNode* kept = nullptr;
    const bool changed = zApplyNodeActionChecked(action, node, [&](const zsNodeActionReach& reach) {
        kept = reach.pKept;
        zcNode* gone = reach.pDeleted;
        if (window && runner && gone && !(gone->IsKindOfClass(NODE_ENTRY) && !gone->IsKindOfClass(NODE_SUBENTRY)))
            runner->NodeLeaving(window, gone, kept);
    });
    zcNode* select = made ? made() : nullptr;
    if (changed && window && runner)
        runner->ShowChangedNode(window, select ? select : kept);
    return changed;
}

/// The merge actions delete a node: the remembered question of node deletion, Yes to go on.
bool ConfirmMerge()
{
    const wchar_t* const path = L"/UserInterface/TreeView";
    const wchar_t* const key = L"DontShowNodeDeleteWarning";
    zcOptions* options = zGetOptions();
    if (options)
        options->AddProperty(0, path, key, L"0", L"Don't show warning every time");
    if (zApp()->GetNoUserInteraction())
        return true;
    return zMessageBoxDontShowAgain(options, path, key, zTranslate("GENERIC_CONFIRM_DANGEROUS"),
                                    zTranslate("MESSAGETITLE_CONFIRM"),
                                    wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION) == wxYES;
}
} // namespace

// ---- "NodeCommand" -------------------------------------------------------------------------------

std::wstring zcInterfaceNodeCommand::NodeInfoText(zcNode* node)
{
    std::map<std::wstring, std::wstring> fields;
    zcNode* parent = node->GetParent();
    fields[L"Index (1-based)"] = std::to_wstring(node->FindOurIndex() + 1);
    fields[L"ID"] = std::to_wstring(node->GetID());
    fields[L"Children"] = std::to_wstring(node->GetNumChildren());
    fields[L"Descendants (excl. self)"] = std::to_wstring(node->GetNumDescendants());
    fields[L"Text nodes"] = std::to_wstring(node->GetNumDescendantsOfClassType(NODE_TEXTNODE));
    fields[L"CDATA nodes"] = std::to_wstring(node->GetNumDescendantsOfClassType(NODE_CDATA));
    fields[L"Element"] = node->GetElement() ? node->GetElement()->GetName() : L"";
    fields[L"ParentElement"] = !parent ? L"nil" : parent->GetElement() ? parent->GetElement()->GetName() : L"?";
    fields[L"ParentNumChildren"] = parent ? std::to_wstring(parent->GetNumChildren()) : L"-";
    fields[L"ParentID"] = parent ? std::to_wstring(parent->GetID()) : L"-";
    fields[L"Class"] = node->GetClassName();
    if (node->IsKindOfClass(NODE_ENTRY))
        fields[L"Name"] = static_cast<zcEntry*>(node)->GetLemmaSign();
    std::wstring text;
    for (const auto& [name, value] : fields)
        text += name + L": " + value + L"\r\n";
    return text;
}

bool zcInterfaceNodeCommand::ICallMethod(const char* method, const std::vector<std::wstring>& args)
{
    const std::string name = method ? method : "";
    const char* const iface = "NodeCommand";
    static const char* const kMethods[] = {"DoNodeAction",          "ShowNodeInfo",         "Copy:GenerateXML",
                                           "Copy:GenerateXMLWithIDs", "Copy:GenerateXMLChildren",
                                           "Copy:GenerateXMLChildrenWithIDs", "AddChildRugInsert"};
    if (std::find_if(std::begin(kMethods), std::end(kMethods), [&](const char* m) { return name == m; }) ==
        std::end(kMethods))
        return false;
    zcNode* node = zArgNode(args, 0);
    if (!node) {
        zLogRefusedCall(iface, method, args.empty() ? "no node" : "the first argument is not a node reference");
        return false;
    }
    if (name == "DoNodeAction") {
        if (args.size() < 2) {
            zLogRefusedCall(iface, method, "no action");
            return false;
        }
        const std::wstring& action = args[1];
        if (action == L"zcNodeActionCombineAdjacentTextNodes") {
            zcNodeActionCombineAdjacentTextNodes combine;
            ApplyNodeActionShown(combine, node);
        } else if (action == L"InsertParent") {
            zcDocument* doc = zGetNodeDoc(node);
            zcElement* elem = args.size() > 2 && doc && doc->GetDTD() ? doc->GetDTD()->FindElementByName(args[2].c_str())
                                                                       : nullptr;
            if (!elem) {
                zLogRefusedCall(iface, method, "InsertParent needs an element of the structure");
                return false;
            }
            zcNodeActionInsertParent insert(elem);
            ApplyNodeActionShown(insert, node, [&insert] { return insert.GetNewParent(); });
        } else if (action == L"zcNodeActionMergePrev" || action == L"zcNodeActionMergeNext") {
            if (!ConfirmMerge())
                return true;
            zcNodeActionMergePrev prev;
            zcNodeActionMergeNext next;
            ApplyNodeActionShown(action == L"zcNodeActionMergePrev" ? static_cast<zcNodeAction&>(prev) : next, node);
        } else {
            zLogRefusedCall(iface, method, "unknown action");
        }
        return true;
    }
    if (name == "ShowNodeInfo") {
        zMessageBox(NodeInfoText(node));
        return true;
    }
    if (name == "AddChildRugInsert") {
        if (args.size() < 2) {
            zLogRefusedCall(iface, method, "no element name");
            return false;
        }
        zcDocument* doc = zGetNodeDoc(node);
        zcElement* elem = doc && doc->GetDTD() ? doc->GetDTD()->FindElementByName(args[1].c_str()) : nullptr;
        if (!elem) {
            zLogRefusedCall(iface, method, "the element is not in the structure");
            return false;
        }
        zNodeAddChildRugInsert(node, doc, elem);
        return true;
    }
    const bool children = name.find("Children") != std::string::npos;
    const bool ids = name.find("WithIDs") != std::string::npos;
    zCopyTextToClipboard(children ? node->GenerateXMLChildren(ids) : node->GenerateXML(true, ids));
    return true;
}

// ---- "WindowCommands", "MiscCommands", "NodeAction", "ElementCommand" -----------------------------

namespace
{
zsSectionWindowMoves s_SectionWindowMoves;
} // namespace

void zSetSectionWindowMoves(const zsSectionWindowMoves& moves)
{
    s_SectionWindowMoves = moves;
}

zcInterfaceWindowCommands::zcInterfaceWindowCommands()
{
    using zMove = void (*zsSectionWindowMoves::*)();
    const std::pair<const char*, zMove> moves[] = {{"SectionWindowFirst", &zsSectionWindowMoves::pfnFirst},
                                                   {"SectionWindowLast", &zsSectionWindowMoves::pfnLast},
                                                   {"SectionWindowNext", &zsSectionWindowMoves::pfnNext},
                                                   {"SectionWindowPrevious", &zsSectionWindowMoves::pfnPrevious}};
    for (const auto& [name, move] : moves) {
        const std::string method = name;
        const zMove slot = move;
        AddFunction0(method, [method, slot] {
            if (void (*fn)() = s_SectionWindowMoves.*slot)
                fn();
            else
                NotInThisVersion(("Moving between section windows (" + method + ")").c_str());
        });
    }
}

bool zcInterfaceMiscCommands::ICallMethod(const char* method, const std::vector<std::wstring>& /*args*/)
{
    if (!method || std::string(method) != "CopySectionNames")
        return false;
    zcDocument* doc = zApp()->GetDoc();
    zcNode* root = doc ? doc->GetDocumentRoot() : nullptr;
    if (!root)
        return true;
    std::wstring text;
    for (zcNode* child : root->GetChildren())
        if (child && child->IsKindOfClass(NODE_SECTION)) {
            const wchar_t* name = child->GetAttributeSByID(1);
            text += std::wstring(name ? name : L"") + L"\r\n";
        }
    zCopyTextToClipboard(text);
    return true;
}

zcVariant zcInterfaceNodeAction::ICallMethodNew(const char* method, const std::vector<zcVariant>& args)
{
    if (!method || std::string(method) != "ReplaceWith")
        return zcVariant();
    zcNode* node = zVarNode(args, 0);
    if (!node) {
        zLogRefusedCall("NodeAction", method, "the first argument is not a node");
        return zcVariant();
    }
    if (args.size() > 1 && !zVarElement(args, 1)) {
        zLogRefusedCall("NodeAction", method, "the second argument is not an element");
        return zcVariant();
    }
    zcElement* target = zVarElement(args, 1);
    if (!target) {
        zLogRefusedCall("NodeAction", method, "no element to replace with");
        return zcVariant();
    }
    zcNodeActionReplaceWith replace(target);
    if (!ApplyNodeActionShown(replace, node, [&replace] { return replace.GetNewNode(); }))
        return zcVariant();
    return zcVariant(static_cast<void*>(replace.GetNewNode()), "zcNode");
}

bool zcInterfaceElementCommand::ICallMethod(const char* method, const std::vector<std::wstring>& args)
{
    const std::string name = method ? method : "";
    if (name != "ChildValuesFiltered" && name != "StatsElemDetailsTagged")
        return false;
    zcElement* elem = zArgElement(args, 0);
    if (!elem) {
        zLogRefusedCall("ElementCommand", method, "the first argument is not an element reference");
        return false;
    }
    CController* controller = zGetController();
    zcControllerFrame* frame = controller ? controller->GetFrame() : nullptr;
    if (name == "StatsElemDetailsTagged" && frame) {
        // The details over the tagged entries of the current section window.
        CSectionWindow* window = frame->GetSelectedSectionWindow();
        const zcTaggedEntriesSource* tagged = window ? frame->GetTaggedEntriesSource(window) : nullptr;
        if (zcElementDetailsTarget* target = window ? frame->GetElementDetailsTarget(window) : nullptr; target && tagged) {
            target->ShowElemDetails(elem, tagged->GetTaggedEntries());
            return true;
        }
    }
    if (name == "ChildValuesFiltered" && frame) {
        // The current section window's filtered child-values page, through its link dispatcher.
        CSectionWindow* window = frame->GetSelectedSectionWindow();
        zcSectionLinkReceiver* receiver = zGetSectionLinkReceiver();
        zcDocument* doc = window && receiver ? receiver->GetWindowDocument(window) : nullptr;
        if (doc && zSendProgramLink("zcInterfaceElementCommand::ChildValuesFiltered", window, doc,
                                    L"zedra://FILTERED_SHOW_CHILD_VALUES:" + std::to_wstring(elem->GetID()) + L"/") ==
                       PROGRAMLINK_RUN)
            return true;
    }
    // Without a section window (or one with a statistics view) there is nothing to show the page in.
    if (frame)
        frame->SayNotAvailable(name == "ChildValuesFiltered" ? L"Statistics: child values" : L"Statistics: element details");
    else
        NotInThisVersion("Element statistics");
    return true;
}

// ---- registration --------------------------------------------------------------------------------

std::vector<std::pair<std::string, std::unique_ptr<zcInterface>>> zCreateEditorNamedInterfaces(CController* controller)
{
    std::vector<std::pair<std::string, std::unique_ptr<zcInterface>>> list;
    list.emplace_back("Launch", std::make_unique<zcInterfaceLaunch>());
    list.emplace_back("TmpWasFrm", std::make_unique<zcInterfaceControllerTmpWasFrm>(controller));
    list.emplace_back("websearch", std::make_unique<zcInterfaceWebsearch>());
#ifndef ZD_READER
    list.emplace_back("multidoc", std::make_unique<zcInterfaceMultiDoc>(controller));
#endif
    list.emplace_back("NodeCommand", std::make_unique<zcInterfaceNodeCommand>());
    list.emplace_back("NodeStats", std::make_unique<zcInterfaceNodeStats>());
    list.emplace_back("WindowCommands", std::make_unique<zcInterfaceWindowCommands>());
    list.emplace_back("MiscCommands", std::make_unique<zcInterfaceMiscCommands>());
    list.emplace_back("NodeAction", std::make_unique<zcInterfaceNodeAction>());
    list.emplace_back("ElementCommand", std::make_unique<zcInterfaceElementCommand>());
    auto clipboard = std::make_unique<zcInterfaceLambda>();
    clipboard->AddFunction("Copy", [](const std::vector<zcVariant>& args) {
        if (!args.empty() && args[0].IsString())
            zCopyTextToClipboard(args[0].GetString());
    });
    list.emplace_back("Clipboard", std::move(clipboard));
    return list;
}

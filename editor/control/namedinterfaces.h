#pragma once
// The editor's named command interfaces besides "controller": how menus, links, hex command
// lists, scripts and the other programs reach commands by name. Every method checks its argument
// count and types and refuses a mismatch (false, logged) instead of reading past the arguments;
// objects are named by their reference text (callargs.h). Targets that belong to subsystems this
// version lacks tell the user that they are not available.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "quendle/runtime/interface.h"

class CController;
class zcNode;
class zcNodeAction;
struct zsNodeActionReach;

/// What "documenttools.edit_sections" opens: the tools table hands its section editor here when it
/// registers (null: the command says it is not available in this version).
void zSetSectionEditorCommand(void (*fn)());

/// The linked-mode command queue (command, argument) that the corpus program fetches, oldest
/// first. Thread-safe.
class zcLinkedModeQueue
{
public:
    void Push(const std::wstring& command, const std::wstring& argument);
    /// False when empty.
    bool Fetch(std::wstring& command, std::wstring& argument);
    size_t Size() const;

private:
    mutable std::mutex m_Mutex;
    std::vector<std::pair<std::wstring, std::wstring>> m_aQueue;
};
zcLinkedModeQueue& zGetLinkedModeQueue();

/// "Launch": the corpus program, alone or in linked mode.
class zcInterfaceLaunch : public zcInterface
{
public:
    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override;
};

/// "TmpWasFrm": multi-document search, section editor, word-processor and spreadsheet links,
/// section commands, F3/F6 searches, character tool, linked-mode commands.
class zcInterfaceControllerTmpWasFrm : public zcInterface
{
public:
    explicit zcInterfaceControllerTmpWasFrm(CController* controller) : m_pController(controller) {}
    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override;

private:
    CController* m_pController;
};

/// "multidoc": the multi-document search window's commands ("show_all", the two auto-add
/// commands), run by the window when the frame has one.
class zcInterfaceMultiDoc : public zcInterface
{
public:
    explicit zcInterfaceMultiDoc(CController* controller = nullptr) : m_pController(controller) {}
    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override;

private:
    CController* m_pController;
};

/// "NodeCommand": node actions, node information and XML copies; the node is the first argument.
class zcInterfaceNodeCommand : public zcInterface
{
public:
    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override;
    /// The node-information lines, sorted by field name.
    static std::wstring NodeInfoText(zcNode* node);
};

/// "WindowCommands": moving between section windows, through the moves the section windows
/// hand over with zSetSectionWindowMoves.
class zcInterfaceWindowCommands : public zcInterfaceLambda
{
public:
    zcInterfaceWindowCommands();
};

/// The section windows' moves to the first, last, next and previous window; until they are set
/// (a program without section windows) the commands say that they are not available.
struct zsSectionWindowMoves
{
    void (*pfnFirst)() = nullptr;
    void (*pfnLast)() = nullptr;
    void (*pfnNext)() = nullptr;
    void (*pfnPrevious)() = nullptr;
};
void zSetSectionWindowMoves(const zsSectionWindowMoves& moves);

/// "MiscCommands": "CopySectionNames".
class zcInterfaceMiscCommands : public zcInterface
{
public:
    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override;
};

/// "NodeAction": "ReplaceWith" (node, element).
class zcInterfaceNodeAction : public zcInterface
{
public:
    zcVariant ICallMethodNew(const char* method, const std::vector<zcVariant>& args) override;
};

/// "ElementCommand": statistics of an element type in the selected section window.
class zcInterfaceElementCommand : public zcInterface
{
public:
    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override;
};

/// The named interfaces in registration order (the reader's list has no "multidoc").
std::vector<std::pair<std::string, std::unique_ptr<zcInterface>>> zCreateEditorNamedInterfaces(CController* controller);

/// Applies a node action on behalf of a menu, link or script, when it applies to the node. Before
/// anything changes, every entry it changes or deletes (zNodeActionReach) must be granted by
/// zRequestModify; deleting a top-level entry needs the right to delete entries and the check-out
/// of the entries its deletion changes (references to it, its homonyms); a node outside entries
/// needs the right to edit the structure. `beforeChange` runs once all is granted, before the
/// change (the windows let go of the node that goes). The kept node's entry and the entries whose
/// references the action rewrote are marked changed only when the action reports a change. True
/// when it changed.
bool zApplyNodeActionChecked(zcNodeAction& action, zcNode* node,
                             const std::function<void(const zsNodeActionReach&)>& beforeChange = {});

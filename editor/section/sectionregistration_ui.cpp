// Hands the main frame the section windows when the program is loaded. The frame lives below
// the section windows and reaches them only through these hooks; the programs' link takes this
// file in by its symbol (zd_link_section_windows, editor/CMakeLists.txt).
#include "editor/control/namedinterfaces.h"
#include "editor/control/nodecommands.h"
#include "editor/control/sectionlinkhook.h"
#include "editor/entry/edit_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionwindowctrl.h"
#include "editor/section/sectionwindowctrl_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"

namespace
{
/// The node commands the document controller passes on: the edit object runs them with the
/// section window's tree following (without a tree shown, the entry events refresh the window
/// and the references editor opens from the window itself).
class CSectionNodeCommands : public zcNodeCommandRunner
{
public:
    void RunNodeCommand(CSectionWindow* window, zcNodeCommandItem* item, int command, zcDocument* doc) override
    {
        auto* section = dynamic_cast<CSection*>(window);
        auto* edit = dynamic_cast<CEdit*>(item);
        if (!section || !edit || !doc || section->GetDocument() != doc || edit->GetDocument() != doc) {
            moLog("Warning:DoNodeCommand:the node's window or document does not match (%d)", command);
            return;
        }
        CLemmaTree* tree = section->GetTree();
        if (!tree && command == Ref_Edit) {
            // The references editor is the window's own, tree shown or not.
            section->TreeHostEditReferences(edit->GetNode());
            return;
        }
        edit->m_pTree = tree;
        edit->HandleCmd(tree, command, doc);
    }

    void NodeLeaving(CSectionWindow* window, zcNode* node, zcNode* next) override
    {
        auto* section = dynamic_cast<CSection*>(window);
        if (!section || !node)
            return;
        if (CLemmaTree* tree = section->GetTree())
            tree->LetGoOfNode(node, next);
        zcNode* shown = section->GetSelectedNode();
        if (shown && (shown == node || shown->IsDescendantOf(node)))
            section->TreeHostSetSelectedNode(next);
    }

    void ShowChangedNode(CSectionWindow* window, zcNode* node) override
    {
        auto* section = dynamic_cast<CSection*>(window);
        if (!section || !node)
            return;
        zcEntry* entry = zGetNodeEntry(node, true);
        if (entry && entry != section->GetSelectedEntry())
            section->SetSelectedEntry(entry, true);
        if (CLemmaTree* tree = section->GetTree()) {
            zsNodeEditOutcome out;
            out.bChanged = true;
            out.pSelect = node;
            tree->ApplyEditOutcome(out, nullptr);
        } else {
            section->TreeHostSetSelectedNode(node);
        }
    }
};

/// The controllers' own links: run by the section window's dispatcher as program-made.
class CSectionProgramLinks : public zcSectionLinkReceiver
{
public:
    zcDocument* GetWindowDocument(CSectionWindow* window) const override
    {
        auto* section = dynamic_cast<CSection*>(window);
        return section ? section->GetDocument() : nullptr;
    }
    bool RunProgramLink(CSectionWindow* window, const std::wstring& link) override
    {
        auto* section = dynamic_cast<CSection*>(window);
        return section && section->RunProgramLink(link);
    }
    bool RunSectionCommand(CSectionWindow* window, unsigned id) override
    {
        auto* section = dynamic_cast<CSection*>(window);
        if (!section)
            return false;
        section->DoCommand2(id);
        return true;
    }
};

bool RegisterSectionWindows()
{
    static CSectionNodeCommands nodeCommands;
    zSetNodeCommandRunner(&nodeCommands);
    static CSectionProgramLinks programLinks;
    zSetSectionLinkReceiver(&programLinks);
    zsSectionWindowHooks hooks;
    hooks.pfnCreate = [](wxWindow* parent, wxWindowID id, zcDocument* doc, zcNode* section) -> CSectionWindow* {
        return CSection::Create(parent, id, doc, section);
    };
    hooks.pfnWindowsCreated = &zSetSectionFirstIdleCountdown;
    hooks.pfnWindowNext = &CSectionWindowController::SectionWindowNext;
    hooks.pfnWindowPrevious = &CSectionWindowController::SectionWindowPrevious;
    zSetSectionWindowHooks(hooks);
    zsSectionWindowMoves moves;
    moves.pfnFirst = &CSectionWindowController::SectionWindowFirst;
    moves.pfnLast = &CSectionWindowController::SectionWindowLast;
    moves.pfnNext = &CSectionWindowController::SectionWindowNext;
    moves.pfnPrevious = &CSectionWindowController::SectionWindowPrevious;
    zSetSectionWindowMoves(moves);
    return true;
}
} // namespace

extern "C" const bool zd_section_windows_registered = RegisterSectionWindows();

/*
 * Builds menus as data: trees of command nodes that carry a label, a check state and either a
 * callback or a named interface method with its arguments. Check marks and availability are read
 * once while the tree is built, so a menu shows later changes only after it is built again. A
 * setting callback writes the options store first and then has the previews or toolbars pick the
 * value up. Callbacks hold the controller and frame as plain pointers, so both must outlive the
 * nodes that use them.
 */
#include "editor/control/commandmenus.h"

#include <functional>
#include <string>

#include "Shared/options/options.h"
#include "editor/control/controller.h"
#include "editor/control/controllerframe.h"
#include "editor/server/serverstart.h"
#include "quendle/base/assert.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/noderef.h"
#include "quendle/runtime/interface.h"
#include "quendle/runtime/properties.h"

namespace {

// Empty help means no SetDescription call, so the node keeps its default description.
zsCommandNode Item(const std::wstring& label, std::function<void()> fn, const std::wstring& help = L"")
{
    zsCommandNode node;
    node.m_sLabel = label;
    node.m_pfnCallback = std::move(fn);
    if (!help.empty())
        node.SetDescription(help);
    return node;
}

// The mark is a snapshot of `checked`; running the callback does not change it on this node.
zsCommandNode Check(const std::wstring& label, bool checked, std::function<void()> fn, const std::wstring& help = L"")
{
    zsCommandNode node = Item(label, std::move(fn), help);
    node.SetChecked(checked);
    return node;
}

// The parent gets no callback of its own. The children are taken by value and moved in, so call
// sites can pass a braced list.
zsCommandNode Submenu(const std::wstring& label, std::vector<zsCommandNode> children)
{
    zsCommandNode node;
    node.m_sLabel = label;
    node.m_aChildren = std::move(children);
    return node;
}

// Without an options store the fallback is returned, so the menu can still be built and shows its
// default choices.
int GetSetting(const wchar_t* group, const wchar_t* key, int fallback)
{
    zcProperties* options = zGetOptions();
    return options ? options->GetInt(group, key, fallback) : fallback;
}

// Without an options store the value is dropped silently; callers still go on to their refresh
// step.
void StoreSetting(const wchar_t* group, const wchar_t* key, int value)
{
    if (zcProperties* options = zGetOptions())
        options->SetInt(group, key, value);
}

}  // namespace

void zGenerateCommandsNode(zcNode* node, std::vector<zsCommandNode>& out)
{
    // The assertion yields true when its condition fails, so this branch is the null case. It must
    // come before the node is turned into a reference.
    if (ZSOFTASSERT(node != nullptr, "pNode!=NULL"))
        return;
    zcInterface* target = zcInterfaceRegistry::FindNamedInterface("NodeCommand");
    // The commands name the node by this text and not by its address, so an item holds no zcNode
    // pointer.
    const std::wstring ref = zNodeToReference(node);
    const std::wstring images = g_sDataPath + L"/Images/Menu/";
    const wchar_t* const copyHelp = L"Generate XML and copy to clipboard";
    struct SCommand
    {
        const char* sMethod;
        const wchar_t* sLabel;
    };
    // Table order is menu order. The method strings are passed on whole, including the "Copy:"
    // prefix.
    const SCommand commands[] = {
        {"ShowNodeInfo", L"Node Info"},
        {"Copy:GenerateXML", L"Copy to Clipboard: Generate XML"},
        {"Copy:GenerateXMLWithIDs", L"Copy to Clipboard: Generate XML (with IDs)"},
        {"Copy:GenerateXMLChildren", L"Copy to Clipboard: Generate XMLChildren"},
        {"Copy:GenerateXMLChildrenWithIDs", L"Copy to Clipboard: Generate XMLChildren (with IDs)"},
    };
    for (const SCommand& c : commands) {
        zsCommandNode item(c.sLabel, target, c.sMethod, {ref});
        // The std::string makes this a comparison of text; comparing the two char pointers
        // directly would compare addresses.
        if (std::string(c.sMethod) == "ShowNodeInfo") {
            item.SetDescription(L"Show technical information about node");
            item.SetIcon(images + L"Info.png");
        } else {
            item.SetDescription(copyHelp);
        }
        out.push_back(std::move(item));
    }
}

std::vector<zsCommandNode> zBuildHamburgerMenuNodes(CController* controller)
{
    // A null controller or an unbound frame still gives a menu. That is why the callbacks below
    // test their pointer before using it.
    zcControllerFrame* frame = controller ? controller->GetFrame() : nullptr;
    // Decided once and used twice below: for the preview commands and for the section settings.
    // True also implies that `frame` is not null.
    const bool hasSection = frame && frame->GetSelectedSectionWindow();
    auto refreshPreviews = [controller] {
        if (controller)
            controller->RefreshAllPreviewWindows();
    };
    // Makes a callback for one value: storeAndRefresh(L"Snapshots", 3) returns a function that
    // stores 3 under /UserInterface, Snapshots and then refreshes the previews. The key is kept as
    // a bare pointer, so pass a string literal or other text that outlives the menu. The inner
    // lambda copies what it needs because the outer one is gone when the item is chosen.
    auto storeAndRefresh = [refreshPreviews](const wchar_t* key, int value) {
        return [refreshPreviews, key, value] {
            StoreSetting(L"/UserInterface", key, value);
            refreshPreviews();
        };
    };
    // Same pattern for toolbar icons, with the same rule for the key. `mainToolbar` must agree
    // with the key: true goes with MainToolbarIconSize, false with PreviewToolbarIconSize.
    auto iconSize = [frame](const wchar_t* key, int value, bool mainToolbar) {
        return [frame, key, value, mainToolbar] {
            StoreSetting(L"/UserInterface", key, value);
            if (frame)
                frame->ApplyToolbarIconSizes(mainToolbar);
        };
    };
    // The fallback 0 is the value of the first choice in each submenu, so an unset option shows
    // that choice as checked.
    const int snapshots = GetSetting(L"/UserInterface", L"Snapshots", 0);
    const int advanced = GetSetting(L"/UserInterface", L"AdvancedSearch", 0);
    const int mainIcons = GetSetting(L"/UserInterface", L"MainToolbarIconSize", 0);
    const int previewIcons = GetSetting(L"/UserInterface", L"PreviewToolbarIconSize", 0);
    const wchar_t* const autoHelp = L"Default (auto size based on available width and other factors)";

    std::vector<zsCommandNode> nodes;
    // The choices store 0, 1 and 3. A stored 2 would match none of them and leave the submenu
    // without a check mark.
    nodes.push_back(Submenu(L"Preview Area Snapshots Toolbar",
                            {Check(L"Snapshots Toolbar: On always", snapshots == 0, storeAndRefresh(L"Snapshots", 0)),
                             Check(L"Snapshots Toolbar: Hide always", snapshots == 1, storeAndRefresh(L"Snapshots", 1)),
                             Check(L"Snapshots Toolbar: Use reduced toolbar", snapshots == 3,
                                   storeAndRefresh(L"Snapshots", 3))}));
    nodes.push_back(Submenu(
        L"Preview Area Advanced-Search Toolbar",
        {Check(L"Advanced-Search Toolbar: On always", advanced == 0, storeAndRefresh(L"AdvancedSearch", 0)),
         Check(L"Advanced-Search Toolbar: Hide always", advanced == 1, storeAndRefresh(L"AdvancedSearch", 1))}));
    // A default-constructed node, given no label, callback or children, stands between groups of
    // items.
    nodes.push_back(zsCommandNode());
    // Any stored value other than 16 and 32 counts as the default, so exactly one item is checked:
    // a stored 24 marks "Default", and choosing that item writes 0.
    nodes.push_back(Submenu(
        L"Main toolbar icon size",
        {Check(L"Default (auto size)", mainIcons != 16 && mainIcons != 32, iconSize(L"MainToolbarIconSize", 0, true),
               autoHelp),
         Check(L"16", mainIcons == 16, iconSize(L"MainToolbarIconSize", 16, true), L"16"),
         Check(L"32", mainIcons == 32, iconSize(L"MainToolbarIconSize", 32, true), L"32")}));
    nodes.push_back(Submenu(
        L"Preview toolbars icon size",
        {Check(L"Default (auto size)", previewIcons != 16 && previewIcons != 32,
               iconSize(L"PreviewToolbarIconSize", 0, false), autoHelp),
         Check(L"16", previewIcons == 16, iconSize(L"PreviewToolbarIconSize", 16, false), L"16"),
         Check(L"32", previewIcons == 32, iconSize(L"PreviewToolbarIconSize", 32, false), L"32")}));
    nodes.push_back(zsCommandNode());
    nodes.push_back(Item(L"Refresh all Preview Area windows", refreshPreviews));
    if (hasSection) {
        // The selected section window's preview view.
        const std::pair<const wchar_t*, const char*> viewCommands[] = {{L"Preview Area print", "print"},
                                                                       {L"Preview Area copy", "copy"},
                                                                       {L"Preview Area view source HTML", "source"},
                                                                       {L"Preview Area dev tools", "devtools"}};
        // The loop copies each pair into named strings because C++17 does not let a lambda capture
        // structured bindings; the copies also give the callback its own text.
        for (const auto& [label, command] : viewCommands) {
            const std::wstring text = label;
            const std::string what = command;
            nodes.push_back(Item(text, [frame, text, what] {
                // When the frame answers false for a command such as "print", the user is told by
                // the item's own label that it is not available.
                if (frame && (what.empty() || !frame->PreviewViewCommand(what)))
                    frame->SayNotAvailable(text);
            }));
        }
    }
    nodes.push_back(zsCommandNode());
    nodes.push_back(Check(L"Use new HTML audio tags instead of old Zedra audio embedding", g_bNewHTMLAudioTags,
                          [refreshPreviews] {
                              // Flips the global as it stands when the item is chosen, not the
                              // value shown when the menu was built.
                              g_bNewHTMLAudioTags = !g_bNewHTMLAudioTags;
                              refreshPreviews();
                          }));
    nodes.push_back(zsCommandNode());
    const wchar_t* const lowPower = L"Low-power mode (this may help extend battery life if running on battery)";
    // Without a frame the item is unchecked and choosing it does nothing.
    nodes.push_back(Check(lowPower, frame && frame->IsLowPowerMode(),
                          [frame] {
                              if (frame)
                                  frame->ToggleLowPowerMode();
                          },
                          lowPower));
    // Used only for the mark. The callback fetches the store and reads the option again, so it
    // inverts the current value even if that changed while the menu was open.
    const bool forced = zGetOptions() && zGetOptions()->GetBool(L"/App", L"ForceLowPowerMode", false);
    nodes.push_back(Check(L"Enable force-low-power-mode-always [application restart required]", forced,
                          [] {
                              if (zcProperties* options = zGetOptions())
                                  options->SetBool(L"/App", L"ForceLowPowerMode",
                                                   !options->GetBool(L"/App", L"ForceLowPowerMode", false));
                          },
                          L"Toggle forcing of low-power mode always when application starts"));
    nodes.push_back(zsCommandNode());
    nodes.push_back(Submenu(L"AI", {Item(L"[AI] Open integrated ChatGPT browser window",
                                         [] { zOpenBrowser("https://chatgpt.com/"); })}));
#ifndef ZD_READER
    // One reading marks both start items, so they are checked together while the server runs. The
    // reader build has no server submenu.
    const bool serverRunning = zServerRunning();
    nodes.push_back(Submenu(L"[Advanced] Integrated Server",
                            {Check(L"Start server", serverRunning, [] { zStartZedraServer(true); }),
                             Check(L"Quick-Start server", serverRunning, [] { zStartZedraServer(false); }),
                             Item(L"Stop server", [] { zStopZedraServer(); })}));
#endif
    nodes.push_back(Submenu(L"Advanced (XML parse and auto-create settings)",
                            {Check(L"[Advanced] Auto-create DTD elements in XML parse [DANGEROUS]",
                                   zcNodeParseSettings::m_bParseAutoCreateElements,
                                   [] {
                                       // This flips a static flag in memory; unlike the settings
                                       // above, nothing is written to the options store here.
                                       zcNodeParseSettings::m_bParseAutoCreateElements =
                                           !zcNodeParseSettings::m_bParseAutoCreateElements;
                                   },
                                   L"Advanced")}));
    nodes.push_back(zsCommandNode());
    // zGetSectionWindowsForCommand reads this flag to choose between all section windows and the
    // current one.
    nodes.push_back(Check(L"All section windows mode", zcSettings::bAllSections,
                          [] { zcSettings::bAllSections = !zcSettings::bAllSections; },
                          L"Try apply commands like stats filters to all section windows if applicable"));
    if (hasSection) {
        nodes.push_back(zsCommandNode());
        // The frame appends to the list being built, so its submenus come last.
        frame->AddSectionSettingsSubmenus(nodes);
    }
    return nodes;
}

// Matches the whole label, so these texts must stay identical to those in
// zBuildHamburgerMenuNodes: rename an item there alone and a stress run may pick it. Labels not
// listed, such as "Preview Area copy", give true.
bool zHamburgerItemForStressRuns(const std::wstring& label)
{
    static const wchar_t* const kNot[] = {L"[AI] Open integrated ChatGPT browser window", L"Start server",
                                          L"Quick-Start server", L"Preview Area print", L"Preview Area dev tools"};
    for (const wchar_t* n : kNot)
        if (label == n)
            return false;
    return true;
}

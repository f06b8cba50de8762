// The named interface "controller": application-wide toggles, generic user-setting commands, the
// similar-subtree and parser-rule searches, attribute flags and font sizes, each with its argument
// check and, where links and scripts could misuse it, its allow-list or privilege check.
#include "editor/control/controller.h"
#include "editor/control/subtreeforms.h"

#include <algorithm>
#include <cstring>

#include "Shared/editing/editgate.h"
#include "Shared/fonts/fontevents.h"
#include "Shared/fonts/uiconfig.h"
#include "Shared/htmlview/browserkind.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "Shared/localisation/translate.h"
#include "editor/control/callargs.h"
#include "editor/control/controllerframe.h"
#include "editor/control/parsersearch.h"
#include "editor/control/programevents.h"
#include "editor/settings/termbasesetup.h"
#include "quendle/filter/parserfilter.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/announce.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/highlight.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/guid.h"

namespace {

// Passed as the interface name to the zLogRefusedCall calls in this file, next to the method name,
// so one spelling serves them all.
const char* const kIface = "controller";

/// Groups of display settings that links and scripts may change.
const wchar_t* const kAllowedSettingGroups[] = {L"/AttrWindow", L"/TreeView", L"/Preview"};

/// Menu commands links and scripts may post: the View menu's display commands and the
/// quick-settings menu.
bool AllowedMenuCommand(int id)
{
    // Both ends of the range belong to it: 26058 and 26076 pass, 26064 in its middle is refused,
    // and 26993 is the one number accepted outside it.
    return (id >= 26058 && id <= 26076 && id != 26064) || id == 26993;
}

// Brings a group name to one spelling, so that the allow-list compare and the write to the options
// use the same text. "TreeView/" and "TreeView" both become "/TreeView", and an empty name becomes
// "/", which matches no allowed group. Doubled slashes at the front are kept, so "//TreeView" does
// not match either.
std::wstring NormalGroup(std::wstring group)
{
    if (group.empty() || group[0] != L'/')
        group.insert(group.begin(), L'/');
    // The size test leaves a lone "/" standing, so back() is not reached with an empty string.
    while (group.size() > 1 && group.back() == L'/')
        group.pop_back();
    return group;
}

/// The structure privilege that the superuser switches need; refusals are logged.
bool SuperuserAllowed(const char* method)
{
    // The right is judged on the application's document, not on one named in the call's arguments.
    if (zUserMayUseAdministrationSwitches(zApp()->GetDoc()))
        return true;
    zLogRefusedCall(kIface, method, "needs the right to edit the structure and the advanced-administration switch");
    return false;
}

/// After a preview toggle: the preview areas are rebuilt with the new flags; with a view other than
/// the web view the change may need a restart.
void RestartNote()
{
    if (zSelectedBrowserComponent == zHTMLVIEW_WEBVIEW)
        return;
    zMessageBox("You may have to restart the application for the changes to take effect. Please note you should also "
                "use the CEF3 or or WebKit or Edge HTML layout engine, if the option is available under your View menu");
}

// Writes both preview flags to the options, whichever of them was changed, and then announces the
// change. The callers must set g_bSmartPreview and g_bEditInPreview first, because the values are
// read from these globals. Without an options store the flags still hold in memory, and the event
// and the restart note still follow.
void StorePreviewFlags()
{
    if (zcProperties* options = zGetOptions()) {
        options->SetBool(L"/Preview", L"SmartPreview", g_bSmartPreview);
        options->SetBool(L"/Preview", L"EditPreview", g_bEditInPreview);
    }
    // Every section window builds its preview again with the new flags (an edit page or not).
    moLog("controller: preview flags SmartPreview=%d EditPreview=%d", g_bSmartPreview ? 1 : 0, g_bEditInPreview ? 1 : 0);
    Evt_PreviewOptionChanged.Trigger(nullptr, nullptr);
    RestartNote();
}

// The state that TogglePreviewMaskedEntries flips and then copies to SExportOptions; the next
// toggle starts from this variable, not from the export option.
bool g_bShowMaskedEntries = false;

}  // namespace

// The key must be non-empty and free of slashes, so that it cannot reach into another group by way
// of a path. The group is normalised and then compared as a whole name: "TreeView" with a plain
// key passes, while "/TreeView/Columns" is refused, since being below an allowed group is not
// enough.
bool zcInterfaceController::IsSettingAllowed(const std::wstring& group, const std::wstring& key)
{
    if (key.empty() || key.find(L'/') != std::wstring::npos)
        return false;
    const std::wstring g = NormalGroup(group);
    return std::find(std::begin(kAllowedSettingGroups), std::end(kAllowedSettingGroups), g) !=
           std::end(kAllowedSettingGroups);
}

// Gives callers outside this file the same test that PostUICommand applies.
bool zcInterfaceController::IsMenuCommandAllowed(int id)
{
    return AllowedMenuCommand(id);
}

// Finds the method by comparing names in turn. False means that the name is unknown, that the
// arguments or rights were refused, or that something the method needs is not there. True means
// only that the call was accepted: ShowHelp, ShowTextCommandsMenu and PostUICommand return it
// without a frame too, and a failed rules reload also ends in true once the user has been told.
bool zcInterfaceController::ICallMethod(const char* method, const std::vector<std::wstring>& args)
{
    if (!method)
        return false;
    // Copied into a string so that the comparisons below look at the text and not at the pointer;
    // the null test has to come before, because a string cannot be built from null.
    const std::string name = method;
    // Null without a controller and also while the controller has no frame yet, so a branch that
    // calls through it directly must test it first.
    zcControllerFrame* frame = m_pController ? m_pController->GetFrame() : nullptr;

    if (name == "FilterSimilar" || name == "FilterSimilarChild2" || name == "SimilarSubtreeStats" ||
        name == "SimilarSubtreeStatsFiltered") {
        zcNode* node = zArgNode(args, 0);
        if (!node) {
            zLogRefusedCall(kIface, method, "the first argument is not a node reference");
            return false;
        }
        // The four names share the argument check above, and the longer name of each pair only
        // turns the last parameter to true: "FilterSimilarChild2" passes true and "FilterSimilar"
        // false.
        if (name == "FilterSimilar" || name == "FilterSimilarChild2")
            zFilterSimilarInSelectedSection(frame, node, name == "FilterSimilarChild2");
        else
            zShowSubtreeStats(frame, node, name == "SimilarSubtreeStatsFiltered");
        return true;
    }
    if (name == "ShowHelp") {
        if (args.empty()) {
            zLogRefusedCall(kIface, method, "no topic");
            return false;
        }
        if (frame)
            frame->ShowHelp(args[0]);
        return true;
    }
    if (name == "ReloadParserAnalyzerRules") {
        // The document may be left out, but an argument that is present and does not lead to a
        // document is refused instead of being treated as left out.
        if (!args.empty() && !zArgDocument(args, 0)) {
            zLogRefusedCall(kIface, method, "the argument is not a document");
            return false;
        }
        // There must be an analyzer before its rules can be loaded again, so this case gets its
        // own message and counts as a failed call.
        if (!zGetParserAnalyzer()) {
            zMessageBox(L"No real-time parser analyzer is loaded yet: load one from a node's menu first.");
            return false;
        }
        if (!zReloadParserAnalyzerRules(zArgDocument(args, 0)))
            zMessageBox(L"The parser analyzer's rules could not be loaded again.");
        return true;
    }
    if (name == "ShowTextCommandsMenu") {
        if (args.empty()) {
            zLogRefusedCall(kIface, method, "no text");
            return false;
        }
        if (frame)
            frame->ShowTextCommandsMenu(args[0]);
        return true;
    }
    if (name == "FilterParserMatches") {
        // The size test comes first, so args[2] exists when it is read. An empty third string
        // stands for "no node", while a non-empty one that leads to no node is refused.
        if (args.size() < 3 || !zArgDocument(args, 1) || (!args[2].empty() && !zArgNode(args, 2))) {
            zLogRefusedCall(kIface, method, "needs a mode, a document and a node");
            return false;
        }
        // A rules file comes only from the file dialog or the user's rules folder, never a path from a call.
        const std::wstring option = args.size() > 3 ? args[3] : std::wstring();
        // One slash or backslash anywhere is enough to refuse: "rules.txt" goes on to the search,
        // "sub/rules.txt" stops here. Without a fourth argument the option is empty and passes.
        if (option.find_first_of(L"/\\") != std::wstring::npos) {
            zLogRefusedCall(kIface, method, "a rules path is not taken from a call");
            return false;
        }
        // The window is looked up before the search runs, so that no search is done, and no file
        // asked for, when nothing could take the filter.
        zcSectionFilterTarget* target = frame ? zSelectedSectionFilterTarget(frame) : nullptr;
        if (!target) {
            zLogRefusedCall(kIface, method, "no section window to filter");
            return false;
        }
        // The filter belongs to this function until the move below hands it to the section window;
        // a null result still counts as an answered call.
        std::unique_ptr<zcFilterParser> filter = zRunParserRuleSearch(args[0], zArgDocument(args, 1), zArgNode(args, 2), option);
        // The analyzer-only load and a search whose rules did not load (errors already shown,
        // or the file question cancelled) have no filter to show; the section window adopts the
        // filter as a user filter and applies it.
        if (filter)
            target->AddTemporaryUserFilter(std::move(filter));
        return true;
    }
    if (name == "PostUICommand") {
        int id = 0;
        if (!zArgInt(args, 0, id)) {
            zLogRefusedCall(kIface, method, "the argument is not a command number");
            return false;
        }
        // Tested before the frame is looked at, so a number that is not allowed is logged and
        // refused whether or not there is a frame.
        if (!AllowedMenuCommand(id)) {
            moLog("PostUICommand:%d refused (not on the allow-list)", id);
            return false;
        }
        moLog("PostUICommand:%d", id);
        if (frame)
            frame->PostMenuCommand(id);
        return true;
    }
    if (name == "ToggleEditPreviewBothAtOnce") {
        // Both flags go off only if both were on; from any other state both go on. With smart
        // preview on and edit preview off, `both` is false and the two flags become true, so a
        // second call then switches both off.
        const bool both = g_bSmartPreview && g_bEditInPreview;
        g_bSmartPreview = g_bEditInPreview = !both;
        StorePreviewFlags();
        // Every section window re-initialises its preview area for the new engine settings.
        if (m_pController)
            m_pController->RefreshAllPreviewWindows();
        return true;
    }
    if (name == "ToggleSmartPreview") {
        g_bSmartPreview = !g_bSmartPreview;
        StorePreviewFlags();
        // Every section window re-initialises its preview area for the new engine settings.
        if (m_pController)
            m_pController->RefreshAllPreviewWindows();
        return true;
    }
    if (name == "ToggleEditPreview") {
        g_bEditInPreview = !g_bEditInPreview;
        // Switching edit preview on takes smart preview with it, but switching it off leaves smart
        // preview alone. From both off, one call gives both on, and the next gives smart preview
        // on and edit preview off.
        if (g_bEditInPreview && !g_bSmartPreview)
            g_bSmartPreview = true;
        StorePreviewFlags();
        // Every section window re-initialises its preview area for the new engine settings.
        if (m_pController)
            m_pController->RefreshAllPreviewWindows();
        return true;
    }
    if (name == "SuspendEditEvents") {
        if (!SuperuserAllowed(method))
            return false;
        // Suspensions are pushed and popped rather than kept as a flag here: while one is in force
        // the call ends one, otherwise it begins one.
        if (zsSuperuserSettings::EditEventsSuspended()) {
            zsSuperuserSettings::PopSuspendEditEvents();
            moLog("controller/SuspendEditEvents: one suspension ended");
        } else {
            zsSuperuserSettings::PushSuspendEditEvents();
            moLog("controller/SuspendEditEvents: edit events suspended");
        }
        // The previews show the switch's notice at once.
        Evt_PreviewOptionChanged.Trigger(nullptr, nullptr);
        return true;
    }
    if (name == "ToggleNoUpdateTimestamps") {
        if (!SuperuserAllowed(method))
            return false;
        // Changed in memory only; this branch writes nothing to the options, unlike
        // ToggleNewEditController below.
        g_bAdminNoUpdateTimestamps = !g_bAdminNoUpdateTimestamps;
        moLog("controller/ToggleNoUpdateTimestamps: %d", g_bAdminNoUpdateTimestamps ? 1 : 0);
        Evt_PreviewOptionChanged.Trigger(nullptr, nullptr);
        zRefreshSectionsFully(frame);
        return true;
    }
    if (name == "ToggleRepairDupIDsOnSave") {
        if (!SuperuserAllowed(method))
            return false;
        g_bRepairDupIDsOnSave = !g_bRepairDupIDsOnSave;
        moLog("controller/ToggleRepairDupIDsOnSave: %d", g_bRepairDupIDsOnSave ? 1 : 0);
        return true;
    }
    if (name == "ToggleAllowAddChildWithNoChildRelation") {
        if (!SuperuserAllowed(method))
            return false;
        zsSuperuserSettings::bAllowAddChildWithNoChildRelation = !zsSuperuserSettings::bAllowAddChildWithNoChildRelation;
        moLog("controller/ToggleAllowAddChildWithNoChildRelation: %d",
              zsSuperuserSettings::bAllowAddChildWithNoChildRelation ? 1 : 0);
        return true;
    }
    if (name == "TreeViewSettingsDialog") {
        // The frame's default OpenSettingsDialog returns false, so a frame without settings
        // dialogs is answered in the same way as a missing frame.
        if (!frame || !frame->OpenSettingsDialog(zSETTINGS_TREE_VIEW)) {
            zLogRefusedCall(kIface, method, "no frame with the settings dialogs");
            return false;
        }
        return true;
    }
    if (name == "ToggleBenchmarkInfo") {
        if (!SuperuserAllowed(method))
            return false;
        g_bShowBenchmarkInfo = !g_bShowBenchmarkInfo;
        moLog("controller/ToggleBenchmarkInfo: %d", g_bShowBenchmarkInfo ? 1 : 0);
        return true;
    }
    if (name == "ToggleDebugInfo") {
        if (!SuperuserAllowed(method))
            return false;
        g_bShowDebugInfo = !g_bShowDebugInfo;
        moLog("controller/ToggleDebugInfo: %d", g_bShowDebugInfo ? 1 : 0);
        zRefreshSectionsFully(frame);
        return true;
    }
    if (name == "ToggleNewEditController") {
        // The global is flipped even when there is no options store; the choice is then not
        // written anywhere and lasts only while the program runs.
        g_bUseNewEditController = !g_bUseNewEditController;
        if (zcProperties* options = zGetOptions())
            options->SetBool(L"/App", L"UseNewerEditController", g_bUseNewEditController);
        zRefreshSectionsFully(frame);
        return true;
    }
    if (name == "ToggleUserSetting" || name == "ChangeUserSettingInt") {
        const bool toggle = name == "ToggleUserSetting";
        int value = 0;
        // A toggle needs a group and a key; the integer form also needs a third argument that
        // reads as a number, which zArgInt leaves in `value`. The size is tested first, so args[0]
        // and args[1] exist for the allow-list test that follows.
        if (args.size() < (toggle ? 2u : 3u) || (!toggle && !zArgInt(args, 2, value))) {
            zLogRefusedCall(kIface, method, "needs a group, a key and (for integers) a number");
            return false;
        }
        if (!IsSettingAllowed(args[0], args[1])) {
            moLog(L"controller/%hs: refused, %ls %ls is not on the allow-list", method, args[0].c_str(), args[1].c_str());
            return false;
        }
        zcProperties* options = zGetOptions();
        // Without an options store nothing can be changed, yet the call was valid, so it counts as
        // answered.
        if (!options)
            return true;
        // Normalised again, because IsSettingAllowed keeps its normalised copy to itself: the
        // group that is written must be the one that was checked. "TreeView/" is checked and
        // stored as "/TreeView", which is also the spelling the comparisons further down expect.
        const std::wstring group = NormalGroup(args[0]);
        if (toggle) {
            // A key that is not registered yet is first added as a boolean with the default false,
            // so its first toggle stores true.
            if (!options->PropertyExists(group, args[1]))
                options->AddProperty(zTYPE_BOOL, group, args[1], L"false", L"");
            options->SetBool(group, args[1], !options->GetBool(group, args[1], false));
        } else {
            options->SetInt(group, args[1], value);
        }
        // The section windows apply the changed group as after its settings dialog.
        if (group == L"/AttrWindow")
            zApplySettingsToSections(frame, zSETTINGS_ATTRIBUTES_WINDOW);
        else if (group == L"/TreeView")
            zApplySettingsToSections(frame, zSETTINGS_TREE_VIEW);
        return true;
    }
    if (name == "termbase:add_languages") {
        // The dialog is a hook and is null in a program that has not installed one; the user then
        // gets a message in its place. Either way the call counts as answered.
        if (zfnTermbaseLanguagesDialog dialog = zGetTermbaseLanguagesDialog())
            dialog(zApp()->GetDoc());
        else
            zMessageBox("Adding languages to a termbase is not available in this version.", zTranslate("MESSAGETITLE_INFO"),
                        wxOK | wxICON_INFORMATION);
        return true;
    }
    // An unknown name is not logged here; the caller learns of it from the false alone.
    return false;
}

// The counterpart of ICallMethod for methods with typed arguments: the values arrive as variants,
// so their type is tested where ICallMethod reads them from text. The two functions have no method
// name in common. The result is a boolean variant on every path, with false for unknown names and
// refused arguments.
zcVariant zcInterfaceController::ICallMethodNew(const char* method, const std::vector<zcVariant>& args)
{
    if (!method)
        return zcVariant(false);
    const std::string name = method;
    if (name == "AttributeSetFlags" || name == "AttributeToggleFlag") {
        zcAttribute* attr = zVarAttribute(args, 0);
        // The number and the document may be left out, but if given they must be of the right
        // kind; a third argument that is not a document is refused, not ignored.
        if (!attr || (args.size() > 1 && !args[1].IsInt()) || (args.size() > 2 && !zVarDocument(args, 2))) {
            zLogRefusedCall(kIface, method, "needs an attribute, a number and optionally a document");
            return zcVariant(false);
        }
        // Flags are part of the structure: the structure right and an open edit gate, as for
        // every structure command.
        if (!zUserCanEditDTD(args.size() > 2 ? zVarDocument(args, 2) : nullptr) || zIsEditGateClosed()) {
            zLogRefusedCall(kIface, method, "no right to change the structure");
            return zcVariant(false);
        }
        // Left out, the number counts as 0, so AttributeSetFlags with the attribute alone passes 0
        // to SetFlags. The cast keeps a negative number as a bit pattern: -1 becomes a value with
        // every bit set.
        const unsigned flags = args.size() > 1 ? static_cast<unsigned>(args[1].GetInt()) : 0u;
        // Setting passes the number on as the new flags, whereas toggling asks TestFlag first and
        // then clears or enables the same bits.
        if (name == "AttributeSetFlags")
            attr->SetFlags(flags);
        else if (attr->TestFlag(flags))
            attr->ClearFlags(flags);
        else
            attr->EnableFlags(flags);
        // The change is announced only if the caller passed the document. With two arguments the
        // flags are changed but no announcement is made here, so code that has to react to the new
        // structure depends on the third argument.
        if (zcDocument* doc = args.size() > 2 ? zVarDocument(args, 2) : nullptr)
            zDTDStructureHasChanged(doc, true);
        return zcVariant(true);
    }
    if (name == "SetOptionShowAllFieldsDuringFind") {
        if (!args.empty() && !args[0].IsBool()) {
            zLogRefusedCall(kIface, method, "the argument is not a boolean");
            return zcVariant(false);
        }
        // Without an argument the option stays as it is, and the call only refreshes the previews.
        if (!args.empty())
            g_bShowAllFieldsDuringFind = args[0].GetBool();
        if (m_pController)
            m_pController->RefreshAllPreviewWindows();
        return zcVariant(true);
    }
    if (name == "TogglePreviewMaskedEntries") {
        g_bShowMaskedEntries = !g_bShowMaskedEntries;
        // Written before the previews are refreshed, so that a preview built again from here on
        // finds the new value.
        SExportOptions::bShowMaskedEntries = g_bShowMaskedEntries;
        if (m_pController)
            m_pController->RefreshAllPreviewWindows();
        return zcVariant(true);
    }
    if (name == "OptionsSetFontSize") {
        // The size comes first and the item's identifier, as text, second; a wrong type ends the
        // call without a log entry.
        if (args.size() < 2 || !args[0].IsDouble() || !args[1].IsString())
            return zcVariant(false);
        const zGUID id = zStringToGUID(args[1].GetString());
        // The first item with this identifier takes the size and ends the search. If none has it,
        // nothing is changed, announced or saved, and the call returns false.
        for (SUIConfigItem& item : g_Options.m_aUIConfig) {
            if (zGUIDsEqual(item.ID, id)) {
                item.fSize = static_cast<float>(args[0].GetDouble());
                // The event goes out before the options are saved, so its handlers already see the
                // new size in g_Options.
                Evt_OptionsFontsChanged.Trigger(m_pController, nullptr);
                SaveOptions();
                return zcVariant(true);
            }
        }
        return zcVariant(false);
    }
    return zcVariant(false);
}

/*
 * Describes the preview's configuration menu as a plain list of items, built from a snapshot of
 * the current state; nothing is shown or run here. Small helpers fill in the items, and the order
 * in which they are added is the menu order. An item is addressed either by a number or by a
 * method name together with the target that has the method. Flags in the state decide which groups
 * appear. A separate function at the end works out the exporter number for the columns toggle.
 */
#include "editor/preview/configmenu.h"

#include "Shared/localisation/translate.h"

namespace {

/// A translated menu text without its mnemonic "&" and accelerator.
std::wstring Stripped(const char* key)
{
    // The text is cut at the tab first, then each single "&" is dropped and each doubled one
    // becomes a literal "&". So "Show &All\tCtrl+A" gives "Show All", and "R&&D" gives "R&D". An
    // "&" at the very end counts as single and is dropped.
    std::wstring text = zTranslate(key);
    if (size_t tab = text.find(L'\t'); tab != std::wstring::npos)
        text.erase(tab);
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && !(i + 1 < text.size() && text[i + 1] == L'&'))
            continue;
        // Steps over the first of the pair, so that the second is copied and not taken for a
        // mnemonic on the next round.
        if (text[i] == L'&')
            ++i;
        out += text[i];
    }
    return out;
}

zsConfigMenuItem Separator()
{
    zsConfigMenuItem s;
    s.eKind = zsConfigMenuItem::SEPARATOR;
    return s;
}

// The kind is not set here, so it keeps the default of the item type; the check helper below
// builds on this one and overrides it.
zsConfigMenuItem Item(int id, const std::wstring& label, const std::wstring& help, const std::wstring& image = {},
                      bool dataImage = false)
{
    zsConfigMenuItem i;
    i.nID = id;
    i.sLabel = label;
    i.sHelp = help;
    i.sImage = image;
    i.bDataImage = dataImage;
    i.eTarget = CMT_ID;
    return i;
}

// The image for the checked state is passed separately. A caller wanting the same picture in both
// states has to give it twice, as the spellcheck item does.
zsConfigMenuItem Check(int id, const std::wstring& label, const std::wstring& help, bool checked,
                       const std::wstring& image = {}, const std::wstring& checkedImage = {}, bool dataImage = false)
{
    zsConfigMenuItem i = Item(id, label, help, image, dataImage);
    i.eKind = zsConfigMenuItem::CHECK;
    i.bChecked = checked;
    i.sCheckedImage = checkedImage;
    return i;
}

// These items get no number: target and method name identify them. The state flag is set for each,
// so that a false state is still marked as a state. The variant flag is passed as true only for
// the masked-entries command.
zsConfigMenuItem Command(const std::wstring& label, zeConfigMenuTarget target, const char* method, bool state,
                         bool variant = false)
{
    zsConfigMenuItem i;
    i.eKind = zsConfigMenuItem::COMMAND;
    i.sLabel = label;
    i.eTarget = target;
    i.sMethod = method;
    i.bHasState = true;
    i.bChecked = state;
    i.bVariantCall = variant;
    return i;
}

}  // namespace

std::vector<zsConfigMenuItem> zBuildPreviewConfigMenu(const zsConfigMenuState& s)
{
    std::vector<zsConfigMenuItem> m;
    // The reader gets an entirely empty list, without even the Cancel item, so callers must cope
    // with a menu of no items.
    if (s.bReader)
        return m;
    m.push_back(Check(26204, L"Spellcheck", L"Toggle spellchecking on/off", s.bSpellcheckOn, L"Spelling.png",
                      L"Spelling.png", true));
    m.push_back(Item(26205, L"Install extensions/spellcheckers", L"Install extensions/spellcheckers"));
    m.push_back(Item(26206, L"Get extensions/spellcheckers", L"Get new extensions online"));
    m.push_back(Item(26207, L"Show installed extensions/spellcheckers", L"Show installed extensions/spellcheckers"));
    m.push_back(Separator());
    // This optional group and the next bring their own closing separator, so that leaving one out
    // does not put two separators side by side. A group added here should do the same.
    if (s.bTermbase) {
        m.push_back(Check(12405, L"Display second synonym onwards as a cross-reference",
                          L"Display second synonym and onwards as a cross-reference instead of full entry",
                          s.bSynonymsAsXRefs, L"TerminologyReferencesOff.png", L"TerminologyReferencesOn.png", true));
        // Filled by hand because no helper makes submenus. It has its own number, 12406, and its
        // choices use 12407 to 12410. Its Cancel item shares number 5101 with the one that ends
        // the main menu, so a handler cannot tell the two apart by number.
        zsConfigMenuItem arrows;
        arrows.eKind = zsConfigMenuItem::SUBMENU;
        arrows.nID = 12406;
        arrows.sLabel = L"Use synonym auto-references arrow";
        arrows.aSubmenu = {Item(12407, L"Default single-line rightwards arrow (\u2192)", L""),
                           Item(12408, L"Rightwards double arrow (\u21D2)", L""),
                           Item(12409, L"Rightwards white arrow (\u21E8)", L""), Item(12410, L"Custom ...", L""),
                           Separator(), Item(5101, L"Cancel", L"")};
        m.push_back(arrows);
        m.push_back(Check(12411, L"Toggle terminology columns display mode", L"Toggle terminology columns display mode",
                          s.bColumnsMode, L"ColumnsOff.png", L"ColumnsOn.png", true));
        m.push_back(Separator());
    }
    if (s.bHasFormatPanel) {
        // Each text is fetched once and serves as both label and help.
        const std::wstring timestamps = Stripped("FORMAT_SHOW_TIMESTAMPS");
        const std::wstring usernames = Stripped("FORMAT_SHOW_USERNAMES");
        m.push_back(Check(12414, timestamps, timestamps, s.bShowTimestamps));
        m.push_back(Check(12415, usernames, usernames, s.bShowUsernames));
        m.push_back(Separator());
    }
    m.push_back(Check(26111, Stripped("MENU_FORMAT_PREVIEWSELECTEDONLY"), Stripped("MENU_FORMAT_PREVIEWSELECTEDONLY2"),
                      s.bPreviewSelectedOnly));
    m.push_back(Check(26114, Stripped("MENU_FORMAT_SHOWALL"), Stripped("MENU_FORMAT_SHOWALL2"), s.bShowAll));
    m.push_back(Check(26115, Stripped("MENU_FORMAT_PREVIEWALLSTYLESETS"), Stripped("MENU_FORMAT_PREVIEWALLSTYLESETS2"),
                      s.bPreviewAllStyleSets));
    m.push_back(Separator());
    // From here on, items may call a method by name on the controller or the section. The names
    // are plain strings that the compiler does not check, so renaming a method means changing its
    // text here too.
    m.push_back(Command(L"Smart-Preview (Edit-in-Preview)", CMT_CONTROLLER, "ToggleEditPreviewBothAtOnce",
                        s.bSmartAndEditPreview));
    m.push_back(Command(L"Disable Preview-Area node highlights", CMT_SECTION, "ToggleNoPreviewHighlights",
                        s.bNoPreviewHighlights));
    m.push_back(Command(L"Preview XML View", CMT_SECTION, "TogglePreviewXML", s.bPreviewXML));
    m.push_back(Command(L"Preview Tree-XML View", CMT_SECTION, "TogglePreviewXMLTree", s.bPreviewXMLTree));
    m.push_back(Command(L"Preview/Export masked entries always, even if hidden by styleset mask", CMT_CONTROLLER,
                        "TogglePreviewMaskedEntries", s.bShowMaskedEntries, true));
    m.push_back(Separator());
    m.push_back(Check(12412, L"Show x-ref sense numbers always even if all senses referenced",
                      L"Show x-ref sense numbers always even if all senses referenced", s.bShowSenseNumbers));
    m.push_back(Separator());
    // Offered for exactly two sections; with one, three or more, both the item and its separator
    // are left out.
    if (s.nNumSections == 2) {
        m.push_back(Item(26214, Stripped("MENU_WINDOW_EXPANDED"), Stripped("MENU_WINDOW_EXPANDED2"),
                         L"SideBySideView.png"));
        m.push_back(Separator());
    }
    m.push_back(Item(12413, L"Preview Area settings ...", L"Preview Area settings ..."));
    m.push_back(Item(12418, L"Attribute Editing Window (F1/F2) settings ...",
                     L"Attribute Editing Window (F1/F2) settings ...", L"F1Config.png", true));
    m.push_back(Item(12417, L"Tree View settings ...", L"Tree View settings ...", L"TreeConfig.png", true));
    // This group opens with a separator and has none at its end, because the one added right after
    // it is unconditional. With or without the group, exactly one separator comes before what
    // follows.
    if (s.bAdministration) {
        m.push_back(Separator());
        m.push_back(Command(L"ADMIN: Show Benchmark Info", CMT_CONTROLLER, "ToggleBenchmarkInfo", s.bShowBenchmarkInfo));
        m.push_back(Command(L"ADMIN: Show Debug Info", CMT_CONTROLLER, "ToggleDebugInfo", s.bShowDebugInfo));
        m.push_back(Command(L"ADMIN: RepairDupIDsOnSave", CMT_CONTROLLER, "ToggleRepairDupIDsOnSave",
                            s.bRepairDupIDsOnSave));
        m.push_back(Command(L"SUPERUSER: AllowAddChildWithNoChildRelation", CMT_CONTROLLER,
                            "ToggleAllowAddChildWithNoChildRelation", s.bAllowAddChildWithNoChildRelation));
        m.push_back(Command(L"SUPERUSER: Toggle No-Update-Timestamps", CMT_CONTROLLER, "ToggleNoUpdateTimestamps",
                            s.bNoUpdateTimestamps));
        m.push_back(Command(L"SUPERUSER: Suspend Edit Events", CMT_CONTROLLER, "SuspendEditEvents",
                            s.bEditEventsSuspended));
    }
    m.push_back(Separator());
    if (s.bWebView) {
        m.push_back(Item(12416, L"Print Preview Area contents", L"Print Preview Area Contents", L"Print.png"));
        m.push_back(Separator());
    }
    m.push_back(Item(5101, L"Cancel", L""));
    return m;
}

// Switches between number 1 and a base number, which is 2 for a termbase and 0 otherwise. For a
// termbase, 2 gives 1 and 1 gives 2; without one, 0 gives 1 and 1 gives 0. Any other current
// number, such as 7, leads back to the base.
int zToggleColumnsExporterID(int current, bool termbase, bool (*isValid)(int))
{
    const int base = termbase ? 2 : 0;
    const int next = current == base ? 1 : base;
    // A null check function accepts every number. A rejected number falls back to 0, which is also
    // the ordinary base without a termbase, so the result alone does not tell a rejection from a
    // normal switch.
    return isValid && !isValid(next) ? 0 : next;
}

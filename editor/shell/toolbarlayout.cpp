/*
 * Describes the toolbars as plain data and creates no windows. A sizing function picks the icon
 * size from screen and preference, two list builders return the tools in display order, and
 * zIndexByChoiceFor works out the items of the index-by choice. Small helpers fill one tool each,
 * running catalogue texts through zTranslate and zToolLabel, so a finished list keeps the language
 * it was built in. The toolbar classes in toolbars_ui.cpp walk these lists and make the real
 * tools, giving the generated ones their identifiers.
 */
#include "editor/shell/toolbarlayout.h"

#include <algorithm>
#include <set>

#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/localisation/translate.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"

#include "Shared/text/menulabel.h"
#include "editor/shell/commandids.h"

namespace {
// The ID stays 0, the same as for a generated tool, so code that walks a list has to test
// bSeparator before it looks at nID.
zsToolSpec Separator()
{
    zsToolSpec tool;
    tool.bSeparator = true;
    return tool;
}

/// A tool whose label and tooltip are already final texts.
zsToolSpec Tool(int id, const wchar_t* image, const std::wstring& label,
                const std::wstring& tooltip, bool check = false)
{
    // Generated kind and common icon keep their defaults; a caller that needs them sets them on
    // the returned copy.
    zsToolSpec tool;
    tool.nID = id;
    tool.sImage = image;
    tool.sLabel = label;
    tool.sTooltip = tooltip;
    tool.bCheck = check;
    return tool;
}

/// Label and tooltip from catalogue keys.
zsToolSpec KeyTool(int id, const wchar_t* image, const char* labelKey, const char* tipKey)
{
    return Tool(id, image, zToolLabel(zTranslate(labelKey)), zToolLabel(zTranslate(tipKey)));
}

/// Label a fixed text, tooltip from a catalogue key.
zsToolSpec TextTool(int id, const wchar_t* image, const wchar_t* label, const char* tipKey)
{
    return Tool(id, image, zToolLabel(label), zToolLabel(zTranslate(tipKey)));
}

// Puts the separator in front of a group and only when tools already exist, so the list neither
// starts nor ends with one. Groups of 3 and 2 tools give 6 entries.
void AddGroup(std::vector<zsToolSpec>& tools, std::vector<zsToolSpec> group)
{
    // Must come before the separator is added, or an empty group would leave two separators side
    // by side.
    if (group.empty())
        return;
    if (!tools.empty())
        tools.push_back(Separator());
    tools.insert(tools.end(), group.begin(), group.end());
}
}  // namespace

// Works in layers: the screen gives automatic values, the stored preference overrides them, and
// bitmap size and folder are derived last. Width 1600 at scale 1.0 with stored 0 gives 32 pixel
// icons, flag 1 and the 32 folder; with stored 16 it gives 16 pixel icons, flag 0, bitmap size 20
// and the 16 folder.
zsToolbarSizing zChooseToolbarSizing(int width, int /*height*/, double scale, int stored)
{
    zsToolbarSizing sizing;
    // This sets the flag only. A width of 1200 at scale 1.0 still has 16 pixel icons, but with the
    // flag at 1.
    if (scale > 1.1 || width >= 1000)
        sizing.nLargeIcons = 1;
    if (sizing.nIconSize < 32 && width >= 1500)
    {
        sizing.nIconSize = 32;
        sizing.nLargeIcons = std::max(sizing.nLargeIcons, 1);
    }
    // A stored 16 also clears the flag, while a stored 32 leaves it as the screen set it. Other
    // values fall through to the automatic result.
    if (stored == 16 || stored == 32)
    {
        sizing.nIconSize = stored;
        if (stored == 16)
            sizing.nLargeIcons = 0;
    }
    // Has to follow the override above, because both values derive from the final icon size: 16
    // becomes a 20 pixel bitmap, 32 stays 32.
    sizing.nBitmapSize = std::max(sizing.nIconSize, 20);
    sizing.sImageFolder = sizing.nIconSize == 32 ? L"Images/Toolbar/32/" : L"Images/Toolbar/16/";
    return sizing;
}

// Cuts the accelerator first and then drops the ampersands. If ProcessMenuString leaves the text
// as it is, "Save && &Close", a tab and "Ctrl+S" become "Save & Close".
std::wstring zToolLabel(const std::wstring& text)
{
    std::wstring label = ProcessMenuString(text);
    const size_t tab = label.find(L'\t');
    if (tab != std::wstring::npos)
        label.erase(tab);
    std::wstring out;
    out.reserve(label.size());
    for (size_t i = 0; i < label.size(); ++i)
    {
        if (label[i] == L'&')
        {
            // Skips the second ampersand of a pair, so that it is not taken for the start of a
            // mnemonic: "&&&File" gives "&File". A single ampersand at the end of the text is
            // dropped.
            if (i + 1 < label.size() && label[i + 1] == L'&')
            {
                out += L'&';
                ++i;
            }
            continue;
        }
        out += label[i];
    }
    return out;
}

// Decides which tools exist, not whether they are enabled; that is applied later through the menu
// states. Each AddGroup call is one block between separators, and the call order is the order on
// screen.
std::vector<zsToolSpec> zMainToolbarTools(const zsMainToolbarInputs& in, zeMenuBuild build)
{
    std::vector<zsToolSpec> tools;
    // The reader's set is fixed and does not look at `in`; other builds get the full list below.
    if (build == BUILD_READER)
    {
        AddGroup(tools, {KeyTool(ID_EDIT_FIND, L"Search.png", "SHORT_FIND", "MENU_EDIT_FIND")});
        AddGroup(tools, {TextTool(ID_VIEW_ZOOMDEFAULT, L"Zoom.png", L"Zoom 100%",
                                  "MENU_VIEW_ZOOMDEFAULT"),
                         TextTool(ID_VIEW_ZOOMIN, L"ZoomIn.png", L"Zoom in", "MENU_VIEW_ZOOMIN"),
                         TextTool(ID_VIEW_ZOOMOUT, L"ZoomOut.png", L"Zoom out",
                                  "MENU_VIEW_ZOOMOUT")});
        AddGroup(tools,
                 {KeyTool(ID_ENTRY_FIRST, L"First.png", "SHORT_FIRST", "MENU_ENTRY_FIRST"),
                  KeyTool(ID_ENTRY_PREVIOUS, L"Previous.png", "SHORT_PREVIOUS",
                          "MENU_ENTRY_PREVIOUS"),
                  KeyTool(ID_ENTRY_NEXT, L"Next.png", "SHORT_NEXT", "MENU_ENTRY_NEXT"),
                  KeyTool(ID_ENTRY_LAST, L"Last.png", "SHORT_LAST", "MENU_ENTRY_LAST")});
        AddGroup(tools, {TextTool(ID_ENTRY_WEBSEARCH, L"Google.png", L"Web search",
                                  "MENU_ENTRY_WEBSEARCH")});
        return tools;
    }

    // The ID is 0 because AddTools replaces it with a fresh one when eGenerated is set, and links
    // the action to that.
    zsToolSpec quick = TextTool(0, L"Hamburger.png", L"Menu", "Quick-settings menu");
    quick.eGenerated = GENTOOL_QUICK_SETTINGS;
    quick.bCommonIcon = true;
    AddGroup(tools, {KeyTool(ID_FILE_SAVE, L"Save.png", "SHORT_SAVE", "MENU_FILE_SAVE"), quick,
                     TextTool(ID_REFRESH_FROM_SOURCE, L"NetworkUpdate.png", L"Update",
                              "Network Update")});
    AddGroup(tools,
             {KeyTool(ID_EDIT_RESTORE, L"Restore.png", "SHORT_RESTORE", "MENU_EDIT_RESTORE"),
              TextTool(ID_EDIT_TAG, L"Tag.png", L"Tag entry", "MENU_EDIT_TAG"),
              TextTool(ID_EDIT_TAGS_CLEAR, L"ClearTags.png", L"Clear tags",
                       "MENU_EDIT_TAGS_CLEAR"),
              Tool(ID_EDIT_PASTE_CORPUS_EXAMPLES, L"zdCorpus.png", L"zdCorpus examples",
                   L"Paste Examples From zdCorpus")});
    AddGroup(tools,
             {KeyTool(ID_EDIT_BOLD, L"Bold.png", "SHORT_BOLD", "STYLE_BOLD"),
              KeyTool(ID_EDIT_ITALICS, L"Italics.png", "SHORT_ITALICS", "STYLE_ITALICS"),
              KeyTool(ID_EDIT_UNDERLINE, L"Underline.png", "SHORT_UNDERLINE", "STYLE_UNDERLINE")});
    // Command and image are the same in both branches, only the texts differ. The choice is made
    // when the list is built, so a later change of rights shows in the label only after a rebuild.
    if (in.bCanEdit)
        AddGroup(tools, {KeyTool(ID_EDIT_REPLACE, L"Search.png", "SHORT_REPLACE",
                                 "MENU_EDIT_SEARCHANDREPLACE")});
    else
        AddGroup(tools,
                 {KeyTool(ID_EDIT_REPLACE, L"Search.png", "SHORT_FIND", "MENU_EDIT_FIND")});
    zsToolSpec multi = TextTool(0, L"MultiDocument.png", L"Multi-Doc Search", "Multi-Doc Search");
    multi.eGenerated = GENTOOL_MULTIDOC;
    AddGroup(tools, {multi});
    AddGroup(tools,
             {TextTool(ID_VIEW_ZOOMDEFAULT, L"Zoom.png", L"Zoom 100%", "MENU_VIEW_ZOOMDEFAULT"),
              TextTool(ID_VIEW_ZOOMIN, L"ZoomIn.png", L"Zoom in", "MENU_VIEW_ZOOMIN"),
              TextTool(ID_VIEW_ZOOMOUT, L"ZoomOut.png", L"Zoom out", "MENU_VIEW_ZOOMOUT")});
    AddGroup(tools,
             {KeyTool(ID_ENTRY_FIRST, L"First.png", "SHORT_FIRST", "MENU_ENTRY_FIRST"),
              KeyTool(ID_ENTRY_PREVIOUS, L"Previous.png", "SHORT_PREVIOUS", "MENU_ENTRY_PREVIOUS"),
              KeyTool(ID_ENTRY_NEXT, L"Next.png", "SHORT_NEXT", "MENU_ENTRY_NEXT"),
              KeyTool(ID_ENTRY_LAST, L"Last.png", "SHORT_LAST", "MENU_ENTRY_LAST")});
    AddGroup(tools,
             {KeyTool(ID_ENTRY_NEW, L"NewEntry.png", "SHORT_ENTRY_NEW", "MENU_ENTRY_NEWENTRY"),
              KeyTool(ID_ENTRY_DELETE, L"Dustbin.png", "SHORT_ENTRY_DELETE", "MENU_ENTRY_DELETE")});
    // Reversing an entry is offered only with exactly two sections; one or three leave it out. Web
    // search is added in either case, so this group is not empty.
    std::vector<zsToolSpec> entryTools;
    if (in.bOpen && in.nSections == 2)
        entryTools.push_back(TextTool(ID_ENTRY_REVERSE, L"Reverse.png", L"Reverse entry",
                                      "MENU_ENTRY_REVERSELEMMA"));
    entryTools.push_back(
        TextTool(ID_ENTRY_WEBSEARCH, L"Google.png", L"Web search", "MENU_ENTRY_WEBSEARCH"));
    AddGroup(tools, entryTools);
    AddGroup(tools, {TextTool(ID_DICT_FULLSTATISTICS, L"Statistics.png", L"Statistics",
                              "MENU_DATABASE_FULLSTATISTICS"),
                     TextTool(ID_DICT_USERSTATISTICS, L"UserStatistics.png", L"User statistics",
                              "MENU_DATABASE_USERSTATISTICS"),
                     TextTool(ID_DICT_ERRORCHECK, L"ErrorCheck.png", L"Error check",
                              "MENU_DATABASE_ERRORCHECK")});
    // Show whitespace calls Tool directly because KeyTool and TextTool cannot pass the check flag,
    // and a tool without it could not be toggled.
    AddGroup(tools, {TextTool(ID_FORMAT_STYLES, L"Styles.png", L"Styles", "MENU_FORMAT_STYLES"),
                     Tool(ID_FORMAT_SHOWWHITESPACE, L"Whitespace.png", L"Show whitespace",
                          L"Show whitespace", true)});
    // Translated separately, since this tool pairs a fixed label with a catalogue tooltip and also
    // needs the check flag.
    const std::wstring word = zTranslate("MENU_TOOLS_MICROSOFT_WORD_INTEGRATION");
    AddGroup(tools,
             {KeyTool(ID_TOOLS_OPTIONS, L"Options.png", "MENU_TOOLS_OPTIONS", "MENU_TOOLS_OPTIONS"),
              TextTool(ID_TOOLS_CHARACTER, L"Character.png", L"Character info",
                       "MENU_TOOLS_CHARACTER"),
              Tool(ID_TOOLS_WORD_INTEGRATION, L"MicrosoftWord.png", L"Word", zToolLabel(word),
                   true)});
    AddGroup(tools, {TextTool(ID_HELP_USERGUIDE, L"Help.png", L"User guide",
                              "MENU_HELP_USERGUIDE")});
    return tools;
}

std::vector<zsToolSpec> zPreviewToolbarTools()
{
    std::vector<zsToolSpec> tools = {
        KeyTool(ID_PREVIEW_BOLD, L"Bold.png", "SHORT_BOLD", "STYLE_BOLD"),
        KeyTool(ID_PREVIEW_ITALIC, L"Italics.png", "SHORT_ITALICS", "STYLE_ITALICS"),
        KeyTool(ID_PREVIEW_UNDERLINE, L"Underline.png", "SHORT_UNDERLINE", "STYLE_UNDERLINE"),
        KeyTool(ID_PREVIEW_STRIKETHROUGH, L"Strikethrough.png", "SHORT_STRIKETHROUGH",
                "STYLE_STRIKETHROUGH"),
        KeyTool(ID_PREVIEW_SUPERSCRIPT, L"Superscript.png", "SHORT_SUPERSCRIPT",
                "STYLE_SUPERSCRIPT"),
        KeyTool(ID_PREVIEW_SUBSCRIPT, L"Subscript.png", "SHORT_SUBSCRIPT", "STYLE_SUBSCRIPT"),
        Separator()};
    // A placeholder for the search field. AddTools skips negative IDs, so whoever walks this list
    // has to create the control when it meets the entry.
    zsToolSpec search;
    search.nID = -1;
    tools.push_back(search);
    tools.push_back(Tool(ID_PREVIEW_FIND_PREVIOUS, L"Previous.png", zToolLabel(zTranslate("SHORT_SEARCHPREVIOUS")),
                         zToolLabel(zTranslate("Find previous"))));
    tools.push_back(Tool(ID_PREVIEW_FIND_NEXT, L"Next.png", zToolLabel(zTranslate("SHORT_SEARCHNEXT")),
                         zToolLabel(zTranslate("Find next"))));
    tools.push_back(Separator());
    // Must be a check tool: CZDHTMLToolbar::InitToolbar toggles it to the stored option once the
    // tools exist.
    tools.push_back(Tool(ID_PREVIEW_SHOW_TAGS, L"PreviewEditTags.png", zToolLabel(zTranslate("SHORT_SHOWTAGS")),
                         zToolLabel(L"Show element edit tags"), true));
    return tools;
}

// Keeps aItems and aAttributes the same length, so one index serves both. The attribute pointers
// are borrowed from the document's DTD and must not be used after it is gone.
zsIndexByChoice zIndexByChoiceFor(zcDocument* doc)
{
    zsIndexByChoice choice;
    if (!doc || !doc->GetDTD())
        return choice;
    zcDTD* dtd = doc->GetDTD();
    if (zIsTMXDocument(doc))
    {
        choice.bShown = true;
        choice.bLanguages = true;
        zcElement* tuv = dtd->FindElementByName(L"tuv");
        zcAttribute* lang = nullptr;
        if (tuv)
        {
            // The plain name is tried first and the prefixed one only if that fails.
            lang = tuv->FindAttributeByName(L"lang");
            if (!lang)
                lang = tuv->FindAttributeByName(L"xml:lang");
        }
        std::vector<std::wstring> values;
        if (tuv && lang && doc->GetDocumentRoot())
            zCollectAttributeValues(doc->GetDocumentRoot(), tuv, lang, values);
        // The set removes repeats and sorts by character value: "en", "de", "en" become "de",
        // "en", and "de" is selected.
        const std::set<std::wstring> distinct(values.begin(), values.end());
        choice.aItems.assign(distinct.begin(), distinct.end());
        choice.aAttributes.assign(choice.aItems.size(), nullptr);
        // Without any language the choice is still shown, but empty and with nSelected at -1, so
        // callers must test it before indexing.
        if (!choice.aItems.empty())
            choice.nSelected = 0;
        return choice;
    }
    if (!zIsTermDocument(doc))
        return choice;
    choice.bShown = true;
    choice.aItems.push_back(L"-");
    choice.aAttributes.push_back(nullptr);
    if (const zcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, false))
    {
        for (const zcAttributeDesc& desc : terms->aDesc)
        {
            zcElement* elem = dtd->GetElementByID(desc.elemID);
            // A descriptor whose element or attribute is not in the DTD is skipped, so item
            // numbers can differ from descriptor numbers. If the first of three fails, the second
            // becomes item 1.
            zcAttribute* attr = elem ? elem->FindAttributeByID(desc.attrID) : nullptr;
            if (!attr)
                continue;
            choice.aItems.push_back(elem->GetName());
            choice.aAttributes.push_back(attr);
            // Only the first usable field gets here with -1. The list then holds "-" and that
            // field, so the selection is 2 - 1 = 1.
            if (choice.nSelected < 0)
                choice.nSelected = int(choice.aItems.size()) - 1;
        }
    }
    // No usable field was found, so "-" at index 0 is the only item and gets selected.
    if (choice.nSelected < 0)
        choice.nSelected = 0;
    return choice;
}

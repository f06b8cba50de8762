/*
 * Builds the weighted list from which the stress tester's menu-command action takes its commands.
 * Weight is expressed by repetition: a command added with a count fills that many neighbouring
 * rows, and ActionMenuCommand draws one row index with the run's random generator. The same rows
 * serve as a lookup table, since a programmed action can give a row's name as its argument instead
 * of having a command drawn. ActionMenuCommand keeps the list in a static, so it is built once per
 * program and a later change of the option has no effect.
 */
#include "editor/stresstest/menucommands.h"

#include "editor/shell/commandids.h"

// Order and row count are part of what a seed reproduces: the drawn number is used directly as an
// index, so inserting, moving or repeating a row makes the same seed send other commands.
std::vector<zsStressMenuCommand> zStressMenuCommands(bool fullscreen)
{
    // The names are raw literals: log names, not catalogue keys.
    std::vector<zsStressMenuCommand> rows;
    // Only the pointer to the name is stored, so pass string literals, which outlive the vector.
    auto add = [&rows](int id, const char* name, int times = 1) {
        for (int i = 0; i < times; ++i)
            rows.push_back({id, name});
    };
    add(ID_HELP_ABOUT, R"(Help_About)");
    // If this leaves no document open, RunTick opens the run's document again on a later tick,
    // before it draws another action.
    add(ID_FILE_CLOSE, R"(File_Close)");
    add(ID_FILE_SAVE, R"(File_Save)");
    add(ID_REFRESH_FROM_SOURCE, R"(Network_Update)", 5);
    add(ID_FILE_BACKUP, R"(File_Backup)");
    add(ID_EDIT_FIND, R"(Edit_Find)");
    add(ID_EDIT_REPLACE, R"(Edit_Replace)");
    add(ID_EDIT_RESTORE, R"(Edit_Restore)", 5);
    add(ID_EDIT_NEXT_FILTER_MATCH, R"(Edit_NextFiltered)");
    add(ID_EDIT_TAG, R"(Edit_TagEntry)");
    // A programmed argument must equal the name exactly, including case, or a random row is drawn
    // instead.
    add(ID_EDIT_TAG_ALL, R"(TAG_ALLSECTIONS_TAGALL)");
    add(ID_EDIT_TAG_RANGE, R"(TAG_ALLSECTIONS_TAGRANGE)");
    // Fills indices 20 to 29, so with full screen included it is drawn 10 times in 109, about 9%,
    // against 1 in 109 for a command added once.
    add(ID_EDIT_TAGS_CLEAR, R"(TAG_ALLSECTIONS_CLEARALLTAGS)", 10);
    add(ID_EDIT_TAGS_INVERT, R"(TAG_ALLSECTIONS_INVERTTAGS)");
    add(ID_EDIT_TAGS_FILTER, R"(TAG_ALLSECTIONS_FILTERTAGGED)");
    add(ID_EDIT_TAG_ALL_CURRENT, R"(TAG_CURRENTSECTION_TAGALL)");
    add(ID_EDIT_TAG_RANGE_CURRENT, R"(TAG_CURRENTSECTION_TAGRANGE)");
    add(ID_EDIT_TAGS_CLEAR_CURRENT, R"(TAG_CURRENTSECTION_CLEARALLTAGS)", 7);
    add(ID_EDIT_TAGS_INVERT_CURRENT, R"(TAG_CURRENTSECTION_INVERTTAGS)");
    add(ID_EDIT_TAGS_FILTER_CURRENT, R"(TAG_CURRENTSECTION_FILTERTAGGED)");
    add(ID_EDIT_SHOW_TAGGED, R"(Edit_ShowTagged)");
    add(ID_EDIT_NEXT_TAGGED, R"(Edit_NextTagged)");
    add(ID_EDIT_VIEW_TAGGED, R"(Edit_ViewTagged)", 7);
    add(ID_EDIT_BOLD, R"(Edit_Bold)");
    add(ID_EDIT_ITALICS, R"(Edit_Italics)");
    add(ID_EDIT_UNDERLINE, R"(Edit_Underline)");
    add(ID_EDIT_PASTE_CORPUS_EXAMPLES, R"(uiCMD_PASTE_ZDCORPUS_EXAMPLES)");
    add(ID_EDIT_COPY_ENTRY_LIST, R"(uiCMD_COPY_ENTRY_LIST)");
    add(ID_EDIT_COPY_MAINKEY, R"(Edit_CopyLemmaSign)");
    add(ID_EDIT_COPY_ENTRY_TEXT, R"(Edit_CopyArticle)");
    add(ID_EDIT_COPY_ENTRY_HTML, R"(Edit_CopyArticleHTML)");
    add(ID_EDIT_COPY_ENTRY_XML, R"(Edit_CopyEntryXML)");
    add(ID_VIEW_LINKEDVIEW, R"(View_ToggleLinkedView)");
    add(ID_VIEW_LINKEDVIEW_TE, R"(View_ToggleLinkedViewTE)");
    add(ID_VIEW_XMLVIEW, R"(View_TogglePreviewXML)");
    add(ID_VIEW_FANOUTS, R"(View_Fanouts)");
    add(ID_VIEW_STATUSBAR, R"(View_StatusBar)");
    // Adds index 66 and moves each later row up by one, 109 rows instead of 108, so runs with and
    // without it diverge under the same seed.
    if (fullscreen)
        add(ID_VIEW_FULLSCREEN, R"(View_ToggleFullscreen)");
    add(ID_VIEW_ATTRIBUTECOLOURS, R"(View_UseColoursInAttributesWindow)");
    add(ID_VIEW_WIDETOOLSWINDOW, R"(View_WideToolsWindow)");
    add(ID_VIEW_TREEVIEWDRAGANDDROP, R"(View_TreeViewDragAndDrop)");
    add(ID_VIEW_TOGGLETREEVIEW, R"(View_ToggleTree)");
    add(ID_VIEW_TREEVIEW, R"(View_TreeView)");
    add(ID_VIEW_ZOOMDEFAULT, R"(View_ZoomDefault)");
    add(ID_VIEW_ZOOMIN, R"(View_ZoomIn)");
    add(ID_VIEW_ZOOMOUT, R"(View_ZoomOut)");
    add(ID_ENTRY_NEW, R"(Entry_New)");
    add(ID_ENTRY_DUPLICATE, R"(Entry_Duplicate)");
    add(ID_ENTRY_DELETE, R"(Entry_Delete)");
    add(ID_ENTRY_NEW_TE, R"(Entry_NewTE)");
    add(ID_ENTRY_NEW_DEFINITION, R"(Entry_NewDefinition)");
    add(ID_ENTRY_REVERSE, R"(Entry_Reverse)");
    add(ID_ENTRY_TOGGLE_INCOMPLETE, R"(Entry_ToggleIncomplete)");
    add(ID_DICT_FULLSTATISTICS, R"(Database_ShowFullStatistics)");
    add(ID_DICT_ELEMENTSTATISTICS, R"(Database_ShowElementStatistics)");
    add(ID_DICT_RULER, R"(Dictionary_RulerTool)");
    add(ID_DICT_ERRORCHECK, R"(Dictionary_ErrorCheck)");
    add(ID_FORMAT_SHOWWHITESPACE, R"(Format_ShowWhitespace)");
    // Format > Highlight is a submenu here, not a command: its items follow.
    add(ID_FORMAT_HIGHLIGHT_UNDEFINED_TES, R"(Format_HighlightUndefinedTEs)");
    add(ID_FORMAT_HIGHLIGHT_UNDEFINED_EX, R"(Format_HighlightUndefinedEx)");
    add(ID_FORMAT_HIGHLIGHT_DUPLICATES, R"(Format_HighlightDuplicates)");
    add(ID_FORMAT_HIGHLIGHTSELECTED, R"(Format_HighlightSelected)");
    add(ID_FORMAT_CLICKTOSELECT, R"(Format_ClickToSelect)");
    add(ID_FORMAT_PREVIEWSELECTEDONLY, R"(Format_PreviewSelectedOnly)");
    add(ID_FORMAT_PREVIEWSELECTEDSUBTREE, R"(Format_PreviewSelectedSubtree)");
    add(ID_FORMAT_UNDERLINEHYPERLINKS, R"(Format_UnderlineHyperlinks)");
    add(ID_FORMAT_SHOWALL, R"(Format_ShowAll)");
    add(ID_FORMAT_PREVIEWALLSTYLESETS, R"(Format_PreviewAllStyleSets)");
    add(ID_FORMAT_STYLESET, R"(Format_ToggleStyleSet)");
    add(ID_TOOLS_CHARACTER, R"(Tools_CharacterInformation)");
    add(ID_TOOLS_WORDCOUNT, R"(Tools_WordCount)");
    add(ID_TOOLS_WORDCOUNT_TAGGED, R"(Tools_WordCountTagged)");
    add(ID_TOOLS_SPELLCHECK_TOGGLE, R"(Tools_ToggleSpellchecking)");
    add(ID_TOOLS_RAYT, R"(Tools_ToggleRAYT)");
    add(ID_TOOLS_RAYTHELP, R"(Tools_ShowRAYTHelp)");
    add(ID_TOOLS_WORD_INTEGRATION, R"(Tools_MSWordIntegration)");
    // Dispatch also sends this command, and the tabbed view, save and tree toggle ones, as actions
    // of their own, so their frequency does not depend on these rows alone.
    add(ID_WINDOW_NEXT, R"(Window_Next)");
    add(ID_WINDOW_TABBED, R"(Window_TabbedView)");
    add(ID_WINDOW_SWOP, R"(Window_Swop)");
    add(ID_QUICK_SETTINGS_MENU, R"(zCMD_HAMBURGERMENU)");
    // The list must not be empty, because the caller indexes it with a number drawn below its
    // size.
    return rows;
}

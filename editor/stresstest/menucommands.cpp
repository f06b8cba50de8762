#include "editor/stresstest/menucommands.h"

#include "editor/shell/commandids.h"

std::vector<zsStressMenuCommand> zStressMenuCommands(bool fullscreen)
{
    std::vector<zsStressMenuCommand> rows;
    auto add = [&rows](int id, const char* name, int times = 1) {
        for (int i = 0; i < times; ++i)
            rows.push_back({id, name});
    };
    add(ID_HELP_ABOUT, "Help_About");
    add(ID_FILE_CLOSE, "File_Close");
    add(ID_FILE_SAVE, "File_Save");
    add(ID_REFRESH_FROM_SOURCE, "Network_Update", 5);
    add(ID_FILE_BACKUP, "File_Backup");
    add(ID_EDIT_FIND, "Edit_Find");
    add(ID_EDIT_REPLACE, "Edit_Replace");
    add(ID_EDIT_RESTORE, "Edit_Restore", 5);
    add(ID_EDIT_NEXT_FILTER_MATCH, "Edit_NextFiltered");
    add(ID_EDIT_TAG, "Edit_TagEntry");
    add(ID_EDIT_TAG_ALL, "TAG_ALLSECTIONS_TAGALL");
    add(ID_EDIT_TAG_RANGE, "TAG_ALLSECTIONS_TAGRANGE");
    add(ID_EDIT_TAGS_CLEAR, "TAG_ALLSECTIONS_CLEARALLTAGS", 10);
    add(ID_EDIT_TAGS_INVERT, "TAG_ALLSECTIONS_INVERTTAGS");
    add(ID_EDIT_TAGS_FILTER, "TAG_ALLSECTIONS_FILTERTAGGED");
    add(ID_EDIT_TAG_ALL_CURRENT, "TAG_CURRENTSECTION_TAGALL");
    add(ID_EDIT_TAG_RANGE_CURRENT, "TAG_CURRENTSECTION_TAGRANGE");
    add(ID_EDIT_TAGS_CLEAR_CURRENT, "TAG_CURRENTSECTION_CLEARALLTAGS", 7);
    add(ID_EDIT_TAGS_INVERT_CURRENT, "TAG_CURRENTSECTION_INVERTTAGS");
    add(ID_EDIT_TAGS_FILTER_CURRENT, "TAG_CURRENTSECTION_FILTERTAGGED");
    add(ID_EDIT_SHOW_TAGGED, "Edit_ShowTagged");
    add(ID_EDIT_NEXT_TAGGED, "Edit_NextTagged");
    add(ID_EDIT_VIEW_TAGGED, "Edit_ViewTagged", 7);
    add(ID_EDIT_BOLD, "Edit_Bold");
    add(ID_EDIT_ITALICS, "Edit_Italics");
    add(ID_EDIT_UNDERLINE, "Edit_Underline");
    add(ID_EDIT_PASTE_CORPUS_EXAMPLES, "uiCMD_PASTE_ZDCORPUS_EXAMPLES");
    add(ID_EDIT_COPY_ENTRY_LIST, "uiCMD_COPY_ENTRY_LIST");
    add(ID_EDIT_COPY_MAINKEY, "Edit_CopyLemmaSign");
    add(ID_EDIT_COPY_ENTRY_TEXT, "Edit_CopyArticle");
    add(ID_EDIT_COPY_ENTRY_HTML, "Edit_CopyArticleHTML");
    add(ID_EDIT_COPY_ENTRY_XML, "Edit_CopyEntryXML");
    add(ID_VIEW_LINKEDVIEW, "View_ToggleLinkedView");
    add(ID_VIEW_LINKEDVIEW_TE, "View_ToggleLinkedViewTE");
    add(ID_VIEW_XMLVIEW, "View_TogglePreviewXML");
    add(ID_VIEW_FANOUTS, "View_Fanouts");
    add(ID_VIEW_STATUSBAR, "View_StatusBar");
    if (fullscreen)
        add(ID_VIEW_FULLSCREEN, "View_ToggleFullscreen");
    add(ID_VIEW_ATTRIBUTECOLOURS, "View_UseColoursInAttributesWindow");
    add(ID_VIEW_WIDETOOLSWINDOW, "View_WideToolsWindow");
    add(ID_VIEW_TREEVIEWDRAGANDDROP, "View_TreeViewDragAndDrop");
    add(ID_VIEW_TOGGLETREEVIEW, "View_ToggleTree");
    add(ID_VIEW_TREEVIEW, "View_TreeView");
    add(ID_VIEW_ZOOMDEFAULT, "View_ZoomDefault");
    add(ID_VIEW_ZOOMIN, "View_ZoomIn");
    add(ID_VIEW_ZOOMOUT, "View_ZoomOut");
    add(ID_ENTRY_NEW, "Entry_New");
    add(ID_ENTRY_DUPLICATE, "Entry_Duplicate");
    add(ID_ENTRY_DELETE, "Entry_Delete");
    add(ID_ENTRY_NEW_TE, "Entry_NewTE");
    add(ID_ENTRY_NEW_DEFINITION, "Entry_NewDefinition");
    add(ID_ENTRY_REVERSE, "Entry_Reverse");
    add(ID_ENTRY_TOGGLE_INCOMPLETE, "Entry_ToggleIncomplete");
    add(ID_DICT_FULLSTATISTICS, "Database_ShowFullStatistics");
    add(ID_DICT_ELEMENTSTATISTICS, "Database_ShowElementStatistics");
    add(ID_DICT_RULER, "Dictionary_RulerTool");
    add(ID_DICT_ERRORCHECK, "Dictionary_ErrorCheck");
    add(ID_FORMAT_SHOWWHITESPACE, "Format_ShowWhitespace");
    // Format > Highlight is a submenu here, not a command: its items follow.
    add(ID_FORMAT_HIGHLIGHT_UNDEFINED_TES, "Format_HighlightUndefinedTEs");
    add(ID_FORMAT_HIGHLIGHT_UNDEFINED_EX, "Format_HighlightUndefinedEx");
    add(ID_FORMAT_HIGHLIGHT_DUPLICATES, "Format_HighlightDuplicates");
    add(ID_FORMAT_HIGHLIGHTSELECTED, "Format_HighlightSelected");
    add(ID_FORMAT_CLICKTOSELECT, "Format_ClickToSelect");
    add(ID_FORMAT_PREVIEWSELECTEDONLY, "Format_PreviewSelectedOnly");
    add(ID_FORMAT_PREVIEWSELECTEDSUBTREE, "Format_PreviewSelectedSubtree");
    add(ID_FORMAT_UNDERLINEHYPERLINKS, "Format_UnderlineHyperlinks");
    add(ID_FORMAT_SHOWALL, "Format_ShowAll");
    add(ID_FORMAT_PREVIEWALLSTYLESETS, "Format_PreviewAllStyleSets");
    add(ID_FORMAT_STYLESET, "Format_ToggleStyleSet");
    add(ID_TOOLS_CHARACTER, "Tools_CharacterInformation");
    add(ID_TOOLS_WORDCOUNT, "Tools_WordCount");
    add(ID_TOOLS_WORDCOUNT_TAGGED, "Tools_WordCountTagged");
    add(ID_TOOLS_SPELLCHECK_TOGGLE, "Tools_ToggleSpellchecking");
    add(ID_TOOLS_RAYT, "Tools_ToggleRAYT");
    add(ID_TOOLS_RAYTHELP, "Tools_ShowRAYTHelp");
    add(ID_TOOLS_WORD_INTEGRATION, "Tools_MSWordIntegration");
    add(ID_WINDOW_NEXT, "Window_Next");
    add(ID_WINDOW_TABBED, "Window_TabbedView");
    add(ID_WINDOW_SWOP, "Window_Swop");
    add(ID_QUICK_SETTINGS_MENU, "zCMD_HAMBURGERMENU");
    return rows;
}

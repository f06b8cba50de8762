/*
 * Registers the user preferences with a zcProperties object and copies a few of their values into
 * global state. The preferences are rows in three constant tables, which
 * zInitUserPreferenceProperties walks in a fixed sequence, with the registrations of other modules
 * in between. Its `reader` argument drops the rows that only the editor has. Values are read back
 * only after their row has been registered, so the reads sit behind the loops they depend on.
 * zGetUserPreferenceRows hands out the same tables for reading.
 */
#include "editor/control/userprefs.h"

#ifndef ZD_READER
#include "editor/publishing/onlinesettings.h"
#endif

#include "Shared/properties/propertyrows.h"

#include "Shared/ai/aisettings.h"
#include "Shared/options/appoptions.h"
#include "editor/control/comparemergeprefs.h"
#include "platform/officebridge.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/filter/searchindex.h"
#include "quendle/runtime/properties.h"

// Stays false until zInitUserPreferenceProperties has registered the "/Snapshots" row of the same
// purpose and read its value. It is a copy: a later change of the option does not reach it by
// itself. It stands outside the unnamed namespace so that other source files can link to it.
bool g_bDiffStripPunctation = false;

namespace {

// The short names keep each table row compact. These four fill the first column, the type handed
// to AddProperty. The default is written as text whatever the type, so an integer row has L"140"
// and a double row L"0.55".
constexpr int B = zTYPE_BOOL;
constexpr int I = zTYPE_INTEGER;
constexpr int S = zTYPE_STRING;
// Two rows use this type, PreviewWidth and EditPanelsHeight, because both store a proportion and
// not a pixel count.
constexpr int D = zTYPE_DOUBLE;
// The metatype refines the type for rows that need it. FOLDER marks the two string rows that hold
// a folder path, ScriptFolder and LastFolderAddMulti; the other rows pass NONE.
constexpr int NONE = zMETATYPE_UNSPECIFIED;
constexpr int FOLDER = zMETATYPE_FOLDER;
// The last column decides whether a row is registered when `reader` is true. In that mode "/Find"
// CaseSensitive (R) is registered and "/Find" UseMasks (E) is not. The editor registers both
// kinds, so R means "the reader as well", not "the reader only".
constexpr bool R = true;    // the reader registers the row too
constexpr bool E = false;   // editor only

// The help notes are macros and not constants because the compiler joins only neighbouring string
// literals; a wchar_t pointer could not be placed directly after another literal. The note does
// not start with a space, so the literal in front of it has to end with one. The unnamed namespace
// does not limit a macro, which stays defined to the end of the source file.
#define PROPORTION_NOTE                                                                                         \
    L"We use a 'double' rather than 'integer' width so that we can resize subwindows proportionally when the " \
    L"main window size changes without 'losing' info on the relative proportions that were in place "        \
    L"immediately after the initial sash drag, when e.g. making the window very small then large again."

// Serves as the whole help text of two rows, OutputRTLMarkersAtCharStyles and
// OutputLTRMarkersAtCharStyles, so a change of wording has to suit both directions.
#define RTF_DIRECTION_NOTE                                                                                      \
    L"For certain right-to-left or mixed-direction documents, this may be necessary. If some data appears "   \
    L"right-to-left instead of left-to-right or vice-versa in the exported document, or if punctuation is in " \
    L"the wrong place, try toggle this."

// Appended to the help of SmartPreview and EditPreview, each of which supplies its own first
// sentence and the space after it.
#define PREVIEW_WEBKIT_NOTE                                                                                     \
    L"May require restart of application. Requires WebKit-based HTML component (see 'View / HTML "            \
    L"provider/layout engine' menu option)."

// Registered first of the three tables, and mixed: the reader takes the R rows only. The columns
// are type, group, key, default, help, metatype and reader flag. Group and key together name an
// option, as the same key occurs in several groups; UseFilters, for instance, is found under
// "/Find", "/SectionSearch" and "/Exporters/DataOptions". By its help text, PreviewWidth is a
// share of the window without the side panel: with a window of 1140 pixels, a panel of 140 and the
// default 0.55, the preview gets 0.55 * 1000 = 550 pixels.
const std::vector<zsUserPreference> kGeneral = {
    // Automatic entry creation takes text from a remote service into the dictionary: off unless the user asks.
    {B, L"/OpenAI", L"AutoCreateEntries", L"OFF",
     L"[Beta] If ON, then automatically create entries return as XML in formats like e.g. <entry>...</entry>", NONE, R},
    {B, L"/OpenAI", L"AutoSaveChanges", L"OFF",
     L"[Beta] If ON, then automatically save document after performing changes e.g. automatic entry creation", NONE, R},
    {B, L"/OpenAI", L"MarkNewEntriesIncomplete", L"OFF",
     L"[Beta] If ON, then mark automatic new entries as incomplete by default", NONE, R},
    {B, L"/EditOptions", L"DisableAutoSortElements", L"false", L"", NONE, R},
    {S, L"/Custom/XSLT", L"ScriptFolder", L"",
     L"Folder from which to run conversion scripts (XSLT, Lua, RegEx search and replace); to enable multi-pass, "
     L"create subfolders in this folder named Pass001, Pass002 etc.", FOLDER, R},
    {B, L"/Custom/XSLT", L"KeepOriginal", L"ON", L"If OFF, replaces the original entry with the final pass.", NONE, R},
    {B, L"/Custom/XSLT", L"KeepAllPasses", L"ON",
     L"If OFF, prune all intermediate passes, but still keep the final pass.", NONE, R},
    {B, L"/Snapshots", L"DiffStripPunctation", L"OFF",
     L"Strip common punctuation characters for purposes of showing differences", NONE, R},
    {I, L"/UserInterface/Section", L"SidePanelWidth", L"140", L"Width in pixels of the main entry list side panel", NONE, R},
    {D, L"/UserInterface/Section", L"PreviewWidth", L"0.55",
     L"Preview Area relative width from right side [0.05..0.95] as proportion of width of 'section' window, "
     L"minus the width of the 'side panel' at left (e.g. 0.5 means '50% of width excluding side panel'). "
     PROPORTION_NOTE, NONE, R},
    {D, L"/UserInterface/Section", L"EditPanelsHeight", L"0.6",
     L"Notebook 'tools and attributes' relative height from bottom [0.05..0.95] as proportion of height of "
     L"'section' window (e.g. 0.5 means '50% of height'). " PROPORTION_NOTE, NONE, R},
    {B, L"/UserInterface/Section", L"ShowDeleteEntryButton", L"ON", L"Show 'delete entry' button", NONE, R},
    {I, L"/UserInterface", L"ExpandedViewDefault", L"0",
     L"Expanded View: 0 = off by default, 1 = on by default, 2 = remember last setting for each document", NONE, R},
    {B, L"/UserInterface", L"ShowWordCount", L"ON", L"Show word count of currently selected entry", NONE, R},
    {B, L"/UserInterface", L"AutoCheckout", L"OFF",
     L"[Advanced users] Automatically check out without warning when you start editing an entry with network "
     L"data sources such as ODBC", NONE, R},
    {B, L"/Preview", L"MultipleStyleSetsColumnView", L"OFF",
     L"If multiple stylesets, display them in columns in the Preview Area instead of one below the other", NONE, R},
    {B, L"/UserInterface/NewEntry", L"PreserveEmptyColumns", L"ON",
     L"[zdTerm] Specifies whether to preserve or remove empty columns when using multiple columns (i.e. separated "
     L"by tab or #) to immediately specify multiple terms/translations at once (e.g. if you enter "
     L"'cat#kat##katse', then if this option is ticked, the empty column at '##' will cause 'katse' to be mapped "
     L"to the 4th language in your zdTerm document; if unticked, 'katse' will be mapped to the 3rd language)", NONE, R},
    {B, L"/MSWordIntegration", L"EnableWordIntegration", L"false", L"Enable integration with Microsoft Word", NONE, E},
    {S, ZD_OFFICE_CONNECTION_GROUP, ZD_OFFICE_CONNECTION_KEY, ZD_OFFICE_CONNECTION_DEFAULT, ZD_OFFICE_CONNECTION_HELP,
     NONE, E},
    {S, L"/Tools/Lua", L"TestScript", L"Test.lua",
     L"The Lua script that the stress tests' \"[TEST] LUA\" runs 10,000 times over the entries shown (a relative "
     L"path is taken below the documents folder)", NONE, E},
    {B, L"/Find", L"WholeWordOnly", L"false", L"", NONE, R},
    {B, L"/Find", L"CaseSensitive", L"false", L"", NONE, R},
    {B, L"/Find", L"RegularExpression", L"false", L"", NONE, R},
    {B, L"/Find", L"UpdateTimestamps", L"true", L"", NONE, R},
    {B, L"/Find", L"UpdateModifiedBy", L"true", L"", NONE, R},
    {B, L"/Find", L"UseFilters", L"false", L"", NONE, R},
    {B, L"/Find", L"UseMasks", L"false", L"[BETA] Limit search to nodes that pass the current mask", NONE, E},
    {I, L"/Find", L"SearchMode", L"0", L"Search mode", NONE, E},
    {I, L"/Find", L"FilterMode", L"0",
     L"[BETA] 0=default; 2=Match only on actual NODES (elements) that pass the current filter [applies to normal "
     L"default field search/replace mode only]", NONE, E},
    {B, L"/Filter", L"TreeSelectionList", L"ON",
     L"[Beta] New tree-based hierarchical filter condition selection list under Filter (F5) instead of the "
     L"'flat' check-list-box. May require application restart or re-opening document.", NONE, R},
    {B, L"/Corpus", L"GrabExampleSource", L"true",
     L"If enabled, the 'Paste Examples From zdCorpus' and Ctrl+F7 corpus commands for grabbing usage examples "
     L"from corpus lines will also fill in the example 'Source' field based on the filename", NONE, E},
    {S, L"/CorpusConfigure", L"LastFolderAddMulti", L"", L"Remember last-used folder for adding multiple files", FOLDER, E},
    {S, L"/Corpus", L"RegexExtractTranslation", L"",
     L"[Optional / Advanced] If your corpus lines include a translation, you can specify a regular expression "
     L"here to extract the translation portion only.", NONE, E},
    {S, L"/Corpus", L"RegexExtractExample", L"",
     L"[Optional / Advanced] If your corpus lines include a translation, you can specify a regular expression "
     L"here to extract the example portion only.", NONE, E},
};

// Registered for the editor only, as a block: zInitUserPreferenceProperties skips the whole table
// when `reader` is true. Changing a row's flag to R here would therefore have no effect; a
// preference that the reader needs belongs in kGeneral or kLate. A row has no column for a
// permitted range, so the one for MaxPreviewEntries, 0 to 10,000, is set by a separate call, and
// its limits must agree with the numbers in the help text. In several integer rows 0 is a special
// value that turns the feature off, as in SplitIntoNFiles and MaxRefreshTime.
const std::vector<zsUserPreference> kViews = {
    {B, L"/TreeView", L"LetterShortcuts", L"false",
     L"Enable shortcut keys beyond 1..9 using alphabetic characters for 'Add' shortcuts", NONE, E},
    {B, L"/TreeView", L"ShowNumberingAsLetters", L"OFF",
     L"Show integer attributes in the Tree View using the numbering scheme defined in the current Styles", NONE, E},
    {S, L"/TreeView", L"AttributeSeparator", L", ", L"Display this string between attribute values in Tree View", NONE, E},
    {B, L"/TreeView", L"ShowMaskedItemsBold", L"true", L"Show masked (excluded) elements in bold in the Tree View", NONE, E},
    {B, L"/TreeView", L"NoIntelliCollapse", L"OFF",
     L"Always expand elements, i.e. disable 'smart-collapse' of certain configured elements", NONE, E},
    {I, L"/TreeView", L"MaxDepth", L"3",
     L"[Advanced] Maximum hierarchy depth for Tree View right-click 'add element' commands. Warning: Setting this "
     L"too high can make Tree View right-click slow, though this depends entirely on your particular document's "
     L"structure (DTD) - for many documents, higher values may be perfectly fine or desirable. Range: [1 - 100]. "
     L"Default: 3.", NONE, E},
    {B, L"/Exporters/HTML", L"GenerateIndex", L"1",
     L"If exporting each entry to an individual file, generate alphabetic index [Default is ON]", NONE, E},
    {B, L"/Exporters/HTML", L"GenerateHTMLHeader", L"1",
     L"Generate HTML header and footer (if off, generates 'body' inner content only). This should usually be on. "
     L"[Default is ON]", NONE, E},
    {S, L"/Exporters/HTML", L"FilenameQuery", L"",
     L"[Advanced] [Optional] zQuery string to run on entry to generate base filename in one file per entry mode", NONE, E},
    {S, L"/Exporters/HTML", L"OverridePathImages", L"",
     L"[Optional] URL or absolute path or relative path for image files on the publish server; specify this if the "
     L"images for this document are stored in a different folder online than the main path specified in the main "
     L"document properties dialog (e.g. if locally you use \"./Images\" but on the server it should be e.g. "
     L"\"/data/images/\" or even an absolute URL, e.g. \"https://dictionary.example.com/data/images/\"). Using a "
     L"URL has the advantage that images would work for e.g. Search API clients.", NONE, E},
    {S, L"/Exporters/HTML/Sounds", L"OverridePathSounds", L"",
     L"[Optional] URL or absolute path or relative path for sound files on the publish server; specify this if the "
     L"sound files for this document are stored in a different folder online than the main path specified in the "
     L"main document properties dialog (e.g. if locally you use \"./Sounds\" but on the server it should be e.g. "
     L"\"/data/sounds/\" or even an absolute URL, e.g. \"https://dictionary.example.com/data/sounds/\"). Using a "
     L"URL has the advantage that it should work better for e.g. Search API clients also, where the entry may be "
     L"loaded from a different client site address.", NONE, E},
    {B, L"/Exporters/HTML/Sounds", L"AudioTag", L"true", L"Export sounds using new HTML5 audio tag", NONE, E},
    {B, L"/Exporters/HTML/Sounds", L"AudioTagNoDownload", L"true",
     L"If exporting HTML5 audio tag, add 'nodownload' option", NONE, E},
    {B, L"/Exporters/HTML/Sounds", L"AudioTagControls", L"true", L"If exporting HTML5 audio tag, add 'controls'", NONE, E},
    {B, L"/Exporters/RichTextFormat", L"GenerateParagraphStyles", L"OFF",
     L"Also generate corresponding RTF paragraph styles (instead of character styles) for paragraph styles in this "
     L"application [beta] [Default is OFF]", NONE, E},
    {B, L"/Exporters/RichTextFormat", L"OutputPlainWithDirectionTag", L"OFF",
     L"If you have problems with right-to-left text, try toggling this and see if it helps *shrug* [Default is OFF]",
     NONE, E},
    {I, L"/Exporters/RichTextFormat", L"SplitIntoNFiles", L"0",
     L"Split the output file into N sub-files. This option is mutually exclusive to the 'split into alphabetic "
     L"sections' and 'SplitIntoFilesOfNEntriesEach' options. 0 disables. [Default is 0]", NONE, E},
    {I, L"/Exporters/RichTextFormat", L"SplitIntoFilesOfNEntriesEach", L"0",
     L"Split the output into files of N entries each files. This option is mutually exclusive to the 'split into "
     L"alphabetic sections' and 'SplitIntoNFiles' options. 0 disables. [Default is 0]", NONE, E},
    {S, L"/Exporters/XMLFormatted", L"ExportEntryID", L"",
     L"Output an attribute for entries containing a unique entry id. An empty string disables, if value is filled "
     L"in it will be used as the attribute name for export. [Default is empty]", NONE, E},
    {S, L"/Exporters/XMLFormatted", L"ExportReferenceTargets", L"",
     L"Output an attribute for references containing a unique targetid for the target entry. An empty string "
     L"disables, if value is filled in it will be used as the attribute name for export. [Default is empty]", NONE, E},
    {B, L"/Exporters/RichTextFormat/Direction", L"OutputRTLMarkersAtCharStyles", L"OFF", RTF_DIRECTION_NOTE, NONE, E},
    {B, L"/Exporters/RichTextFormat/Direction", L"OutputLTRMarkersAtCharStyles", L"OFF", RTF_DIRECTION_NOTE, NONE, E},
    {B, L"/Exporters/RichTextFormat/Direction", L"OutputBothDirectionMarkersWithCharStyles", L"OFF",
     L"Try this if you e.g. lose styles on LTR runs within RTL paragraphs, and/or if some data or punctuation "
     L"appears in the wrong direction. If this is on, OutputRTLMarkersAtCharStyles and "
     L"OutputLTRMarkersAtCharStyles have no effect.", NONE, E},
    {B, L"/Exporters/RichTextFormat/Direction", L"OutputZeroWidthNonJoiner", L"ON",
     L"Automatically output zero-width-non-joiner symbol after direction runs. This may resolve direction issues "
     L"in some cases. It is suggested to try with and without this option if you are trying to get direction "
     L"output to work correctly.", NONE, E},
    {B, L"/UserInterface", L"TabbedMode", L"true",
     L"Use tabbed view mode for documents with two or more 'sections' (instead of e.g. totally hiding all but the "
     L"current section in Expanded View mode). Split side-by-side view mode still applies if you turn off "
     L"Expanded View mode.", NONE, E},
    {B, L"/Preview", L"ShowWhitespace", L"false",
     L"Show whitespace and paragraph markers (pilcrow symbols) in place of spaces, newlines, start of paragraph, "
     L"etc.", NONE, E},
    {B, L"/Preview", L"SmartPreview", L"false", L"Enable experimental smart-preview. " PREVIEW_WEBKIT_NOTE, NONE, E},
    {B, L"/Preview", L"EditPreview", L"false", L"Enable experimental editable-preview. " PREVIEW_WEBKIT_NOTE, NONE, E},
    {B, L"/Preview", L"RealTimeErrorChecks", L"true", L"If off, all real-time error checks will be disabled", NONE, E},
    {B, L"/Preview", L"EditInPreviewShowEditTags", L"true",
     L"For edit-in-preview, show in-preview element edit menu tags", NONE, E},
    {B, L"/Preview", L"NoPreviewHighlights", L"false",
     L"Default: OFF. If ON, disables all in-Preview-Area highlighting of selected nodes, nodes being edited, or "
     L"nodes the mouse cursor in Tree View is over", NONE, E},
    {B, L"/Preview", L"ShowOriginalSnapshot", L"ON",
     L"Show the snapshot of original version of selected entry as you started making changes to it below the "
     L"entry in the Preview Area", NONE, E},
    {I, L"/Preview", L"MaxRefreshTime", L"1000",
     L"If Preview Area is taking longer than this amount of time to redraw, then it stops displaying 'extras'. 0 "
     L"disables. [Milliseconds]", NONE, E},
    {I, L"/Preview", L"MaxPreviewEntries", L"100",
     L"At most this many entries are shown after the selected entry in the Preview Area (fewer when the screen "
     L"is lower). 0 to 10,000. [Default is 100]", NONE, E},
    {B, L"/AttrWindow", L"ShowNewBoxes", L"ON", L"Show special 'new' boxes under Attributes (F1)", NONE, E},
    {B, L"/AttrWindow", L"GroupFields", L"ON",
     L"Group configured related text fields on single rows under Attributes (F1)", NONE, E},
    {B, L"/AttrWindow", L"BoldHeadings", L"ON",
     L"Show headings in bold under Attributes (F1). Setting may require re-opening the document.", NONE, E},
    {B, L"/AttrWindow", L"BoldLabels", L"OFF",
     L"Show labels in bold under Attributes (F1). Setting may require re-opening the document.", NONE, E},
    {B, L"/AttrWindow", L"ShowFixedAttributes", L"OFF",
     L"Show 'fixed value' (read-only) attributes under Attributes (F1) (except 'fixed script attribute values', "
     L"which are controlled by a separate setting).", NONE, E},
    {B, L"/AttrWindow", L"ShowFixedScriptAttributes", L"OFF",
     L"Show 'fixed script attribute values' under Attributes (F1).", NONE, E},
    {B, L"/AttrWindow", L"EditNumberingAsLetters", L"OFF",
     L"Allow display and edit of integer attributes based on numbering scheme (e.g. letters) defined in Styles "
     L"system instead of underlying numberical value under Attributes (F1)", NONE, E},
    {B, L"/AttrWindow", L"ShowHeadingHierarchy", L"OFF",
     L"[Beta/Experimental] Show element nesting hierarchy for element headings instead of only the element name "
     L"itself (e.g. Grandparent/Parent/Element)", NONE, E},
    {I, L"/AttrWindow", L"TextLabelWidth", L"90",
     L"Width in pixels of left-side edit control labels under Attributes (F1).", NONE, E},
    {I, L"/AttrWindow", L"MaxRebuildTime", L"6000",
     L"If attributes windows is taking longer than this amount of time to rebuild, then stop. [Milliseconds]", NONE, E},
    {I, L"/SectionSearch", L"ResultsPerPage", L"200",
     L"Maximum number of results to display at a time (use/increase with caution)", NONE, E},
    {B, L"/SectionSearch", L"UseFilters", L"true",
     L"If a filter is currently applied, search only in entries that pass the filter", NONE, E},
    {B, L"/Exporters/Options", L"ExportAllStyleSets", L"false",
     L"Export all sets of styles as separate files? (Currently only implemented for 'text' export)", NONE, E},
    {B, L"/Exporters/DataOptions", L"UseFilters", L"false",
     L"Exclude entries during export that are currently hidden by any applied filters, if any", NONE, E},
    {B, L"/Exporters/DataOptions", L"IncludeIncomplete", L"false",
     L"Include entries during export are marked as incomplete", NONE, E},
    {B, L"/Exporters/FormatOptions", L"IncompleteMarker", L"true", L"", NONE, E},
    {B, L"/Exporters/Options", L"OutputEntryID", L"OFF",
     L"Output entry ID (this allows e.g. potential CSV export and re-import back onto the same original entries, "
     L"if used correctly and carefully) [Default: OFF]", NONE, E},
    {B, L"/Exporters/XML", L"OutputElementIDs", L"OFF",
     L"Output element ID attributes if exporter supports it e.g. XML [Default: OFF]", NONE, E},
    {B, L"/Exporters/XML", L"SingleCombinedTopLevelElement", L"OFF",
     L"Import/Export single top-level root element for Zedra Dictionary+Section elements combined [Default: OFF]",
     NONE, E},
    {B, L"/DuplicateFinder", L"CaseSensitive", L"OFF", L"Case sensitive", NONE, E},
    {B, L"/DuplicateFinder", L"IgnorePunctuationFront", L"ON", L"If ON, treats e.g. 'com' and '.com' as being the same",
     NONE, E},
    {B, L"/DuplicateFinder", L"IgnorePunctuationEnd", L"ON", L"If ON, treats e.g. 'word' and 'word:' as being the same",
     NONE, E},
    {B, L"/DuplicateFinder", L"IncludeDefinitions", L"OFF", L"Include definitions", NONE, E},
    {B, L"/DuplicateFinder", L"IncludePartOfSpeech", L"OFF", L"Include term part of speech, if available", NONE, E},
    {B, L"/Exporters/FormatOptions", L"ExpandTildes", L"true", L"", NONE, E},
    {B, L"/Exporters/FormatOptions", L"Timestamps", L"false", L"", NONE, E},
    {B, L"/Exporters/FormatOptions", L"UserNames", L"false", L"", NONE, E},
    {B, L"/Exporters/FormatOptions", L"Notes", L"false", L"", NONE, E},
    {B, L"/Exporters/RTF", L"RunningHeader", L"true", L"Generate running header on each page", NONE, E},
    {B, L"/Exporters/RTF", L"Colors", L"false", L"Include colours in output", NONE, E},
    {B, L"/Exporters/RTF", L"OpenFile", L"true", L"Open file(s) automatically when finished creating", NONE, E},
    {B, L"/Exporters/RTF", L"SplitAlphabet", L"false", L"Split file into alphabet sections", NONE, E},
    {B, L"/Exporters/RTF", L"GroupConsecutiveParagraphBorders", L"false",
     L"Enable RTF option 'Consecutive paragraphs with identical border formatting are considered part of a single "
     L"group with the border information applying to the entire group'", NONE, E},
};

const std::vector<zsUserPreference> kLate = {
    {B, L"/Importers/XML", L"AutoSort", L"ON",
     L"[Default: ON] If OFF, disables auto-sort for new sections created during import so that entries for those "
     L"sections will remain in the same order as the original XML", NONE, E},
    {B, L"/Importers/XML", L"PreferPCDATAToSecondChild", L"false",
     L"If true, prefer to 'turn element into' a PCDATA type instead of adding a second out-of-order child relation "
     L"for the given element type (e.g. instead of two Child1 relations in a case like 'Parent->Child1,Child2,"
     L"Child1', favor selecting PCDATA child option on Parent instead)", NONE, E},
    {S, L"/Importers/XML", L"StyleBetween", L",", L"Default 'between' value for styles", NONE, E},
    {B, L"/Importers/XML", L"VisibleLogging", L"false",
     L"If true, enables some 'visible logging' from the importer, to help follow what it is doing. May slow down "
     L"import a bit, but can help in investigating problems.", NONE, E},
    {B, L"/Importers/XML", L"RemoveLeadingWhitespace", L"false", L"Preprocess: Remove leading whitespace on lines.",
     NONE, E},
    {B, L"/Importers/XML", L"CombineEntryLines", L"false",
     L"Preprocess: Try to combine entry running over multiple lines into one line per entry", NONE, E},
    {B, L"/Importers/XML", L"StripEntryTags", L"false",
     L"Preprocess: Try strip front/end \"<Entry>\" and \"</Entry>\" tags from each line", NONE, E},
    {B, L"/TermDisplay", L"SynonymsAsXRefs", L"true",
     L"If on, the second synonym onwards within an entry will be displayed as an automatically-generated special "
     L"'cross-reference entry' to the main entry. If off, the full entry is duplicated.", NONE, R},
    {S, L"/TermDisplay", L"ReferenceArrowString", L" \u2192 ",
     L"If SynonymsAsXRefs is on, then use this string for the automatically-generated cross-reference text "
     L"(typically a rightwards arrow)", NONE, R},
    {B, L"/Output", L"ShowSenseNumbersIfAllSensesReferenced", L"ON",
     L"Show target sense numbers of cross-referenced senses always, even if only one target sense, or all visible "
     L"target senses are referenced [Setting is saved local to computer, not in document] [Default: ON]", NONE, R},
    {B, L"/App", L"UseBetaSearchIndex", L"OFF",
     L"Use new (~Aug 2018) search index functionality to speed up searches [this functionality is in development "
     L"and still being tested - if you experience problems, please turn this OFF again] [May require restart of "
     L"application]", NONE, R},
    {B, L"/App", L"UseNewerEditController", L"ON",
     L"Use new (~Aug 2020) edit controller. If you experience problems with this, please turn it off again, and "
     L"please report problems to Brenlow.", NONE, R},
    {I, L"/UserInterface/Section", L"EntryListWidthCol0", L"0",
     L"Width in pixels of Entry List column [user preference]. 0 means reset to default width.", NONE, R},
    {I, L"/UserInterface/Section", L"EntryListWidthCol1", L"0",
     L"Width in pixels of Entry List column [user preference]. 0 means reset to default width.", NONE, R},
    {I, L"/UserInterface", L"MainToolbarIconSize", L"0",
     L"Preferred icon size in pixels (or if '0' use default auto-size)", NONE, R},
    {I, L"/UserInterface", L"PreviewToolbarIconSize", L"0",
     L"Preferred icon size in pixels (or if '0' use default auto-size)", NONE, R},
    {I, L"/UserInterface", L"AdvancedSearch", L"1", L"", NONE, R},
    {I, L"/UserInterface", L"Snapshots", L"0", L"", NONE, R},
};

// Passes on every column but bReader, which the callers have to test beforehand; a row given to
// this function is registered in either mode.
void Register(zcProperties* options, const zsUserPreference& row)
{
    options->AddProperty(row.nType, row.sGroup, row.sKey, row.sDefault, row.sHelp, row.nMetatype);
}

}  // namespace

// Returns a reference to the table itself, which lives until the program ends, so callers need not
// copy it. The rows are unfiltered: a caller that lists them for the reader has to look at bReader
// itself. The tables are filled during static initialisation, so a static initialiser in another
// source file cannot rely on finding rows here.
const std::vector<zsUserPreference>& zGetUserPreferenceRows(zeUserPreferenceBlock block)
{
    switch (block) {
    case zPREFS_GENERAL:
        return kGeneral;
    case zPREFS_VIEWS:
        return kViews;
    // Any value other than the two above selects the late table, so a new block needs its own case
    // or its callers would silently get kLate.
    default:
        return kLate;
    }
}

// The sequence is: AI settings, general rows, then for the editor the online settings, the view
// rows and the compare/merge properties, and finally the late rows. The tables are split at the
// places where another module registers its own properties. `reader` is a run-time choice,
// separate from the compile-time ZD_READER. The global values are set only after the rows they
// come from, so a new read has to go below the loop that registers its row, and that row must
// exist in both modes if the read is unconditional.
void zInitUserPreferenceProperties(zcProperties* options, bool reader)
{
    // Without a properties object nothing is registered or logged, and the globals set below keep
    // the values they had.
    if (!options)
        return;
    moLog("CController::InitUserPreferenceProperties");
    // The most the preview takes (zMAX_PREVIEW_ENTRIES).
    zSetPropertyIntRange(L"/Preview", L"MaxPreviewEntries", 0, 10000);
    // Both calls are made before `reader` is tested, so the reader gets these properties as well.
    // The automatic entry creation switches, also under "/OpenAI", are not part of them; they
    // follow as the first rows of kGeneral.
    zAddOpenAISettingsProperties(options);
    zAddAIListProperties(options);
    for (const zsUserPreference& row : kGeneral) {
        // Leaves out the rows marked E, such as EnableWordIntegration, which the reader therefore
        // never has registered by this loop.
        if (reader && !row.bReader)
            continue;
        Register(options, row);
        // Building a wstring makes this a comparison of text; two plain character pointers would
        // be compared by address. Only the key is tested and not the group, which is enough as
        // long as the key occurs once in kGeneral. The value is read straight after its row has
        // been registered, and the row is marked R, so this happens in the reader too. The
        // fallback false agrees with the row's default, OFF.
        if (std::wstring(row.sKey) == L"DiffStripPunctation")
            g_bDiffStripPunctation = options->GetBool(L"/Snapshots", L"DiffStripPunctation", false);
    }
    if (!reader) {
#ifndef ZD_READER
        // The class comes from a header that is included only without ZD_READER, so this call
        // needs the same guard to compile. The guard covers this one call: in a build with
        // ZD_READER, passing `reader` as false would still register the view rows and the
        // compare/merge properties.
        zcOnlineExportController::InitLocalSettings(options);
#endif
        // No test of bReader is needed, since the enclosing condition has already ruled out the
        // reader.
        for (const zsUserPreference& row : kViews)
            Register(options, row);
        zInitCompareMergeProperties(options);
    }
    // The same rule as for kGeneral, with the condition turned round: the editor takes each row
    // and the reader only those marked R. Of this table, the reader thus skips the import rows and
    // starts with SynonymsAsXRefs.
    for (const zsUserPreference& row : kLate)
        if (!reader || row.bReader)
            Register(options, row);
    // The second argument's key and the fallback repeat what the kLate row says: default ON there,
    // true here. If the default of the row changes, change the fallback with it, or the two would
    // disagree whenever the fallback is used. The same goes for the two reads below, where OFF
    // pairs with false and ON with true.
    g_bShowSenseNumbersIfAllSensesReferenced =
        options->GetBool(L"/Output", L"ShowSenseNumbersIfAllSensesReferenced", true);
    // The value is handed to the search index code at once instead of being kept in a global here,
    // so the row from kLate must already be registered.
    zApplySearchIndexSetting(options->GetBool(L"/App", L"UseBetaSearchIndex", false));
    g_bUseNewEditController = options->GetBool(L"/App", L"UseNewerEditController", true);
    // Comes after all registrations and reads of this function. Rows added later should stay above
    // this call, so that they are registered by the time it runs.
    g_Options.GetSomeSettingsFromOptions();
}

#pragma once
// The section preview page: one HTML page (UTF-8) rebuilt from scratch for each refresh of a
// section window's preview. It holds the head with the preview style sheets, the header (snapshot
// toolbar, title, alphabet quick links, style-set selector, dashboard), notices about the
// document, and the body: the selected entry and the entries after it in the entry list as rows
// of one table, or the document information page when no entry is selected.
//
// Everything taken from the document is escaped: entry text is always rendered by the core's HTML
// generator, which writes text as text, so markup, scripts, event attributes and "zedra://" links
// in entry content never become live. The page's own command links carry the page's token
// (calllinks.h); element ids come from the page's own counter (previewids.h).
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Shared/htmlview/entryhtml.h"
#include "editor/preview/calllinks.h"
#include "editor/preview/entrywidgets.h"
#include "editor/preview/previewids.h"
#include "editor/preview/quicklinks.h"

class zcAttribute;
class zcDocument;
class zcEntry;
class zcSortedEntry;
struct zcError;
class zcLanguage;
class zcNode;
class zcStyles;
class zcSnapshots;
class zcWidget;

/// The options the page reads ("/Preview" and "/UserInterface" groups).
struct zsPreviewOptions
{
    int nMaxRefreshTime = 1000;          ///< "/Preview" "MaxRefreshTime" in ms
    int nMaxPreviewEntries = 100;        ///< "MaxPreviewEntries": at most this many entries after the selected one
    bool bWideToolsWindow = false;       ///< "/UserInterface" "WideToolsWindow": half as many following entries
    bool bShowFanouts = false;           ///< View > Fan-outs: the selected entry's fan-out entries below it
    bool bShowTagged = false;            ///< Edit > Show tagged: the tagged entries below the selected one
    bool bMultipleStyleSetsColumnView = false;
    bool bRealTimeErrorChecks = true;    ///< "/Preview" "RealTimeErrorChecks": the selected entry's error box
    bool bShowOriginalSnapshot = true;
    bool bShowMaskedEntries = true;
    bool bPreviewSelectedOnly = false;   ///< "/UserInterface" "PreviewSelectedOnly"
    bool bShowHeadwordPreview = true;
    bool bShowAll = false;
    int nSnapshots = 0;                  ///< "/UserInterface" "Snapshots": 1 none, 3 reduced
    int nAdvancedSearch = 1;             ///< "/UserInterface" "AdvancedSearch"
    bool bShowReferences = true;         ///< the section's "FormatReferences"
    bool bXMLView = false;               ///< the XML view under the selected entry ("TogglePreviewXML")
    bool bXMLTreeView = false;           ///< the tree-XML view under it ("TogglePreviewXMLTree")
    bool bPreviewAllStyleSets = true;    ///< "/UserInterface" "PreviewAllStyleSets": the selected entry in every set
    bool bPreviewSelectedSubtree = false;  ///< Format > Preview selected subtree: only the path to the selected node open
    bool bStandAlone = true;             ///< not one of two section windows side by side
    std::wstring sBackupFolder;          ///< "/Backups" "BackupFolder"
};

/// The budget a stored "MaxRefreshTime" gives: 0, negative or above 120000 become 120000.
int zPreviewTimeBudget(int stored);

/// The largest "MaxPreviewEntries" the preview takes (the settings dialog refuses more).
constexpr int zMAX_PREVIEW_ENTRIES = 10000;

/// What decides how many entries follow the selected one.
struct zsFollowingCountRule
{
    int nScreenHeight = 0;           ///< in pixels
    bool bStandAlone = true;         ///< not one of two section windows side by side
    bool bWideToolsWindow = false;
    int nExtraRenderings = 0;        ///< renderings of the selected entry in the other style sets
    bool bSelectedOnly = false;
    int nMaxPreviewEntries = 100;    ///< clamped to 0 .. zMAX_PREVIEW_ENTRIES
    bool bIndexedByAttribute = false;
    bool bNetworkSource = false;
    bool bChangedNetworkEntry = false;
};

/// The number of entries after the selected one: the screen height by 18 pixels a row (16 rows
/// beside a second section window), halved with the wide tools window, less the extra renderings;
/// then at most "MaxPreviewEntries"; a list indexed by an attribute at most 10 (7 from a network
/// source, where each row may load an entry); none when only the selected entry is asked for or
/// it is a changed entry of a network source. Never negative.
int zPreviewFollowingCount(const zsFollowingCountRule& rule);

/// How an entry's check-out status shows in its status cell.
enum zePreviewCheckout : int
{
    zPREVIEW_CHECKOUT_NONE,       ///< not a network source, or the column is not asked for
    zPREVIEW_CHECKOUT_IN,         ///< checked in
    zPREVIEW_CHECKOUT_SELF,       ///< checked out by this user (or new and unsaved)
    zPREVIEW_CHECKOUT_OTHER,      ///< checked out by another user
};

/// One row after the selected one: an entry, and in a list indexed by an attribute the list row
/// (its node and value), whose sorted form is written.
struct zsPreviewRow
{
    zcEntry* pEntry = nullptr;
    zcSortedEntry* pRow = nullptr;
};

/// What the header shows beyond the page's own state: the user's rights, the window's sort order,
/// tags and filter, and the frame.
struct zsPreviewHeaderState
{
    /// The reader's page: no editing links and no editor commands.
    bool bReader = false;
    /// The user may change entries (never in the reader): the apply-actions links are written.
    bool bCanEdit = false;
    /// Administration features are on for a user with the administration privilege: the banner.
    bool bAdministration = false;
    bool bTermbase = false;
    /// The termbase's columns mode is on (the columns exporter is the current one).
    bool bColumnsMode = false;
    /// The attribute the entry list is sorted by; null when it is sorted by headword.
    const zcAttribute* pSortBy = nullptr;
    int nTagged = 0;
    int nEntries = 0;           ///< what the tagged count is out of
    bool bFilterActive = false;
    int nFilterMatches = 0;     ///< matches summed over the listed entries
    int nListed = 0;            ///< entries the filtered list shows
    int nOverrides = 0;         ///< entries listed despite the filter
    bool bFullScreen = false;
    /// The frame's menu commands the header's and the information page's links post (the
    /// program's own ids); a link whose id is 0 is not written.
    struct MenuCommands
    {
        int nNextFilterMatch = 0, nFullScreen = 0, nShowAll = 0, nNextStyleSet = 0, nSorting = 0, nErrorCheck = 0;
    } menu;
};

/// The section-window state a page is built from.
struct zsPreviewPageState
{
    zcDocument* pDoc = nullptr;
    zcNode* pLanguage = nullptr;
    bool bLanguageSection = true;
    bool bRTL = false;
    zcEntry* pSelectedEntry = nullptr;
    zcNode* pSelectedNode = nullptr;
    /// The entries after the selected one in the window's entry list, in list order.
    std::vector<zcEntry*> aFollowing;
    /// The entry list indexed by an attribute: its rows after the selected entry's row, in list
    /// order, taken instead of aFollowing (an entry with several rows is written once), and the
    /// selected entry's own row. Null attribute: one row per entry. In a unit document (see
    /// zIsUnitDocument) pCurrentRow is the selected unit's row, without an entry.
    zcAttribute* pIndexBy = nullptr;
    std::vector<zsPreviewRow> aFollowingRows;
    zcSortedEntry* pCurrentRow = nullptr;
    /// The screen height the following-entries count is made from (pixels).
    int nScreenHeight = 1080;
    /// The document comes from a network source (lazy loading, per-entry check-out).
    bool bNetworkSource = false;
    /// Notices: the document's maintenance lock is set; the superuser switches that keep
    /// timestamps and suspend edit events are on.
    bool bDatabaseLockSet = false;
    bool bNoUpdateTimestamps = false;
    bool bEditEventsSuspended = false;
    /// The face of the headword title (the entry element's attribute 1 style); empty for none.
    std::wstring sTitleFontFace;
    /// The status cell's borders: whether an entry is tagged; the node of Find's first mark.
    std::function<bool(const zcEntry*)> fnIsTagged;
    const zcNode* pFindHit = nullptr;
    /// The entry's check-out status; may be empty (no check-out column).
    std::function<zePreviewCheckout(zcEntry*)> fnCheckout;
    /// The selected entry's fan-out entries; false when loading them invalidated the selected
    /// entry (nothing is written then). May be empty.
    std::function<bool(zcEntry*, std::vector<zcEntry*>&)> fnFanouts;
    /// The tagged entries shown below the selected one, by ascending ID, already loaded.
    std::vector<zcEntry*> aTaggedEntries;
    /// The parser analyzer's view of the selected entry (HTML); may be empty (no view).
    std::function<std::string(zcEntry*)> fnParserAnalyzerView;
    zsFormatSettings format;
    zsPreviewOptions options;
    std::wstring sDataFolder;
    std::wstring sDataSourceName;
    int nViewWidth = 800;
    bool bTwoSectionView = false;
    zsQuickLinks quickLinks;
    zsPreviewHeaderState header;
    /// The document's own toolbar row, already sanitised (zSanitiseToolbarHTML); empty for none.
    std::string sCustomToolbarHTML;
    /// The saved originals of entries (HTML), the selected entry's shown under it; may be null.
    const zcSnapshots* pSnapshots = nullptr;
    /// Adds the highlights of an entry about to be written (misspelt words ...); may be empty.
    std::function<void(zcEntry*, std::vector<zsHighlight>&)> fnAddHighlights;
    /// Adds the selected entry's findings of the window's real-time filter check to its error box
    /// (shown while the real-time error checks are on); may be empty.
    std::function<void(zcEntry*, std::vector<zcError>&)> fnAddRealtimeCheckErrors;
    /// Appends the entry's tree-XML view (HTML) for the tree-XML box; may be empty (no box).
    std::function<void(zcEntry*, std::string&)> fnXMLTreeView;
    /// Appends the statistics part of the information page: with `statistics` the statistics
    /// report, else only its command bar; `token` is the page's call-link token. May be empty
    /// (the reader has no statistics).
    std::function<void(std::string& page, bool statistics, const std::string& token)> fnStatistics;
};

/// The objects of one page build: the page's ids, call links and widgets.
struct zsPreviewPageTools
{
    zcPreviewElementIDs* pIDs = nullptr;
    zcPageCallLinks* pLinks = nullptr;
    /// Null when the view runs no scripts: no widgets are made (ids are still taken).
    CHTMLWidgetManager* pWidgets = nullptr;
    std::map<unsigned, std::vector<zcWidget*>>* pEntryWidgets = nullptr;
    IPreviewRowHost* pHost = nullptr;
    /// While the selected entry's own row is written: receives what the walk reports.
    std::vector<zcError>* pRenderErrors = nullptr;
};

/// Builds the page (starts new ids, a new token and an empty allow-list first).
std::string zCreatePreviewHtml(const zsPreviewPageState& state, zsPreviewPageTools& tools, bool statistics);

/// The entry cell's content for `entry` rendered with `styles`: the masked notice when the style
/// set hides the entry (alone when masked entries are not shown), else the article (with hidden
/// fields when `showAll`).
/// `highlights`: ranges to mark in the entry (misspelt words ...), or null.
/// `errors`: receives what the walk reports while writing the entry, or null.
/// `sortedRow`: a row of a list indexed by an attribute: its sorted form, with no masked notice.
std::string zGenerateEntryContentHTML(zcEntry* entry, const zsFormatSettings& format, const zcStyles* styles,
                                      bool showMasked, bool showAll = false,
                                      std::vector<zsHighlight>* highlights = nullptr,
                                      std::vector<zcError>* errors = nullptr, zcSortedEntry* sortedRow = nullptr);

/// The format an entry is drawn with while marks lie over its texts (the Find dialog's marks or
/// a highlight mode): without transforms and with tildes as written, so that each mark covers
/// the characters it was found at. Unchanged when `marking` is false.
zsFormatSettings zFormatForMarks(zsFormatSettings format, bool marking);

/// The nodes to write collapsed so that only the branch from `entry` down to `node` stays open:
/// walking up from `node`, every sibling of each node on the way. Empty when `node` is not inside
/// `entry` (or is the entry).
std::set<unsigned> zCollectSubtreeCollapseNodes(const zcEntry* entry, const zcNode* node);

/// What one entry row carries besides the entry.
struct zsPreviewRowExtras
{
    /// The entry-list row of a list indexed by an attribute: the sorted form is written.
    zcSortedEntry* pRow = nullptr;
    /// Highlights drawn in this row only (the reference frames), after the entry's own.
    const std::vector<zsHighlight>* pHighlights = nullptr;
    /// The check-out column: on for the selected and following entries, off for extra renderings.
    bool bCheckout = true;
};

/// Appends one entry row (edit status, status, entry cells; right-to-left: reversed, plain),
/// rendered with `styles` (null: the document's current style set).
void zOutputEntryRow(std::string& out, const zsPreviewPageState& state, zsPreviewPageTools& tools, zcEntry* entry,
                     bool nested, const zcStyles* styles = nullptr, const zsPreviewRowExtras& extras = {});

/// Appends the row of a unit of a document that is not a dictionary (TMX, XLIFF, generic XML):
/// two empty narrow cells and the unit node of `row`, black on white inside a cell in the current
/// style set's colours. Nothing when the row or its node is missing.
void zOutputEntry2(std::string& out, const zsPreviewPageState& state, zcSortedEntry* row);

/// Whether the document is one whose entry list shows units rather than entries (TMX, XLIFF,
/// generic XML).
bool zIsUnitDocument(const zcDocument* doc);

/// The status icons of an entry, each after a "<br>" when one came before: incomplete marker; the
/// check-out image (no "<br>"); the tag icon (when `tagged`); the search icon (when `findHit`).
/// "&nbsp;" for none. An image missing from the data folder shows as a short text instead.
std::string zGetEntryStatusIconsHTML(const zcNode* entry, bool tagged, const std::wstring& dataFolder,
                                     zePreviewCheckout checkout = zPREVIEW_CHECKOUT_NONE, bool findHit = false);

/// The status cell's style: a red left and top border when tagged, a blue right and bottom border
/// when the entry holds Find's first mark, then the font size and the minimum width.
std::string zEntryStatusCellStyle(bool tagged, bool findHit, int width);

/// Appends the rows of the entries the selected entry refers to and of those that refer to it
/// (the entry itself left out), each under its heading; nothing when there are none or the
/// references are switched off. The senses referred to are framed green in the first block, the
/// referring nodes red in the second (dotted, one pixel). `simpleView`: plain paragraphs for the
/// toolkit's HTML window, without frames.
void zAppendReferenceRows(std::string& out, const zsPreviewPageState& state, zsPreviewPageTools& tools,
                          bool simpleView);

/// Appends the XML box of the selected entry: its XML text (with a widget that redraws it), and a
/// call link that closes the view.
void zAppendXMLViewRow(std::string& out, const zsPreviewPageState& state, zsPreviewPageTools& tools);

/// Appends the tree-XML box of the selected entry: what fnXMLTreeView gives (the entry's XML after
/// the user's XSLT passes), and a call link that closes the view. Nothing without the function.
void zAppendXMLTreeViewRow(std::string& out, const zsPreviewPageState& state, zsPreviewPageTools& tools);

/// Appends the snapshot toolbar (nothing with "Snapshots" 1; two links with 3).
void zAppendSnapshotToolbar(std::string& out, zcPageCallLinks& links, int setting, const std::string& caption);

/// Appends the selected entry's error box (nothing when the list is empty): a hide link that turns
/// "/Preview" "RealTimeErrorChecks" off, then one line per error, linked to its node (and attribute)
/// when it has one; messages are escaped.
void zAppendErrorBoxRow(std::string& out, const zsPreviewPageState& state, zcPageCallLinks& links,
                        const std::vector<zcError>& errors);

/// The frame around a referenced sense ("00A000") or a referring node ("A00000"): one dotted
/// pixel on all four sides, around the whole node.
zsHighlight zMakeReferenceFrame(zcNode* node, bool referencesTo);

/// The mark of the selected node in the selected entry: background "f0dddd" with a dotted
/// one-pixel frame in the style set's text colour around the whole node; in the toolkit's HTML
/// window (`simpleView`), which draws no borders, the node between "[" and "]" instead.
zsHighlight zMakeSelectedNodeHighlight(zcNode* node, const zcStyles* styles, bool simpleView);

/// Appends the fan-out block (the entries given, read-only, in a blue frame); nothing for none.
void zAppendFanoutRows(std::string& out, const zsPreviewPageState& state, const std::vector<zcEntry*>& fanouts);
/// Appends the tagged-entries block (read-only, in a red frame); nothing without tagged entries.
void zAppendTaggedRows(std::string& out, const zsPreviewPageState& state);

/// Appends the header: snapshot toolbar, generic toolbar (with "/UserInterface" "AdvancedSearch"
/// other than 1: the XML views, the advanced search and, for a user who may edit, the parser
/// actions on the filtered, tagged or selected entries), the administration banner, the header
/// table (section name or a termbase's sort order, mode, quick links, style sets, a termbase's
/// columns mode) and the dashboard (sort order, tags, filter, show all, full screen, columns view).
void zAppendPreviewHeader(std::string& out, const zsPreviewPageState& state, zcPageCallLinks& links);

/// The newest change date of the section's entries as "YYYY-MM-DD HH:MM:SS", or "-" when none
/// has a valid one.
std::wstring zSectionLastModifiedText(const zcLanguage* section);

/// Appends the document information body (statistics page): sections, records, last change,
/// data source (without a password), xml:lang, search index, sort method, reference switches, the debug
/// lines while debug information is on, and the command bar (print; the editor's duplicate
/// finder and error checks). Every value taken from the document is escaped.
void zAppendDocumentInfo(std::string& out, const zsPreviewPageState& state, zcPageCallLinks& links);

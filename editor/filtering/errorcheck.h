#pragma once
// The error check of one language section: sixteen categories of structural and content errors
// (eleven in the reader), collected in one pass of scans with progress and cancel, then written as
// the HTML report (errorreport.h) into the section window. What the check needs of the window is
// zcErrorCheckWindow, which the section window implements. Window-free; GUI thread; the check
// reads the document and changes nothing.
#include <string>
#include <vector>

#include "Shared/htmlview/entryhtml.h"
#include "editor/filtering/markupcheck.h"
#include "quendle/filter/dtdvalidate.h"

class zcDocument;
class zcDTD;
class zcEntry;
class zcLanguage;
class zcNode;
class zcProgress;

/// The categories, in report order.
enum zeErrorCategory
{
    ERRCAT_CHILDRELATION,
    ERRCAT_ORDER,
    ERRCAT_MISSINGREQUIRED,
    ERRCAT_PARSE,
    ERRCAT_ENTITIES,
    ERRCAT_INLINEREFS,
    ERRCAT_EMPTYREFERENCES,
    ERRCAT_REFERENCESTOSELF,
    ERRCAT_EMPTYSENSES,
    ERRCAT_EMPTYDEFINITIONS,
    ERRCAT_EMPTYENTRIES,
    ERRCAT_NESTING,
    ERRCAT_WHITESPACE,
    ERRCAT_DUPLICATETRANSLATIONS,
    ERRCAT_DUPLICATECOMBINATIONS,
    ERRCAT_COMBINATIONS,
    ERRCAT_COUNT
};

/// Whether this build checks the category (the reader has no reference, sense and combination
/// categories: empty references, references to self, empty senses, duplicate combinations and
/// combinations).
bool zErrorCategoryChecked(zeErrorCategory category);
/// The number of categories this build checks (16; 11 in the reader).
int zNumErrorCategoriesChecked();

/// What one check found; nodes and entries point into the document and stay valid while the tree
/// is unchanged.
struct zsErrorCheckResult
{
    std::vector<SConstraintViolation> aConstraints;
    std::vector<SOrderViolation> aOrder;
    std::vector<SRequiredAttribute> aRequired;
    /// Entries with parse errors, and beside each its first error node.
    std::vector<zcEntry*> aParseEntries;
    std::vector<zcNode*> aParseNodes;
    /// One item per undefined entity reference (a node may repeat).
    std::vector<zcNode*> aEntities;
    /// One item per failing reference attribute.
    std::vector<zcNode*> aInlineRefs;
    std::vector<zcNode*> aEmptyReferences;
    std::vector<zcNode*> aReferencesToSelf;
    std::vector<zcNode*> aEmptySenses;
    std::vector<zcNode*> aEmptyDefinitions;
    std::vector<zcNode*> aEmptyEntries;
    std::vector<zsMarkupError> aMarkup;
    std::vector<zcEntry*> aWhitespace;
    std::vector<zcEntry*> aDuplicateTranslations;
    std::vector<zcEntry*> aDuplicateCombinations;
    /// Entries with a combination that holds further combinations, each once.
    std::vector<zcEntry*> aCombinations;
    /// The user cancelled: the categories after the first three were cut short.
    bool bCancelled = false;

    int Count(zeErrorCategory category) const;
    /// The sum of every category's count (parse errors counted by entry).
    int Total() const;
};

/// True when the definition has an entity of exactly this name.
bool zIsEntityDefined(zcDTD* dtd, const std::wstring& name);
/// Appends each text node or attribute-holding node below the section's entries once per
/// "&name;" whose name the definition lacks. The scan of a text always moves forward: an "&"
/// without a later ";" ends it.
void zFindUndefinedEntities(zcLanguage* section, std::vector<zcNode*>& out);
/// Appends, once per failing attribute, each node below the section's entries whose reference
/// target attribute (special type SPECIAL_REFTARGET) names no entry of the section. Nothing when
/// the document has no such special type.
void zFindInvalidInlineRefs(zcLanguage* section, std::vector<zcNode*>& out);

/// Runs every scan over the section into `result`, with `progress` (may be null) initialised and
/// updated as the check goes; a cancel stops the scans after the first three (which always run).
void zRunErrorCheck(zcLanguage* section, zcProgress* progress, zsErrorCheckResult& result);

/// What the check needs of the section window it runs in.
class zcErrorCheckWindow
{
public:
    virtual ~zcErrorCheckWindow() = default;
    /// The window's document and node (a language section, or anything else: then no check).
    virtual zcDocument* GetErrorCheckDocument() const = 0;
    virtual zcNode* GetErrorCheckNode() const = 0;
    /// Loads every entry of the section; false when that failed (the user has been told).
    virtual bool LoadAllForErrorCheck() = 0;
    /// Brings the search tab to the front, shows the busy cursor and gives the progress display
    /// the check initialises and updates (owned by the window, valid until EndErrorCheck).
    virtual zcProgress* BeginErrorCheck() = 0;
    /// Closes the progress display and restores the cursor.
    virtual void EndErrorCheck() = 0;
    /// A copy of the window's format settings for the report's renderings.
    virtual zsFormatSettings GetErrorReportFormat() const = 0;
    virtual bool GetErrorReportClickToSelect() const = 0;
    /// Whether the report may offer structure fixes (the structure editor's gate).
    virtual bool MayFixStructureFromReport() const = 0;
    /// Shows the report page (UTF-8) in the search tab's result view; false without one.
    virtual bool ShowErrorReport(const std::string& page) = 0;
};

/// The whole check of the window's section: load, scan with progress, build the report with a
/// copy of the window's format settings (hyperlinks on) and show it. Nothing happens for a window
/// that does not show a language section; a failed load stops before any scan.
void zDoErrorCheck(zcErrorCheckWindow& window);

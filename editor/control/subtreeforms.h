#pragma once
// Restructuring by pattern: the subtree form of a node (its kind and, recursively, its children's
// forms), the filter that passes entries containing a given form, the statistics of the forms an
// element takes in a document with their report page, and the filters its "Filter" and
// "Filter-" links build for every section window. Window-free; GUI thread.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quendle/filter/nodetype.h"
#include "quendle/model/filter.h"

class zcDocument;
class zcNode;
class zcSectionWindowSource;

/// The form of a node and its descendants.
struct zsSubtreeForm
{
    /// The node's kind; the default matches any node.
    zcNodeTypeDescriptor type;
    std::vector<zsSubtreeForm> children;
    /// Below 1: a node must have exactly as many children as the form, all compared; n > 0: only
    /// the first n children are compared and the node may have more.
    int nComparedChildren = -1;

    /// Fills the form from the node: its kind, then one child form per child (each comparing all
    /// children). The root's compared-children value is left as it was.
    void Build(const zcNode* node);
    /// Same kinds and the same children, pairwise; the compared-children value is not compared.
    bool operator==(const zsSubtreeForm& other) const;
    /// A total order: kind, then fewer children first, then the first unequal child.
    bool operator<(const zsSubtreeForm& other) const;
    /// An XML-like text: "<Sense><Definition>text</Definition><Example/></Sense>"; a text node
    /// prints "text".
    void AppendAsText(std::wstring& out) const;
    std::wstring AsText() const;
};

/// Passes an entry when it or one of its descendants has the form; each matching subtree is
/// highlighted with a 2-point "404090" double border (its descendants are not searched further).
class zcFilterSimilar : public zcFilter
{
public:
    zcFilterSimilar() = default;
    explicit zcFilterSimilar(zsSubtreeForm form) : m_Form(std::move(form)) {}
    const zGUID& GetGUID() const override;
    bool Pass(zcNode* node, std::vector<zsHighlight>* highlights = nullptr) override;
    std::wstring GetFilterString() override { return L"Filter similar"; }
    const zsSubtreeForm& GetForm() const { return m_Form; }
    /// Whether the node itself has the form.
    static bool Match(const zcNode* node, const zsSubtreeForm& form);

private:
    zsSubtreeForm m_Form;
};

/// The form of "FilterSimilar" (the node's whole form) and of "FilterSimilarChild2" (any node
/// whose first two children have the forms of the node's first two children).
zsSubtreeForm zSimilarForm(const zcNode* node);
zsSubtreeForm zSimilarChild2Form(const zcNode* node);

/// The forms an element takes, counted.
struct zsSubtreeStats
{
    /// Each form with its number of occurrences, in form order.
    std::vector<std::pair<zsSubtreeForm, int>> aForms;
    bool bFiltered = false;
    int nPassed = 0;  ///< entries that passed the sections' filters (filtered only)
    int nTotal = 0;   ///< entries of all sections (filtered only)
    int TotalCount() const;
};

/// Counts the forms of every node of `node`'s element in its document: below the document root,
/// or (filtered) in the entries that pass each section's current filter. The whole document is
/// loaded first; false (nothing counted) without an element or document, or when the load did
/// not succeed.
bool zCollectSubtreeStats(zcNode* node, bool filtered, zsSubtreeStats& out);
/// The report page: totals, then one row per form with its count, its "Filter" and "Filter-"
/// links ("zedra://STATS_FILTER_SUBTREE/<i>", "zedra://STATS_FILTER_SUBTREE_EXCEPT/<i>") and its
/// text, escaped.
std::string zBuildSubtreeStatsHTML(const zsSubtreeStats& stats);
/// The statistics as text lines "count<TAB>form" (or "count,form" for `csv`), UTF-8.
std::string zSubtreeStatsText(const zsSubtreeStats& stats, bool csv);

/// The forms of the last statistics run, in its order; the report's link numbers index it.
std::vector<zsSubtreeForm>& zLastSubtreeForms();

/// The filter of a report link: form `index` of the last run, or (`exclude`) any other form of
/// it. Null when the index is outside the list.
std::unique_ptr<zcFilter> zMakeSubtreeLinkFilter(size_t index, bool exclude);

/// What the subtree links need of a section window.
class zcSectionFilterTarget
{
public:
    virtual ~zcSectionFilterTarget() = default;
    /// The window takes the filter as a temporary user filter and applies it.
    virtual void AddTemporaryUserFilter(std::unique_ptr<zcFilter> filter) = 0;
    /// Shows a page (UTF-8 HTML) in the window's preview.
    virtual void DisplayHTML(const std::string& page) = 0;
};

/// The selected section window among the frame's section windows, as a filter target; null
/// without one.
zcSectionFilterTarget* zSelectedSectionFilterTarget(zcSectionWindowSource* frame);

/// "FilterSimilar" (`child2` false) and "FilterSimilarChild2" on the selected section window:
/// a similar-subtree filter built from the node is added and applied. False when nothing was.
bool zFilterSimilarInSelectedSection(zcSectionWindowSource* frame, zcNode* node, bool child2);

/// Chooses where the statistics text goes; false (or no chooser) skips saving.
using zSubtreeStatsFileChooser = bool (*)(std::wstring& path);
void zSetSubtreeStatsFileChooser(zSubtreeStatsFileChooser chooser);

/// "SimilarSubtreeStats" and "SimilarSubtreeStatsFiltered": counts the forms of the node's element,
/// logs them, offers to save them as text (the chosen path "count<TAB>form" and path + ".csv"
/// "count,form", each written atomically; unattended runs save nothing), and shows the report in
/// the selected section window's preview. False when nothing was counted.
bool zShowSubtreeStats(zcSectionWindowSource* frame, zcNode* node, bool filtered);

/// Filters every section window the frame names by form `index` of the last statistics (or by
/// all other forms); nothing for an index outside the list. Returns the windows filtered.
int zDoFilterTest(zcSectionWindowSource* frame, size_t index, bool exclude);

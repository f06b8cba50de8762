#pragma once
// The configuration of one attribute panel for its document: the "/AttrWindow" options, the
// attributes it hides, the elements whose subtree or whole content it shows, and the children
// for which it offers "new" boxes (from the document property "UserInterface"
// "AutoNewEditControls"), the row groups that put related fields on one line, the texts added to
// headings, and the document's friendly names (from its per-document controller). Rebuilt
// completely by zLoadF1Settings; nothing of it is saved.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/entry/treeconfig.h"
#include "quendle/model/modeldefs.h"

class zcAttribute;
class zcDocDTDInfo;
class zcDocInfo;
class zcDocument;
class zcProperties;

/// Attributes of one element shown on one line under the group's name (the line's label; none
/// when empty), whenever two of them follow each other in the panel.
struct zsF1RowGroup
{
    std::wstring m_sName;
    moID m_nElemID = 0;
    /// (element, attribute) pairs; each names the group's own element.
    std::vector<std::pair<moID, moID>> m_aFields;
};

class zcF1Config
{
public:
    zcF1Config() = default;
    ~zcF1Config() { ClearHeadingItems(); }
    zcF1Config(const zcF1Config&) = delete;
    zcF1Config& operator=(const zcF1Config&) = delete;

    /// Empties every collection; with a document, reads the options from the application options.
    void InitF1Config(zcDocument* doc);
    /// Reads the "/AttrWindow" keys (TextLabelWidth clamped to 30..500); nothing without a set.
    void GetAttrWindowOptions(const zcProperties* props);
    /// Deletes the heading display items.
    void ClearHeadingItems();
    /// The friendly names of the document's structure; null without them.
    const zcDocDTDInfo* GetDTDInfo() const;

    std::set<const zcAttribute*> m_HiddenAttributes;
    std::set<moID> m_WholeSubtreeElements;
    std::set<moID> m_OneBoxElements;
    /// Parent element to its (child element, attribute or 0) pairs, each pair once, in order.
    std::map<moID, std::vector<std::pair<moID, moID>>> m_NewBoxes;
    std::set<moID> m_EmptyTextElements;
    /// Per element: owned items whose non-empty texts, joined by spaces, follow its headings.
    zcElemDisplayTable m_HeadingItems;
    std::vector<zsF1RowGroup> m_RowGroups;
    /// The document's information, kept by its per-document controller (outlives the panel's
    /// use of it); null without a controller.
    const zcDocInfo* m_pDocInfo = nullptr;

    bool m_bShowNewBoxes = true;
    bool m_bGroupFields = true;
    bool m_bBoldHeadings = true;
    bool m_bBoldLabels = false;
    bool m_bShowFixedAttributes = false;
    bool m_bShowFixedScriptAttributes = false;
    bool m_bEditNumberingAsLetters = false;
    bool m_bShowHeadingHierarchy = false;
    int m_nTextLabelWidth = 90;
    /// The panel's own switch (not an option, kept by InitF1Config): attributes the structure
    /// or the panel's list hides are shown too.
    bool m_bShowHiddenAttributes = false;
};

/// Adds the pair one rule names ("Parent/Child", "Parent/Child:Attribute", or without "/" a
/// child of `parentName`) to the new-box map. Unknown elements or attributes, a child the parent
/// may not hold, or a child part with other than one ":" make the rule do nothing. True when a
/// pair was added.
bool Helper_AddAutoNewControls(zcF1Config& config, zcDocument* doc, const std::wstring& parentName,
                               const std::wstring& rule);

/// "/AttrWindow" "MaxRebuildTime" in milliseconds (default 6000); 0 and values above 60000 give
/// 60000. Read by each rebuild.
int zReadMaxRebuildTime(const zcProperties* props);

/// InitF1Config with the document, then every line of its "UserInterface" "AutoNewEditControls"
/// property (line ends "\r\n", "\n" or "\r") as a rule without caller parent.
void zLoadF1Settings(zcF1Config& config, zcDocument* doc);

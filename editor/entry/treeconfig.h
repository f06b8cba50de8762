#pragma once
// How the entry tree shows a document's elements: which stay collapsed, which hide their
// children, and which are labelled by display rules instead of their ordinary label. Filled from
// the user's "/TreeView" options and the document property "TreeView" "AutoCollapseElements".
// Window-free; GUI thread (like the tree that owns it).
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class zcAttribute;
class zcDocument;
class zcElement;
class zcNode;
class zcTreeViewConfig;

/// A rule that gives (part of) an element's label in the tree.
class zcElemDisplayItem
{
public:
    virtual ~zcElemDisplayItem() = default;
    /// Adds this rule's text for the node to `out` (a text rule replaces it).
    virtual void GetDisplayText(zcNode* node, std::wstring& out) const = 0;
};

/// An attribute's display value, optionally as "name=value", numbered after the current styles
/// (numbering mode -1 never, 1 always, else when the settings ask for "ShowNumberingAsLetters").
class zcElemDisplayItemAttr : public zcElemDisplayItem
{
public:
    /// Document and attribute are required (a programming error otherwise).
    zcElemDisplayItemAttr(zcDocument* doc, zcAttribute* attr, bool showName, int numberingMode,
                          const zcTreeViewConfig* settings);
    void GetDisplayText(zcNode* node, std::wstring& out) const override;

private:
    zcDocument* m_pDoc;
    zcAttribute* m_pAttr;
    bool m_bShowName;
    int m_nNumbering;
    const zcTreeViewConfig* m_pSettings;
};

/// The result of a path query on the node (see quendle/model/query.h), cut to a maximum length
/// (0 = no limit) with "..." behind the cut.
class zcElemDisplayItemQuery : public zcElemDisplayItem
{
public:
    zcElemDisplayItemQuery(std::wstring path, unsigned maxLength) : m_sPath(std::move(path)), m_nMax(maxLength) {}
    void GetDisplayText(zcNode* node, std::wstring& out) const override;

private:
    std::wstring m_sPath;
    unsigned m_nMax;
};

/// A fixed text.
class zcElemDisplayText : public zcElemDisplayItem
{
public:
    explicit zcElemDisplayText(std::wstring text) : m_sText(std::move(text)) {}
    void GetDisplayText(zcNode* node, std::wstring& out) const override;

private:
    std::wstring m_sText;
};

/// Owned display rules per element, in order.
using zcElemDisplayTable = std::unordered_map<const zcElement*, std::vector<zcElemDisplayItem*>>;

/// The tree's display settings: three element tables and four option values.
class zcTreeViewConfig
{
public:
    zcTreeViewConfig() = default;
    ~zcTreeViewConfig() { ClearConfig(); }
    zcTreeViewConfig(const zcTreeViewConfig&) = delete;
    zcTreeViewConfig& operator=(const zcTreeViewConfig&) = delete;

    /// Clears everything, then copies the four "/TreeView" options (later changes need another
    /// call).
    void InitTreeConfig(zcDocument* doc);
    /// Deletes every display rule and empties the three tables.
    void ClearConfig();

    std::unordered_set<const zcElement*> m_CollapseSet;
    std::unordered_set<const zcElement*> m_HideChildrenSet;
    zcElemDisplayTable m_DisplayItems;
    bool m_bShowMaskedBold = true;
    bool m_bNoIntelliCollapse = false;
    bool m_bShowNumbering = false;
    std::wstring m_sAttributeSeparator = L", ";
};

/// The element names of an "AutoCollapseElements" value: separated by line breaks, "," or ";",
/// trimmed, without empty ones and duplicates, sorted.
std::set<std::wstring> zParseAutoCollapseNames(const std::wstring& value);

/// Fills the settings for the document: options, then the document's auto-collapse elements
/// (names its structure lacks are skipped), then the built-in rule set of a known document, of
/// which this program ships none. Nothing but the options without a document.
void zReinitTreeConfig(zcTreeViewConfig& config, zcDocument* doc);

/// Adds the built-in attribute display rules of the document to a caller's table (none ship).
void zAddBuiltInAttributeDisplayItems(zcDocument* doc, zcElemDisplayTable& table);

/// The attribute's value as the tree shows it: numbered after the current styles when
/// `numbered` and the attribute is a numeric one that is not automatic or a user stamp (a value 0
/// then shows nothing), wrapped in direction marks for a right-to-left attribute.
std::wstring zGetTreeAttributeValue(zcDocument* doc, zcNode* node, const zcAttribute* attr, bool numbered);

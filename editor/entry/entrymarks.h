#pragma once
// An entry's change marks at one moment: the edit flags of the entry holding a node and of its
// top-level entry, their stamp fields (date and user of the last change) and whether the
// document was dirty. Taken before a command adds a node that a following step may take away
// again unused (a references node whose editor was closed without a reference), so that the
// pair leaves the entry and the document as they were. GUI thread.
#include <string>
#include <utility>
#include <vector>

class zcAttribute;
class zcDocument;
class zcEntry;
class zcNode;

class zcEntryMarks
{
public:
    /// The marks of the entries holding `node`; nothing for a node outside an entry.
    explicit zcEntryMarks(zcNode* node);
    /// Puts the marks back under the document's write lock; a document clean then is clean again.
    /// Only for entries still in the document, the same nodes as when the marks were taken. Does
    /// nothing (false) when the top-level entry holds another number of nodes than then: a change
    /// besides the node taken away again remains (an add that made a parent for it), and the
    /// entry stays marked.
    bool Restore() const;

private:
    struct Marks
    {
        zcEntry* pEntry = nullptr;
        unsigned nFlags = 0;
        std::vector<std::pair<const zcAttribute*, std::wstring>> aDates;
        std::vector<std::pair<const zcAttribute*, int>> aUsers;
    };
    std::vector<Marks> m_aEntries;
    size_t m_nNodes = 0;  // in the top-level entry's subtree
    zcDocument* m_pDoc = nullptr;
    bool m_bDirty = false;
};

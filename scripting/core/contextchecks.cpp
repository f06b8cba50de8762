/*
 * Decides which section records and indexes may enter the application's context, and clears its
 * pointers when a subtree goes away. The checks rest on walking parent links and on comparing
 * addresses with the current document's sections. They write no context themselves: the caller
 * does that after a true result.
 */
#include "scripting/core/contextchecks.h"

#include <cmath>

#include "Shared/editing/editgate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"

namespace {

// A node counts as inside itself, and a null node is inside nothing.
bool IsInside(const zcNode* node, const void* root)
{
    for (const zcNode* n = node; n; n = n->GetParent())
        if (n == root)
            return true;
    return false;
}

// The node is compared by address and never read, so a stale pointer simply fails to match.
bool IsSectionOf(zcDocument* doc, const zcNode* node)
{
    if (!doc || !node)
        return false;
    if (zIsTMXOrXLIFFOrXMLDocument(doc))
        return node == doc->GetDocumentRoot();
    for (int i = 0; i < doc->GetNumSections(); ++i)
        if (doc->GetSection(static_cast<unsigned>(i)) == node)
            return true;
    return false;
}

}  // namespace

bool zCheckContextSection(const zcSection& section, std::string& reason)
{
    // The order matters: the section is proved first, then the entry against it, then the node
    // against the entry. A selected node without a selected entry is refused.
    zcDocument* doc = zApp()->GetCurrentDoc();
    if (!IsSectionOf(doc, section.pLanguage)) {
        reason = "pLanguage is not a section of the current document";
        return false;
    }
    if (section.pSelectedEntry &&
        (!zIsEntryNode(section.pSelectedEntry) || !IsInside(section.pSelectedEntry, section.pLanguage))) {
        reason = "pSelectedEntry is not an entry of that section";
        return false;
    }
    if (section.pSelectedNode &&
        (!section.pSelectedEntry || !IsInside(section.pSelectedNode, section.pSelectedEntry))) {
        reason = "pSelectedNode is not inside the selected entry";
        return false;
    }
    return true;
}

bool zCheckSelectedSection(double value, int count, int& index, std::string& reason)
{
    // Tested before the cast, because converting NaN or a huge double to int is undefined.
    if (!std::isfinite(value) || value <= -2 || value >= count) {
        reason = "nSelectedSection must be -1 or an index of aSections (0.." + std::to_string(count - 1) + ")";
        return false;
    }
    index = static_cast<int>(std::trunc(value));
    // Still needed after truncation: with count 0, -0.5 passes the first test but truncates to
    // index 0.
    if (index < -1 || index >= count) {
        reason = "nSelectedSection must be -1 or an index of aSections (0.." + std::to_string(count - 1) + ")";
        return false;
    }
    return true;
}

bool zIsApplicationContext(const zcAppContext* context)
{
    return context && context == zApp();
}

void zForgetContextPointersInto(const void* root)
{
    zcZedraAppContext* ctx = zZedraApp();
    if (!ctx || !root)
        return;
    // Parent links are followed here, so the nodes must still be alive. Losing the entry also
    // drops the node, as a node may not stay without its entry.
    for (zcSection& s : ctx->aSections) {
        if (IsInside(s.pLanguage, root))
            s = zcSection();
        if (IsInside(s.pSelectedEntry, root))
            s.pSelectedEntry = s.pSelectedNode = nullptr;
        if (IsInside(s.pSelectedNode, root))
            s.pSelectedNode = nullptr;
    }
}

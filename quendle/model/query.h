// Small path queries on a node tree, for display rules, field lists and scripts.
//
// The path is read relative to the node; steps are separated by "/", a leading and a trailing
// "/" are allowed:
//   "" or "/"      the node's own text (its text and CDATA children joined; a text node's text)
//   "Name"         every child element named Name ("*": every child element)
//   "Name[n]"      the n-th child element named Name (1-based; "*[n]" the n-th child element)
//   "text()"       last step only: each text or CDATA child on its own
//   "@Attr"        last step only: the attribute's value, list items as their texts
// A path ending on elements gives each element's own text. Example: "/Header/Headword/@Stem".
// A malformed path or one that matches nothing gives no match; nothing is ever thrown.
// Callers hold the document's read lock.
#pragma once

#include <string>
#include <vector>

class zcNode;

// The first match, or "" when there is none.
std::wstring zQuery(const zcNode* node, const std::wstring& path);
// Same as zQuery (the name the display rules use).
std::wstring zQueryS(const zcNode* node, const std::wstring& path);
// Every match, in document order.
std::vector<std::wstring> zQueryAll(const zcNode* node, const std::wstring& path);

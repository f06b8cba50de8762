#pragma once
// The writes of the attribute panels: each asks first (document editable, the user's edit right
// on the field, the entry checked out through zRequestModify without holding any lock), then
// changes the node under the document's write lock, marks the entry changed (stamping its
// date-changed and user-changed values), the document dirty, and announces the node. A refused
// edit changes nothing and returns false. The reader build refuses every write. GUI thread.
#include <string>

#include "quendle/model/modeldefs.h"

class zcDocument;
class zcNode;

/// While it lives, the edits below announce their entry change as sent by `sender`: the window
/// whose panels make the edit names itself, so it takes the change as its own and keeps its
/// panels' rows (other windows still follow). Scopes nest; without one the sender is null.
class zcEditSenderScope
{
public:
    explicit zcEditSenderScope(void* sender);
    ~zcEditSenderScope();
    zcEditSenderScope(const zcEditSenderScope&) = delete;
    zcEditSenderScope& operator=(const zcEditSenderScope&) = delete;

private:
    void* m_pPrevious;
};

/// The post-edit sequence of a change made (under the write lock) by a caller that asked the gate
/// itself: entry and its top entry marked changed and stamped, document dirty, node announced.
void zAnnounceNodeEdit(zcDocument* doc, zcNode* node);

/// May the current user change this attribute of this node (document editable, edit right on
/// the field)? With attrID 0 the node's text content is meant.
bool zMayEditNodeField(zcNode* node, moID attrID);

/// Sets a text, integer or script attribute from typed text. An integer takes the text's leading
/// decimal number (0 when none). False when refused or the attribute is not of those types.
bool zEditAttributeText(zcNode* node, moID attrID, const std::wstring& text);

/// Sets a single-choice list attribute to the item (0: none). True without change when the node
/// already holds that item.
bool zEditSingleListItem(zcNode* node, moID attrID, int itemID);

/// Checks or unchecks one item of a multiple-choice list attribute; an attribute without a value
/// yet counts as an empty list.
bool zEditMultiListItem(zcNode* node, moID attrID, int itemID, bool checked);

/// Replaces the text of a CDATA node; the node stays CDATA and the entry is marked changed.
bool zEditCData(zcNode* cdata, const std::wstring& text);

/// Creates the child a "new" box stands for: a node of `elemID` under `parent` (in document
/// order) with `text` as its attribute `attrID` (attrID 0: `text` parsed as its content), or,
/// with elemID 0, `text` parsed as the parent's own content. The parent's entry is checked and
/// the child checked against the structure before anything is created. The new node (the parent
/// for elemID 0), or null when refused.
zcNode* zCreateFromNewBox(zcNode* parent, moID elemID, moID attrID, const std::wstring& text);

/// Creates the child a list "new" box stands for: a node of `elemID` under `parent` (in document
/// order) whose single-choice list attribute `attrID` holds the item (0: none). Checked like
/// zCreateFromNewBox; the new node, or null when refused.
zcNode* zCreateListElemFromNewBox(zcNode* parent, moID elemID, moID attrID, int itemID);

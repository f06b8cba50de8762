#pragma once
// Reading an edit control's text back into a node: text that does not parse becomes an error
// node that keeps what was typed.
#include <string>

class zcDocument;
class zcNode;

/// Replaces the children of `node` from `firstChild` on (negative counts as 0, beyond the end as
/// the end) by what `text` holds, parsed as the native XML of node content. When the text does
/// not parse, those children are replaced by one error node instead: its type is the parser's
/// error, its text the whole typed text (so nothing typed is lost and the edit control shows it
/// again), its suggestion the parser's message with line and column. Returns true when the text
/// parsed. The replaced children are announced as freed (Evt_NodeDeleteFromMem) first, so node
/// sets drop them. The caller holds the document's write lock.
bool zParseNodeTextLenient(zcNode* node, const std::wstring& text, zcDocument* doc, int firstChild);

#include "Shared/editqueue/parseback.h"

#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/strings.h"

bool zParseNodeTextLenient(zcNode* node, const std::wstring& text, zcDocument* doc, int firstChild)
{
    if (!node)
        return false;
    const int count = node->GetNumChildren();
    if (firstChild < 0)
        firstChild = 0;
    if (firstChild > count)
        firstChild = count;
    // The children from firstChild on go in either case, replaced by what parsed or by the error
    // node: whoever watches nodes (node sets, the edit queue) forgets them before they are freed.
    for (int i = firstChild; i < count; ++i)
        Evt_NodeDeleteFromMem.Trigger(nullptr, node->GetChild(i));
    if (node->ParseXML(text, doc, firstChild))
        return true;
    const zsParseError error = zGetLastParseError();
    while (node->GetNumChildren() > firstChild) {
        zcNode* old = node->GetChild(node->GetNumChildren() - 1);
        node->RemoveChildByIndex(static_cast<unsigned>(node->GetNumChildren() - 1));
        if (doc)
            doc->DeleteTreeFromMem(old);
        else
            zDeleteTree(old);
    }
    zcErrorNode* broken = doc ? doc->AllocateErrorNode() : new zcErrorNode;
    broken->SetErrorType(error.nType);
    broken->SetErrorText(text);
    std::wstring message = error.sText.empty() ? zGetErrorText(error.nType) : error.sText;
    broken->SetErrorSuggestion(L"line " + std::to_wstring(error.nLine) + L", column " +
                               std::to_wstring(error.nColumn) + L": " + message);
    node->AddChildLast(broken);
    return false;
}

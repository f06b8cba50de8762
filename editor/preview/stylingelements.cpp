#include "editor/preview/stylingelements.h"

#include <vector>

#include "quendle/model/clone.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/modeldefs.h"
#include "quendle/model/node.h"
#include "quendle/model/query.h"

namespace
{
const zsStylingCommand kCommands[] = {
    {"bold", L"b", L"", L"", L"%b", "B"},
    {"italic", L"i", L"", L"", L"%i", "I"},
    {"underline", L"u", L"", L"", L"%u", "U"},
    {"strikeThrough", L"hi", L"rend", L"strikethrough", L"%k", "S"},
    {"superscript", L"sup", L"", L"", L"%r", "SUP"},
    {"subscript", L"sub", L"", L"", L"%l", "SUB"},
};

bool IsPlainText(const zcNode* node)
{
    return node->IsClass(NODE_TEXTNODE);
}

// Whether every node under `node` can be copied here: elements and plain text only.
bool OnlyElementsAndText(zcNode* node)
{
    for (zcNode* child : node->GetChildren())
        if (!(child->IsElementNode() || IsPlainText(child)) || !OnlyElementsAndText(child))
            return false;
    return true;
}

void FreeNode(zcDocument* doc, zcNode* node)
{
    doc->DeleteTreeFromDoc(node);
    doc->DeleteTreeFromMem(node);
}

// A new copy of a sibling subtree (new node IDs).
zcNode* CopySubtree(zcDocument* doc, zcCloneContext& ctx, zcNode* node)
{
    if (IsPlainText(node))
        return doc->AllocateTextNodeWithValue(static_cast<zcText*>(node)->GetText());
    zcNode* copy = doc->AllocateElement(node->GetElement(), true);
    if (copy)
        copy->CloneTree(node, ctx);
    return copy;
}

// The part of `node` before (or after) the way down to the text node: a copy of `node` with its
// children before (after) path[depth], and path[depth] itself copied likewise; at the bottom the
// text `edge` stands for the text node. Null when the copy would hold nothing.
zcNode* CopyPart(zcDocument* doc, zcCloneContext& ctx, zcNode* node, const std::vector<zcNode*>& path, size_t depth,
                 const std::wstring& edge, bool before)
{
    zcNode* copy = doc->AllocateElement(node->GetElement(), true);
    if (!copy)
        return nullptr;
    copy->Clone(node, ctx);
    const int at = path[depth]->FindOurIndex();
    if (before)
        for (int i = 0; i < at; ++i)
            copy->AddChildLast(CopySubtree(doc, ctx, node->GetChild(i)));
    zcNode* inner = depth + 1 == path.size()
                        ? (edge.empty() ? nullptr : doc->AllocateTextNodeWithValue(edge))
                        : CopyPart(doc, ctx, path[depth], path, depth + 1, edge, before);
    if (inner)
        copy->AddChildLast(inner);
    if (!before)
        for (int i = at + 1; i < node->GetNumChildren(); ++i)
            copy->AddChildLast(CopySubtree(doc, ctx, node->GetChild(i)));
    // A copy left with nothing but an empty text is not kept.
    if (copy->GetNumChildren() == 1 && IsPlainText(copy->GetChild(0)) &&
        static_cast<zcText*>(copy->GetChild(0))->GetText().empty()) {
        zcNode* empty = copy->GetChild(0);
        copy->RemoveChild(empty);
        doc->DeleteTreeFromMem(empty);
    }
    if (copy->GetNumChildren() == 0) {
        doc->DeleteTreeFromMem(copy);
        return nullptr;
    }
    return copy;
}

zcNode* SplitStylingElement(zcDocument* doc, zcText* text, zcNode* styling, const std::wstring& before,
                            const std::wstring& selected, const std::wstring& after)
{
    zcNode* parent = styling->GetParent();
    if (!parent || !OnlyElementsAndText(styling))
        return nullptr;
    // The way down from the styling element to the text node: path[0] is its child on the way.
    std::vector<zcNode*> path;
    for (zcNode* n = text; n != styling; n = n->GetParent())
        path.insert(path.begin(), n);
    zcCloneContext ctx;
    ctx.pTargetDoc = doc;
    ctx.pSourceDoc = doc;
    zcNode* beforeCopy = CopyPart(doc, ctx, styling, path, 0, before, true);
    zcNode* afterCopy = CopyPart(doc, ctx, styling, path, 0, after, false);
    // The middle keeps only the way down; its top takes the styling element's place.
    for (size_t depth = 0; depth + 1 < path.size(); ++depth) {
        std::vector<zcNode*> others;
        for (zcNode* child : path[depth]->GetChildren())
            if (child != path[depth + 1])
                others.push_back(child);
        for (zcNode* other : others)
            FreeNode(doc, other);
    }
    text->SetText(selected);
    zcNode* middle = path[0];
    styling->RemoveChild(middle);
    int at = styling->FindOurIndex();
    if (beforeCopy)
        parent->InsertChild(at++, beforeCopy);
    parent->InsertChild(at++, middle);
    if (afterCopy)
        parent->InsertChild(at, afterCopy);
    FreeNode(doc, styling);
    return middle;
}

zcNode* WrapInStylingElement(zcDocument* doc, zcText* text, const std::wstring& before, const std::wstring& selected,
                             const std::wstring& after, const zsStylingCommand& style)
{
    zcNode* parent = text->GetParent();
    zcElement* type = doc->GetDTD() ? doc->GetDTD()->FindElementByName(style.element) : nullptr;
    zcAttribute* attr = type && *style.attribute ? type->FindAttributeByName(style.attribute) : nullptr;
    if (!type || (*style.attribute && !attr))
        return nullptr;
    zcNode* element = doc->AllocateElement(type, true);
    if (!element)
        return nullptr;
    if (attr)
        element->SetAttributeS(attr, style.value);
    element->AddChildLast(doc->AllocateTextNodeWithValue(selected));
    int at = text->FindOurIndex() + 1;
    parent->InsertChild(at++, element);
    if (!after.empty())
        parent->InsertChild(at, doc->AllocateTextNodeWithValue(after));
    if (before.empty())
        FreeNode(doc, text);
    else
        text->SetText(before);
    return element;
}
} // namespace

const zsStylingCommand* zFindStylingCommand(const std::string& command)
{
    for (const zsStylingCommand& c : kCommands)
        if (command == c.command)
            return &c;
    return nullptr;
}

bool zHasStylingElement(zcDocument* doc, const zsStylingCommand& style)
{
    zcElement* type = doc && doc->GetDTD() ? doc->GetDTD()->FindElementByName(style.element) : nullptr;
    return type && (!*style.attribute || type->FindAttributeByName(style.attribute));
}

zcNode* zFindStylingElement(zcNode* text, const zsStylingCommand& style)
{
    const std::wstring query = std::wstring(L"@") + style.attribute;
    for (zcNode* a = text ? text->GetParent() : nullptr; a; a = a->GetParent()) {
        if (!a->IsElementNode() || a->GetElementName() != style.element)
            return nullptr;
        // An element that needs no attribute to tell it apart is the styling element itself.
        if (!*style.attribute || zQuery(a, query) == style.value)
            return a;
    }
    return nullptr;
}

zcNode* zApplyStylingElement(zcDocument* doc, zcText* text, const std::wstring& before, const std::wstring& selected,
                             const std::wstring& after, const zsStylingCommand& style)
{
    if (!doc || !text || !text->GetParent() || selected.empty() || !zHasStylingElement(doc, style))
        return nullptr;
    if (zcNode* styling = zFindStylingElement(text, style))
        return SplitStylingElement(doc, text, styling, before, selected, after);
    return WrapInStylingElement(doc, text, before, selected, after, style);
}

#include "editor/server/entryjson.h"

#include "editor/server/rpctree.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/text/utf.h"

namespace {

constexpr int kMaxDepth = 200;

zcRPCTree NodeTree(zcNode* node, int depth)
{
    zcRPCTree tree;
    if (node->IsKindOfClass(NODE_TEXTNODE) || node->IsKindOfClass(NODE_CDATA)) {
        tree.Put(L"text", static_cast<zcText*>(node)->GetText());
        return tree;
    }
    zcElement* elem = node->GetElement();
    tree.Put(L"id", std::to_wstring(node->GetID()));
    tree.Put(L"element", elem ? elem->GetName() : L"");
    zcRPCTree attributes;
    for (unsigned i = 0; elem && i < elem->GetNumAttributes(); ++i) {
        const zcAttribute* attr = elem->GetAttribute(i);
        const std::wstring value = node->GetAttributeDisplayAsString(attr);
        if (attr && !value.empty())
            attributes.PutMember(attr->GetName(), [&] {
                zcRPCTree leaf;
                leaf.SetValue(value);
                return leaf;
            }());
    }
    if (!attributes.Empty())
        tree.PutMember(L"attributes", std::move(attributes));
    zcRPCTree children;
    for (zcNode* child : node->GetChildren())
        if (depth < kMaxDepth)
            children.Add(L"", L"") = NodeTree(child, depth + 1);
    if (!children.Empty())
        tree.PutMember(L"children", std::move(children));
    return tree;
}

}  // namespace

std::wstring zGenerateEntryJSON(zcNode* node)
{
    return node ? zFromUTF8(NodeTree(node, 0).ToJSON()) : L"{}";
}

#include "editor/server/rpctree.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <unordered_set>

#include "quendle/text/utf.h"

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void WriteTree(Writer& w, const zcRPCTree& tree)
{
    if (tree.Empty()) {
        const std::string text = zToUTF8(tree.Value());
        w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        return;
    }
    // Members that all have empty names are a list.
    bool list = true;
    for (const auto& [name, child] : tree.Children())
        list = list && name.empty();
    if (list) {
        w.StartArray();
        for (const auto& [name, child] : tree.Children())
            WriteTree(w, child);
        w.EndArray();
        return;
    }
    w.StartObject();
    for (const auto& [name, child] : tree.Children()) {
        const std::string key = zToUTF8(name);
        w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        WriteTree(w, child);
    }
    w.EndObject();
}

// Requests nest a few levels; anything deeper is refused rather than followed down the stack.
constexpr int kMaxDepth = 64;

bool ReadValue(const rapidjson::Value& v, zcRPCTree& out, int depth, bool keepRepeated)
{
    if (depth > kMaxDepth)
        return false;
    if (v.IsObject()) {
        // A repeated name keeps its last value; names are looked up in a set, not by scanning.
        std::unordered_set<std::wstring> seen;
        for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
            zcRPCTree child;
            if (!ReadValue(it->value, child, depth + 1, keepRepeated))
                return false;
            std::wstring name = zFromUTF8(std::string(it->name.GetString(), it->name.GetStringLength()));
            if (keepRepeated || seen.insert(name).second)
                out.Add(std::move(name), L"") = std::move(child);
            else
                out.PutMember(name, std::move(child));
        }
    } else if (v.IsArray()) {
        for (const auto& item : v.GetArray()) {
            zcRPCTree child;
            if (!ReadValue(item, child, depth + 1, keepRepeated))
                return false;
            out.Add(L"", L"") = std::move(child);
        }
    } else if (v.IsString()) {
        out.SetValue(zFromUTF8(std::string(v.GetString(), v.GetStringLength())));
    } else if (v.IsBool()) {
        out.SetValue(v.GetBool() ? L"true" : L"false");
    } else if (v.IsNull()) {
        out.SetValue(L"");
    } else {
        rapidjson::StringBuffer buf;
        Writer w(buf);
        v.Accept(w);
        out.SetValue(zFromUTF8(buf.GetString()));
    }
    return true;
}

}  // namespace

zcRPCTree* zcRPCTree::FindChild(const std::wstring& name)
{
    for (auto& [n, child] : m_aChildren)
        if (n == name)
            return &child;
    return nullptr;
}

const zcRPCTree* zcRPCTree::Find(const std::wstring& path) const
{
    const zcRPCTree* node = this;
    size_t start = 0;
    while (node) {
        const size_t dot = path.find(L'.', start);
        const std::wstring name = path.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start);
        const zcRPCTree* next = nullptr;
        for (const auto& [n, child] : node->m_aChildren)
            if (n == name) {
                next = &child;
                break;
            }
        node = next;
        if (dot == std::wstring::npos)
            break;
        start = dot + 1;
    }
    return node;
}

zcRPCTree& zcRPCTree::PutTree(const std::wstring& path, zcRPCTree tree)
{
    zcRPCTree* node = this;
    size_t start = 0;
    for (;;) {
        const size_t dot = path.find(L'.', start);
        const std::wstring name = path.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start);
        zcRPCTree* child = node->FindChild(name);
        if (!child) {
            node->m_aChildren.emplace_back(name, zcRPCTree());
            child = &node->m_aChildren.back().second;
        }
        node = child;
        if (dot == std::wstring::npos)
            break;
        start = dot + 1;
    }
    *node = std::move(tree);
    return *node;
}

zcRPCTree& zcRPCTree::Put(const std::wstring& path, std::wstring value)
{
    zcRPCTree leaf;
    leaf.m_sValue = std::move(value);
    return PutTree(path, std::move(leaf));
}

zcRPCTree& zcRPCTree::Add(std::wstring name, std::wstring value)
{
    zcRPCTree leaf;
    leaf.m_sValue = std::move(value);
    m_aChildren.emplace_back(std::move(name), std::move(leaf));
    return m_aChildren.back().second;
}

std::wstring zcRPCTree::Get(const std::wstring& path, const std::wstring& fallback) const
{
    const zcRPCTree* node = Find(path);
    return node ? node->m_sValue : fallback;
}

void zcRPCTree::Clear()
{
    m_sValue.clear();
    m_aChildren.clear();
}

std::string zcRPCTree::ToJSON() const
{
    if (Empty())
        return "{}";
    rapidjson::StringBuffer buf;
    Writer w(buf);
    WriteTree(w, *this);
    return std::string(buf.GetString(), buf.GetSize());
}

bool zcRPCTree::FromJSON(const std::string& utf8, bool keepRepeated)
{
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(utf8.data(), utf8.size());
    if (doc.HasParseError() || !doc.IsObject())
        return false;
    zcRPCTree tree;
    if (!ReadValue(doc, tree, 0, keepRepeated))
        return false;
    *this = std::move(tree);
    return true;
}

void zcRPCTree::Merge(const zcRPCTree& other)
{
    for (const auto& [name, child] : other.m_aChildren)
        PutMember(name, child);
}

zcRPCTree& zcRPCTree::PutMember(const std::wstring& name, zcRPCTree tree)
{
    zcRPCTree* child = FindChild(name);
    if (!child) {
        m_aChildren.emplace_back(name, zcRPCTree());
        child = &m_aChildren.back().second;
    }
    *child = std::move(tree);
    return *child;
}

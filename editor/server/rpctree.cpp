#include "editor/server/rpctree.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <bit>
#include <string_view>
#include <unordered_map>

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
constexpr size_t kMaxDepth = 64;

}  // namespace

/// Builds a tree from the reader's events, counting members as they come, so that a text beyond
/// its caps is refused at the first member too many, before the rest is read or stored.
class zcRPCTreeReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, zcRPCTreeReader>
{
public:
    zcRPCTreeReader(zcRPCTree& root, const zsRPCTreeCaps& caps, bool keepRepeated)
        : m_Root(root), m_Caps(caps), m_bKeepRepeated(keepRepeated)
    {
    }

    zeRPCRead m_eRefused = zeRPCRead::NotAnObject;
    size_t m_nTotal = 0;

    bool Null() { return Leaf(std::wstring()); }
    bool Bool(bool b) { return Leaf(b ? L"true" : L"false"); }
    bool Int(int i) { return Leaf(std::to_wstring(i)); }
    bool Uint(unsigned u) { return Leaf(std::to_wstring(u)); }
    bool Int64(int64_t i) { return Leaf(std::to_wstring(i)); }
    bool Uint64(uint64_t u) { return Leaf(std::to_wstring(u)); }
    bool Double(double d)
    {
        rapidjson::StringBuffer buf;
        Writer w(buf);
        w.Double(d);
        return Leaf(zFromUTF8(std::string(buf.GetString(), buf.GetSize())));
    }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        return Leaf(zFromUTF8(std::string(text, length)));
    }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        m_sKey = zFromUTF8(std::string(text, length));
        return true;
    }
    bool StartObject() { return Open(true); }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return Open(false); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

private:
    struct Level
    {
        zcRPCTree* node;
        bool bObject;
        size_t nMembers = 0;
        std::unordered_map<std::wstring, size_t> names;  // objects: name -> index of its member
    };

    /// The member the next value goes into: appended, or (a repeated name) the earlier one,
    /// emptied. Null at the top (the text itself) or beyond a cap.
    zcRPCTree* NextMember()
    {
        if (m_aStack.empty())
            return nullptr;
        Level& level = m_aStack.back();
        if (++level.nMembers > m_Caps.nMaxPerObject) {
            m_eRefused = zeRPCRead::TooManyInObject;
            return nullptr;
        }
        if (++m_nTotal > m_Caps.nMaxTotal) {
            m_eRefused = zeRPCRead::TooManyInAll;
            return nullptr;
        }
        auto& children = level.node->m_aChildren;
        std::wstring name = level.bObject ? std::move(m_sKey) : std::wstring();
        if (level.bObject && !m_bKeepRepeated) {
            auto [it, added] = level.names.try_emplace(name, children.size());
            if (!added) {
                zcRPCTree& earlier = children[it->second].second;
                earlier = zcRPCTree();
                return &earlier;
            }
        }
        children.emplace_back(std::move(name), zcRPCTree());
        return &children.back().second;
    }

    bool Leaf(std::wstring value)
    {
        zcRPCTree* member = NextMember();
        if (!member)
            return false;
        member->m_sValue = std::move(value);
        return true;
    }

    bool Open(bool object)
    {
        zcRPCTree* node = nullptr;
        if (m_aStack.empty()) {
            if (!object || m_bStarted)
                return false;  // the text must be one object
            m_bStarted = true;
            node = &m_Root;
        } else {
            if (m_aStack.size() > kMaxDepth)
                return false;
            node = NextMember();
            if (!node)
                return false;
        }
        // The members of a node being filled never move: only the deepest open node grows.
        m_aStack.push_back(Level{node, object, 0, {}});
        return true;
    }

    bool Close()
    {
        m_aStack.pop_back();
        return true;
    }

    zcRPCTree& m_Root;
    zsRPCTreeCaps m_Caps;
    bool m_bKeepRepeated;
    bool m_bStarted = false;
    std::wstring m_sKey;
    std::vector<Level> m_aStack;
};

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
    return ReadJSON(utf8, zsRPCTreeCaps(), keepRepeated) == zeRPCRead::Read;
}

zeRPCRead zcRPCTree::ReadJSON(const std::string& utf8, const zsRPCTreeCaps& caps, bool keepRepeated, size_t* counted)
{
    zcRPCTree tree;
    zcRPCTreeReader handler(tree, caps, keepRepeated);
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(utf8.data(), utf8.size());
    if (reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler).IsError())
        return handler.m_eRefused;
    if (counted)
        *counted = handler.m_nTotal;
    *this = std::move(tree);
    return zeRPCRead::Read;
}

void zcRPCTree::Merge(zcRPCTree other)
{
    // The names here are found through an index rather than by scanning the members for each of
    // `other`'s: open addressing in one array (no allocation per name), at most half full, each
    // slot keeping the name's hash so that most probes compare no text. Only the members that
    // were here are indexed: those of `other` are appended as they come.
    struct Slot
    {
        uint32_t hash = 0;
        uint32_t index = UINT32_MAX;  // UINT32_MAX: empty
    };
    const size_t here = m_aChildren.size();
    if (here >= UINT32_MAX / 4) {  // beyond the index's reach (never met: requests are capped far below)
        for (auto& [name, child] : other.m_aChildren)
            PutMember(name, std::move(child));
        return;
    }
    std::vector<Slot> slots(std::bit_ceil(2 * here + 2));
    const size_t mask = slots.size() - 1;
    const auto hasher = [](std::wstring_view name) { return static_cast<uint32_t>(std::hash<std::wstring_view>()(name)); };
    // The slot holding `name`, or the empty one where it goes.
    const auto find = [&](std::wstring_view name, uint32_t hash) -> Slot& {
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = slots[at];
            if (slot.index == UINT32_MAX || (slot.hash == hash && m_aChildren[slot.index].first == name))
                return slot;
        }
    };
    for (size_t i = 0; i < here; ++i) {
        const uint32_t hash = hasher(m_aChildren[i].first);
        Slot& slot = find(m_aChildren[i].first, hash);
        if (slot.index == UINT32_MAX)
            slot = {hash, static_cast<uint32_t>(i)};  // a repeated name: the first member, as PutMember finds it
    }
    m_aChildren.reserve(here + other.m_aChildren.size());
    for (auto& [name, child] : other.m_aChildren) {
        const Slot& slot = find(name, hasher(name));
        if (slot.index != UINT32_MAX)
            m_aChildren[slot.index].second = std::move(child);
        else
            m_aChildren.emplace_back(std::move(name), std::move(child));
    }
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

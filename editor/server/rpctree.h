#pragma once
// The parameter and result trees of the server's methods: every value is text, members keep the
// order in which they were put, and "a.b" paths reach nested members. Read from and written as
// compact UTF-8 JSON (numbers and booleans read become their text; arrays become members with
// empty names, and members that all have empty names are written as an array).
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// Bounds on one JSON read: the members of one object (or items of one array), and the members
/// and items of the whole text.
struct zsRPCTreeCaps
{
    size_t nMaxPerObject = SIZE_MAX;
    size_t nMaxTotal = SIZE_MAX;
};

/// What a JSON read found.
enum class zeRPCRead
{
    Read,
    NotAnObject,      ///< not JSON, not an object at the top, or nested too deep
    TooManyInObject,  ///< an object or array beyond zsRPCTreeCaps::nMaxPerObject
    TooManyInAll,     ///< the text beyond zsRPCTreeCaps::nMaxTotal
};

class zcRPCTree
{
public:
    const std::wstring& Value() const { return m_sValue; }
    void SetValue(std::wstring value) { m_sValue = std::move(value); }
    bool Empty() const { return m_aChildren.empty(); }
    const std::vector<std::pair<std::wstring, zcRPCTree>>& Children() const { return m_aChildren; }

    /// The member at `path` ("." separates levels), or null.
    const zcRPCTree* Find(const std::wstring& path) const;
    /// Sets the text at `path`, creating members on the way; an existing member is replaced.
    zcRPCTree& Put(const std::wstring& path, std::wstring value);
    /// Puts a whole tree at `path` (replacing).
    zcRPCTree& PutTree(const std::wstring& path, zcRPCTree tree);
    /// Sets the member named exactly `name` (dots included, no path), replacing one of that name.
    zcRPCTree& PutMember(const std::wstring& name, zcRPCTree tree);
    /// Appends a member without looking for one of the same name (for long lists).
    zcRPCTree& Add(std::wstring name, std::wstring value);
    /// The text at `path`, or `fallback` when absent.
    std::wstring Get(const std::wstring& path, const std::wstring& fallback = {}) const;
    void Clear();

    /// Compact JSON; a tree without members is written as its text (a JSON string), except at
    /// the top, where it is "{}".
    std::string ToJSON() const;
    /// Reads a JSON object into this tree (replacing); false (tree unchanged) when the text does
    /// not parse or is not an object. A repeated name keeps its last value, or with
    /// `keepRepeated` every one, side by side.
    bool FromJSON(const std::string& utf8, bool keepRepeated = false);
    /// FromJSON within `caps`: the read stops at the first member beyond them (the tree is then
    /// unchanged). `counted` gets the members and items read.
    zeRPCRead ReadJSON(const std::string& utf8, const zsRPCTreeCaps& caps, bool keepRepeated = false,
                       size_t* counted = nullptr);
    /// Puts every member of `other` here, in time linear in both sizes: one whose name a member
    /// here has replaces that member; the others are appended in their order (names `other`
    /// repeats, as a read with `keepRepeated` keeps them, stay side by side).
    void Merge(zcRPCTree other);

private:
    friend class zcRPCTreeReader;
    zcRPCTree* FindChild(const std::wstring& name);
    std::wstring m_sValue;
    std::vector<std::pair<std::wstring, zcRPCTree>> m_aChildren;
};

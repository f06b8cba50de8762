#pragma once
// The element ids of one preview page. Each page build starts a fresh counter; ids are "el"
// followed by a 64-bit decimal number that never wraps, so no two elements of a page, however
// many rows and columns it has, share an id and a widget always updates its own element.
#include <cstdint>
#include <string>

class zcPreviewElementIDs
{
public:
    /// The next id of the page: "el1", "el2", ...
    std::string Make() { return "el" + std::to_string(++m_nLast); }
    /// A new page: ids start again at "el1".
    void NewPage() { m_nLast = 0; }
    uint64_t GetNumMade() const { return m_nLast; }

private:
    uint64_t m_nLast = 0;
};

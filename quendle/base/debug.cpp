/*
 * Keeps two per-thread trails of what the program is doing and joins them into one diagnostic
 * line. Scope objects push a bare pointer into a fixed array, while contexts own their text in a
 * vector and can be left by object or by text. zDebugContextString reads only the calling thread's
 * trails.
 */
#include "quendle/base/debug.h"

#include <cstdint>
#include <vector>

#include "quendle/text/utf.h"

// While non-zero, new contexts are dropped; stored ones can still be removed.
unsigned g_uPauseDebugContexts = 0;

namespace {

constexpr unsigned kMaxScopes = 128;

// Function scopes: trivially initialised so that opening one costs two stores.
thread_local const char* t_scopes[kMaxScopes];
thread_local unsigned t_scopeDepth = 0;

std::vector<std::wstring>& Contexts()
{
    thread_local std::vector<std::wstring> t_contexts;
    return t_contexts;
}

size_t PushContext(std::wstring text)
{
    // SIZE_MAX is no valid index, so the destructor's bounds test then removes nothing.
    if (g_uPauseDebugContexts != 0)
        return SIZE_MAX;
    auto& contexts = Contexts();
    contexts.push_back(std::move(text));
    return contexts.size() - 1;
}

} // namespace

// Only the pointer is kept, so the name must outlive the object. Depth is counted past the array's
// end to keep entry and exit paired: at depth 130, 128 names are stored.
zcDebugInfo::zcDebugInfo(const char* name)
{
    if (t_scopeDepth < kMaxScopes)
        t_scopes[t_scopeDepth] = name;
    ++t_scopeDepth;
}

zcDebugInfo::~zcDebugInfo()
{
    if (t_scopeDepth > 0)
        --t_scopeDepth;
}

zcDebugContext::zcDebugContext(const wchar_t* description)
    : m_nIndex(PushContext(description ? std::wstring(description) : std::wstring()))
{
}

zcDebugContext::zcDebugContext(const std::wstring& description) : m_nIndex(PushContext(description))
{
}

zcDebugContext::~zcDebugContext()
{
    auto& contexts = Contexts();
    // Contexts entered inside this one and never left stay; only this one goes.
    if (m_nIndex < contexts.size())
        contexts.erase(contexts.begin() + static_cast<std::ptrdiff_t>(m_nIndex));
}

void zDebugContextEnter(const std::wstring& text)
{
    PushContext(text);
}

void zDebugContextLeave(const std::wstring& text)
{
    auto& contexts = Contexts();
    // Searches from the newest: leaving "A" in A, B, A gives A, B. Unknown text changes nothing.
    for (size_t i = contexts.size(); i-- > 0;) {
        if (contexts[i] == text) {
            contexts.erase(contexts.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

size_t zDebugContextDepth()
{
    return Contexts().size();
}

std::wstring zDebugContextString()
{
    std::wstring out = L"Contexts: ";
    const auto& contexts = Contexts();
    if (contexts.empty())
        out += L"-";
    for (size_t i = 0; i < contexts.size(); ++i) {
        if (i > 0)
            out += L" > ";
        out += contexts[i];
    }
    out += L"; Scopes: ";
    // Clamped because t_scopeDepth may exceed the number of stored names.
    const unsigned depth = t_scopeDepth < kMaxScopes ? t_scopeDepth : kMaxScopes;
    if (depth == 0)
        out += L"-";
    for (unsigned i = 0; i < depth; ++i) {
        if (i > 0)
            out += L" > ";
        out += zFromUTF8(t_scopes[i] ? t_scopes[i] : "?");
    }
    if (t_scopeDepth > kMaxScopes)
        out += L" > ...";
    return out;
}

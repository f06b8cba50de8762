#pragma once
// Per-thread tracing: the function scopes (zcDebugInfo) and described operations (zcDebugContext)
// open on the calling thread, so that reports can say what was going on when something failed.
// Opening a scope costs no allocation; descriptions are copied.
#include <string>

/// While non-zero, zcDebugContext records nothing (set around tight loops).
extern unsigned g_uPauseDebugContexts;

/// A function scope, named after the function (the name must outlive the scope: a literal).
class zcDebugInfo
{
public:
    explicit zcDebugInfo(const char* name);
    ~zcDebugInfo();
    zcDebugInfo(const zcDebugInfo&) = delete;
    zcDebugInfo& operator=(const zcDebugInfo&) = delete;
};

/// A described operation of the calling thread, open for the object's lifetime.
class zcDebugContext
{
public:
    explicit zcDebugContext(const wchar_t* description);
    explicit zcDebugContext(const std::wstring& description);
    ~zcDebugContext();
    zcDebugContext(const zcDebugContext&) = delete;
    zcDebugContext& operator=(const zcDebugContext&) = delete;

private:
    size_t m_nIndex;  // position in the thread's list, or SIZE_MAX when not recorded
};

/// Opens a described operation without a scope object.
void zDebugContextEnter(const std::wstring& text);
/// Closes the most recent open operation with this text; a text that is not open changes nothing.
void zDebugContextLeave(const std::wstring& text);

/// The calling thread's open operations and function scopes, outermost first:
/// "Contexts: a > b; Scopes: f > g" (either part "-" when empty).
std::wstring zDebugContextString();
/// Number of described operations open on the calling thread.
size_t zDebugContextDepth();

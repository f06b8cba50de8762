/*
 * Keeps the shared state of the running program: single values sit in atomics, while the name and
 * the protected entries sit in two Impl structs, each behind its own mutex. The editor's context
 * extends the base with section records and drops them whenever the document is set or deleted,
 * since they point at nodes it does not own. Its protection test asks the base first and then
 * looks at the sections. zApp() and zZedraApp() return the same object, built on first use.
 */
#include "quendle/runtime/appcontext.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "quendle/base/assert.h"
#include "quendle/base/log.h"

struct zcApplication::Impl
{
    mutable std::mutex mutex;
    std::wstring sName;
};

zcApplication::zcApplication() : m_pImpl(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is a complete type; unique_ptr could not delete it from the header,
// which only declares it.
zcApplication::~zcApplication() = default;

std::wstring zcApplication::GetAppName() const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    // The returned copy is made before the lock is released, so a concurrent SetAppName cannot
    // change it halfway.
    return m_pImpl->sName;
}

void zcApplication::SetAppName(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    m_pImpl->sName = name;
}

struct zcAppContext::Impl
{
    mutable std::mutex mutex;
    // Not owned. The same entry may appear several times, once per push, and stays protected until
    // each push is popped.
    std::vector<zcEntry*> apProtected;
};

// Start-up counts as activity, so idle work waits its full delay from then rather than never
// running in a session without input (no-user-interaction runs).
zcAppContext::zcAppContext() : m_LastActivity(zcDateTime::Now()), m_pImpl(std::make_unique<Impl>()) {}
zcAppContext::~zcAppContext() = default;

void zcAppContext::AppSetDoc(zcDocument* doc) { m_pDoc.store(doc); }
void zcAppContext::AppSetIO(zcIO* io) { m_pIO.store(io); }

void zcAppContext::AppDeleteDoc()
{
    m_pDoc.store(nullptr);
    m_pIO.store(nullptr);
}

bool zcAppContext::IsProtected(zcEntry* entry)
{
    if (!entry)
        return false;
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return std::find(m_pImpl->apProtected.begin(), m_pImpl->apProtected.end(), entry) != m_pImpl->apProtected.end();
}

zcIO* zcAppContext::GetDocIO(const zcDocument* doc) const
{
    // The driver is read before the document is compared, and AppDeleteDoc clears the document
    // first. A reader that meets the teardown halfway therefore fails the comparison and gets
    // null.
    zcIO* io = m_pIO.load();
    return (doc && doc == m_pDoc.load()) ? io : nullptr;
}

void zcAppContext::SetNoUserInteraction(bool noUserInteraction)
{
    m_bNoUserInteraction.store(noUserInteraction);
    // Only the process's context speaks for the program; a separate one (made by a script) does not.
    if (this == zApp())
        zSetVisibleWarningsQuiet(noUserInteraction);
}

void zcAppContext::SetLastActivity() { m_LastActivity = zcDateTime::Now(); }

void zcAppContext::PreventBackgroundProcess() { m_nBackgroundPrevented.fetch_add(1); }

void zcAppContext::AllowBackgroundProcess()
{
    int n = m_nBackgroundPrevented.load();
    // A failed exchange reloads n, so the loop retries with the fresh count and never takes it
    // below zero. On success n keeps the old value: going from 1 to 0 leaves n at 1, and the check
    // below stays silent.
    while (n > 0 && !m_nBackgroundPrevented.compare_exchange_weak(n, n - 1))
    {
    }
    if (n <= 0)
        ZSOFTASSERT(false, "AllowBackgroundProcess without PreventBackgroundProcess");
}

void zcAppContext::PushProtected(zcEntry* entry)
{
    if (!entry)
        return;
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    m_pImpl->apProtected.push_back(entry);
}

bool zcAppContext::PopProtected(zcEntry* entry)
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    auto& v = m_pImpl->apProtected;
    auto it = std::find(v.rbegin(), v.rend(), entry);
    if (it == v.rend())
        return false;
    // A reverse iterator's base() is one past its element, hence the std::next. With [A, B, A],
    // popping A removes index 2 and leaves [A, B].
    v.erase(std::next(it).base());
    return true;
}

unsigned zcAppContext::GetProtectedCount() const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return static_cast<unsigned>(m_pImpl->apProtected.size());
}

void zcAppContext::SetReportingAssertion(bool reporting) { zcErrorHandlers::SetReportingAssertion(reporting); }
bool zcAppContext::IsReportingAssertion() const { return zcErrorHandlers::IsReportingAssertion(); }
void zcAppContext::SetHandlingFatalException() { m_bHandlingFatalException.store(true); }

// ---- zcZedraAppContext

zcZedraAppContext::zcZedraAppContext() = default;
zcZedraAppContext::~zcZedraAppContext() = default;

void zcZedraAppContext::AppSetDoc(zcDocument* doc)
{
    zcAppContext::AppSetDoc(doc);
    // The records go even when the same document is set again, so sections must be filled after
    // this call.
    aSections.clear();
    nSelectedSection = -1;
}

void zcZedraAppContext::AppDeleteDoc()
{
    zcAppContext::AppDeleteDoc();
    aSections.clear();
    nSelectedSection = -1;
}

bool zcZedraAppContext::IsProtected(zcEntry* entry)
{
    if (!entry)
        return false;
    if (zcAppContext::IsProtected(entry))
        return true;
    // An entry is a node; the selected entries are held as nodes, so compare addresses.
    const void* p = entry;
    for (const auto& s : aSections)
        if (s.pSelectedEntry && static_cast<const void*>(s.pSelectedEntry) == p)
            return true;
    return false;
}

unsigned zcZedraAppContext::GetNumProtected()
{
    // This is a sum, not a count of distinct entries: one pushed twice and selected in one section
    // adds 3.
    unsigned n = GetProtectedCount();
    for (const auto& s : aSections)
        if (s.pSelectedEntry)
            ++n;
    return n;
}

void zcZedraAppContext::SetSelectedSection(int index) { nSelectedSection = index; }

zcSection* zcZedraAppContext::FindSection(const zcNode* section)
{
    for (zcSection& s : aSections)
        if (section && s.pLanguage == section)
            return &s;
    return nullptr;
}

void zcZedraAppContext::SwapSections(int a, int b)
{
    const int n = static_cast<int>(aSections.size());
    // Both indexes are known to be non-negative after this, so a selection of -1 matches neither
    // below and stays -1.
    if (a < 0 || b < 0 || a >= n || b >= n || a == b)
        return;
    std::swap(aSections[static_cast<size_t>(a)], aSections[static_cast<size_t>(b)]);
    // With a = 0, b = 2 and section 0 selected, the selection becomes 2. The else keeps the second
    // test from undoing that.
    if (nSelectedSection == a)
        nSelectedSection = b;
    else if (nSelectedSection == b)
        nSelectedSection = a;
}

zcAppContext* zApp() { return zZedraApp(); }

zcZedraAppContext* zZedraApp()
{
    // Never destroyed: worker and server threads may still ask during exit.
    static zcZedraAppContext* context = new zcZedraAppContext;
    // The first call builds the object under the language's guard for local statics, so racing
    // threads get one instance. The constructors must not call zApp(), which would re-enter that
    // initialisation.
    return context;
}

/*
 * Ties a plug-in's GUID and configuration block to the sort object made from them, and manages
 * that object's lifetime. Init looks the plug-in up and passes the result to SetSort, which
 * retires the previous object and binds the new one to the document. InitUsingCfgData comes after
 * Init, since it configures the current object. Each method also registers itself in a
 * process-wide set, which IsHeldByAMethod searches.
 */
#include "quendle/sort/sortmethod.h"

#include "quendle/base/objectlife.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "quendle/sort/sortplugin.h"
#include "quendle/sort/sortregistry.h"
#include "quendle/text/stream.h"

namespace {

// Every live method, for IsHeldByAMethod. Never destroyed: methods of documents that live until
// the end of the process end after every static.
std::mutex& MethodsMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::set<const zcSortMethod*>& LiveMethods()
{
    static auto* methods = new std::set<const zcSortMethod*>;
    return *methods;
}

}  // namespace

zcSortMethod::zcSortMethod()
{
    std::lock_guard<std::mutex> lock(MethodsMutex());
    LiveMethods().insert(this);
}

zcSortMethod::~zcSortMethod()
{
    zNotifyObjectDestroyed(this);
    {
        // The method leaves the set before its sort objects are deleted, so a search cannot find
        // one half destroyed. The lock ends first too, as a sort destructor calling
        // IsHeldByAMethod would otherwise deadlock.
        std::lock_guard<std::mutex> lock(MethodsMutex());
        LiveMethods().erase(this);
    }
    delete m_pSort;
    for (zcSort* s : m_apRetired)
        delete s;
}

bool zcSortMethod::Init(const zGUID& pluginID, const zcSortRegistry* registry)
{
    m_ID = pluginID;
    if (!registry)
        registry = g_pSortRegistry;
    // Set before SetSort, because Bind reaches the document binding through this registry.
    m_pRegistry = registry;
    zcSort* sort = nullptr;
    if (registry) {
        try {
            sort = registry->AllocateSort(pluginID);
        } catch (...) {
            sort = nullptr;
        }
    }
    SetSort(sort);
    return sort != nullptr;
}

bool zcSortMethod::InitUsingCfgData(const void* data, unsigned size)
{
    SetCfgData(data, size);
    if (!m_pSort)
        return false;
    // The plug-in gets the stored copy, not the caller's buffer; that copy is replaced by the next
    // SetCfgData.
    int r = m_pSort->InitializeSort(GetCfgData(), GetCfgSize());
    return r == 0 || r == 1;
}

void zcSortMethod::SetCfgData(const void* data, unsigned size)
{
    if (!data || size == 0) {
        m_aCfg.clear();
        return;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    m_aCfg.assign(p, p + size);
}

void zcSortMethod::UpdateCfgData()
{
    if (!m_pSort)
        return;
    zcMemoryOutStream out;
    m_pSort->SaveCfgBlock(&out);
    if (out.Fail())
        return;  // keep the last good block
    SetCfgData(out.GetData(), unsigned(out.GetSize()));
}

void zcSortMethod::SetSort(zcSort* sort)
{
    // Without this return the current object would also enter the retired list and be deleted
    // twice.
    if (sort == m_pSort)
        return;
    // An object coming back from retirement must leave the list for the same reason. With A
    // current, SetSort(B) retires A; SetSort(A) then removes A and retires B.
    std::erase(m_apRetired, sort);
    if (m_pSort)
        m_apRetired.push_back(m_pSort);
    m_pSort = sort;
    Bind(m_pSort, m_pDoc);
}

zcSort* zcSortMethod::ReleaseSort()
{
    // Only the current object is handed over; those replaced earlier stay with the method.
    zcSort* s = m_pSort;
    m_pSort = nullptr;
    Bind(s, nullptr);
    return s;
}

void zcSortMethod::SetDocument(zcDocument* doc)
{
    m_pDoc = doc;
    Bind(m_pSort, doc);
}

void zcSortMethod::Bind(zcSort* sort, zcDocument* doc) const
{
    if (sort && m_pRegistry)
        m_pRegistry->BindDocument(m_ID, sort, doc);
}

bool zcSortMethod::IsHeldByAMethod(const zcStrCmp* sort)
{
    if (!sort)
        return false;
    std::lock_guard<std::mutex> lock(MethodsMutex());
    for (const zcSortMethod* m : LiveMethods()) {
        // The argument is compared by address and never dereferenced.
        if (static_cast<const zcStrCmp*>(m->m_pSort) == sort)
            return true;
        for (const zcSort* s : m->m_apRetired)
            if (static_cast<const zcStrCmp*>(s) == sort)
                return true;
    }
    return false;
}

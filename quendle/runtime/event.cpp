/*
 * Implements named events that call their subscribers synchronously, plus a replaying variant,
 * scope guards, groups and two process-wide hooks. Adding a handler appends a shared record to the
 * event's list, and Trigger passes through the suppression and freeze tests before Deliver calls a
 * snapshot of that list. Thaw uses the same Deliver for the one trigger kept during a freeze. Each
 * event guards its state with its own mutex, while the Lua caller and the GUI poster share one
 * global mutex. Handlers and hooks run with none of these locks held, so they may call back into
 * the same event. Suppress and Freeze are counted, so each needs its matching Allow, or Thaw or
 * Discard.
 */
#include "quendle/runtime/event.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <set>

#include "quendle/base/assert.h"
#include "quendle/base/log.h"
#include "quendle/text/utf.h"

namespace {

// One subscription. Lists and delivery snapshots share it through HandlerPtr, so the record
// outlives its removal from the list while a delivery still refers to it.
struct Handler
{
    // Selects which callable member is in use: pCallback for NATIVE, fnBound for BOUND,
    // sLuaFunction for LUA.
    enum zeKind { NATIVE, BOUND, LUA } nKind = NATIVE;
    // The key that removal matches on; only native callbacks also receive it as an argument.
    void* pOwner = nullptr;
    moPROC_EVENTHANDLER pCallback = nullptr;
    zEventFunction fnBound;
    std::wstring sLuaFunction;
    // Cleared when the handler is removed. A delivery working from an older snapshot tests it just
    // before the call; it is atomic because that test runs without the event's mutex.
    std::atomic<bool> bAlive{true};
};
using HandlerPtr = std::shared_ptr<Handler>;

// Copies member by member because the atomic flag makes Handler non-copyable. The copy starts
// alive with its own flag, so removing the handler from one event leaves the other event's copy
// active.
HandlerPtr CopyHandler(const Handler& h)
{
    auto c = std::make_shared<Handler>();
    c->nKind = h.nKind;
    c->pOwner = h.pOwner;
    c->pCallback = h.pCallback;
    c->fnBound = h.fnBound;
    c->sLuaFunction = h.sLuaFunction;
    return c;
}

// Names of the live events; never destroyed so that events with static lifetime can leave it
// during exit in any order.
struct NameRegistry
{
    std::mutex mutex;
    // A multiset, because a duplicate name is reported but still registered, and each event
    // removes one occurrence when it is destroyed.
    std::multiset<std::wstring> names;
};
NameRegistry& Names()
{
    static NameRegistry* r = new NameRegistry;
    return *r;
}

// Guards the contents of both LuaCaller() and GUIPoster(). Those functions return bare references,
// so take this lock before reading or assigning through them.
std::mutex g_HookMutex;
zEventLuaCaller& LuaCaller()
{
    // Allocated once and never freed, so events triggered during exit can still read it.
    static zEventLuaCaller* caller = new zEventLuaCaller;
    return *caller;
}
std::function<void(std::function<void()>)>& GUIPoster()
{
    static auto* poster = new std::function<void(std::function<void()>)>;
    return *poster;
}

}  // namespace

struct zcEvent::Impl
{
    std::wstring sName;
    bool bProgramEvent = false;
    // Guards the mutable members below. The name and the program flag are set in the constructor
    // and never change, so they are read without it.
    mutable std::mutex mutex;
    std::vector<HandlerPtr> apHandlers;
    int nSuppress = 0;
    int nFreeze = 0;
    // True when a trigger arrived during a freeze; the two pointers after it then hold the
    // arguments of the latest one.
    bool bPending = false;
    void* pPendingA = nullptr;
    void* pPendingB = nullptr;
    void* pData = nullptr;
    const char* pTypeA = nullptr;
    const char* pTypeB = nullptr;
};

zcEvent::zcEvent(const wchar_t* name, bool programEvent) : m_pImpl(std::make_unique<Impl>())
{
    m_pImpl->sName = name ? name : L"";
    m_pImpl->bProgramEvent = programEvent;
    // Unnamed events stay out of the registry, so any number of them can exist without a duplicate
    // report.
    if (m_pImpl->sName.empty())
        return;
    bool duplicate;
    {
        NameRegistry& r = Names();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Checked and inserted under one lock, so of two threads creating the same name at once,
        // the second sees the first.
        duplicate = r.names.count(m_pImpl->sName) != 0;
        r.names.insert(m_pImpl->sName);
    }
    if (duplicate)
    {
        moLogError("Event name \"%s\" is used twice", zToUTF8(m_pImpl->sName).c_str());
        ZSOFTASSERT(false, "duplicate event name");
    }
}

zcEvent::~zcEvent()
{
    if (m_pImpl->sName.empty())
        return;
    NameRegistry& r = Names();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Erases through an iterator to drop a single occurrence. With two events of the same name,
    // erasing by key would also unregister the survivor.
    auto it = r.names.find(m_pImpl->sName);
    if (it != r.names.end())
        r.names.erase(it);
}

zcEvent& zcEvent::operator=(const zcEvent& other)
{
    if (this == &other)
        return *this;
    std::vector<HandlerPtr> copies;
    {
        // Locks both mutexes with deadlock avoidance, so a = b and b = a on two threads cannot
        // block each other. The self-assignment test above is needed because the same mutex must
        // not be locked twice.
        std::scoped_lock lock(m_pImpl->mutex, other.m_pImpl->mutex);
        for (const auto& h : other.m_pImpl->apHandlers)
            if (h->bAlive.load())
                copies.push_back(CopyHandler(*h));
        // The replaced handlers are marked dead so that a delivery already under way on this event
        // skips them.
        for (auto& h : m_pImpl->apHandlers)
            h->bAlive.store(false);
        m_pImpl->apHandlers = std::move(copies);
        // The counts are replaced, not added: an event suppressed twice is no longer suppressed
        // after taking over a count of 0.
        m_pImpl->nSuppress = other.m_pImpl->nSuppress;
        m_pImpl->nFreeze = other.m_pImpl->nFreeze;
        m_pImpl->bPending = other.m_pImpl->bPending;
        m_pImpl->pPendingA = other.m_pImpl->pPendingA;
        m_pImpl->pPendingB = other.m_pImpl->pPendingB;
        m_pImpl->pData = other.m_pImpl->pData;
        m_pImpl->pTypeA = other.m_pImpl->pTypeA;
        m_pImpl->pTypeB = other.m_pImpl->pTypeB;
    }
    return *this;
}

namespace {

void AppendHandler(std::mutex& mutex, std::vector<HandlerPtr>& handlers, const HandlerPtr& h)
{
    std::lock_guard<std::mutex> lock(mutex);
    handlers.push_back(h);
}

}  // namespace

void zcEvent::AddHandler(void* owner, moPROC_EVENTHANDLER cb)
{
    if (!cb)
        return;
    auto h = std::make_shared<Handler>();
    h->nKind = Handler::NATIVE;
    h->pOwner = owner;
    h->pCallback = cb;
    // Appended before the replay hook runs. A trigger from another thread in between therefore
    // finds the handler in the list and is not missed, though the handler may then see the same
    // payload again through the replay.
    AppendHandler(m_pImpl->mutex, m_pImpl->apHandlers, h);
    OnHandlerAdded([this, h](void* a, void* b) {
        if (h->bAlive.load())
            h->pCallback(this, h->pOwner, a, b);
    });
}

void zcEvent::AddHandler(void* owner, zEventFunction fn)
{
    if (!fn)
        return;
    auto h = std::make_shared<Handler>();
    h->nKind = Handler::BOUND;
    h->pOwner = owner;
    h->fnBound = std::move(fn);
    AppendHandler(m_pImpl->mutex, m_pImpl->apHandlers, h);
    OnHandlerAdded([this, h](void* a, void* b) {
        if (h->bAlive.load())
            h->fnBound(this, a, b);
    });
}

std::wstring zcEvent::AddLuaHandler(void* owner, const std::wstring& fn)
{
    if (fn.empty())
        return fn;
    auto h = std::make_shared<Handler>();
    h->nKind = Handler::LUA;
    h->pOwner = owner;
    h->sLuaFunction = fn;
    AppendHandler(m_pImpl->mutex, m_pImpl->apHandlers, h);
    OnHandlerAdded([this, h](void* a, void* b) {
        zEventLuaCaller caller;
        {
            // The caller is copied under the lock and run after it is released, so the Lua
            // function may itself reach code that needs the hook mutex.
            std::lock_guard<std::mutex> lock(g_HookMutex);
            caller = LuaCaller();
        }
        if (caller && h->bAlive.load())
            caller(this, h->sLuaFunction, a, b);
    });
    return fn;
}

namespace {

// Removes the handlers matching pred and marks them dead in the same locked pass, keeping the
// others in subscription order. The flag stops running deliveries; the erase stops future ones.
template <typename Pred>
void RemoveWhere(std::mutex& mutex, std::vector<HandlerPtr>& handlers, Pred pred)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto keep = std::remove_if(handlers.begin(), handlers.end(), [&](const HandlerPtr& h) {
        if (!pred(*h))
            return false;
        h->bAlive.store(false);
        return true;
    });
    handlers.erase(keep, handlers.end());
}

}  // namespace

void zcEvent::RemoveHandler(void* owner)
{
    RemoveWhere(m_pImpl->mutex, m_pImpl->apHandlers, [owner](const Handler& h) { return h.pOwner == owner; });
}

void zcEvent::RemoveHandler(void* owner, moPROC_EVENTHANDLER cb)
{
    // The kind is tested as well, so bound and Lua handlers of the same owner stay.
    RemoveWhere(m_pImpl->mutex, m_pImpl->apHandlers, [owner, cb](const Handler& h) {
        return h.nKind == Handler::NATIVE && h.pOwner == owner && h.pCallback == cb;
    });
}

void zcEvent::RemoveLuaHandler(void* owner)
{
    RemoveWhere(m_pImpl->mutex, m_pImpl->apHandlers,
                [owner](const Handler& h) { return h.nKind == Handler::LUA && h.pOwner == owner; });
}

unsigned zcEvent::GetNumHandlers() const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return static_cast<unsigned>(m_pImpl->apHandlers.size());
}

void zcEvent::Trigger(void* a, void* b)
{
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        // Tested before anything is stored, so a suppressed trigger changes neither GetData nor
        // the pending pair.
        if (m_pImpl->nSuppress > 0)
            return;
        // Set before the freeze test, so GetData already returns the new data while its delivery
        // is still pending.
        m_pImpl->pData = b;
        if (m_pImpl->nFreeze > 0)
        {
            m_pImpl->bPending = true;
            m_pImpl->pPendingA = a;
            m_pImpl->pPendingB = b;
            return;
        }
    }
    Deliver(a, b);
}

void zcEvent::Deliver(void* a, void* b)
{
    std::vector<HandlerPtr> snapshot;
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        // Copying the list lets handlers add or remove subscriptions during the loop without
        // invalidating it. Handlers added meanwhile are absent from this copy and wait for the
        // next trigger.
        snapshot = m_pImpl->apHandlers;
    }
    zEventLuaCaller luaCaller;
    for (const auto& h : snapshot)
    {
        if (!h->bAlive.load())
            continue;
        // The try block encloses one handler, so an exception from it is logged and the loop goes
        // on with the next.
        try
        {
            switch (h->nKind)
            {
            case Handler::NATIVE: h->pCallback(this, h->pOwner, a, b); break;
            case Handler::BOUND: h->fnBound(this, a, b); break;
            case Handler::LUA:
                // Fetched at the first Lua handler and reused for the rest of this delivery;
                // events without Lua handlers never take the hook mutex here.
                if (!luaCaller)
                {
                    std::lock_guard<std::mutex> lock(g_HookMutex);
                    luaCaller = LuaCaller();
                }
                if (luaCaller)
                    luaCaller(this, h->sLuaFunction, a, b);
                break;
            }
        }
        catch (const std::exception& e)
        {
            moLogError("Handler of %s threw: %s", zToUTF8(m_pImpl->sName).c_str(), e.what());
        }
        catch (...)
        {
            moLogError("Handler of %s threw an unknown exception", zToUTF8(m_pImpl->sName).c_str());
        }
    }
}

// Plain events have nothing to replay; zcEventReemit overrides this.
void zcEvent::OnHandlerAdded(const std::function<void(void*, void*)>&) {}

void* zcEvent::GetData() const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return m_pImpl->pData;
}

const std::wstring& zcEvent::GetName() const { return m_pImpl->sName; }
bool zcEvent::IsProgramEvent() const { return m_pImpl->bProgramEvent; }

void zcEvent::Suppress()
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    ++m_pImpl->nSuppress;
}

void zcEvent::Allow()
{
    bool unbalanced;
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        // At zero the count is left alone, so a stray Allow cannot make it negative and cancel a
        // later Suppress.
        unbalanced = m_pImpl->nSuppress == 0;
        if (!unbalanced)
            --m_pImpl->nSuppress;
    }
    if (unbalanced)
        ZSOFTASSERT(false, "Allow without Suppress");
}

bool zcEvent::IsSuppressed() const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return m_pImpl->nSuppress > 0;
}

void zcEvent::Freeze()
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    ++m_pImpl->nFreeze;
}

void zcEvent::Thaw()
{
    bool unbalanced = false, deliver = false;
    void *a = nullptr, *b = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        // With two Freezes and triggers 1 and 2, the first Thaw lowers the count to 1 and delivers
        // nothing; the second reaches 0 and delivers only trigger 2.
        if (m_pImpl->nFreeze == 0)
            unbalanced = true;
        else if (--m_pImpl->nFreeze == 0 && m_pImpl->bPending)
        {
            m_pImpl->bPending = false;
            // If the event is suppressed when the freeze ends, the pending trigger is dropped, not
            // kept for the later Allow.
            deliver = m_pImpl->nSuppress == 0;
            a = m_pImpl->pPendingA;
            b = m_pImpl->pPendingB;
        }
    }
    if (unbalanced)
        ZSOFTASSERT(false, "Thaw without Freeze");
    if (deliver)
        Deliver(a, b);
}

void zcEvent::Discard()
{
    bool unbalanced = false;
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        if (m_pImpl->nFreeze == 0)
            unbalanced = true;
        else
            --m_pImpl->nFreeze;
        // Cleared at every level, not just the outermost. After an inner Discard the outer freeze
        // goes on, and a further trigger becomes pending again.
        m_pImpl->bPending = false;
    }
    if (unbalanced)
        ZSOFTASSERT(false, "Discard without Freeze");
}

bool zcEvent::IsFrozen() const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return m_pImpl->nFreeze > 0;
}

void zcEvent::SetPayloadTypes(const char* aType, const char* bType)
{
    // Only the pointers are stored, so the strings must outlive the event and any event assigned
    // from it.
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    m_pImpl->pTypeA = aType;
    m_pImpl->pTypeB = bType;
}

const char* zcEvent::GetPayloadTypeA() const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return m_pImpl->pTypeA;
}

const char* zcEvent::GetPayloadTypeB() const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return m_pImpl->pTypeB;
}

// ---- zcEventReemit

struct zcEventReemit::State
{
    // Separate from the base event's mutex; the methods below release one before taking the other,
    // so no lock order arises between them.
    std::mutex mutex;
    bool bHas = false;
    void* pA = nullptr;
    void* pB = nullptr;
};

zcEventReemit::zcEventReemit(const wchar_t* name) : zcEvent(name), m_pState(std::make_unique<State>()) {}
zcEventReemit::~zcEventReemit() = default;

void zcEventReemit::AddHandler(void* owner, moPROC_EVENTHANDLER cb)
{
    zcEvent::AddHandler(owner, cb);  // the replay happens in OnHandlerAdded, for every kind of handler
}

void zcEventReemit::Trigger(void* a, void* b)
{
    // The base tests this too, but here it keeps a suppressed trigger from replacing the
    // remembered pair.
    if (IsSuppressed())
        return;
    {
        // Recorded before delivery, and also while frozen. A handler added from inside a running
        // delivery is thus replayed this payload at once, although the snapshot lacks it.
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        m_pState->bHas = true;
        m_pState->pA = a;
        m_pState->pB = b;
    }
    zcEvent::Trigger(a, b);
}

void zcEventReemit::Reset()
{
    // Affects only the replay; GetData and a trigger pending from a freeze keep their values.
    std::lock_guard<std::mutex> lock(m_pState->mutex);
    m_pState->bHas = false;
    m_pState->pA = m_pState->pB = nullptr;
}

bool zcEventReemit::HasPayload() const
{
    std::lock_guard<std::mutex> lock(m_pState->mutex);
    return m_pState->bHas;
}

void zcEventReemit::OnHandlerAdded(const std::function<void(void*, void*)>& deliverToNew)
{
    void *a, *b;
    {
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        if (!m_pState->bHas)
            return;
        a = m_pState->pA;
        b = m_pState->pB;
    }
    // A handler added while suppressed gets no replay, and a later Allow does not make up for it.
    if (IsSuppressed())
        return;
    // Keeps an exception in the new handler from reaching the code that subscribed it; the handler
    // stays subscribed.
    try
    {
        deliverToNew(a, b);
    }
    catch (...)
    {
        moLogError("Handler of %s threw during replay", zToUTF8(GetName()).c_str());
    }
}

// ---- scopes and groups

zcEventSuppressor::zcEventSuppressor(zcEvent* evt) : m_pEvent(evt)
{
    if (m_pEvent)
        m_pEvent->Suppress();
}
zcEventSuppressor::~zcEventSuppressor()
{
    if (m_pEvent)
        m_pEvent->Allow();
}

zcEventFreezer::zcEventFreezer(zcEvent* evt) : m_pEvent(evt)
{
    if (m_pEvent)
        m_pEvent->Freeze();
}
zcEventFreezer::~zcEventFreezer()
{
    if (m_pEvent)
        m_pEvent->Thaw();
}

zcEventGroup::zcEventGroup(const wchar_t* name) : m_sName(name ? name : L"") {}

void zcEventGroup::Add(zcEvent* evt)
{
    // Skipping duplicates keeps AddHandlerAll from subscribing an owner twice to one event. The
    // group stores plain pointers, so its events must outlive their use through it.
    if (evt && !IsInGroup(evt))
        m_apEvents.push_back(evt);
}

void zcEventGroup::Clear() { m_apEvents.clear(); }

bool zcEventGroup::IsInGroup(const zcEvent* evt) const
{
    return std::find(m_apEvents.begin(), m_apEvents.end(), evt) != m_apEvents.end();
}

const std::vector<zcEvent*>& zcEventGroup::GetEvents() const { return m_apEvents; }
const std::wstring& zcEventGroup::GetName() const { return m_sName; }

void zcEventGroup::AddHandlerAll(void* owner, moPROC_EVENTHANDLER cb)
{
    for (zcEvent* e : m_apEvents)
        e->AddHandler(owner, cb);
}

void zcEventGroup::RemoveHandlerAll(void* owner)
{
    // Also removes handlers the owner added directly to these events, of every kind, not just
    // those from AddHandlerAll.
    for (zcEvent* e : m_apEvents)
        e->RemoveHandler(owner);
}

void zcEventGroup::SuppressAll()
{
    // Keep the membership unchanged until the matching AllowAll: an event added in between would
    // get an Allow without a Suppress, and one cleared out would stay suppressed.
    for (zcEvent* e : m_apEvents)
        e->Suppress();
}

void zcEventGroup::AllowAll()
{
    for (zcEvent* e : m_apEvents)
        e->Allow();
}

// ---- hooks

void zSetEventLuaCaller(zEventLuaCaller caller)
{
    // A delivery that has already fetched the previous caller finishes with its own copy.
    std::lock_guard<std::mutex> lock(g_HookMutex);
    LuaCaller() = std::move(caller);
}

void zSetGUIPoster(std::function<void(std::function<void()>)> poster)
{
    std::lock_guard<std::mutex> lock(g_HookMutex);
    GUIPoster() = std::move(poster);
}

bool zPostToGUI(std::function<void()> fn)
{
    std::function<void(std::function<void()>)> poster;
    {
        std::lock_guard<std::mutex> lock(g_HookMutex);
        // Copied so that the poster runs without the hook mutex and may install hooks or post
        // again.
        poster = GUIPoster();
    }
    if (!poster || !fn)
        return false;
    try
    {
        poster(std::move(fn));
    }
    catch (...)
    {
        moLogError("The GUI poster threw; the call was dropped");
        return false;
    }
    // True means the poster accepted the function, not that it has run.
    return true;
}

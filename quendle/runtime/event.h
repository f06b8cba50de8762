#pragma once
// Named global events: documents and editors trigger them, windows and panels subscribe.
//
// Delivery is synchronous, inside Trigger, on the triggering thread, in subscription order. A
// handler removed during a delivery is not called afterwards; a handler added during a delivery
// is first called on the next trigger. Suppress/Allow nest by count: while suppressed nothing is
// delivered or recorded. Freeze/Thaw nest by count: while frozen, triggers are coalesced and the
// last one is delivered once when the outermost Thaw ends the freeze; Discard ends a freeze level
// and drops the pending trigger. A handler that throws is logged and skipped; nothing throws out
// of Trigger. The handler lists are guarded, so adding, removing and triggering from several
// threads is memory-safe; by rule events are triggered on the GUI thread and other threads post
// through zPostToGUI.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class zcEvent;

/// A native handler: (the event, the owner it was added with, sender a, data b).
typedef void (*moPROC_EVENTHANDLER)(zcEvent* evt, void* owner, void* a, void* b);
/// A handler bound to an object (a member function wrapped in a lambda): (the event, a, b).
using zEventFunction = std::function<void(zcEvent* evt, void* a, void* b)>;
/// Calls the global Lua function `fn` as fn(eventName, a, b); installed by the scripting layer.
using zEventLuaCaller = std::function<void(zcEvent* evt, const std::wstring& fn, void* a, void* b)>;

class zcEvent
{
public:
    /// `name` must be unique in the process (a duplicate is reported by an assertion and still
    /// constructed); null gives an empty name. Program events pass programEvent = true.
    explicit zcEvent(const wchar_t* name, bool programEvent = false);
    /// Copies handlers, suppression and freeze state of `other`; this event keeps its own name.
    zcEvent& operator=(const zcEvent& other);
    zcEvent(const zcEvent&) = delete;
    virtual ~zcEvent();

    /// Appends a handler. The same (owner, callback) pair may be added twice and is then called twice.
    virtual void AddHandler(void* owner, moPROC_EVENTHANDLER cb);
    /// Removes every handler (native, bound and Lua) of the owner.
    virtual void RemoveHandler(void* owner);
    /// Appends a Lua handler calling the global function `fn`; returns `fn`.
    virtual std::wstring AddLuaHandler(void* owner, const std::wstring& fn);
    /// Removes the owner's Lua handlers.
    virtual void RemoveLuaHandler(void* owner);
    /// Delivers (a, b) to the handlers (see the rules above).
    virtual void Trigger(void* a, void* b);

    /// Appends a bound handler.
    void AddHandler(void* owner, zEventFunction fn);
    /// Removes the owner's native handlers that use `cb`.
    void RemoveHandler(void* owner, moPROC_EVENTHANDLER cb);
    /// Number of handlers of every kind.
    unsigned GetNumHandlers() const;

    /// Data (b) of the last trigger that was not suppressed; null before any.
    void* GetData() const;
    const std::wstring& GetName() const;
    bool IsProgramEvent() const;

    void Suppress();
    /// Ends one Suppress; an Allow without a matching Suppress is reported and ignored.
    void Allow();
    bool IsSuppressed() const;
    void Freeze();
    /// Ends one Freeze; the outermost Thaw delivers the last coalesced trigger once.
    void Thaw();
    /// Ends one Freeze and drops the pending trigger.
    void Discard();
    bool IsFrozen() const;

    /// Names the types of a and b for the Lua bindings (static strings, e.g. "zcNode"); null = untyped.
    void SetPayloadTypes(const char* aType, const char* bType);
    const char* GetPayloadTypeA() const;
    const char* GetPayloadTypeB() const;

protected:
    /// Delivers to the handlers now (no suppression or freeze test).
    void Deliver(void* a, void* b);
    /// Called after any handler was added; `deliverToNew` calls only that new handler.
    virtual void OnHandlerAdded(const std::function<void(void* a, void* b)>& deliverToNew);

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

/// An event that remembers the last (a, b) it was triggered with and replays them to a handler
/// added later (unless suppressed); Reset forgets them.
class zcEventReemit : public zcEvent
{
public:
    explicit zcEventReemit(const wchar_t* name = nullptr);
    ~zcEventReemit() override;
    void AddHandler(void* owner, moPROC_EVENTHANDLER cb) override;
    using zcEvent::AddHandler;
    void Trigger(void* a, void* b) override;
    void Reset();
    /// True after a trigger since construction or the last Reset.
    bool HasPayload() const;

protected:
    void OnHandlerAdded(const std::function<void(void* a, void* b)>& deliverToNew) override;

private:
    struct State;
    std::unique_ptr<State> m_pState;
};

/// Holds an event suppressed for its lifetime (null event: does nothing).
class zcEventSuppressor
{
public:
    explicit zcEventSuppressor(zcEvent* evt);
    virtual ~zcEventSuppressor();
    zcEventSuppressor(const zcEventSuppressor&) = delete;
    zcEventSuppressor& operator=(const zcEventSuppressor&) = delete;

private:
    zcEvent* m_pEvent;
};

/// Holds an event frozen for its lifetime; the end of the scope thaws it (null event: does nothing).
class zcEventFreezer
{
public:
    explicit zcEventFreezer(zcEvent* evt);
    virtual ~zcEventFreezer();
    zcEventFreezer(const zcEventFreezer&) = delete;
    zcEventFreezer& operator=(const zcEventFreezer&) = delete;

private:
    zcEvent* m_pEvent;
};

/// A set of events handled together (the structure-definition events, the document-load events).
class zcEventGroup
{
public:
    explicit zcEventGroup(const wchar_t* name);
    void Add(zcEvent* evt);
    void Clear();
    bool IsInGroup(const zcEvent* evt) const;
    const std::vector<zcEvent*>& GetEvents() const;
    const std::wstring& GetName() const;
    /// AddHandler / RemoveHandler on every event of the group.
    void AddHandlerAll(void* owner, moPROC_EVENTHANDLER cb);
    void RemoveHandlerAll(void* owner);
    /// Suppress / Allow on every event of the group.
    void SuppressAll();
    void AllowAll();

private:
    std::wstring m_sName;
    std::vector<zcEvent*> m_apEvents;
};

/// Installs the Lua caller used by Lua handlers; empty removes it (Lua handlers are then skipped).
void zSetEventLuaCaller(zEventLuaCaller caller);

/// The program's GUI poster: runs a function later on the GUI thread. Empty removes it.
void zSetGUIPoster(std::function<void(std::function<void()>)> poster);
/// Hands `fn` to the GUI poster; false (and `fn` not run) when none is installed.
bool zPostToGUI(std::function<void()> fn);

#pragma once
// A small signal: ordered slots called synchronously by Emit.
//
// Connect returns a handle that is unique in the process and never reused; Disconnect takes it.
// Emit calls the slots connected when it starts, in connection order, skipping any slot that was
// disconnected meanwhile, so a slot may disconnect itself or others (and connect new ones, which
// run from the next Emit). An empty callable is refused (handle 0). Connect, Disconnect and Emit
// may be called from several threads; slots run on the emitting thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/// Identifies one connected slot; 0 is no slot.
using zcSignalHandle = uint64_t;

namespace zd_detail {
inline zcSignalHandle zNextSignalHandle()
{
    static std::atomic<zcSignalHandle> s_next{1};
    return s_next.fetch_add(1, std::memory_order_relaxed);
}
} // namespace zd_detail

/// Ordered slots taking Args by value.
template <typename... Args>
class zcSignal
{
public:
    using Slot = std::function<void(Args...)>;

    zcSignal() = default;
    /// Slots of a signal destroyed during its own Emit are not called any more.
    ~zcSignal() { DisconnectAll(); }
    zcSignal(const zcSignal&) = delete;
    zcSignal& operator=(const zcSignal&) = delete;

    /// Appends a copy of the callable; returns its handle, or 0 for an empty callable.
    zcSignalHandle Connect(Slot slot)
    {
        if (!slot)
            return 0;
        auto entry = std::make_shared<Entry>();
        entry->handle = zd_detail::zNextSignalHandle();
        entry->slot = std::move(slot);
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Slots.push_back(entry);
        return entry->handle;
    }

    /// Removes the slot; false when the handle names no slot of this signal.
    bool Disconnect(zcSignalHandle handle)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        for (auto it = m_Slots.begin(); it != m_Slots.end(); ++it) {
            if ((*it)->handle == handle) {
                (*it)->connected.store(false);
                m_Slots.erase(it);
                return true;
            }
        }
        return false;
    }

    /// Removes every slot.
    void DisconnectAll()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        for (auto& entry : m_Slots)
            entry->connected.store(false);
        m_Slots.clear();
    }

    size_t GetNumSlots() const
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Slots.size();
    }

    /// Calls the slots in connection order with copies of the arguments.
    void Emit(Args... args)
    {
        std::vector<std::shared_ptr<Entry>> snapshot;
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            snapshot = m_Slots;
        }
        for (auto& entry : snapshot) {
            if (entry->connected.load())
                entry->slot(args...);
        }
    }

private:
    struct Entry
    {
        zcSignalHandle handle = 0;
        Slot slot;
        std::atomic<bool> connected{true};
    };

    mutable std::mutex m_Mutex;
    std::vector<std::shared_ptr<Entry>> m_Slots;
};

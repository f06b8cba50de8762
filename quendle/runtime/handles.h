#pragma once
// Checked handles: objects that travel in links and command strings are named by a handle, never
// by their address. A handle is a 64-bit number, unique in the process and never reused, that the
// map resolves back to its object only while the object is registered and only for the type tag it
// was added with. Text never becomes a pointer: stale, forged or malformed handle text resolves to
// nothing. The low 32 bits of handles are unique too (for the first 2^32 handles of a run), so a
// table keyed by them cannot confuse two objects. Thread-safe.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

typedef uint64_t zHANDLE;  // 0 = none

class zcHandleMap
{
public:
    zcHandleMap();
    ~zcHandleMap();
    zcHandleMap(const zcHandleMap&) = delete;
    zcHandleMap& operator=(const zcHandleMap&) = delete;

    /// Registers obj under typeTag (a static string such as "zcNode"; tags compare by content).
    /// Returns the object's existing handle for that tag when it has one; 0 for a null object or tag.
    zHANDLE Add(void* obj, const char* typeTag);
    /// The object of h when it was added with typeTag and is still registered; else null.
    void* FindByHandle(zHANDLE h, const char* typeTag) const;
    /// As FindByHandle for the text form; null for anything but a live handle's exact text.
    void* FindByText(const std::wstring& text, const char* typeTag) const;
    /// The handle of obj under typeTag, or 0.
    zHANDLE FindHandle(const void* obj, const char* typeTag) const;
    bool Exists(zHANDLE h) const;
    /// Unregisters one handle; false when it was not registered.
    bool Remove(zHANDLE h);
    /// Unregisters every handle of obj (any tag); returns how many.
    size_t RemoveObject(const void* obj);
    size_t Remove(const void* obj) { return RemoveObject(obj); }
    size_t GetCount() const;

    /// Holds the map's lock (recursive) so that a found object cannot be unregistered by another
    /// thread until Unlock; calls of this map from the same thread still work.
    void Lock() const;
    void Unlock() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

/// The process's handle map.
zcHandleMap& zGetHandleMap();

/// "h" followed by 16 upper-case hex digits.
std::wstring zHandleToString(zHANDLE h);
/// Parses exactly that form (hex digits of either case); false and h = 0 otherwise.
bool zStringToHandle(const std::wstring& text, zHANDLE& h);

/// RAII form of Lock/Unlock.
class zcHandleMapLocker
{
public:
    explicit zcHandleMapLocker(const zcHandleMap& map) : m_Map(map) { m_Map.Lock(); }
    ~zcHandleMapLocker() { m_Map.Unlock(); }
    zcHandleMapLocker(const zcHandleMapLocker&) = delete;
    zcHandleMapLocker& operator=(const zcHandleMapLocker&) = delete;

private:
    const zcHandleMap& m_Map;
};

/*
 * Gives objects 64-bit handles and resolves handles, or their text form, back to the objects. Add
 * takes the next serial number, scrambles it and records the result in two tables: handle to
 * object and tag, and object to handles. Lookups by handle use the first table, while the
 * duplicate check and RemoveObject start from the second, so both must change together under the
 * one recursive mutex.
 */
#include "quendle/runtime/handles.h"

#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>

namespace {

// A keyed bijection of 64-bit serial numbers: consecutive serials give distinct handles that do not
// reveal their order or the number of objects, and no handle repeats before the serial wraps. The
// low 32 bits alone are a bijection of the serial's low 32 bits, so they too stay unique for the
// first 2^32 handles (callers may key 32-bit tables by them).
struct HandleMixer
{
    uint32_t k[4];
    HandleMixer()
    {
        std::random_device rd;
        for (auto& x : k)
            x = rd();
    }
    // The steps are all invertible: XOR with a key, multiplication by an odd constant, folding
    // upper bits down, adding a key. Distinct inputs therefore give distinct outputs; a step that
    // loses bits would let two handles collide.
    static uint32_t Permute(uint32_t x, uint32_t a, uint32_t b)
    {
        x ^= a;
        x *= 0x9E3779B1u;  // odd: invertible modulo 2^32
        x ^= x >> 16;
        x *= 0x85EBCA77u;
        x ^= x >> 15;
        return x + b;
    }
    uint64_t Mix(uint64_t serial) const
    {
        uint32_t low = Permute(static_cast<uint32_t>(serial), k[0], k[1]);
        // The serial's upper half stays 0 for the first 2^32 - 1 serials, so the low result is
        // mixed in to make the high half vary as well. For a given low half this is still a
        // bijection of the upper half, which keeps the 64-bit value unique.
        uint32_t high = Permute(static_cast<uint32_t>(serial >> 32) ^ (low * 0xC2B2AE3Du), k[2], k[3]);
        return (static_cast<uint64_t>(high) << 32) | low;
    }
};

struct Entry
{
    void* pObject;
    std::string sTag;
};

}  // namespace

struct zcHandleMap::Impl
{
    mutable std::recursive_mutex mutex;
    HandleMixer mixer;
    uint64_t nSerial = 0;
    std::unordered_map<zHANDLE, Entry> byHandle;
    // object -> its handles (one per tag)
    std::unordered_multimap<const void*, zHANDLE> byObject;

    // The caller must hold the mutex. Scans the object's handles for one whose tag has the same
    // text.
    zHANDLE FindHandleLocked(const void* obj, const char* tag) const
    {
        auto range = byObject.equal_range(obj);
        for (auto it = range.first; it != range.second; ++it)
        {
            auto e = byHandle.find(it->second);
            if (e != byHandle.end() && e->second.sTag == tag)
                return it->second;
        }
        return 0;
    }
};

zcHandleMap::zcHandleMap() : m_pImpl(std::make_unique<Impl>()) {}
zcHandleMap::~zcHandleMap() = default;

zHANDLE zcHandleMap::Add(void* obj, const char* typeTag)
{
    if (!obj || !typeTag || !*typeTag)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_pImpl->mutex);
    if (zHANDLE existing = m_pImpl->FindHandleLocked(obj, typeTag))
        return existing;
    zHANDLE h = 0;
    // 0 means "no handle". Since Mix is a bijection, a single serial maps to 0, so the loop
    // repeats at most once.
    do
    {
        h = m_pImpl->mixer.Mix(++m_pImpl->nSerial);
    } while (h == 0);
    m_pImpl->byHandle.emplace(h, Entry{obj, typeTag});
    m_pImpl->byObject.emplace(obj, h);
    return h;
}

void* zcHandleMap::FindByHandle(zHANDLE h, const char* typeTag) const
{
    if (h == 0 || !typeTag)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_pImpl->mutex);
    auto it = m_pImpl->byHandle.find(h);
    // A live handle asked for under another tag is treated like an unknown one, so the caller can
    // cast the result to the type that the tag stands for.
    if (it == m_pImpl->byHandle.end() || it->second.sTag != typeTag)
        return nullptr;
    return it->second.pObject;
}

void* zcHandleMap::FindByText(const std::wstring& text, const char* typeTag) const
{
    zHANDLE h = 0;
    if (!zStringToHandle(text, h))
        return nullptr;
    return FindByHandle(h, typeTag);
}

zHANDLE zcHandleMap::FindHandle(const void* obj, const char* typeTag) const
{
    if (!obj || !typeTag)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_pImpl->mutex);
    return m_pImpl->FindHandleLocked(obj, typeTag);
}

bool zcHandleMap::Exists(zHANDLE h) const
{
    std::lock_guard<std::recursive_mutex> lock(m_pImpl->mutex);
    return h != 0 && m_pImpl->byHandle.count(h) != 0;
}

bool zcHandleMap::Remove(zHANDLE h)
{
    std::lock_guard<std::recursive_mutex> lock(m_pImpl->mutex);
    auto it = m_pImpl->byHandle.find(h);
    if (it == m_pImpl->byHandle.end())
        return false;
    // The object pointer comes from the byHandle entry, so that entry is erased last.
    auto range = m_pImpl->byObject.equal_range(it->second.pObject);
    for (auto o = range.first; o != range.second; ++o)
    {
        if (o->second == h)
        {
            m_pImpl->byObject.erase(o);
            // erase has invalidated o, so the loop must not advance it.
            break;
        }
    }
    m_pImpl->byHandle.erase(it);
    return true;
}

size_t zcHandleMap::RemoveObject(const void* obj)
{
    std::lock_guard<std::recursive_mutex> lock(m_pImpl->mutex);
    auto range = m_pImpl->byObject.equal_range(obj);
    size_t n = 0;
    // The handles to drop are read from byObject, so its range is erased after this loop.
    for (auto it = range.first; it != range.second; ++it, ++n)
        m_pImpl->byHandle.erase(it->second);
    m_pImpl->byObject.erase(range.first, range.second);
    return n;
}

size_t zcHandleMap::GetCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_pImpl->mutex);
    return m_pImpl->byHandle.size();
}

void zcHandleMap::Lock() const { m_pImpl->mutex.lock(); }
void zcHandleMap::Unlock() const { m_pImpl->mutex.unlock(); }

zcHandleMap& zGetHandleMap()
{
    // Never destroyed: objects with static lifetime unregister during exit.
    static zcHandleMap* map = new zcHandleMap;
    return *map;
}

std::wstring zHandleToString(zHANDLE h)
{
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring s(17, L'0');
    s[0] = L'h';
    // Fills from the right, lowest four bits first: 0x1A puts A at index 16, 1 at index 15 and
    // leaves the zeros before them.
    for (int i = 16; i >= 1; --i)
    {
        s[i] = digits[h & 0xF];
        h >>= 4;
    }
    return s;
}

bool zStringToHandle(const std::wstring& text, zHANDLE& h)
{
    h = 0;
    if (text.size() != 17 || text[0] != L'h')
        return false;
    zHANDLE v = 0;
    for (size_t i = 1; i < 17; ++i)
    {
        wchar_t c = text[i];
        unsigned d;
        if (c >= L'0' && c <= L'9')
            d = c - L'0';
        else if (c >= L'A' && c <= L'F')
            d = c - L'A' + 10;
        else if (c >= L'a' && c <= L'f')
            d = c - L'a' + 10;
        else
            return false;
        // Sixteen digits of four bits fill the 64 bits exactly, so nothing is shifted out. h
        // receives the value only after the last digit has parsed.
        v = (v << 4) | d;
    }
    h = v;
    return true;
}

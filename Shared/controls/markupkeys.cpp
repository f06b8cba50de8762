/*
 * Keeps the tables in one registry behind one mutex, which each public function that touches the
 * registry takes for its whole run. Callers hand tables in by value and get texts back as copies,
 * so no reference into the registry leaves the lock.
 */
#include "Shared/controls/markupkeys.h"

#include <mutex>

namespace {

// Built on first use, so it exists even for a call made while other static objects are being set
// up.
std::mutex& RegistryMutex()
{
    static std::mutex m;
    return m;
}

// The caller must hold RegistryMutex while it uses the returned map.
std::map<const void*, zcMarkupKeyTable>& Registry()
{
    static std::map<const void*, zcMarkupKeyTable> r;
    return r;
}

} // namespace

void zSetMarkupKeyTable(const void* document, zcMarkupKeyTable table)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry()[document] = std::move(table);
}

bool zHasMarkupKeyTable(const void* document)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return Registry().count(document) != 0;
}

void zRemoveMarkupKeyTable(const void* document)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().erase(document);
}

zcMarkupKeyTable zDefaultMarkupKeyTable()
{
    zcMarkupKeyTable table;
    const auto add = [&table](int code, const wchar_t* markup) {
        // The flags are in the order alt, control, shift and are compared exactly, so
        // Control+Shift+B does not match the entry for Control+B.
        table[zsMarkupKey{false, true, false, code}] = {markup, markup};
    };
    add('B', L"%b");
    add(2, L"%b");
    add('I', L"%i");
    add(9, L"%i");
    add('U', L"%u");
    add(21, L"%u");
    return table;
}

bool zFindMarkupForKey(const zsMarkupKey& key, const void* document, std::wstring& first, std::wstring& second)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    const auto& registry = Registry();
    const auto lookIn = [&](const void* owner) {
        const auto table = registry.find(owner);
        if (table == registry.end())
            return false;
        const auto hit = table->second.find(key);
        if (hit == table->second.end())
            return false;
        first = hit->second.first;
        second = hit->second.second;
        return true;
    };
    // The first table that has the key decides. A document entry with an empty first text
    // therefore switches a default key off: the search stops there and the answer is false. When
    // neither table has the key, both texts stay untouched.
    if ((document && lookIn(document)) || lookIn(nullptr))
        return !first.empty();
    return false;
}

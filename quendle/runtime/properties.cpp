/*
 * Stores typed settings as text, found by path and key. The setters turn a value into one stored
 * spelling for its type, and the typed getters parse that text again on reading. Properties live
 * in a list whose positions serve as public indices, with a parallel list of held flags and an
 * ordered index from path and key to position; one mutex guards all three. The change and addition
 * hooks are called after the mutex is released, so that an override can use the store.
 */
#include "quendle/runtime/properties.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>
#include <vector>

#include "quendle/runtime/numtext_internal.h"
#include "quendle/text/strings.h"

using namespace zd_runtime;

// The path is normalised here, so a variable made with "/view/" carries the same path, "view",
// that lookups use.
zcVar::zcVar(zeVarType type, const std::wstring& path, const std::wstring& name,
             const std::wstring& defaultValue, const std::wstring& description, zeMetatype metatype)
    : m_nType(type),
      m_nMetatype(metatype),
      m_sPath(zcProperties::NormalisePath(path)),
      m_sName(name),
      m_sDescription(description),
      m_sDefault(defaultValue)
{
}

zcProperty::zcProperty(const zcVar& var, const std::wstring& value) : zcVar(var), m_sValue(value) {}

namespace {

// Takes zTYPE_BOOL and zTYPE_DOUBLE as the ends of the range; a new type outside them would be
// refused by AddProperty and SetProperty.
bool ValidType(int type) { return type >= zTYPE_BOOL && type <= zTYPE_DOUBLE; }
bool ValidMetatype(int m) { return m >= zMETATYPE_UNSPECIFIED && m <= zMETATYPE_PASSWORD; }

// The stored text of `text` for a type; false when it does not parse.
bool Canonical(zeVarType type, const std::wstring& text, std::wstring& out)
{
    switch (type)
    {
    case zTYPE_BOOL:
    {
        bool b;
        if (!zParseSwitchText(text, b))
            return false;
        out = b ? L"true" : L"false";
        return true;
    }
    case zTYPE_INTEGER:
    {
        int64_t n;
        // After this check the value fits 32 bits as either a signed or an unsigned number.
        // 4294967295 is then stored as "-1" and 3000000000 as "-1294967296", while -5 stays "-5".
        if (!zParseInt64(text, n) || n < INT32_MIN || n > UINT32_MAX)
            return false;
        // Values up to UINT32_MAX are accepted and kept as their signed 32-bit form, as scripts
        // pass unsigned numbers.
        out = std::to_wstring(static_cast<int32_t>(static_cast<uint32_t>(n)));
        return true;
    }
    case zTYPE_DOUBLE:
    {
        double d;
        // Parsing and writing back gives equal numbers one spelling, so "1.50" and "+1.5" are both
        // stored as "1.5" and compare equal as text.
        if (!ParseDoubleStrict(text, d))
            return false;
        out = DoubleToText(d);
        return true;
    }
    case zTYPE_STRING: out = text; return true;
    }
    return false;
}

using Key = std::pair<std::wstring, std::wstring>;

}  // namespace

struct zcProperties::Impl
{
    // Not recursive: a method that holds it must not call another one that locks, nor a hook.
    mutable std::mutex mutex;
    std::vector<zcProperty> props;
    // True once a value was set or MarkHeld was called; false while a property has just the
    // default it was added with.
    std::vector<bool> held;  // per property, as props
    // Positions stay valid because properties are appended and not removed one by one; only Clear
    // or assignment replaces them. A removal of single entries would have to renumber this map.
    std::map<Key, unsigned> index;

    // The caller must hold the mutex and pass a normalised path. Gives -1 when there is no such
    // property.
    int FindLocked(const std::wstring& normPath, const std::wstring& key) const
    {
        auto it = index.find(Key(normPath, key));
        return it == index.end() ? -1 : static_cast<int>(it->second);
    }
    // The value text of (path, key); false when absent.
    bool ValueOf(const std::wstring& path, const std::wstring& key, std::wstring& out) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        int i = FindLocked(NormalisePath(path), key);
        if (i < 0)
            return false;
        out = props[i].GetValue();
        return true;
    }
};

zcProperties::zcProperties() : m_pImpl(std::make_unique<Impl>()) {}

zcProperties::zcProperties(const zcProperties& other) : m_pImpl(std::make_unique<Impl>())
{
    // Only the source needs locking, as no other thread can know the new object yet.
    std::lock_guard<std::mutex> lock(other.m_pImpl->mutex);
    m_pImpl->props = other.m_pImpl->props;
    m_pImpl->held = other.m_pImpl->held;
    m_pImpl->index = other.m_pImpl->index;
}

zcProperties& zcProperties::operator=(const zcProperties& other)
{
    // Self-assignment would lock the same mutex twice.
    if (this != &other)
    {
        // Takes both mutexes without risk of deadlock when two threads assign a pair of objects to
        // each other in opposite directions.
        std::scoped_lock lock(m_pImpl->mutex, other.m_pImpl->mutex);
        m_pImpl->props = other.m_pImpl->props;
        m_pImpl->held = other.m_pImpl->held;
        m_pImpl->index = other.m_pImpl->index;
    }
    return *this;
}

zcProperties::~zcProperties() = default;

// Strips slashes at the ends only: "/a/b/" becomes "a/b", "/" becomes the empty root path, and
// doubled slashes inside stay.
std::wstring zcProperties::NormalisePath(const std::wstring& path)
{
    size_t b = 0, e = path.size();
    while (b < e && path[b] == L'/')
        ++b;
    while (e > b && path[e - 1] == L'/')
        --e;
    return path.substr(b, e - b);
}

void zcProperties::Clear()
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    m_pImpl->props.clear();
    m_pImpl->held.clear();
    m_pImpl->index.clear();
}

unsigned zcProperties::GetNumProperties() const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return static_cast<unsigned>(m_pImpl->props.size());
}

void zcProperties::OnPropertyValueChanged(unsigned) {}
void zcProperties::OnPropertyAdded(unsigned) {}

// Declares a property with its default as the first value. True means that it is new.
bool zcProperties::AddProperty(int type, const std::wstring& path, const std::wstring& key,
                               const std::wstring& defaultValue, const std::wstring& help, int metatype)
{
    if (!ValidType(type) || !ValidMetatype(metatype) || key.empty())
        return false;
    std::wstring def = defaultValue;
    std::wstring canonical;
    // A bool default is brought to "true" or "false" so that it compares equal to a value set
    // later. A default that does not parse, or one of another type, is kept as written.
    if (type == zTYPE_BOOL && Canonical(zTYPE_BOOL, def, canonical))
        def = canonical;
    unsigned added;
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        std::wstring norm = NormalisePath(path);
        int i = m_pImpl->FindLocked(norm, key);
        // The property may exist already, for instance because it was set before being declared.
        // The declaration then supplies default, help and metatype but leaves its type and value
        // alone, and the result is false without a hook call.
        if (i >= 0)
        {
            zcProperty& p = m_pImpl->props[i];
            p.m_sDefault = def;
            p.m_sDescription = help;
            p.m_nMetatype = static_cast<zeMetatype>(metatype);
            return false;
        }
        zcVar var(static_cast<zeVarType>(type), norm, key, def, help, static_cast<zeMetatype>(metatype));
        m_pImpl->props.emplace_back(var, def);
        m_pImpl->held.push_back(false);
        added = static_cast<unsigned>(m_pImpl->props.size() - 1);
        m_pImpl->index.emplace(Key(norm, key), added);
    }
    OnPropertyAdded(added);
    return true;
}

// Sets a value and creates the property if needed. For a new one, SetInt("/view/", "zoom", 150)
// stores an empty entry under "view", calls OnPropertyAdded, then stores "150" through
// SetPropertyValue, which calls OnPropertyValueChanged.
bool zcProperties::SetProperty(int type, const std::wstring& path, const std::wstring& key,
                               const std::wstring& valueText)
{
    if (!ValidType(type) || key.empty())
        return false;
    std::wstring value;
    int added = -1, changed = -1;
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        std::wstring norm = NormalisePath(path);
        int i = m_pImpl->FindLocked(norm, key);
        // An existing property keeps its type and the type passed in is ignored, so setting the
        // string "abc" on an integer property fails and changes nothing.
        zeVarType effective = i >= 0 ? m_pImpl->props[i].GetType() : static_cast<zeVarType>(type);
        if (!Canonical(effective, valueText, value))
            return false;
        if (i >= 0)
        {
            // An unchanged value counts as success but calls no hook and leaves the held flag as
            // it was.
            if (m_pImpl->props[i].GetValue() == value)
                return true;
            m_pImpl->props[i].SetValue(value);
            m_pImpl->held[i] = true;
            changed = i;
        }
        else
        {
            // A new property starts empty and is announced first, so that an override that loads
            // stored values on addition sees it before this value is set (and then written back).
            zcVar var(effective, norm, key, L"", L"", zMETATYPE_UNSPECIFIED);
            m_pImpl->props.emplace_back(var, L"");
            m_pImpl->held.push_back(true);
            added = static_cast<int>(m_pImpl->props.size() - 1);
            m_pImpl->index.emplace(Key(norm, key), static_cast<unsigned>(added));
        }
    }
    if (added >= 0)
    {
        OnPropertyAdded(static_cast<unsigned>(added));
        // If the hook has already loaded this same value, nothing is left to change and
        // OnPropertyValueChanged is not called from here.
        return SetPropertyValue(static_cast<unsigned>(added), value);
    }
    OnPropertyValueChanged(static_cast<unsigned>(changed));
    return true;
}

void zcProperties::SetBool(const std::wstring& path, const std::wstring& key, bool value)
{
    SetProperty(zTYPE_BOOL, path, key, value ? L"true" : L"false");
}

void zcProperties::SetInt(const std::wstring& path, const std::wstring& key, int value)
{
    SetProperty(zTYPE_INTEGER, path, key, std::to_wstring(value));
}

void zcProperties::SetDouble(const std::wstring& path, const std::wstring& key, double value)
{
    // An infinite value becomes the text "inf", which the strict parser refuses, so the property
    // keeps its value.
    SetProperty(zTYPE_DOUBLE, path, key, DoubleToText(value));
}

void zcProperties::SetString(const std::wstring& path, const std::wstring& key, const std::wstring& value)
{
    SetProperty(zTYPE_STRING, path, key, value);
}

void zcProperties::SetStringW(const std::wstring& path, const std::wstring& key, const wchar_t* value)
{
    // A std::wstring must not be built from a null pointer, so null is stored as empty text.
    SetString(path, key, value ? value : L"");
}

// The stored type is not checked: a string property whose text parses as a switch is read as a
// bool too. Missing and unparsable values both give the default.
bool zcProperties::GetBool(const std::wstring& path, const std::wstring& key, bool defaultValue) const
{
    std::wstring text;
    bool b;
    if (m_pImpl->ValueOf(path, key, text) && zParseSwitchText(text, b))
        return b;
    return defaultValue;
}

int zcProperties::GetInt(const std::wstring& path, const std::wstring& key, int defaultValue) const
{
    std::wstring text;
    int64_t n;
    // Repeats the range check and wrap of the setter, because AddProperty stores integer defaults
    // as written: a default of "4294967295" is read as -1.
    if (m_pImpl->ValueOf(path, key, text) && zParseInt64(text, n) && n >= INT32_MIN && n <= UINT32_MAX)
        return static_cast<int32_t>(static_cast<uint32_t>(n));
    return defaultValue;
}

double zcProperties::GetDouble(const std::wstring& path, const std::wstring& key, double defaultValue) const
{
    std::wstring text;
    double d;
    if (m_pImpl->ValueOf(path, key, text) && ParseDoubleStrict(text, d))
        return d;
    return defaultValue;
}

std::wstring zcProperties::GetString(const std::wstring& path, const std::wstring& key,
                                     const std::wstring& defaultValue) const
{
    std::wstring text;
    // A property that exists with empty text gives that empty text, not the default.
    return m_pImpl->ValueOf(path, key, text) ? text : defaultValue;
}

std::wstring zcProperties::GetStringS(const std::wstring& path, const std::wstring& key,
                                      const std::wstring& defaultValue) const
{
    return GetString(path, key, defaultValue);
}

std::wstring zcProperties::GetValue(const std::wstring& path, const std::wstring& key,
                                    const std::wstring& defaultValue) const
{
    std::wstring text;
    return m_pImpl->ValueOf(path, key, text) ? text : defaultValue;
}

zcProperty zcProperties::GetProperty(unsigned index) const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    // Returns a copy made under the mutex, so it stays valid when the list grows. An index past
    // the end gives a default-constructed property.
    return index < m_pImpl->props.size() ? m_pImpl->props[index] : zcProperty();
}

zcVar zcProperties::GetPropertyVar(unsigned index) const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return index < m_pImpl->props.size() ? static_cast<const zcVar&>(m_pImpl->props[index]) : zcVar();
}

std::wstring zcProperties::GetPropertyValue(unsigned index) const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return index < m_pImpl->props.size() ? m_pImpl->props[index].GetValue() : std::wstring();
}

// Stores the text as given, without checking it against the type; SetProperty passes text already
// in stored form, and direct callers must do the same.
bool zcProperties::SetPropertyValue(unsigned index, const std::wstring& value)
{
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        if (index >= m_pImpl->props.size())
            return false;
        if (m_pImpl->props[index].GetValue() == value)
            return true;
        m_pImpl->props[index].SetValue(value);
        m_pImpl->held[index] = true;
    }
    // Called outside the block above, with the mutex released.
    OnPropertyValueChanged(index);
    return true;
}

bool zcProperties::IsHeld(unsigned index) const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return index < m_pImpl->held.size() && m_pImpl->held[index];
}

void zcProperties::MarkHeld(unsigned index)
{
    // The flags of a vector<bool> share words, so writing one without the lock could disturb its
    // neighbours.
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    if (index < m_pImpl->held.size())
        m_pImpl->held[index] = true;
}

int zcProperties::FindPropertyIndex(const std::wstring& path, const std::wstring& key) const
{
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    return m_pImpl->FindLocked(NormalisePath(path), key);
}

// True when the path holds a property itself or is a parent of one that does: with a key under
// "a/b", both "a" and "a/b" exist.
bool zcProperties::PathExists(const std::wstring& path) const
{
    std::wstring norm = NormalisePath(path);
    std::lock_guard<std::mutex> lock(m_pImpl->mutex);
    // The index is ordered by path: the first key at or after `norm` tells.
    auto it = m_pImpl->index.lower_bound(Key(norm, L""));
    for (; it != m_pImpl->index.end(); ++it)
    {
        const std::wstring& p = it->first.first;
        if (p == norm)
            return true;
        // The slash test keeps "ab" from counting as a child of "a". An empty path is the root, a
        // parent of all others.
        if (p.size() > norm.size() && p.compare(0, norm.size(), norm) == 0 && (norm.empty() || p[norm.size()] == L'/'))
            return true;
        // Paths that start with norm lie together in the order, so the first one that does not
        // ends the search. One that shares the start without being a child is skipped, not final:
        // "a-b" sorts before "a/b" because '-' comes before '/'.
        if (p.compare(0, norm.size(), norm) != 0)
            break;
    }
    return false;
}

bool zcProperties::PropertyExists(const std::wstring& path, const std::wstring& key) const
{
    return FindPropertyIndex(path, key) >= 0;
}

// Takes a plain int, so a number outside the known types is allowed and gives empty text.
std::wstring zGetTypeName(int type)
{
    switch (type)
    {
    case zTYPE_BOOL: return L"Boolean";
    case zTYPE_INTEGER: return L"Integer";
    case zTYPE_STRING: return L"String";
    case zTYPE_DOUBLE: return L"Double";
    }
    return L"";
}

// zMETATYPE_UNSPECIFIED has no case of its own and gives empty text, as unknown numbers do.
std::wstring zGetMetatypeName(int metatype)
{
    switch (metatype)
    {
    case zMETATYPE_FILENAME: return L"File name";
    case zMETATYPE_FOLDER: return L"Folder";
    case zMETATYPE_LUASCRIPT: return L"Lua script";
    case zMETATYPE_FONT: return L"Font";
    case zMETATYPE_FONTSIZE: return L"Font size";
    case zMETATYPE_COLOR: return L"Colour";
    case zMETATYPE_PASSWORD: return L"Password";
    }
    return L"";
}

/*
 * Holds one value tagged with its kind and converts it when read, leaving the stored value
 * unchanged. Each getter switches on the kind; both integer kinds share one 64-bit field, and the
 * int getter narrows the 64-bit result. Pointers become text through the handle map, and the same
 * map turns that text back into a pointer when the type tag fits.
 */
#include "quendle/runtime/variant.h"

#include <cstring>
#include <cwctype>

#include "quendle/runtime/handles.h"
#include "quendle/runtime/numtext_internal.h"
#include "quendle/text/strings.h"

using namespace zd_runtime;

namespace {

// Compares content because equal tags may lie at different addresses. A null tag matches nothing,
// not even another null, so a pointer variant without a tag is unequal even to itself.
bool TagsEqual(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

// A switch word or whole integer as every switch reads it, else the leading number.
bool TextIsTrue(const std::wstring& text)
{
    bool value = false;
    if (zParseSwitchText(text, value))
        return value;
    // Reached by text such as "5 pt", which is no switch word or whole integer but counts as true
    // through its leading 5.
    return zStringToInt64(text) != 0;
}

}  // namespace

zcVariant::zcVariant(bool b) : m_nKind(KIND_BOOL), m_b(b) {}
zcVariant::zcVariant(int n) : m_nKind(KIND_INT), m_n(n) {}
// Widened because an unsigned such as 4000000000 does not fit an int; it still equals a KIND_INT
// variant of the same value.
zcVariant::zcVariant(unsigned n) : m_nKind(KIND_INT64), m_n(n) {}
zcVariant::zcVariant(int64_t n) : m_nKind(KIND_INT64), m_n(n) {}
zcVariant::zcVariant(double d) : m_nKind(KIND_DOUBLE), m_d(d) {}
zcVariant::zcVariant(const std::wstring& s) : m_nKind(KIND_STRING), m_s(s) {}
zcVariant::zcVariant(const wchar_t* s) : m_nKind(KIND_STRING), m_s(s ? s : L"") {}
zcVariant::zcVariant(void* p, const char* typeTag) : m_nKind(KIND_POINTER), m_p(p), m_pTypeTag(typeTag) {}

bool zcVariant::GetBool() const
{
    switch (m_nKind)
    {
    case KIND_BOOL: return m_b;
    case KIND_INT:
    case KIND_INT64: return m_n != 0;
    // NaN differs from 0.0 and so reads as true here, although GetInt64 gives 0 for it.
    case KIND_DOUBLE: return m_d != 0.0;
    case KIND_STRING: return TextIsTrue(m_s);
    default: return false;
    }
}

int64_t zcVariant::GetInt64() const
{
    switch (m_nKind)
    {
    case KIND_BOOL: return m_b ? 1 : 0;
    case KIND_INT:
    case KIND_INT64: return m_n;
    case KIND_DOUBLE:
        // Only NaN is unequal to itself. It and values out of range must be caught before the cast
        // below, whose result would be undefined for them.
        if (!(m_d == m_d))
            return 0;
        // The literal is 2^63, one above INT64_MAX, which a double cannot represent exactly; hence
        // ">=" and not ">".
        if (m_d >= 9.2233720368547758e18)
            return INT64_MAX;
        if (m_d <= -9.2233720368547758e18)
            return INT64_MIN;
        // Truncates toward zero: -2.7 gives -2.
        return static_cast<int64_t>(m_d);
    case KIND_STRING: return zStringToInt64(m_s);
    default: return 0;
    }
}

int zcVariant::GetInt() const { return ClampToInt(GetInt64()); }

double zcVariant::GetDouble() const
{
    switch (m_nKind)
    {
    case KIND_BOOL: return m_b ? 1.0 : 0.0;
    case KIND_INT:
    case KIND_INT64: return static_cast<double>(m_n);
    case KIND_DOUBLE: return m_d;
    case KIND_STRING: return ParseDoubleLeading(m_s);
    default: return 0.0;
    }
}

std::wstring zcVariant::GetString() const
{
    switch (m_nKind)
    {
    case KIND_BOOL: return m_b ? L"true" : L"false";
    case KIND_INT:
    case KIND_INT64: return std::to_wstring(m_n);
    case KIND_DOUBLE: return DoubleToText(m_d);
    case KIND_STRING: return m_s;
    case KIND_POINTER:
    {
        // An object that is not registered has no handle and gives empty text.
        zHANDLE h = zGetHandleMap().FindHandle(m_p, m_pTypeTag);
        return h ? zHandleToString(h) : std::wstring();
    }
    default: return std::wstring();
    }
}

void* zcVariant::GetPointerSafe(const char* typeTag) const
{
    // A pointer with another tag gives null at once; the handle map is consulted for strings only.
    if (m_nKind == KIND_POINTER)
        return TagsEqual(m_pTypeTag, typeTag) ? m_p : nullptr;
    if (m_nKind == KIND_STRING)
        return zGetHandleMap().FindByText(m_s, typeTag);
    return nullptr;
}

bool zcVariant::operator==(const zcVariant& other) const
{
    // Apart from the two integer kinds nothing is converted for comparison: true differs from 1,
    // and 1 differs from 1.0.
    if (m_nKind != other.m_nKind)
    {
        // An int and a 64-bit int of the same value are equal.
        if (IsInt() && other.IsInt())
            return m_n == other.m_n;
        return false;
    }
    switch (m_nKind)
    {
    case KIND_EMPTY: return true;
    case KIND_BOOL: return m_b == other.m_b;
    case KIND_INT:
    case KIND_INT64: return m_n == other.m_n;
    // Two NaN values compare unequal, so such a variant also differs from its own copy.
    case KIND_DOUBLE: return m_d == other.m_d;
    case KIND_STRING: return m_s == other.m_s;
    case KIND_POINTER: return m_p == other.m_p && TagsEqual(m_pTypeTag, other.m_pTypeTag);
    }
    return false;
}

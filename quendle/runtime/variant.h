#pragma once
// A call argument or result of the named interfaces: empty, bool, int, 64-bit int, double, wide
// string, or a typed pointer. A pointer is usable only in the process; in text it travels as a
// checked handle (see handles.h), and a string holding a live handle's text resolves back to its
// object through GetPointerSafe.
#include <cstdint>
#include <string>

class zcVariant
{
public:
    enum zeKind { KIND_EMPTY, KIND_BOOL, KIND_INT, KIND_INT64, KIND_DOUBLE, KIND_STRING, KIND_POINTER };

    zcVariant() = default;
    zcVariant(bool b);
    zcVariant(int n);
    zcVariant(unsigned n);  // stored as a 64-bit int
    zcVariant(int64_t n);
    zcVariant(double d);
    zcVariant(const std::wstring& s);
    zcVariant(const wchar_t* s);  // null gives ""
    zcVariant(const char*) = delete;  // narrow text would silently become a bool
    /// A pointer with its type tag (a static string such as "zcNode"; tags compare by content).
    zcVariant(void* p, const char* typeTag);

    zeKind GetKind() const { return m_nKind; }
    bool IsEmpty() const { return m_nKind == KIND_EMPTY; }
    bool IsBool() const { return m_nKind == KIND_BOOL; }
    bool IsInt() const { return m_nKind == KIND_INT || m_nKind == KIND_INT64; }
    bool IsInt64() const { return m_nKind == KIND_INT64; }
    bool IsDouble() const { return m_nKind == KIND_DOUBLE; }
    bool IsString() const { return m_nKind == KIND_STRING; }
    bool IsPointer() const { return m_nKind == KIND_POINTER; }

    /// Conversions: numbers to each other (doubles truncate, 64-bit values clamp to int), strings
    /// by their leading number or truth ("true", "1", "on", "t" in any case), bools as 0/1;
    /// empty and pointers give false/0.
    bool GetBool() const;
    int GetInt() const;
    int64_t GetInt64() const;
    double GetDouble() const;
    /// Text of any kind: "true"/"false", decimal, shortest double; a pointer gives its handle text
    /// when the object is registered in the handle map, else ""; empty gives "".
    std::wstring GetString() const;
    /// The pointer when this holds one of `typeTag`, or a string with the text of a live handle of
    /// that tag; null otherwise.
    void* GetPointerSafe(const char* typeTag) const;
    /// The tag of a pointer variant; null for other kinds.
    const char* GetTypeTag() const { return m_nKind == KIND_POINTER ? m_pTypeTag : nullptr; }

    bool operator==(const zcVariant& other) const;
    bool operator!=(const zcVariant& other) const { return !(*this == other); }

private:
    zeKind m_nKind = KIND_EMPTY;
    bool m_b = false;
    int64_t m_n = 0;
    double m_d = 0.0;
    std::wstring m_s;
    void* m_p = nullptr;
    const char* m_pTypeTag = nullptr;
};

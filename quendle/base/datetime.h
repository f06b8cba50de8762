#pragma once
// Points in time: a UTC instant with millisecond resolution, and its text forms.
#include <cstdint>
#include <string>

/// A UTC instant in milliseconds since the Unix epoch, or the invalid state.
class zcDateTime
{
public:
    static constexpr int64_t kInvalid = INT64_MIN;

    /// The invalid state.
    zcDateTime() = default;
    static zcDateTime Now();
    static zcDateTime FromUnixMs(int64_t ms) { return zcDateTime(ms); }
    /// From UTC calendar fields; invalid when a field is out of range (month 1-12, day of month,
    /// hour 0-23, minute and second 0-59, ms 0-999).
    static zcDateTime FromUTC(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                              int ms = 0);

    bool IsValid() const { return m_nMs != kInvalid; }
    /// Milliseconds since the epoch (kInvalid when invalid).
    int64_t GetUnixMs() const { return m_nMs; }
    void SetUnixMs(int64_t ms) { m_nMs = ms; }
    void SetToNow() { *this = Now(); }

    /// Spans in milliseconds, seconds and days; an invalid instant stays invalid.
    zcDateTime& AddMs(int64_t ms);
    zcDateTime& AddSeconds(int64_t seconds) { return AddMs(seconds * 1000); }
    zcDateTime& AddDays(int64_t days) { return AddMs(days * 86400000LL); }
    zcDateTime& SubtractMs(int64_t ms) { return AddMs(-ms); }
    /// Milliseconds from `earlier` to this instant (0 when either is invalid).
    int64_t MsSince(const zcDateTime& earlier) const;

    /// Local-time text: "YYYY-MM-DD", "HH:MM:SS", "YYYY-MM-DDTHH:MM:SS"; "" when invalid.
    std::wstring FormatISODate() const;
    std::wstring FormatISOTime() const;
    std::wstring FormatISOCombined(wchar_t sep = L'T') const;
    /// strftime text in local time (or UTC); "" when invalid or the format is empty.
    std::wstring Format(const char* strftimeFormat, bool utc = false) const;

    /// Calendar fields in UTC or local time; false when invalid.
    struct Fields
    {
        int year, month, day, hour, minute, second, ms;
    };
    bool GetFields(Fields& out, bool utc) const;

    friend bool operator==(const zcDateTime& a, const zcDateTime& b) { return a.m_nMs == b.m_nMs; }
    friend bool operator!=(const zcDateTime& a, const zcDateTime& b) { return a.m_nMs != b.m_nMs; }
    friend bool operator<(const zcDateTime& a, const zcDateTime& b) { return a.m_nMs < b.m_nMs; }
    friend bool operator<=(const zcDateTime& a, const zcDateTime& b) { return a.m_nMs <= b.m_nMs; }
    friend bool operator>(const zcDateTime& a, const zcDateTime& b) { return a.m_nMs > b.m_nMs; }
    friend bool operator>=(const zcDateTime& a, const zcDateTime& b) { return a.m_nMs >= b.m_nMs; }

private:
    explicit zcDateTime(int64_t ms) : m_nMs(ms) {}
    int64_t m_nMs = kInvalid;
};

/// The stored text of an instant: UTC "YYYY-MM-DDTHH:MM:SS.mmmZ" (fixed width for years 0-9999,
/// so texts sort as times); "" when invalid.
std::wstring zDateTimeToStr(const zcDateTime& when);
/// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]" or the same with "T", optionally followed by
/// "Z" or a "+HH:MM"/"-HH:MM" offset (no zone means UTC). Surrounding spaces are allowed.
/// Returns the invalid state for anything else.
zcDateTime zStrToDateTime(const std::wstring& text);

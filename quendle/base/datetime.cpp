/*
 * Converts between a millisecond count since the epoch and calendar fields or text. UTC fields
 * come from the integer day arithmetic here, while local fields and strftime text go through the C
 * library. Parsing runs the other way: zStrToDateTime reads fields with a Reader, FromUTC checks
 * and combines them, and AddMs applies the zone offset. Failures travel as the sentinel kInvalid,
 * which the formatters turn into empty text.
 */
#include "quendle/base/datetime.h"

#include "quendle/text/utf.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

constexpr int64_t kMsPerDay = 86400000LL;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so a leap day falls at the end and the month lengths need no
    // leap case. For 2000-02-29: y 1999, era 4, yoe 399, doy 365, doe 146096, and the result is
    // 11016.
    y -= m <= 2;
    // The shift by 399 makes the division round down for negative years: y -1 gives era -1 and yoe
    // 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. The last term matters only on the era's
    // final day: doe 146096 gives 145999 / 365 = 399, where 146000 / 365 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month index counted from March: doy 306 gives 10, which becomes January.
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && IsLeap(y)) ? 29 : days[m - 1];
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    // C++ division truncates toward zero, so an inexact quotient of mixed signs is lowered by one:
    // -1 by 1000 gives -1, not 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool ToTm(int64_t ms, bool utc, std::tm& out)
{
    const std::time_t secs = static_cast<std::time_t>(FloorDiv(ms, 1000));
    return utc ? gmtime_r(&secs, &out) != nullptr : localtime_r(&secs, &out) != nullptr;
}

std::wstring Widen(const char* text)
{
    return zFromUTF8(text);
}

} // namespace

zcDateTime zcDateTime::Now()
{
    using namespace std::chrono;
    return zcDateTime(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

zcDateTime zcDateTime::FromUTC(int year, int month, int day, int hour, int minute, int second, int ms)
{
    // The month is tested first because DaysInMonth uses it as an array index. A leap second (60)
    // is refused.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0 || ms > 999)
        return zcDateTime();
    const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return zcDateTime(days * kMsPerDay + ((hour * 60LL + minute) * 60 + second) * 1000 + ms);
}

zcDateTime& zcDateTime::AddMs(int64_t ms)
{
    if (IsValid()) {
        int64_t result;
        // A sum that overflows or lands on the sentinel leaves the instant invalid, and later
        // additions keep it so.
        if (__builtin_add_overflow(m_nMs, ms, &result) || result == kInvalid)
            m_nMs = kInvalid;
        else
            m_nMs = result;
    }
    return *this;
}

int64_t zcDateTime::MsSince(const zcDateTime& earlier) const
{
    if (!IsValid() || !earlier.IsValid())
        return 0;
    return m_nMs - earlier.m_nMs;
}

bool zcDateTime::GetFields(Fields& out, bool utc) const
{
    if (!IsValid())
        return false;
    // Floor division makes instants before the epoch count up from the second below: -1 gives 999.
    out.ms = static_cast<int>(m_nMs - FloorDiv(m_nMs, 1000) * 1000);
    if (utc) {
        const int64_t days = FloorDiv(m_nMs, kMsPerDay);
        const int64_t msOfDay = m_nMs - days * kMsPerDay;
        CivilFromDays(days, out.year, out.month, out.day);
        out.hour = static_cast<int>(msOfDay / 3600000);
        out.minute = static_cast<int>(msOfDay / 60000 % 60);
        out.second = static_cast<int>(msOfDay / 1000 % 60);
        return true;
    }
    // The library call fails for a year that does not fit tm_year; out.ms has been written by
    // then.
    std::tm tm{};
    if (!ToTm(m_nMs, false, tm))
        return false;
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    return true;
}

std::wstring zcDateTime::FormatISODate() const
{
    Fields f;
    if (!GetFields(f, false))
        return std::wstring();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", f.year, f.month, f.day);
    return Widen(buf);
}

std::wstring zcDateTime::FormatISOTime() const
{
    Fields f;
    if (!GetFields(f, false))
        return std::wstring();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", f.hour, f.minute, f.second);
    return Widen(buf);
}

std::wstring zcDateTime::FormatISOCombined(wchar_t sep) const
{
    // One conversion to local fields for both halves: stamps are made for every new node.
    Fields f;
    if (!IsValid() || !GetFields(f, false))
        return std::wstring();
    char date[32], time[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", f.year, f.month, f.day);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", f.hour, f.minute, f.second);
    std::wstring out = Widen(date);
    out += sep;
    out += Widen(time);
    return out;
}

std::wstring zcDateTime::Format(const char* strftimeFormat, bool utc) const
{
    if (!IsValid() || !strftimeFormat || !*strftimeFormat)
        return std::wstring();
    std::tm tm{};
    if (!ToTm(m_nMs, utc, tm))
        return std::wstring();
    char buf[512];
    // strftime returns 0 when the text does not fit and leaves buf unspecified, so n must bound
    // the copy; the result is then empty.
    const size_t n = std::strftime(buf, sizeof buf, strftimeFormat, &tm);
    return Widen(std::string(buf, n).c_str());
}

// Uses UTC fields, so the text does not depend on the local time zone: -1 gives
// "1969-12-31T23:59:59.999Z".
std::wstring zDateTimeToStr(const zcDateTime& when)
{
    zcDateTime::Fields f;
    if (!when.GetFields(f, true))
        return std::wstring();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", f.year, f.month, f.day, f.hour, f.minute,
                  f.second, f.ms);
    return Widen(buf);
}

namespace {

// A reader over the text that takes fixed-width numbers and literal characters.
struct Reader
{
    const std::wstring& s;
    size_t i;

    bool AtEnd() const { return i >= s.size(); }
    bool Peek(wchar_t c) const { return i < s.size() && s[i] == c; }
    bool Take(wchar_t c)
    {
        if (!Peek(c))
            return false;
        ++i;
        return true;
    }
    // Needs exactly `digits` ASCII digits, so "1-" fails for two. A failure does not put the
    // position back; the parser then gives up on the whole text.
    bool Number(int digits, int& out)
    {
        out = 0;
        for (int k = 0; k < digits; ++k, ++i) {
            if (i >= s.size() || s[i] < L'0' || s[i] > L'9')
                return false;
            out = out * 10 + (s[i] - L'0');
        }
        return true;
    }
};

} // namespace

zcDateTime zStrToDateTime(const std::wstring& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == L' ' || text[begin] == L'\t'))
        ++begin;
    // Line ends are trimmed only on this side; a leading one makes the parse fail.
    while (end > begin && (text[end - 1] == L' ' || text[end - 1] == L'\t' || text[end - 1] == L'\r' ||
                           text[end - 1] == L'\n'))
        --end;
    const std::wstring s = text.substr(begin, end - begin);
    Reader r{s, 0};

    int year, month, day, hour = 0, minute = 0, second = 0, ms = 0;
    if (!r.Number(4, year) || !r.Take(L'-') || !r.Number(2, month) || !r.Take(L'-') || !r.Number(2, day))
        return zcDateTime();
    if (r.Take(L'T') || r.Take(L' ')) {
        if (!r.Number(2, hour) || !r.Take(L':') || !r.Number(2, minute))
            return zcDateTime();
        if (r.Take(L':')) {
            if (!r.Number(2, second))
                return zcDateTime();
            if (r.Take(L'.')) {
                // One to nine fraction digits; milliseconds kept, the rest dropped.
                int digits = 0;
                // Milliseconds the next digit is worth: ".5" gives 500, ".1239" gives 100 + 20 + 3
                // and drops the 9.
                int scale = 100;
                while (!r.AtEnd() && s[r.i] >= L'0' && s[r.i] <= L'9') {
                    if (digits < 3)
                        ms += (s[r.i] - L'0') * scale, scale /= 10;
                    ++digits;
                    ++r.i;
                }
                if (digits == 0 || digits > 9)
                    return zcDateTime();
            }
        }
    }
    // Minutes ahead of UTC, 0 without a zone. A zone may also follow a bare date.
    int offsetMinutes = 0;
    if (r.Take(L'Z')) {
    } else if (r.Peek(L'+') || r.Peek(L'-')) {
        const int sign = r.Take(L'-') ? -1 : (r.Take(L'+'), 1);
        int oh, om;
        if (!r.Number(2, oh) || !r.Take(L':') || !r.Number(2, om) || oh > 23 || om > 59)
            return zcDateTime();
        offsetMinutes = sign * (oh * 60 + om);
    }
    if (!r.AtEnd())
        return zcDateTime();
    // Reader checks only the digit counts; impossible dates such as February 30 are refused here.
    zcDateTime result = zcDateTime::FromUTC(year, month, day, hour, minute, second, ms);
    // Given time minus offset is UTC: 2024-01-01 00:30 at +01:00 becomes 2023-12-31 23:30.
    if (result.IsValid())
        result.AddMs(-static_cast<int64_t>(offsetMinutes) * 60000);
    return result;
}

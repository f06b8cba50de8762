/*
 * Checks a date-time value against three views of the same moment: calendar fields, a count of
 * milliseconds since 1970 in UTC, and ISO text. Table-driven tests turn one view into another and
 * back, so an error in either direction shows up as a mismatch. Further tests cover lenient
 * reading, rejected text, arithmetic and the invalid state. The last test changes the process-wide
 * TZ variable and has to put it back for whatever runs next.
 */
#include "quendle/base/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

TEST(BaseDateTime, StoredTextRoundTrips)
{
    const struct
    {
        // Each row gives one moment three times. The rows sit on edges: -1 is the last millisecond
        // before 1970, 2147483648000 is one second past what a signed 32-bit seconds count can
        // hold, and two rows fall on leap days.
        int y, mo, d, h, mi, s, ms;
        const wchar_t* text;
        int64_t unixMs;
    } cases[] = {
        {1970, 1, 1, 0, 0, 0, 0, L"1970-01-01T00:00:00.000Z", 0},
        {1969, 12, 31, 23, 59, 59, 999, L"1969-12-31T23:59:59.999Z", -1},
        {2000, 2, 29, 12, 0, 0, 5, L"2000-02-29T12:00:00.005Z", 951825600005LL},
        {2024, 2, 29, 23, 59, 59, 0, L"2024-02-29T23:59:59.000Z", 1709251199000LL},
        {2038, 1, 19, 3, 14, 8, 0, L"2038-01-19T03:14:08.000Z", 2147483648000LL},
        {1601, 1, 1, 0, 0, 0, 0, L"1601-01-01T00:00:00.000Z", -11644473600000LL},
        {9999, 12, 31, 23, 59, 59, 999, L"9999-12-31T23:59:59.999Z", 253402300799999LL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        const zcDateTime t = zcDateTime::FromUTC(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
        ASSERT_TRUE(t.IsValid());
        EXPECT_EQ(t.GetUnixMs(), c.unixMs);
        EXPECT_EQ(zDateTimeToStr(t), c.text);
        EXPECT_EQ(zStrToDateTime(c.text), t);
        EXPECT_EQ(zDateTimeToStr(zcDateTime::FromUnixMs(c.unixMs)), c.text);
        zcDateTime::Fields f;
        ASSERT_TRUE(t.GetFields(f, true));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::vector<int>{f.year, f.month, f.day, f.hour, f.minute, f.second, f.ms}),
                  (std::vector<int>{c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms}));
    }
    const zcDateTime now = zcDateTime::Now();
    // Text carries three decimals, so this holds only if Now() keeps nothing finer than a
    // millisecond.
    EXPECT_EQ(zStrToDateTime(zDateTimeToStr(now)), now);
}

TEST(BaseDateTime, ReadsOtherWrittenForms)
{
    // The Add methods change the object they are called on, so the rows below work on copies of
    // this constant.
    const zcDateTime base = zcDateTime::FromUTC(2024, 5, 6, 7, 8, 9);
    const struct
    {
        // An offset is subtracted to reach UTC: 09:08:09+02:00 and 02:38:09-04:30 both mean
        // 07:08:09. A fraction is read by place value, so .1 is 100 ms, not 1 ms.
        const wchar_t* text;
        zcDateTime expected;
    } cases[] = {
        {L"2024-05-06", zcDateTime::FromUTC(2024, 5, 6)},
        {L"2024-05-06 07:08", zcDateTime::FromUTC(2024, 5, 6, 7, 8)},
        {L"2024-05-06 07:08:09", base},
        {L"  2024-05-06T07:08:09Z \n", base},
        {L"2024-05-06T09:08:09+02:00", base},
        {L"2024-05-06T02:38:09-04:30", base},
        {L"2024-05-06T07:08:09.1", zcDateTime(base).AddMs(100)},
        {L"2024-05-06T07:08:09.123456789Z", zcDateTime(base).AddMs(123)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zStrToDateTime(c.text), c.expected) << testing::PrintToString(std::wstring(c.text));
}

TEST(BaseDateTime, RejectsMalformedText)
{
    // The entries fail for different reasons: 2023 has no 29 February, hour 24 is refused, an hour
    // needs its minutes, and a fraction takes one to nine digits, so ten are too many.
    const wchar_t* bad[] = {L"",
                            L"yesterday",
                            L"2023-02-29",
                            L"2024-13-01",
                            L"2024-04-31",
                            L"2024-01-01T24:00:00",
                            L"2024-01-01T10",
                            L"2024-01-01T10:60",
                            L"2024-01-01T10:00:00.",
                            L"2024-01-01T10:00:00.1234567890",
                            L"2024-01-01T10:00:00+2",
                            L"2024-01-01T10:00:00 junk",
                            L"24-01-01",
                            L"2024-1-01"};
    for (const wchar_t* text : bad)
        EXPECT_FALSE(zStrToDateTime(text).IsValid()) << testing::PrintToString(std::wstring(text));
    EXPECT_EQ(zDateTimeToStr(zcDateTime()), L"");
}

TEST(BaseDateTime, SpansAndInvalidState)
{
    zcDateTime t = zcDateTime::FromUTC(2024, 2, 28, 12);
    t.AddDays(1);
    EXPECT_EQ(zDateTimeToStr(t), L"2024-02-29T12:00:00.000Z");
    // 43201 s is twelve hours and one second, which takes noon on the 29th back across midnight to
    // 23:59:59 on the 28th.
    t.AddSeconds(-43201);
    EXPECT_EQ(zDateTimeToStr(t), L"2024-02-28T23:59:59.000Z");
    EXPECT_EQ(t.MsSince(zcDateTime::FromUTC(2024, 2, 28)), 86399000);

    zcDateTime invalid;
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_FALSE(invalid.AddDays(1).IsValid());
    // With one side invalid the difference is 0, so a caller can't tell this from two equal times
    // without asking IsValid().
    EXPECT_EQ(invalid.MsSince(t), 0);
    EXPECT_EQ(invalid.FormatISODate(), L"");
    zcDateTime nearEnd = zcDateTime::FromUnixMs(INT64_MAX - 5);
    EXPECT_FALSE(nearEnd.AddMs(10).IsValid());  // overflow gives the invalid state, not a wrap
    EXPECT_FALSE(zcDateTime::FromUTC(2024, 2, 30).IsValid());
    EXPECT_LT(zcDateTime::FromUTC(1999, 1, 1), zcDateTime::FromUTC(2000, 1, 1));
}

TEST(BaseDateTime, LocalFormattingFollowsTheTimeZone)
{
    const char* old = std::getenv("TZ");
    // Copied at once, because the setenv below may invalidate the pointer from getenv.
    const std::string saved = old ? old : "";
    setenv("TZ", "XYZ-02:30", 1);  // 2 h 30 min east of UTC, no daylight saving
    tzset();
    const zcDateTime t = zcDateTime::FromUTC(2024, 12, 31, 22, 45, 1);
    // POSIX counts offsets west of UTC as positive, hence the minus sign for east. 22:45:01 plus
    // 2:30 is 01:15:01 on the next day, so day, month and year all roll over.
    EXPECT_EQ(t.FormatISODate(), L"2025-01-01");
    EXPECT_EQ(t.FormatISOTime(), L"01:15:01");
    EXPECT_EQ(t.FormatISOCombined(L' '), L"2025-01-01 01:15:01");
    EXPECT_EQ(t.Format("%d.%m.%Y %H:%M"), L"01.01.2025 01:15");
    EXPECT_EQ(t.Format("%H:%M", true), L"22:45");
    // An unset TZ and an empty one mean different things to the C library, so a variable that was
    // absent is removed again.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace

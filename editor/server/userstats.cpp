/*
 * Reduces the change dates of a section's entries to counts per day, then draws those counts as
 * HTML bar charts or writes them as CSV. Days are plain integers counted from 1970-01-01, so
 * ranges and array positions are simple subtractions. zGatherSectionStats does the only reading of
 * the document; the report and the export work from the zsSectionStats it returns. Every count
 * vector in one zsSectionStats has NumDays() elements, and element i stands for day nFirstDay + i,
 * which the drawing code relies on.
 */
#include "editor/server/userstats.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "Shared/htmlview/pagehead.h"
#include "Shared/localisation/translate.h"
#include "quendle/base/datetime.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/tracking.h"
#include "quendle/model/dtd.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

namespace
{
// Days from the civil date (proleptic Gregorian), after H. Hinnant's algorithm.
int DaysFromCivil(int y, int m, int d)
{
    // The year is made to start in March, so that a leap day is its last day and month lengths
    // follow one formula; January and February go to the year before. 1970-01-01 gives y 1969, era
    // 4, yoe 369, doy 306 and doe 135080, and 584388 + 135080 - 719468 is 0.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int>(doe) - 719468;
}

void CivilFromDays(int z, int& y, int& m, int& d)
{
    z += 719468;
    // Integer division truncates towards zero, so a negative z is first lowered by 146096 to round
    // the era down. Without that, doe would be negative and its unsigned cast would wrap.
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe) + era * 400 + (m <= 2);
}

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, which can exceed the buffer; at
    // most the 1023 characters really written are appended. A negative result, a format error,
    // appends nothing.
    if (n > 0)
        out.append(buffer, std::min<size_t>(size_t(n), sizeof buffer - 1));
}

std::string Html(const std::wstring& text)
{
    return zToUTF8(zEscapeHTMLChars(text));
}

/// The date label under a bar: "'" and the date without its century, parts stacked.
std::string ShortDate(const std::string& iso)
{
    // "2024-03-05" becomes "'24-03-05" and then "'24<br>03<br>05", three short lines that fit
    // under a narrow bar.
    std::string s = iso.size() >= 4 ? "'" + iso.substr(2) : iso;
    std::string out;
    for (char c : s)
        out += c == '-' ? std::string("<br>") : std::string(1, c);
    return out;
}
}  // namespace

int zDayNumber(int year, int month, int day)
{
    return DaysFromCivil(year, month, day);
}

std::string zDayToISO(int dayNumber)
{
    int y = 0, m = 0, d = 0;
    CivilFromDays(dayNumber, y, m, d);
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
    return buffer;
}

// The remainder of a negative day is negative in C++, so 7 is added before the shift by 4. Day 2,
// a Saturday, gives (2 + 7 + 4) % 7 = 6 and is no work day.
bool zIsWorkDay(int dayNumber)
{
    // 1970-01-01 was a Thursday (weekday 4 with Sunday 0).
    const int weekday = ((dayNumber % 7) + 7 + 4) % 7;
    return weekday != 0 && weekday != 6;
}

zsSectionStats zGatherSectionStats(const zcLanguage* section, int today)
{
    zsSectionStats stats;
    if (!section)
        return stats;
    const int earliest = zDayNumber(1900, 1, 1);
    const int latest = today + 1;
    // One pass: the (day, user) of every dated entry; the arrays are sized once the range is known.
    std::vector<std::pair<int, uint32_t>> dated;
    dated.reserve(static_cast<size_t>(std::max(0, section->GetNumEntries())));
    for (int i = 0; i < section->GetNumEntries(); ++i) {
        const zcEntry* entry = section->GetEntry(i);
        if (!entry)
            continue;
        ++stats.nEntries;
        // The search is repeated for each entry until one has the attribute, since entries may be
        // of different elements.
        if (const zcElement* elem = entry->GetElement(); elem && !stats.bDateAttribute)
            for (unsigned a = 0; a < elem->GetNumAttributes() && !stats.bDateAttribute; ++a)
                stats.bDateAttribute = elem->GetAttribute(a)->GetDefaultType() == ATTRDEF_DATECHANGED;
        const zcDateTime when = zGetChangedTimestamp(entry);
        zcDateTime::Fields f{};
        int day = 0;
        // The day is computed inside the condition, only once the fields could be read. An entry
        // without a date is merely counted; a date that is valid but out of range is logged as
        // well.
        if (!when.GetFields(f, true) || (day = zDayNumber(f.year, f.month, f.day)) < earliest || day > latest) {
            ++stats.nUndated;
            if (when.IsValid())
                moLog("USERSTATS: entry %d of the section changed on an impossible date, counted as undated", i);
            continue;
        }
        uint32_t user = 0;
        if (const zcElement* elem = entry->GetElement())
            for (unsigned a = 0; a < elem->GetNumAttributes(); ++a)
                if (const zcAttribute* attr = elem->GetAttribute(a); attr->GetDefaultType() == ATTRDEF_USERCHANGED) {
                    // The first last-modifier attribute decides. A negative value is stored as 0,
                    // the ID for no recorded user.
                    user = static_cast<uint32_t>(std::max(0, entry->GetAttributeI(attr)));
                    break;
                }
        dated.emplace_back(day, user);
    }
    // Returning here keeps nLastDay below nFirstDay, so NumDays() is 0 while nEntries and nUndated
    // are still filled.
    if (dated.empty())
        return stats;
    stats.nFirstDay = stats.nLastDay = dated.front().first;
    for (const auto& [day, user] : dated) {
        stats.nFirstDay = std::min(stats.nFirstDay, day);
        stats.nLastDay = std::max(stats.nLastDay, day);
    }
    const size_t days = static_cast<size_t>(stats.NumDays());
    stats.anTotal.assign(days, 0);
    for (const auto& [day, user] : dated) {
        const size_t at = static_cast<size_t>(day - stats.nFirstDay);
        ++stats.anTotal[at];
        auto& perUser = stats.mapPerUser[user];
        // operator[] has just made an empty vector for a user not met before. It gets the full
        // range, not just the days of that user, so that it shares its positions with anTotal.
        if (perUser.empty())
            perUser.assign(days, 0);
        ++perUser[at];
    }
    return stats;
}

int zUserChartLimit(const zsUserChartOptions& options)
{
    // With 3 users the limit is 500 / 4 = 125, and a cap of 120 does not lower it. With 9 users it
    // is 50, which the same cap raises to 120.
    const int limit = 500 / static_cast<int>(options.nUsers + 1);
    return options.nCap > 0 ? std::max(limit, options.nCap) : limit;
}

void zAppendUserChart(std::string& out, const zsSectionStats& stats, const std::vector<unsigned>& counts,
                      const zsUserChartOptions& options)
{
    if (stats.nEntries == 0 || counts.empty() || stats.NumDays() == 0)
        return;
    const unsigned highest = *std::max_element(counts.begin(), counts.end());
    if (highest == 0)
        return;
    const int all = static_cast<int>(counts.size());
    // counts is not empty here, so at least one day is shown and the division for the width has a
    // divisor above 0.
    const int shown = options.nDays > 0 ? std::min(options.nDays, all) : all;
    const int first = all - shown;
    const int width = std::min(18, std::max(0, options.nWidth - 32) / shown);
    const int limit = zUserChartLimit(options);
    // The row is 20 pixels taller than the highest bar but at most limit + 2. With limit 125, a
    // highest count of 40 gives 60 and one of 500 gives 127. The count is clamped before the cast,
    // so adding 20 cannot overflow.
    const int height = std::min(limit + 2, static_cast<int>(std::min<unsigned>(highest, 1u << 20)) + 20);

    out += "<table border=0 cellpadding=0 cellspacing=0 style=\"border:1px solid grey\">\n<tr>";
    for (int i = first; i < all; ++i) {
        const int day = stats.nFirstDay + i;
        const std::string iso = zDayToISO(day);
        const int count = static_cast<int>(std::min<unsigned>(counts[size_t(i)], 1u << 30));
        const bool clipped = count >= limit;
        Append(out, "<td height=%d valign=bottom%s>", height,
               zIsWorkDay(day) ? "" : " style=\"background-color:#F4F4F4;\"");
        // A bar is one pixel high per entry. A clipped bar stops at the limit and uses the other
        // image, while its alt text keeps the real count.
        Append(out, "<img border=0 width=%d height=%d src=\"%s\" alt=\"%d %s\">", width, clipped ? limit : count,
               (clipped ? options.sClippedBarURL : options.sBarURL).c_str(), count, iso.c_str());
        out += "</td>";
    }
    out += "</tr>";
    // At a view width of 800 the bars are 8 pixels wide for up to 96 days (768 / 96), so longer
    // periods get no label rows.
    if (options.bLabelRows && width >= 8) {
        out += "<tr>";
        for (int i = first; i < all; ++i)
            Append(out, "<td align=center style=\"font-size:9pt\">%u</td>", counts[size_t(i)]);
        out += "</tr><tr>";
        for (int i = first; i < all; ++i)
            Append(out, "<td align=center style=\"font-size:7pt;border-top:1px dotted #808080\">%s</td>",
                   ShortDate(zDayToISO(stats.nFirstDay + i)).c_str());
        out += "</tr>";
    }
    out += "</table>\n";
}

std::string zBuildUserStatsReport(const std::vector<zsSectionStats>& sections, const std::vector<zsUserRef>& users,
                                  const zsUserChartOptions& options)
{
    std::string out;
    out.reserve(128 * 1024);
    zGenerateHTMLHeader(out, "User Statistics", false, "style=\"font-family: arial,verdana,tahoma\"", "000000",
                        "FFFFFF", nullptr, nullptr);
    static const std::vector<unsigned> kNone;
    for (size_t s = 0; s < sections.size(); ++s) {
        const zsSectionStats& stats = sections[s];
        if (s)
            out += "<hr>";
        Append(out, "<p align=center style=\"font-size:1em\"><b>[%d] %s</b>\n", int(s + 1), Html(L"TOTAL:").c_str());
        if (stats.nEntries > 0 && !stats.bDateAttribute)
            Append(out, "<p style=\"text-align:center;color:#800000\">%s</p>\n",
                   Html(L"No bars: the entries have no attribute of the kind \"" +
                        zTranslate("DTD_ATTRIBUTE_TYPE_DATECHANGED") +
                        L"\", so no change has a day (user management records who changed an entry, not when). "
                        L"Give the entry element such an attribute in the structure, for example \"Modified\"; "
                        L"the entries changed from then on are counted.")
                       .c_str());
        zAppendUserChart(out, stats, stats.anTotal, options);
        for (const auto& [id, name] : users) {
            Append(out, "<p align=center style=\"font-size:1em\"><b>%s</b>\n", Html(name).c_str());
            // A user without changes in this section has no row in the map; kNone then makes the
            // chart call append nothing, and only the name appears.
            const auto it = stats.mapPerUser.find(id);
            zAppendUserChart(out, stats, it == stats.mapPerUser.end() ? kNone : it->second, options);
        }
    }
    out += "</body></html>";
    return out;
}

std::string zUserStatsCSV(const std::vector<zsSectionStats>& sections)
{
    std::string out;
    for (const zsSectionStats& stats : sections) {
        if (stats.nEntries < 2)
            continue;
        // Days without a change are written too, with a count of 0, so the dates of a section have
        // no gaps.
        for (int i = 0; i < stats.NumDays(); ++i)
            Append(out, "%s,%u\n", zDayToISO(stats.nFirstDay + i).c_str(), stats.anTotal[size_t(i)]);
    }
    return out;
}

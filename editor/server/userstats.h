#pragma once
// The user statistics of a document, apart from their window: per section, how many entries each
// user changed last on each day (from the entries' user-tracking attributes, gathered in one
// pass), the HTML report of bar charts drawn from them, and the per-day export.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class zcLanguage;

/// A calendar day as a number: days since 1970-01-01 (negative before).
int zDayNumber(int year, int month, int day);
/// The day's "YYYY-MM-DD".
std::string zDayToISO(int dayNumber);
/// Monday to Friday.
bool zIsWorkDay(int dayNumber);

/// What one section's entries say of their last changes.
struct zsSectionStats
{
    unsigned nEntries = 0;
    /// Whether the entries have a date-changed attribute: without one no entry has a day.
    bool bDateAttribute = false;
    /// Entries without a change date, or with one before 1900 or after the `today` given + 1.
    unsigned nUndated = 0;
    /// The first and last day with a dated change (nLastDay < nFirstDay: none).
    int nFirstDay = 0;
    int nLastDay = -1;
    /// Entries per day from nFirstDay, all users.
    std::vector<unsigned> anTotal;
    /// The same per last modifier's user ID (0: none recorded).
    std::map<uint32_t, std::vector<unsigned>> mapPerUser;

    int NumDays() const { return nLastDay >= nFirstDay ? nLastDay - nFirstDay + 1 : 0; }
};

/// Reads a section's entries once: each entry's day is its change date (zGetChangedTimestamp) and
/// its user the first last-modifier attribute's value. `today` is a day number; dates past the
/// next day count as undated, so that one bogus year cannot stretch the chart over centuries.
zsSectionStats zGatherSectionStats(const zcLanguage* section, int today);

/// How a chart is drawn.
struct zsUserChartOptions
{
    int nDays = 180;        ///< the last days shown; -1 all
    int nCap = 120;         ///< bar height limit when above the default; -1 none
    unsigned nUsers = 0;    ///< accounts of the document
    int nWidth = 800;       ///< the view's width in pixels
    bool bLabelRows = true; ///< count and date rows under the bars (the web view; not the simple view)
    std::string sBarURL, sClippedBarURL;
};

/// The bar height limit: 500 / (users + 1), or the cap when that is larger.
int zUserChartLimit(const zsUserChartOptions& options);
/// Appends one chart of `counts` (per day from stats.nFirstDay) as an HTML table; nothing when the
/// section has no entries, no dated day, or no count above 0.
void zAppendUserChart(std::string& out, const zsSectionStats& stats, const std::vector<unsigned>& counts,
                      const zsUserChartOptions& options);

/// One account: its ID and name.
using zsUserRef = std::pair<uint32_t, std::wstring>;
/// The whole report page: per section "[n] TOTAL:" with the all-users chart, then every user's
/// name with that user's chart.
std::string zBuildUserStatsReport(const std::vector<zsSectionStats>& sections, const std::vector<zsUserRef>& users,
                                  const zsUserChartOptions& options);

/// The export: "YYYY-MM-DD,count\n" for every day from each section's first to last dated change,
/// all users, sections with more than one entry only, in section order; no header.
std::string zUserStatsCSV(const std::vector<zsSectionStats>& sections);

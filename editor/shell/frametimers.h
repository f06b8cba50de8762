#pragma once
// Decisions of the main frame's periodic duties, kept apart from the timers that run them: when
// the automatic backup is due or counts down, when the transient notice ends, when the word count
// field is rebuilt, whether the user has been idle long enough for the data source's idle work,
// and how many rounds a simulated idle loop runs.
#include <cstdint>
#include <string>

/// What the automatic-backup duty does on one tick.
struct zsAutoBackupStep
{
    enum Kind
    {
        Nothing,
        Backup,     ///< run the backup now
        Countdown,  ///< show the countdown notice with `secondsLeft`
    };
    Kind kind = Nothing;
    int secondsLeft = 0;
};

/// Backups need an interval of at least 60 seconds. A backup is due once `elapsedMs` reaches the
/// interval; during the last 25 seconds before it the notice counts the whole seconds left.
zsAutoBackupStep zAutoBackupStep(bool enabled, long intervalSeconds, int64_t elapsedMs);

/// Advances a running notice countdown (`countdownMs` 0 or more) by one tick of `tickMs`; true
/// when it ran out (it is then -1 again) and the notice is to be emptied. A countdown below 0
/// (none) stays untouched.
bool zAdvanceNoticeCountdown(int& countdownMs, int tickMs);

/// The word-count text: the count in decimal digits when it is shown, a document is open, a
/// section window is selected and it has counted its entry (0 or more); else empty.
std::wstring zWordCountText(bool showWordCount, bool documentOpen, bool haveSelectedWindow, int count);

/// Field 2 is rebuilt at once when the word-count text changed, and otherwise when it is marked
/// dirty or more than a second has passed since its last rebuild.
bool zWordCountRefreshDue(bool textChanged, bool dirty, int64_t msSinceRefresh);

/// The data source's idle processing starts after more than 30 seconds without user input.
bool zUserIdleLongEnough(int64_t msSinceActivity);


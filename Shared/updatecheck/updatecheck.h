#pragma once
// The update check: at most every few days the program asks the maker's endpoint in the background
// whether a newer version exists; the answer is stored at shutdown and the next start reports it.
//
// Options ("/CheckIfNewVersion"): "Enabled", "CheckEveryNDays", "LastChecked", "LatestVersion",
// "NewVersionURL" and "Endpoint" (the address asked). Only download links beginning "https://" are
// kept; the link shown to the user keeps that scheme. Start and Done run on the GUI thread.
#include "quendle/runtime/work.h"

#include <string>

/// Default of the "Endpoint" option.
extern const wchar_t* const kDefaultUpdateCheckEndpoint;
/// Default of the "UpdatePage" option.
extern const wchar_t* const kDefaultUpdatePage;

/// The job run on the check's queue: one GET of the endpoint with the application and its version.
class zcWorkCheckVersion : public zcWork
{
public:
    zcWorkCheckVersion(const std::wstring& app, const std::wstring& version, const std::wstring& baseURL);
    ~zcWorkCheckVersion() override;
    /// False only when one of the three inputs is empty.
    bool DoWork() override;
    /// The request: baseURL?mode=app&app=<escaped>&v1=..&v4= (missing version parts are "0").
    std::wstring GetRequestURL() const;

    std::wstring m_sApp;
    std::wstring m_sVersion;
    std::wstring m_sBaseURL;
    std::string m_sResult;  ///< the raw reply
};

/// The queue of a check under way, null when none.
extern zcWorkQueue* g_pCheckVersionQueue;

/// The "Endpoint" option (registered on first use).
std::wstring zGetUpdateCheckEndpoint();

/// The "UpdatePage" option (registered on first use): the page Help > Check for updates opens in
/// the web browser.
std::wstring zGetUpdatePage();

/// The product name the check and the page send: the application configuration's
/// "BrowserCheckForUpdatesName" (root group, default "UNKNOWN") + "_" + the major version.
std::wstring zUpdateCheckProductName(int major);

/// "app=<product>&v1=..&v2=..&v3=..&v4=..": the first four dot-separated parts of `version` (a
/// missing or empty part is "0"); every value URL-escaped, so none can add parameters of its own.
std::wstring zVersionQuery(const std::wstring& product, const std::wstring& version);

/// The update page for the browser: page + "?" + zVersionQuery(product, version).
std::wstring zUpdatePageURL(const std::wstring& page, const std::wstring& product, const std::wstring& version);

/// The time of the last check as "LastChecked" stores it: seconds since 1970 as decimal text, 64
/// bits wide. Earlier versions stored a 32-bit integer, which turns negative after January 2038;
/// such a value is read as the time it wrapped from. Text that is not a number gives 0 (never
/// checked).
long long zParseLastCheckedTime(const std::wstring& text);

/// Registers the options; when a stored latest version is newer than `version`, hands it and its
/// download link out (a stored version that is not newer is cleared); starts a check when one is
/// due. True when checks are enabled and the check was either not due or started; false when
/// disabled or when the HTTP client cannot start.
bool zCheckIfNewVersionStart(const std::wstring& app, const std::wstring& version, const std::wstring& endpoint,
                             std::wstring& latestVersion, std::wstring& downloadURL);

/// Stores the reply of a finished check (a reply that is incomplete or unsuccessful changes
/// nothing) and deletes the queue, ending a check still under way.
void zCheckIfNewVersionDone();

/// -1, 0 or 1 as a is older than, equal to or newer than b: the first four dot-separated parts
/// compared as numbers, missing or non-numeric parts counting 0.
int zCompareVersions(const std::wstring& a, const std::wstring& b);

/// The new-version page (UTF-8 HTML) with a "zedra://openlink:" download link (omitted when the
/// link is empty).
std::string zBuildNewVersionPage(const std::wstring& app, const std::wstring& version,
                                 const std::wstring& latestVersion, const std::wstring& downloadURL);

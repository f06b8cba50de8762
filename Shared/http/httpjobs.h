#pragma once
// HTTP transfers as work items: run on a zcWorkQueue worker, or directly on the caller's thread.
// Both stop soon after the queue requests cancel (RequestCancel), whatever the server does.
#include "quendle/runtime/work.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/// Fetches a URL, follows up to three HTML meta refreshes to http targets, records the response
/// headers of interest and can save the body to a file.
///
/// Saving below a folder (m_bSaveToFolder) derives the path from the last "location:" header, else
/// from the URL: <folder>/<host>/<segments...>, "index" for an empty or "/"-ended path. Each segment
/// is percent-decoded, "." and ".." segments are dropped and every name is made a valid file name,
/// so the file always lies inside the folder. Sub-folders and the file are created without following
/// any symbolic link: an existing link among the sub-folders refuses the save, and an existing entry
/// of the file's name (a link included) makes the name "name(002).ext", "name(003).ext", ...
class zcWorkGetURL : public zcWork
{
public:
    zcWorkGetURL(const std::wstring& url, const std::wstring& saveTo, int delayAfterMs, bool saveToFolder,
                 int connectTimeout);
    ~zcWorkGetURL() override;

    /// False only when the URL is empty; HTTP failures show as an empty m_sData.
    bool DoWork() override;
    /// The charset parameter of the first "content-type:" header carrying one; "" when none.
    std::wstring GetHTTPHeaderCharSet() const;

    std::wstring m_sURL;
    std::wstring m_sSaveTo;
    int m_nDelayAfterMs = 0;
    bool m_bSaveToFolder = false;
    int m_nConnectTimeout = 30;
    std::wstring m_sSavedFile;            ///< the file written, "" when none
    std::string m_sData;                  ///< body bytes
    std::vector<std::string> m_aHeaders;  ///< header lines, across redirects
    std::wstring m_sContentType;          ///< lower case, without parameters
    int64_t m_nContentLength = -1;
    std::wstring m_sLocation;             ///< the last "Location:" value, trimmed, case kept
    int64_t m_nStartMs = 0;
    int64_t m_nEndMs = 0;
    int m_nResult = -1;                   ///< libcurl's code of the last request

private:
    bool Save();
};

/// Uploads one file as a multipart form post ("file1" the file, "submit" = "send", then the extra
/// fields in key order), retrying at once up to the given number of times, and reports the outcome
/// to OnSendDone on the thread that runs DoWork.
class zcWorkSendFile : public zcWork
{
public:
    /// Stricter rules for a post that must never run twice on the server nor reach another host
    /// (all off by default: then any failure is retried and redirects are followed anywhere).
    struct zsRules
    {
        /// Retry only when the server cannot have acted: no HTTP status came back and not one byte
        /// of the form body went out (the name did not resolve, the connection was refused or
        /// dropped before the server asked for the body with "100 Continue", which these posts
        /// request).
        bool bRetryOnlyUnsent = false;
        /// Follow redirects (at most 30) only to the same host and port, or from http on its
        /// default port to https on its default port, posting the file again; a redirect
        /// elsewhere fails the file without sending anything there.
        bool bSameHostRedirects = false;
        /// When above 0: a transfer slower than 1 byte per second for this many seconds ends.
        long nLowSpeedSeconds = 0;
    };


    zcWorkSendFile(const std::wstring& file, const std::string& url,
                   const std::map<std::string, std::string>* fields, int retries);
    ~zcWorkSendFile() override;

    /// False only when libcurl gives no handle. A missing file sends nothing and notifies nobody.
    bool DoWork() override;
    /// Called once at the end of an upload with libcurl's code (0 success), the file and the
    /// response body of the last attempt.
    virtual void OnSendDone(int code, const std::wstring& file, const std::string& response);

    int m_nRetriesLeft = 0;
    int m_nRetriesDone = 0;
    int m_nElapsed = 0;  ///< milliseconds
    std::wstring m_sError;
    std::wstring m_sFile;
    std::string m_sResponse;
    std::vector<std::string> m_aHeaders;
    std::string m_sURL;
    std::map<std::string, std::string> m_mFields;
    zsRules m_Rules;
    int m_nRedirects = 0;  ///< redirects followed under bSameHostRedirects
};

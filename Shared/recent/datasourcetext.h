#pragma once
// Data-source strings: what the open road, the recent list and the command line pass around.
//
//   [user [":" password] "?"] ( path | TAG "|" datasource )
//
// The credential part is recognised only when the first "?" stands after position 0 and the text
// before it holds neither "|" nor "/" (so a URL query or a path with "?" is never taken for a
// user name). Passwords never reach the log, the recent list or a settings key: callers strip
// them with zStripDatasourcePassword first.
#include <string>

class wxString;

struct zsDatasourceString
{
    std::wstring sUser;        ///< empty when no credentials were given
    std::wstring sPassword;
    bool bTagged = false;      ///< the TAG "|" datasource form
    std::wstring sTag;         ///< the registry tag (tagged form only)
    std::wstring sDatasource;  ///< the path, or the driver's own text after the "|"
};

/// Splits a data-source string into credentials, tag and data source.
zsDatasourceString zParseDatasourceString(const std::wstring& text);

/// The registry tag a plain path opens with: "TBXImporter", "XLIFFImporter", "TMXImporter" by the
/// extension (any case), "XMLImporter" for a name ending in ".xml" (lower case only), else empty
/// (the native file driver).
std::wstring zDriverTagForPath(const std::wstring& path);

/// The text without any password: "user:password?rest" becomes "user?rest" (also after a
/// "TAG|"), and the PWD=, Password= and Passwd= items of a connection string are removed.
std::wstring zStripDatasourcePassword(const std::wstring& text);

/// Overwrites every character with "D" (texts that may carry credentials, before release).
void zWipeString(std::wstring& text);
void zWipeString(wxString& text);

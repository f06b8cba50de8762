/*
 * Turns the Help commands into opened pages. The web commands build an address with zMakerPageURL
 * and hand it to zOpenExternalLink, which checks the scheme before the desktop handler is called.
 * The user guide takes a separate path, as a local file found below g_sAppPath. Failures come back
 * as false, so telling the user is left to the caller.
 */
#include "editor/shell/helplinks.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>

#include "Shared/usagelog/usagelog.h"
#include "platform/shellopen.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

std::wstring g_sUserGuidePath = L"Documentation/Zedra Suite User Guide.pdf";

const wchar_t* const zMAKER_SITE = L"https://zedra.example";

// A null page gives the site's root, just as L"/" does.
std::wstring zMakerPageURL(const wchar_t* page) { return std::wstring(zMAKER_SITE) + (page ? page : L"/"); }

bool zIsExternalLinkAllowed(const std::wstring& url)
{
    const size_t colon = url.find(L':');
    if (colon == std::wstring::npos)
        return false;
    std::wstring scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](wchar_t c) { return (wchar_t)std::towlower(c); });
    const std::wstring rest = url.substr(colon + 1);
    if (scheme == L"http" || scheme == L"https")
        return rest.size() > 2 && rest.compare(0, 2, L"//") == 0 && rest[2] != L'/';
    if (scheme == L"mailto")
        return !rest.empty();
    return false;
}

bool zOpenExternalLink(const std::wstring& url)
{
    if (!zIsExternalLinkAllowed(url))
    {
        moLog(L"Link refused (only http, https and mailto open outside the program): %ls", url.c_str());
        return false;
    }
    if (zShellExecuteW(url))
        return true;
    moLog(L"Could not open %ls", url.c_str());
    return false;
}

bool zOpenUserGuide()
{
    if (g_sUserGuidePath.empty())
        return false;
    // If g_sUserGuidePath were absolute, the / operator would drop the program folder and use that
    // path alone.
    const std::filesystem::path guide =
        std::filesystem::path(zToUTF8(g_sAppPath)) / std::filesystem::path(zToUTF8(g_sUserGuidePath));
    std::error_code ec;
    // With the error_code overload a failed lookup does not throw; it counts as a missing file.
    if (!std::filesystem::is_regular_file(guide, ec))
    {
        moLog("User guide not found: %s", guide.string().c_str());
        return false;
    }
    return zShellExecuteW(zFromUTF8(guide.string()));
}

bool zOnUserGuide()
{
    zLogUsage("cmd,zOnUserGuide");
    return zOpenUserGuide();
}

bool zOnFAQ()
{
    zLogUsage("cmd,zOnFAQ");
    return zOpenExternalLink(zMakerPageURL(L"/faq.html"));
}

bool zOnHelpVideos()
{
    zLogUsage("cmd,zOnHelpVideos");
    return zOpenExternalLink(zMakerPageURL(L"/videos/"));
}

bool zOnSupport()
{
    zLogUsage("cmd,zOnSupport");
    return zOpenExternalLink(zMakerPageURL(L"/support/"));
}

zsWindowPlacement zHelpWindowPlacement(int frameWidth, int frameHeight)
{
    // A 1000 x 800 frame gives position (510, 360) and size 480 x 420, ending 10 short of the
    // right edge and 20 short of the bottom. The minimum of 200 keeps the size at 80 x 120 or
    // more.
    const int w = std::max(frameWidth, 200);
    const int h = std::max(frameHeight, 200);
    return {w / 2 + 10, h / 2 - 40, w / 2 - 20, h / 2 + 20};
}

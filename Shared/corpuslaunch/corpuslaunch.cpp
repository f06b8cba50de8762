/*
 * Finds the corpus program on disk and starts it as a separate process. zLaunch_zdCorpus takes the
 * path from FindPath_zdCorpus, puts it in front of the caller's arguments and spawns the result,
 * telling the user when either step fails.
 */
#include "Shared/corpuslaunch/corpuslaunch.h"

#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "platform/shellopen.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

#include <unistd.h>

namespace {
// Where the not-found message sends the user.
constexpr const wchar_t* kCorpusDownloadPage = L"the Zedra download page.";
}  // namespace

std::wstring FindPath_zdCorpus()
{
    if (zcOptions* options = zGetOptions()) {
        const std::wstring configured = options->GetString(zCORPUS_PATH_GROUP, zCORPUS_PATH_KEY, L"");
        // A configured path is final: if its file is missing, the result is empty and the two
        // default places are not tried, so a wrong setting shows up as "not found".
        if (!configured.empty())
            return zFileExists(configured) ? configured : std::wstring();
    }
    std::wstring beside = g_sAppPath;
    zStrPathAppendW(beside, L"zdcorpus");
    if (zFileExists(beside))
        return beside;
    std::wstring sibling = g_sAppPath;
    zStrPathAppendW(sibling, L"../zdcorpus/zdcorpus");
    if (zFileExists(sibling))
        return sibling;
    return {};
}

bool zLaunch_zdCorpus(const std::vector<std::string>& args)
{
    moLog("zLaunch_zdCorpus");
    const std::wstring path = FindPath_zdCorpus();
    if (path.empty() || !zFileExists(path)) {
        zMessageBox(wxString(L"Unable to locate zdCorpus. This functionality requires zdCorpus to be installed. "
                             L"You can download it from ") +
                        kCorpusDownloadPage,
                    wxString(), wxOK | wxICON_ERROR);
        return false;
    }
    const std::string utf8 = zToUTF8(path);
    std::vector<std::string> argv{utf8};
    argv.insert(argv.end(), args.begin(), args.end());
    // The execute permission is tested first, so a file that exists but cannot be run leads to the
    // warning without a spawn being tried.
    if (::access(utf8.c_str(), X_OK) != 0 || !zSpawnDetached(argv)) {
        moLogVisibleWarning(L"Sorry, was unable to launch zdCorpus. Please open zdCorpus via the Start Menu "
                            L"shortcut or Dock shortcut instead.");
        return false;
    }
    return true;
}

#pragma once
// Starting the corpus program (zdcorpus) from the editor.
#include <string>
#include <vector>

/// Options-store group and key of a full path that replaces the search below (empty: search).
inline constexpr const wchar_t* zCORPUS_PATH_GROUP = L"/Tools";
inline constexpr const wchar_t* zCORPUS_PATH_KEY = L"CorpusProgramPath";

/// The corpus program's executable: the options-store path when set and present; otherwise
/// g_sAppPath/zdcorpus, then g_sAppPath/../zdcorpus/zdcorpus (joined as is). Empty when none
/// of them is an existing file.
std::wstring FindPath_zdCorpus();

/// Starts the corpus program with the arguments (argv holds its path, then them) and does not wait
/// for it. Not found: an error message box ("Unable to locate zdCorpus. ...") and false. Found but
/// not startable: a visible warning and false.
bool zLaunch_zdCorpus(const std::vector<std::string>& args = {});

#pragma once
// The program link that every HTML view of the programs treats alike: "zedra://openlink:" opens
// a web address in the desktop's browser instead of inside the view.
#include <string>

/// The web address a program link opens, or empty when the link is not one this handler takes.
/// "zedra://openlink:" followed by an address with its own "http://" or "https://" gives that
/// address; followed by a plain host (letters, digits, "-", ".") and path it gives "http://" +
/// the rest. Anything else (another program link, the prefix in other letter case, an ordinary
/// web address, nothing after the prefix, another scheme such as "javascript:" or "file:", a
/// result that is not a web address by zIsWebAddress) gives empty.
std::wstring zAppLinkWebAddress(const std::wstring& link);

/// Handles a clicked program link: an "openlink" link is opened with the desktop's default
/// handler (zShellExecuteW) and true is returned (also when the opener cannot be started, which is
/// logged); every other link gives false and is left to the caller.
bool zHandleAppLink(const std::wstring& link);

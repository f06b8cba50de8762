#pragma once
// The Help menu's pages: the local user guide and the maker's web pages, opened with the desktop's
// default handler. Only http, https and mailto links ever leave the program, always as one
// argument of an argument vector.
#include <string>

#include "Shared/app/windowplacement.h"

/// The user guide, relative to the program folder (g_sAppPath); empty switches the command off.
extern std::wstring g_sUserGuidePath;

/// The maker's web site, without a trailing "/".
extern const wchar_t* const zMAKER_SITE;

/// The address of a page of the maker's site ("/faq.html" gives zMAKER_SITE + "/faq.html").
std::wstring zMakerPageURL(const wchar_t* page);

/// True for an absolute http, https or mailto link (scheme compared without regard to case).
bool zIsExternalLinkAllowed(const std::wstring& url);

/// Opens an allowed link with the desktop's handler; false (and a log line) when refused or
/// when the handler cannot be started.
bool zOpenExternalLink(const std::wstring& url);

/// Opens the user guide (program folder + g_sUserGuidePath); false when the path is empty, the
/// file is missing (logged) or the handler cannot be started.
bool zOpenUserGuide();

/// The Help commands the start page's links call; each records its usage-log line first.
bool zOnUserGuide();
bool zOnFAQ();
bool zOnHelpVideos();
bool zOnSupport();

/// Where the help window goes inside a frame of the given size (each raised to at least 200):
/// at (w/2 + 10, h/2 - 40), w/2 - 20 wide and h/2 + 20 high.
zsWindowPlacement zHelpWindowPlacement(int frameWidth, int frameHeight);

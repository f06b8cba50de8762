#pragma once
// The private folder the web views' pages are based in: created on first use with a random name
// (mode 0700) in the user's runtime folder (or the temporary folder when there is none), and
// removed at exit. Pages are handed to the views in memory; the folder gives them a base address
// that no other user can place files under.
#include <string>

/// The folder's path, "" when it cannot be created (then pages get no file base).
std::wstring zGetPrivatePageFolder();

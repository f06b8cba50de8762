#pragma once
// The corpus program's own options: the splash switch, the table font, the folder last used for
// adding several files, the multi-word collocates of search results and the office connection.
class zcProperties;

/// Registers the splash switch ("/App" "NoSplash", off), read before the other options.
void zRegisterCorpusSplashOption(zcProperties& options);

/// Registers the other options in their order. The table font defaults to "Arial Unicode MS"
/// when `unicodeFontInstalled`, else "Arial"; its size to 9.
void zRegisterCorpusOptions(zcProperties& options, bool unicodeFontInstalled);

/// The Help menu's addresses: "/Help" "WebsiteURL" and "SupportURL".
void zRegisterCorpusHelpOptions(zcProperties& options);
